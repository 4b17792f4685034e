// velt-crypt: the library's operations from a shell.
//
//   velt-crypt aes-encrypt --key-file my.key "Attack at dawn"
//   echo -n 'Attack at dawn' | velt-crypt sha512 -
//
// One subcommand per operation; the text comes from the argument or, given
// "-", from standard input; keys from an option or a file. The result goes to
// standard output, a failure's message to standard error, and the exit code
// tells the failure apart (2 to 7: the library's status, negated).
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "velt_crypt.hpp"

namespace {

using velt_crypt::Result;

constexpr int kExitUsage = 64;    // a command line that cannot be run
constexpr int kExitNoInput = 66;  // an input file or standard input could not be read
constexpr int kExitIoError = 74;  // the result could not be written

// What a command needs besides its text.
enum class Needs {
  kNothing,  // the text alone
  kKey,      // a key text: --key or --key-file
  kModulus,  // an RSA modulus: --modulus, --modulus-file or --key-file
  kKeyPair,  // modulus and private exponent
  kSize,     // rsa-keygen: --size
  kNoText,   // demo
};

// How the text argument is read: a plaintext byte for byte, or an encoded
// text (hexadecimal, Base64) from which a final line break is dropped.
enum class TextKind { kPlain, kEncoded, kNone };

struct Inputs {
  std::string text, key, modulus, exponent;
  int size = -1;
};

struct Command {
  const char* name;
  Needs needs;
  TextKind text;
  const char* summary;
  const char* details;  // what TEXT must be, what is printed
  Result<std::string> (*run)(const Inputs&);
};

Result<std::string> RunAESEncrypt(const Inputs& in) {
  return velt_crypt::AESEncrypt(in.text, in.key);
}
Result<std::string> RunAESDecrypt(const Inputs& in) {
  return velt_crypt::AESDecrypt(in.text, in.key);
}

Result<std::string> RunDESEncrypt(const Inputs& in) {
  return velt_crypt::DESEncrypt(in.text, in.key);
}
Result<std::string> RunDESDecrypt(const Inputs& in) {
  return velt_crypt::DESDecrypt(in.text, in.key);
}
Result<std::string> RunBlowFishEncrypt(const Inputs& in) {
  return velt_crypt::BlowFishEncrypt(in.text, in.key);
}
Result<std::string> RunBlowFishDecrypt(const Inputs& in) {
  return velt_crypt::BlowFishDecrypt(in.text, in.key);
}
Result<std::string> RunBase64Encode(const Inputs& in) {
  return velt_crypt::Base64Encode(in.text);
}
Result<std::string> RunBase64Decode(const Inputs& in) {
  return velt_crypt::Base64Decode(in.text);
}
Result<std::string> RunMD5(const Inputs& in) {
  return velt_crypt::MD5Encrypt(in.text);
}
Result<std::string> RunSHA512(const Inputs& in) {
  return velt_crypt::SHAEncrypt(in.text);
}

Result<std::string> RunRSAKeygen(const Inputs& in);
Result<std::string> RunRSAEncrypt(const Inputs& in) {
  return velt_crypt::RSAEncrypt(in.text, in.modulus);
}
Result<std::string> RunRSADecrypt(const Inputs& in) {
  return velt_crypt::RSADecrypt(in.text, in.modulus, in.exponent);
}

const Command kCommands[] = {
    {"aes-encrypt", Needs::kKey, TextKind::kPlain, "encrypt TEXT with AES-128 under a key",
     "Prints the ciphertext as uppercase hexadecimal: 32 digits per started block of 16\n"
     "bytes (an empty TEXT gives one block).",
     RunAESEncrypt},
    {"aes-decrypt", Needs::kKey, TextKind::kEncoded, "decrypt aes-encrypt's output",
     "TEXT is the hexadecimal ciphertext (either case), a positive multiple of 32 digits.\n"
     "Prints the text. A wrong key is not detected: it gives other bytes.",
     RunAESDecrypt},
    {"des-encrypt", Needs::kKey, TextKind::kPlain, "encrypt TEXT with the DES variant under a key",
     "Prints 16 uppercase hexadecimal digits per started block of 8 bytes (an empty TEXT\n"
     "gives one block). The digits are formed from the cipher's bits: only des-decrypt\n"
     "reads them.",
     RunDESEncrypt},
    {"des-decrypt", Needs::kKey, TextKind::kEncoded, "decrypt des-encrypt's output",
     "TEXT is des-encrypt's output (either case), a positive multiple of 16 digits.\n"
     "Prints the text. A wrong key is not detected: it gives other bytes.",
     RunDESDecrypt},
    {"blowfish-encrypt", Needs::kKey, TextKind::kPlain, "encrypt TEXT with Blowfish under a key",
     "Prints the ciphertext as uppercase hexadecimal: 16 digits per started block of 8\n"
     "bytes (an empty TEXT gives one block).",
     RunBlowFishEncrypt},
    {"blowfish-decrypt", Needs::kKey, TextKind::kEncoded, "decrypt blowfish-encrypt's output",
     "TEXT is the hexadecimal ciphertext (either case), a positive multiple of 16 digits.\n"
     "Prints the text, without the padding bytes. A wrong key is not detected.",
     RunBlowFishDecrypt},
    {"base64-encode", Needs::kNothing, TextKind::kPlain, "encode TEXT in Base64",
     "Standard alphabet, '=' padding, no line breaks. TEXT must not be empty.", RunBase64Encode},
    {"base64-decode", Needs::kNothing, TextKind::kEncoded, "decode Base64 TEXT",
     "TEXT is Base64 of the standard alphabet, a multiple of 4 characters with '=' only at\n"
     "the end; nothing else (no spaces, no line breaks inside). Prints the decoded bytes,\n"
     "zero bytes included (use -n for binary data).",
     RunBase64Decode},
    {"md5", Needs::kNothing, TextKind::kPlain, "the MD5 digest of TEXT",
     "Prints 32 uppercase hexadecimal digits. TEXT may be empty.", RunMD5},
    {"sha512", Needs::kNothing, TextKind::kPlain, "the SHA-512 digest of TEXT",
     "Prints 128 uppercase hexadecimal digits. TEXT may be empty.", RunSHA512},
    {"rsa-keygen", Needs::kSize, TextKind::kNone, "make an RSA key pair",
     "Prints the modulus (32 << N uppercase digits) on the first line and the private\n"
     "exponent on the second: the key file of rsa-encrypt and rsa-decrypt. The public\n"
     "exponent is always 65537. Keep the second line secret; the first alone is the\n"
     "public key. On a terminal, the prime search shows its progress on standard error.",
     RunRSAKeygen},
    {"rsa-encrypt", Needs::kModulus, TextKind::kPlain, "encrypt TEXT under an RSA public key",
     "The key is the modulus as hexadecimal text of 32 to 1024 digits, a multiple of 32.\n"
     "Prints one block of as many digits as the modulus has per started M/4-2 bytes of\n"
     "TEXT; an empty TEXT gives an empty line.",
     RunRSAEncrypt},
    {"rsa-decrypt", Needs::kKeyPair, TextKind::kEncoded, "decrypt rsa-encrypt's output",
     "TEXT is rsa-encrypt's output, whole blocks of as many digits as the modulus has.\n"
     "Needs the modulus and the private exponent; a wrong key gives STATUS_INVALID_VALUE.",
     RunRSADecrypt},
    {"demo", Needs::kNoText, TextKind::kNone, "run every operation on sample texts",
     "Shows each operation's result on a sample text and checks every round trip.", nullptr},
};

const Command* FindCommand(std::string_view name) {
  for (const auto& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// ---- help ---------------------------------------------------------------------

const char* const kExitCodes =
    "exit status:\n"
    "  0   success\n"
    "  2   STATUS_BAD_LENGTH     an input is empty or of a length the operation refuses\n"
    "  3   STATUS_BAD_CHARACTER  a character outside the alphabet (or a zero byte in an input)\n"
    "  4   STATUS_BAD_SIZE       a size parameter is out of range\n"
    "  5   STATUS_NO_MEMORY      working memory could not be obtained\n"
    "  6   STATUS_INVALID_VALUE  a value fails a check (wrong key, damaged ciphertext)\n"
    "  7   STATUS_OUT_OF_RANGE   an RSA block is greater than the modulus\n"
    "  64  the command line is wrong\n"
    "  66  an input file or standard input could not be read\n"
    "  74  the result could not be written\n";

void PrintUsage(FILE* to) {
  std::fprintf(to,
               "usage: velt-crypt COMMAND [OPTIONS] [TEXT | -]\n\n"
               "Classic cryptography over texts with the Velt_Crypt library. TEXT is the\n"
               "argument, or standard input when it is \"-\": a plaintext is then read byte\n"
               "for byte, a ciphertext or Base64 text may end with a line break. Results go\n"
               "to standard output, each followed by a line break unless -n is given.\n\n"
               "commands:\n");
  for (const auto& c : kCommands) std::fprintf(to, "  %-18s %s\n", c.name, c.summary);
  std::fprintf(to, "  %-18s %s\n", "help [COMMAND]", "this help, or a command's");
  std::fprintf(to, "\nRun \"velt-crypt COMMAND --help\" for a command's options.\n\n%s",
               kExitCodes);
}

void PrintCommandHelp(const Command& c) {
  const char* args = "[OPTIONS] TEXT|-";
  switch (c.needs) {
    case Needs::kKey:
      args = "(--key KEY | --key-file FILE) [-n] TEXT|-";
      break;
    case Needs::kModulus:
      args = "(--modulus HEX | --modulus-file FILE | --key-file FILE) [-n] TEXT|-";
      break;
    case Needs::kKeyPair:
      args = "(--key-file FILE | --modulus... --exponent...) [-n] TEXT|-";
      break;
    case Needs::kSize:
      args = "--size 0..5";
      break;
    case Needs::kNoText:
      args = "";
      break;
    case Needs::kNothing:
      args = "[-n] TEXT|-";
      break;
  }
  std::printf("usage: velt-crypt %s %s\n\n%s.\n%s\n", c.name, args, c.summary, c.details);
  std::printf("\noptions:\n");
  if (c.needs == Needs::kKey) {
    std::printf(
        "  -k, --key KEY         the key text (any length; it shows in the process list)\n"
        "  --key-file FILE       read the key text from FILE (a final line break is dropped)\n");
  }
  if (c.needs == Needs::kModulus || c.needs == Needs::kKeyPair) {
    std::printf(
        "  --key-file FILE       a key file as rsa-keygen prints it: the modulus on the\n"
        "                        first line%s\n"
        "  --modulus HEX         the modulus as hexadecimal text\n"
        "  --modulus-file FILE   read the modulus from the first line of FILE\n",
        c.needs == Needs::kKeyPair ? ", the private exponent on the second" : "");
  }
  if (c.needs == Needs::kKeyPair) {
    std::printf(
        "  --exponent HEX        the private exponent as hexadecimal text\n"
        "  --exponent-file FILE  read the private exponent from the first line of FILE\n");
  }
  if (c.needs == Needs::kSize) {
    std::printf("  --size N              key size index 0..5: a modulus of 128 << N bits\n");
  }
  if (c.text != TextKind::kNone) {
    std::printf("  -n                    print no line break after the result\n");
  }
  std::printf("  -h, --help            show this help\n\n%s", kExitCodes);
}

// ---- input and output ----------------------------------------------------------

bool ReadAll(FILE* f, std::string& out) {
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return std::ferror(f) == 0;
}

void DropLineBreak(std::string& s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!s.empty() && s.back() == '\r') s.pop_back();
}

// The whole of a file, or false with errno set.
bool ReadFile(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const bool ok = ReadAll(f, out);
  std::fclose(f);
  return ok;
}

// The first line of a text, without its line break; the rest stays in `rest`.
std::string TakeLine(std::string& rest) {
  const std::size_t end = rest.find('\n');
  std::string line = rest.substr(0, end);
  rest.erase(0, end == rest.npos ? rest.size() : end + 1);
  DropLineBreak(line);
  return line;
}

bool Emit(std::string_view text, bool newline) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
  if (newline && std::fputc('\n', stdout) == EOF) return false;
  return std::fflush(stdout) == 0;
}

int Fail(const char* command, CryptStatus status) {
  std::fprintf(stderr, "velt-crypt: %s: %s (%d): %s\n", command, velt_crypt::StatusName(status),
               static_cast<int>(status), velt_crypt::StatusMessage(status));
  return status < 0 && status >= -7 ? -status : 1;
}

int Usage(const char* command, const std::string& message) {
  std::fprintf(stderr, "velt-crypt: %s%s%s\n", command ? command : "", command ? ": " : "",
               message.c_str());
  std::fprintf(stderr, "Try \"velt-crypt %s--help\".\n",
               command ? (std::string(command) + " ").c_str() : "");
  return kExitUsage;
}

// ---- rsa-keygen progress -------------------------------------------------------

// While the prime search runs, a spinner and the seconds spent on standard
// error, when that is a terminal; nothing otherwise.
class Progress {
 public:
  Progress() : shown_(isatty(STDERR_FILENO) == 1) {
    if (shown_) thread_ = std::thread([this] { Loop(); });
  }
  ~Progress() {
    if (!shown_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

 private:
  void Loop() {
    const auto start = std::chrono::steady_clock::now();
    const char spin[] = "|/-\\";
    std::unique_lock<std::mutex> lock(mutex_);
    for (unsigned i = 0; !done_; ++i) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "\rsearching for primes %c %.1fs", spin[i % 4], seconds);
      std::fflush(stderr);
      wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
    }
  }

