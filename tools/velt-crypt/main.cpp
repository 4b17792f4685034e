// velt-crypt: the library's operations from a shell.
//
//   velt-crypt aes-encrypt --key-file my.key "Attack at dawn"
//   echo -n 'Attack at dawn' | velt-crypt sha512 -
//
// One subcommand per operation; the text comes from the argument, from
// standard input ("-") or from a file (--input FILE); keys from an option or a
// file. The result goes to
// standard output, a failure's message to standard error, and the exit code
// tells the failure apart (2 to 7: the library's status, negated). This file
// reads the command line; cli.h names the other parts.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"

namespace velt_cli {
namespace {

// ---- command line ------------------------------------------------------------

// The command line as given, before any file is read.
struct Parsed {
  Inputs in;
  bool no_newline = false, force = false, help = false;
  bool have_text = false, have_key = false, have_modulus = false, have_exponent = false;
  bool text_from_stdin = false;
  std::string key_file, modulus_file, exponent_file, input_file, output_file, size_text;
};

bool Keyed(const Command& c) {
  return c.needs == Needs::kKey;
}
bool Rsa(const Command& c) {
  return c.needs == Needs::kModulus || c.needs == Needs::kKeyPair;
}
bool KeyPair(const Command& c) {
  return c.needs == Needs::kKeyPair;
}
bool Sized(const Command& c) {
  return c.needs == Needs::kSize;
}
bool TakesText(const Command& c) {
  return c.text != TextKind::kNone;
}
bool KeyFile(const Command& c) {
  return Keyed(c) || Rsa(c);
}

// An option with a value: its names, the commands that take it, and where
// the value goes (`given`, when set, records that it was given).
struct ValueOption {
  const char* name;
  const char* short_name;
  bool (*takes)(const Command&);
  std::string& (*value)(Parsed&);
  bool Parsed::*given;
};

const ValueOption kValueOptions[] = {
    {"--key", "-k", Keyed, [](Parsed& p) -> std::string& { return p.in.key; }, &Parsed::have_key},
    {"--key-file", nullptr, KeyFile, [](Parsed& p) -> std::string& { return p.key_file; }, nullptr},
    {"--modulus", nullptr, Rsa, [](Parsed& p) -> std::string& { return p.in.modulus; },
     &Parsed::have_modulus},
    {"--modulus-file", nullptr, Rsa, [](Parsed& p) -> std::string& { return p.modulus_file; },
     nullptr},
    {"--exponent", nullptr, KeyPair, [](Parsed& p) -> std::string& { return p.in.exponent; },
     &Parsed::have_exponent},
    {"--exponent-file", nullptr, KeyPair, [](Parsed& p) -> std::string& { return p.exponent_file; },
     nullptr},
    {"--input", "-i", TakesText, [](Parsed& p) -> std::string& { return p.input_file; }, nullptr},
    {"--size", nullptr, Sized, [](Parsed& p) -> std::string& { return p.size_text; }, nullptr},
    {"--output", "-o", Sized, [](Parsed& p) -> std::string& { return p.output_file; }, nullptr},
};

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

// One option with a value at args[i], if it is one the command takes.
bool TakeValueOption(const Command& c, const std::vector<std::string>& args, std::size_t& i,
                     Parsed& p) {
  for (const auto& o : kValueOptions) {
    if (!o.takes(c)) continue;
    std::string value;
    if (OptionValue(args, i, o.name, value) ||
        (o.short_name != nullptr && OptionValue(args, i, o.short_name, value))) {
      o.value(p) = std::move(value);
      if (o.given != nullptr) p.*o.given = true;
      return true;
    }
  }
  return false;
}

// Reads the command line into `p`; 0, or the exit code of a wrong one.
int Parse(const Command& c, const std::vector<std::string>& args, Parsed& p) {
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && (a == "-h" || a == "--help")) {
      p.help = true;
      return 0;
    }
    if (options && a == "--") {
      options = false;
    } else if (options && a == "-n" && TakesText(c)) {
      p.no_newline = true;
    } else if (options && a == "--force" && Sized(c)) {
      p.force = true;
    } else if (options && TakeValueOption(c, args, i, p)) {
      // an option with its value, taken
    } else if (options && a.size() > 1 && a[0] == '-') {
      return Usage(c.name, "unknown option, or an option without its value: " + a);
    } else if (!p.have_text && TakesText(c)) {
      p.have_text = true;
      p.text_from_stdin = a == "-";
      if (!p.text_from_stdin) p.in.text = a;
    } else {
      return Usage(c.name, "unexpected argument: " + a);
    }
  }
  return 0;
}

// ---- texts and keys from files --------------------------------------------------

