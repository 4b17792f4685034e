// velt-crypt's parts: the command table and what each command runs
// (commands.cpp), texts and keys read from arguments, standard input and
// files (input.cpp), results and failures written out (output.cpp), and the
// command line (main.cpp).
#ifndef VELT_CRYPT_TOOL_CLI_H
#define VELT_CRYPT_TOOL_CLI_H

#include <cstdio>
#include <string>
#include <string_view>

#include "velt_crypt.hpp"

namespace velt_cli {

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

// What a command prints: an encoded text (digits, Base64, keys), or data
// (decrypted or decoded bytes) that may be anything.
enum class Output { kEncoded, kData };

struct Inputs {
  std::string text, key, modulus, exponent;
  int size = -1;
};

struct Command {
  const char* name;
  Needs needs;
  TextKind text;
  Output output;
  const char* summary;
  const char* details;  // what TEXT must be, what is printed
  Result<std::string> (*run)(const Inputs&);
};

// ---- commands.cpp ----
const Command* FindCommand(std::string_view name);
void PrintUsage(FILE* to);
void PrintCommandHelp(const Command& c);
void PrintVersion();
int Demo();

// ---- input.cpp ----
// Standard input, whole; on failure the reason is on standard error.
bool ReadStandardInput(const char* command, std::string& out);
// The whole of a file; on failure the reason is on standard error.
bool ReadInputFile(const char* command, const std::string& path, std::string& out);
void DropLineBreak(std::string& s);
// The first line of a text, without its line break; the rest stays in `rest`.
std::string TakeLine(std::string& rest);

// ---- output.cpp ----
// Writes a result, and a line break after it when `newline`. Data bound for
// a terminal that is not printable text is shown with \xNN escapes, with a
// warning; a file or pipe gets the bytes as they are. 0, or kExitIoError.
int Emit(const char* command, std::string_view text, Output kind, bool newline);
// Printable text: well-formed UTF-8 without control characters other than
// tab, line feed and carriage return.
bool IsPrintableText(std::string_view text);
// The failure's status and message on standard error; the exit code.
int Fail(const char* command, const Result<std::string>& result);
int Usage(const char* command, const std::string& message);

}  // namespace velt_cli

#endif  // VELT_CRYPT_TOOL_CLI_H