  bool shown_;
  bool done_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

Result<std::string> RunRSAKeygen(const Inputs& in) {
  Result<velt_crypt::KeyPair> key = [&] {
    const Progress progress;
    return velt_crypt::RSAMakeKey(in.size);
  }();
  if (!key) return key.status();
  velt_crypt::KeyPair pair = std::move(key).value();
  std::string lines = pair.modulus + "\n" + pair.exponent;
  velt_crypt::detail::Wipe(pair.exponent);
  return lines;
}

// ---- demo ---------------------------------------------------------------------

int Demo() {
  const std::string text = "Attack at dawn";
  const std::string key = "correct horse battery staple";
  int failures = 0;
  auto show = [&](const char* what, const Result<std::string>& r) {
    if (r) {
      std::printf("  %-18s %s\n", what, r.value().c_str());
    } else {
      std::printf("  %-18s failed: %s\n", what, velt_crypt::StatusName(r.status()));
      ++failures;
    }
  };
  auto check = [&](const char* what, const Result<std::string>& back, const std::string& want) {
    show(what, back);
    if (back && back.value() != want) {
      std::printf("  %-18s does not give the text back\n", "");
      ++failures;
    }
  };

  std::printf("Velt_Crypt demo: each operation on a sample text\n\n");
  std::printf("  %-18s %s\n  %-18s %s\n\n", "text", text.c_str(), "key", key.c_str());

  const auto aes = velt_crypt::AESEncrypt(text, key);
  show("aes-encrypt", aes);
  check("aes-decrypt", velt_crypt::AESDecrypt(aes.value(), key), text);
  const auto des = velt_crypt::DESEncrypt(text, key);
  show("des-encrypt", des);
  check("des-decrypt", velt_crypt::DESDecrypt(des.value(), key), text);
  const auto blowfish = velt_crypt::BlowFishEncrypt(text, key);
  show("blowfish-encrypt", blowfish);
  check("blowfish-decrypt", velt_crypt::BlowFishDecrypt(blowfish.value(), key), text);
  const auto base64 = velt_crypt::Base64Encode(text);
  show("base64-encode", base64);
  check("base64-decode", velt_crypt::Base64Decode(base64.value()), text);
  show("md5", velt_crypt::MD5Encrypt(text));
  show("sha512", velt_crypt::SHAEncrypt(text));

  // A 1024-bit key (size index 3): made in milliseconds, and the text fits one block.
  const auto key_pair = velt_crypt::RSAMakeKey(3);
  if (key_pair) {
    // The private exponent is a secret even in a demo: show only its size.
    std::printf("  %-18s modulus  %s\n  %-18s exponent (private, %zu digits, not shown)\n",
                "rsa-keygen", key_pair.value().modulus.c_str(), "",
                key_pair.value().exponent.size());
    const auto rsa = velt_crypt::RSAEncrypt(text, key_pair.value().modulus);
    show("rsa-encrypt", rsa);
    check("rsa-decrypt",
          velt_crypt::RSADecrypt(rsa.value(), key_pair.value().modulus, key_pair.value().exponent),
          text);
  } else {
    std::printf("  %-18s failed: %s\n", "rsa-keygen", velt_crypt::StatusName(key_pair.status()));
    ++failures;
  }

  std::printf("\n%s\n",
              failures == 0 ? "every round trip gives the text back" : "some operations failed");
  return failures == 0 ? 0 : 1;
}

// ---- command line ------------------------------------------------------------

// Takes the value of an option given as "--opt VALUE" or "--opt=VALUE".
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                 std::string& value) {
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
  }
  if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
    value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}

