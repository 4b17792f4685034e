// Where velt-crypt's texts and keys come from besides the command line:
// standard input and files, read whole, and the lines of a key file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli.h"

namespace velt_cli {
namespace {

// Reads `f` to its end; false with errno set on a read error.
bool ReadAll(FILE* f, std::string& out) {
  char buf[4096];
  size_t n;
  errno = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (std::ferror(f) == 0) return true;
  if (errno == 0) errno = EIO;
  return false;
}

}  // namespace

bool ReadStandardInput(const char* command, std::string& out) {
  if (ReadAll(stdin, out)) return true;
  std::fprintf(stderr, "velt-crypt: %s: cannot read standard input: %s\n", command,
               std::strerror(errno));
  return false;
}

bool ReadInputFile(const char* command, const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  bool ok = f != nullptr && ReadAll(f, out);
  const int error = errno;
  if (f != nullptr) std::fclose(f);
  if (!ok) {
    std::fprintf(stderr, "velt-crypt: %s: cannot read %s: %s\n", command, path.c_str(),
                 std::strerror(error));
  }
  return ok;
}

void DropLineBreak(std::string& s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!s.empty() && s.back() == '\r') s.pop_back();
}

void DropLineBreaks(std::string& s) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool crlf = s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n';
    if (s[i] != '\n' && !crlf) s[kept++] = s[i];
  }
  s.resize(kept);
}

std::string TakeLine(std::string& rest) {
  const std::size_t end = rest.find('\n');
  std::string line = rest.substr(0, end);
  rest.erase(0, end == rest.npos ? rest.size() : end + 1);
  DropLineBreak(line);
  return line;
}

}  // namespace velt_cli
