// What velt-crypt writes: results on standard output, failures and warnings
// on standard error.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#define isatty _isatty
#define STDOUT_FILENO 1
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli.h"

namespace velt_cli {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `s` (1 for
// ASCII), or 0 when it is not one: a stray continuation byte, a cut-off or
// overlong sequence, a surrogate or a code point above U+10FFFF.
std::size_t Utf8Length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t n;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return n;
}

bool IsControl(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// The text with every byte that is not printable shown as \xNN.
std::string Escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8Length(text.substr(i));
    if (n == 0 || (n == 1 && IsControl(c))) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace

bool IsPrintableText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text.substr(i));
    if (n == 0 || (n == 1 && IsControl(static_cast<unsigned char>(text[i])))) return false;
    i += n;
  }
  return true;
}

int Emit(const char* command, std::string_view text, Output kind, bool newline) {
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  if (kind == Output::kData && !terminal) newline = false;
  std::string shown;
  if (kind == Output::kData && terminal && !IsPrintableText(text)) {
    // Raw bytes could be taken by the terminal as its own control sequences.
    std::fprintf(stderr,
                 "velt-crypt: %s: warning: the result is not printable text (a wrong key?); "
                 "its other bytes are shown as \\xNN: redirect the output to a file or a pipe "
                 "for the bytes themselves\n",
                 command);
    shown = Escaped(text);
    text = shown;
  }
  errno = 0;
  const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                  (!newline || std::fputc('\n', stdout) != EOF) && std::fflush(stdout) == 0;
  if (ok) return 0;
  std::fprintf(stderr, "velt-crypt: %s: cannot write the result: %s\n", command,
               std::strerror(errno != 0 ? errno : EIO));
  return kExitIoError;
}

namespace {

// Writes all of `data` to `fd`; false with errno set.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
#if defined(_WIN32)
    const int n = _write(fd, data, static_cast<unsigned>(size > 1u << 30 ? 1u << 30 : size));
#else
    const ssize_t n = write(fd, data, size);
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (errno == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A new file that only its owner may read and write, opened for writing, or
// -1 with errno set. It is made new (O_EXCL): never an existing file, nor
// one that a link at `path` points to. With `beside`, `path` is a stem and
// the file gets a fresh name from it (written back into `path`).
int CreateOwnerOnly(std::string& path, bool beside) {
#if defined(_WIN32)
  if (beside) path += ".new";
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  if (!beside)
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  path += ".XXXXXX";
  return mkstemp(path.data());  // O_EXCL, mode 0600
#endif
}

// Writes `content` to the open file and closes it; false with errno set.
bool WriteAndClose(int fd, const std::string& content) {
  bool ok = WriteAll(fd, content.data(), content.size());
#if defined(_WIN32)
  const int error = errno;
  ok = _close(fd) == 0 && ok;
#else
  ok = ok && fsync(fd) == 0;
  const int error = errno;
  ok = close(fd) == 0 && ok;
#endif
  if (!ok && error != 0) errno = error;
  return ok;
}

}  // namespace

int WriteKeyFile(const char* command, const std::string& path, std::string_view text, bool force) {
  std::string content(text);
  content += '\n';
  // Replacing a file: the key goes into a new file beside it, which then
  // takes its place, so the old file's permissions never apply to the key.
  std::string target = path;
  errno = 0;
  const int fd = CreateOwnerOnly(target, force);
  const bool created = fd >= 0;
  const bool exists = !created && errno == EEXIST;
  bool ok = created && WriteAndClose(fd, content);
#if defined(_WIN32)
  if (ok && force && std::remove(path.c_str()) != 0 && errno != ENOENT) ok = false;
#endif
  if (ok && force && std::rename(target.c_str(), path.c_str()) != 0) ok = false;
  const int error = errno != 0 ? errno : EIO;
  if (created && !ok) std::remove(target.c_str());
  velt_crypt::detail::Wipe(content);
  if (ok) return 0;
  std::fprintf(stderr, "velt-crypt: %s: cannot %s %s: %s%s\n", command,
               created ? "write" : "create", path.c_str(), std::strerror(error),
               exists && !force ? " (give --force to replace it)" : "");
  return created ? kExitIoError : kExitCantCreate;
}

int Fail(const char* command, const Result<std::string>& result) {
  const CryptStatus status = result.status();
  std::fprintf(stderr, "velt-crypt: %s: %s (%d): %s\n", command, velt_crypt::StatusName(status),
               static_cast<int>(status), result.message());
  return status < 0 && status >= -7 ? -status : 1;
}

int Usage(const char* command, const std::string& message) {
  std::fprintf(stderr, "velt-crypt: %s%s%s\n", command ? command : "", command ? ": " : "",
               message.c_str());
  std::fprintf(stderr, "Try \"velt-crypt %s--help\".\n",
               command ? (std::string(command) + " ").c_str() : "");
  return kExitUsage;
}

}  // namespace velt_cli