int RunCommand(const Command& c, const std::vector<std::string>& args) {
  Inputs in;
  bool newline = true, have_text = false, have_key = false, have_modulus = false,
       have_exponent = false, options = true;
  std::string key_file, modulus_file, exponent_file, size_text;
  const bool keyed = c.needs == Needs::kKey;
  const bool rsa = c.needs == Needs::kModulus || c.needs == Needs::kKeyPair;
  const bool takes_text = c.text != TextKind::kNone;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string value;
    if (options && (a == "-h" || a == "--help")) {
      PrintCommandHelp(c);
      return 0;
    }
    if (options && a == "--") {
      options = false;
    } else if (options && a == "-n" && takes_text) {
      newline = false;
    } else if (options && keyed &&
               (OptionValue(args, i, "--key", value) || OptionValue(args, i, "-k", value))) {
      in.key = value;
      have_key = true;
    } else if (options && (keyed || rsa) && OptionValue(args, i, "--key-file", value)) {
      key_file = value;
    } else if (options && rsa && OptionValue(args, i, "--modulus", value)) {
      in.modulus = value;
      have_modulus = true;
    } else if (options && rsa && OptionValue(args, i, "--modulus-file", value)) {
      modulus_file = value;
    } else if (options && c.needs == Needs::kKeyPair && OptionValue(args, i, "--exponent", value)) {
      in.exponent = value;
      have_exponent = true;
    } else if (options && c.needs == Needs::kKeyPair &&
               OptionValue(args, i, "--exponent-file", value)) {
      exponent_file = value;
    } else if (options && c.needs == Needs::kSize && OptionValue(args, i, "--size", value)) {
      size_text = value;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return Usage(c.name, "unknown option, or an option without its value: " + a);
    } else if (!have_text && takes_text) {
      have_text = true;
      if (a == "-") {
        if (!ReadAll(stdin, in.text)) {
          std::fprintf(stderr, "velt-crypt: %s: cannot read standard input\n", c.name);
          return kExitNoInput;
        }
        if (c.text == TextKind::kEncoded) DropLineBreak(in.text);
      } else {
        in.text = a;
      }
    } else {
      return Usage(c.name, "unexpected argument: " + a);
    }
  }

  if (c.needs == Needs::kNoText) return Demo();

  // Keys from files: a key text is the whole file less a final line break;
  // an RSA key file holds the modulus on its first line and the private
  // exponent on its second, as rsa-keygen prints them.
  auto read = [&](const std::string& path, std::string& content) {
    if (ReadFile(path, content)) return true;
    std::fprintf(stderr, "velt-crypt: %s: cannot read %s: %s\n", c.name, path.c_str(),
                 std::strerror(errno));
    return false;
  };
  std::string content;
  if (!key_file.empty()) {
    if (!read(key_file, content)) return kExitNoInput;
    if (keyed) {
      DropLineBreak(content);
      in.key = content;
      have_key = true;
    } else {
      in.modulus = TakeLine(content);
      have_modulus = true;
      if (!content.empty()) {
        in.exponent = TakeLine(content);
        have_exponent = true;
      }
    }
    velt_crypt::detail::Wipe(content);
    content.clear();
  }
  if (!modulus_file.empty()) {
    if (!read(modulus_file, content)) return kExitNoInput;
    in.modulus = TakeLine(content);
    have_modulus = true;
    content.clear();
  }
  if (!exponent_file.empty()) {
    if (!read(exponent_file, content)) return kExitNoInput;
    in.exponent = TakeLine(content);
    have_exponent = true;
    velt_crypt::detail::Wipe(content);
    content.clear();
  }

  if (keyed && !have_key) return Usage(c.name, "a key is needed: --key or --key-file");
  if (rsa && !have_modulus) {
    return Usage(c.name, "a modulus is needed: --modulus, --modulus-file or --key-file");
  }
  if (c.needs == Needs::kKeyPair && !have_exponent) {
    return Usage(c.name, "a private exponent is needed: --exponent, --exponent-file or --key-file");
  }
  if (c.needs == Needs::kSize) {
    char* end = nullptr;
    errno = 0;
    const long size = std::strtol(size_text.c_str(), &end, 10);
    if (size_text.empty() || *end != '\0') return Usage(c.name, "--size needs a number, 0 to 5");
    // Any other number goes to the library, which answers STATUS_BAD_SIZE.
    in.size = errno != 0 || size < INT32_MIN || size > INT32_MAX ? -1 : static_cast<int>(size);
  } else if (!have_text) {
    return Usage(c.name, "missing TEXT (give - to read standard input)");
  }

  const Result<std::string> result = c.run(in);
  velt_crypt::detail::Wipe(in.key);
  velt_crypt::detail::Wipe(in.exponent);
  if (!result) return Fail(c.name, result.status());
  if (!Emit(result.value(), newline)) {
    std::fprintf(stderr, "velt-crypt: %s: cannot write the result\n", c.name);
    return kExitIoError;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Texts are bytes: no line-ending translation on either stream.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string name = args[0];
  args.erase(args.begin());
  if (name == "-h" || name == "--help" || name == "help") {
    if (!args.empty()) {
      const Command* c = FindCommand(args[0]);
      if (c == nullptr) return Usage(nullptr, "unknown command: " + args[0]);
      PrintCommandHelp(*c);
      return 0;
    }
    PrintUsage(stdout);
    return 0;
  }
  const Command* c = FindCommand(name);
  if (c == nullptr) return Usage(nullptr, "unknown command: " + name);
  return RunCommand(*c, args);
}
