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

constexpr int kExitUsage = 64;       // a command line that cannot be run
constexpr int kExitNoInput = 66;     // an input file or standard input could not be read
constexpr int kExitCantCreate = 73;  // an output file could not be created
constexpr int kExitIoError = 74;     // the result could not be written

// What a command needs besides its text.
enum class Needs {
  kNothing,  // the text alone
  kKey,      // a key text: --key or --key-file
  kModulus,  // an RSA modulus: --modulus, --modulus-file or --key-file
  kKeyPair,  // modulus and private exponent
  kSize,     // rsa-keygen: --size
  kNoText,   // demo
};

// How the text is read: a plaintext byte for byte; an encoded text
// (hexadecimal) from which a final line break is dropped when it comes from
// standard input or a file; or an encoded text that may be cut into lines
// (Base64, as base64(1) writes it), whose every line break is dropped.
enum class TextKind { kPlain, kEncoded, kWrapped, kNone };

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
// Drops every line break, "\n" or "\r\n", wherever it stands.
void DropLineBreaks(std::string& s);
// The first line of a text, without its line break; the rest stays in `rest`.
std::string TakeLine(std::string& rest);

// ---- output.cpp ----
// Writes a result, and a line break after it when `newline`: after an
// encoded text always, after data only on a terminal, so that a file or a pipe
// gets exactly the decrypted or decoded bytes. Data bound for a terminal that
// is not printable text is shown with \xNN escapes, with a warning.
// 0, or kExitIoError.
int Emit(const char* command, std::string_view text, Output kind, bool newline);
// Writes `text` and a line break into a new file at `path` that only its owner
// may read or write (mode 0600). An existing file is an error unless `force`:
// it is then replaced whole, never written into. 0, kExitCantCreate or
// kExitIoError.
int WriteKeyFile(const char* command, const std::string& path, std::string_view text, bool force);
// Printable text: well-formed UTF-8 without control characters other than
// tab, line feed and carriage return.
bool IsPrintableText(std::string_view text);
// The failure's status and message on standard error; the exit code.
int Fail(const char* command, const Result<std::string>& result);
int Usage(const char* command, const std::string& message);

}  // namespace velt_cli

#endif  // VELT_CRYPT_TOOL_CLI_H