// Reads one file into `content` for `use`, which takes what it needs; the
// file's bytes are wiped after, as a key file holds secrets.
template <class Use>
bool FromFile(const Command& c, const std::string& path, Use&& use) {
  if (path.empty()) return true;
  std::string content;
  const bool ok = ReadInputFile(c.name, path, content);
  if (ok) use(content);
  velt_crypt::detail::Wipe(content);
  return ok;
}

// The text: from standard input or the --input file, then as its kind
// reads it. 0, or the exit code of an input that cannot be read.
int LoadText(const Command& c, Parsed& p) {
  if (!p.input_file.empty()) {
    if (p.have_text) return Usage(c.name, "TEXT and --input are two texts: give one");
    if (!FromFile(c, p.input_file, [&](std::string& s) { p.in.text.swap(s); })) return kExitNoInput;
    p.have_text = true;
  } else if (p.text_from_stdin && !ReadStandardInput(c.name, p.in.text)) {
    return kExitNoInput;
  }
  const bool read = p.text_from_stdin || !p.input_file.empty();
  if (read && c.text == TextKind::kEncoded) DropLineBreak(p.in.text);
  if (c.text == TextKind::kWrapped) DropLineBreaks(p.in.text);
  return 0;
}

// Keys from files: a key text is the whole file less a final line break; an
// RSA key file holds the modulus on its first line and the private exponent
// on its second, as rsa-keygen writes them. 0, or kExitNoInput.
int LoadKeys(const Command& c, Parsed& p) {
  const bool ok = FromFile(c, p.key_file,
                           [&](std::string& s) {
                             if (Keyed(c)) {
                               DropLineBreak(s);
                               p.in.key = s;
                               p.have_key = true;
                               return;
                             }
                             p.in.modulus = TakeLine(s);
                             p.have_modulus = true;
                             if (s.empty()) return;
                             p.in.exponent = TakeLine(s);
                             p.have_exponent = true;
                           }) &&
                  FromFile(c, p.modulus_file,
                           [&](std::string& s) {
                             p.in.modulus = TakeLine(s);
                             p.have_modulus = true;
                           }) &&
                  FromFile(c, p.exponent_file, [&](std::string& s) {
                    p.in.exponent = TakeLine(s);
                    p.have_exponent = true;
                  });
  return ok ? 0 : kExitNoInput;
}

// ---- checks and the run ---------------------------------------------------------

// Whether the command has all it needs; 0, or kExitUsage.
int Check(const Command& c, Parsed& p) {
  if (Keyed(c) && !p.have_key) return Usage(c.name, "a key is needed: --key or --key-file");
  if (Rsa(c) && !p.have_modulus) {
    return Usage(c.name, "a modulus is needed: --modulus, --modulus-file or --key-file");
  }
  if (KeyPair(c) && !p.have_exponent) {
    return Usage(c.name, "a private exponent is needed: --exponent, --exponent-file or --key-file");
  }
  if (TakesText(c) && !p.have_text) {
    return Usage(c.name, "missing TEXT (give - to read standard input, or --input FILE)");
  }
  if (!Sized(c)) return 0;
  if (p.force && p.output_file.empty()) return Usage(c.name, "--force goes with --output FILE");
  char* end = nullptr;
  errno = 0;
  const long size = std::strtol(p.size_text.c_str(), &end, 10);
  if (p.size_text.empty() || *end != '\0') return Usage(c.name, "--size needs a number, 0 to 5");
  // Any other number goes to the library, which answers STATUS_BAD_SIZE.
  p.in.size = errno != 0 || size < INT32_MIN || size > INT32_MAX ? -1 : static_cast<int>(size);
  return 0;
}

int Run(const Command& c, Parsed& p) {
  const Result<std::string> result = c.run(p.in);
  velt_crypt::detail::Wipe(p.in.key);
  velt_crypt::detail::Wipe(p.in.exponent);
  if (!result) return Fail(c.name, result);
  if (!p.output_file.empty()) return WriteKeyFile(c.name, p.output_file, result.value(), p.force);
  return Emit(c.name, result.value(), c.output, !p.no_newline);
}

int RunCommand(const Command& c, const std::vector<std::string>& args) {
  Parsed p;
  int code = Parse(c, args, p);
  if (code != 0) return code;
  if (p.help) {
    PrintCommandHelp(c);
    return 0;
  }
  if (c.needs == Needs::kNoText) return Demo();
  if ((code = LoadText(c, p)) != 0 || (code = LoadKeys(c, p)) != 0 || (code = Check(c, p)) != 0) {
    velt_crypt::detail::Wipe(p.in.key);
    velt_crypt::detail::Wipe(p.in.exponent);
    return code;
  }
  return Run(c, p);
}

}  // namespace
}  // namespace velt_cli

int main(int argc, char** argv) {
  using namespace velt_cli;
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
  if (name == "--version" && args.empty()) {
    PrintVersion();
    return 0;
  }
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
