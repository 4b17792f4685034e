// velt-crypt: the library's operations from a shell.
//
//   velt-crypt aes-encrypt --key-file my.key "Attack at dawn"
//   echo -n 'Attack at dawn' | velt-crypt sha512 -
//
// One subcommand per operation; the text comes from the argument or, given
// "-", from standard input; keys from an option or a file. The result goes to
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
        if (!ReadStandardInput(c.name, in.text)) return kExitNoInput;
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
    return ReadInputFile(c.name, path, content);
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
  if (!result) return Fail(c.name, result);
  return Emit(c.name, result.value(), c.output, newline);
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
