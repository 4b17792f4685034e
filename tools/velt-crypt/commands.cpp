// The commands of velt-crypt: what each one needs, runs and prints, their
// help, and the demo.
#if defined(_WIN32)
#include <io.h>
// Gives the Windows runtime's names the POSIX spelling, so that Progress can ask about standard
// error in the same words on both platforms. Descriptor 2 is standard error.
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "cli.h"

namespace velt_cli {
namespace {

// The Run functions share one signature so that each can stand in Command::run. Each hands its
// operation just the Inputs fields it uses; main.cpp has filled and checked those before the call.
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
// A text that was cut into lines arrives here in one piece: LoadText drops the line breaks of a
// kWrapped text first, wherever the text came from.
Result<std::string> RunBase64Decode(const Inputs& in) {
  return velt_crypt::Base64Decode(in.text);
}
// Despite the library function's name this is a digest: it takes no key, and no command here turns
// it back into the text.
Result<std::string> RunMD5(const Inputs& in) {
  return velt_crypt::MD5Encrypt(in.text);
}
Result<std::string> RunSHA512(const Inputs& in) {
  return velt_crypt::SHAEncrypt(in.text);
}

Result<std::string> RunRSAKeygen(const Inputs& in);
// Needs the modulus alone, as the public exponent is fixed. If a key file also held a private
// exponent, it is ignored here.
Result<std::string> RunRSAEncrypt(const Inputs& in) {
  return velt_crypt::RSAEncrypt(in.text, in.modulus);
}
Result<std::string> RunRSADecrypt(const Inputs& in) {
  return velt_crypt::RSADecrypt(in.text, in.modulus, in.exponent);
}

// ---- rsa-keygen progress -------------------------------------------------------

// While the prime search runs, a spinner and the seconds spent on standard
// error, when that is a terminal; nothing otherwise.
class Progress {
 public:
  // The thread starts in the constructor's body, not in the initializer list, because Loop uses
  // the mutex, the condition variable and done_, which must all be constructed by then.
  Progress() : shown_(isatty(STDERR_FILENO) == 1) {
    if (shown_) thread_ = std::thread([this] { Loop(); });
  }
  // Stops the spinner and waits for its thread. A std::thread destroyed while still joinable ends
  // the program, so the join may not be skipped once a thread was started; without one there is
  // nothing to stop or erase.
  ~Progress() {
    if (!shown_) return;
    {
      // done_ changes under the mutex so that Loop cannot test it, find it false and then miss the
      // notification before it sleeps. The inner block releases the lock before the join: Loop
      // needs it to return from its wait, so joining while holding it would deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // Only after the join, so that no late frame is drawn over the cleared line: "\r" returns to
    // the first column and the escape sequence erases from there to the end of the line.
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
  }
  // The running thread holds this object's address, so the object must stay where it was made.
  // Deleting the copies also keeps the compiler from declaring moves.
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

 private:
  void Loop() {
    // A steady clock, so that the seconds shown cannot jump when the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    const char spin[] = "|/-\\";
    // The lock is held while a frame is drawn and given up only inside wait_for, so the destructor
    // may wait for one frame to finish.
    std::unique_lock<std::mutex> lock(mutex_);
    // done_ is tested before the first frame: if the key is ready before this thread gets the
    // lock, nothing is drawn.
    for (unsigned i = 0; !done_; ++i) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // "\r" draws each frame over the last one. The remainder keeps the index on the four spinner
      // characters and off the terminating zero: frame 5 gives 5 % 4 = 1, the slash.
      std::fprintf(stderr, "\rsearching for primes %c %.1fs", spin[i % 4], seconds);
      std::fflush(stderr);
      // Sleeps up to 100 ms, so about ten frames a second, but returns at once when the destructor
      // sets done_. The predicate keeps a spurious wakeup from cutting the wait short.
      wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
    }
  }

  // Set once in the constructor; it also tells the destructor whether there is a thread to join.
  bool shown_;
  // Guarded by mutex_, since the destructor writes it while Loop reads it in the other thread.
  bool done_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

Result<std::string> RunRSAKeygen(const Inputs& in) {
  // The lambda bounds the spinner's life to the key search: Progress is destroyed as the lambda
  // returns, so its line is gone before a key or a failure message is written.
  Result<velt_crypt::KeyPair> key = [&] {
    const Progress progress;
    return velt_crypt::RSAMakeKey(in.size);
  }();
  if (!key) return key.status();
  velt_crypt::KeyPair pair = std::move(key).value();
  // The order is a file format: LoadKeys takes the modulus from the first line and the exponent
  // from the second. For size 3 the first line has 32 << 3 = 256 digits. No line break ends the
  // text here, as the writer adds it.
  std::string lines = pair.modulus + "\n" + pair.exponent;
  // `lines` has its own copy of the exponent by now, so wiping this one leaves the result intact.
  velt_crypt::detail::Wipe(pair.exponent);
  return lines;
}

// One row per command, in the order PrintUsage lists them. `needs` and `text` decide which options
// main.cpp accepts and what it insists on, so a row must agree with what its run function reads.
// Names must differ, as the first match wins. The demo's run is null: RunCommand sends kNoText to
// Demo before it would call run.
const Command kCommands[] = {
    {"aes-encrypt", Needs::kKey, TextKind::kPlain, Output::kEncoded,
     "encrypt TEXT with AES-128 under a key",
     "Prints the ciphertext as uppercase hexadecimal: 32 digits per started block of 16\n"
     "bytes (an empty TEXT gives one block).",
     RunAESEncrypt},
    {"aes-decrypt", Needs::kKey, TextKind::kEncoded, Output::kData, "decrypt aes-encrypt's output",
     "TEXT is the hexadecimal ciphertext (either case), a positive multiple of 32 digits.\n"
     "Prints the text. A wrong key is not detected: it gives other bytes.",
     RunAESDecrypt},
    {"des-encrypt", Needs::kKey, TextKind::kPlain, Output::kEncoded,
     "encrypt TEXT with the DES variant under a key",
     "Prints 16 uppercase hexadecimal digits per started block of 8 bytes (an empty TEXT\n"
     "gives one block). The digits are formed from the cipher's bits: only des-decrypt\n"
     "reads them.",
     RunDESEncrypt},
    {"des-decrypt", Needs::kKey, TextKind::kEncoded, Output::kData, "decrypt des-encrypt's output",
     "TEXT is des-encrypt's output (either case), a positive multiple of 16 digits.\n"
     "Prints the text. A wrong key is not detected: it gives other bytes.",
     RunDESDecrypt},
    {"blowfish-encrypt", Needs::kKey, TextKind::kPlain, Output::kEncoded,
     "encrypt TEXT with Blowfish under a key",
     "Prints the ciphertext as uppercase hexadecimal: 16 digits per started block of 8\n"
     "bytes (an empty TEXT gives one block).",
     RunBlowFishEncrypt},
    {"blowfish-decrypt", Needs::kKey, TextKind::kEncoded, Output::kData,
     "decrypt blowfish-encrypt's output",
     "TEXT is the hexadecimal ciphertext (either case), a positive multiple of 16 digits.\n"
     "Prints the text, without the padding bytes. A wrong key is not detected.",
     RunBlowFishDecrypt},
    {"base64-encode", Needs::kNothing, TextKind::kPlain, Output::kEncoded, "encode TEXT in Base64",
     "Standard alphabet, '=' padding, no line breaks. TEXT must not be empty.", RunBase64Encode},
    {"base64-decode", Needs::kNothing, TextKind::kWrapped, Output::kData, "decode Base64 TEXT",
     "TEXT is Base64 of the standard alphabet, a multiple of 4 characters with '=' only at\n"
     "the end, and may be cut into lines as base64(1) writes it: line breaks are dropped,\n"
     "nothing else is (no spaces). Prints the decoded bytes, zero bytes included.",
     RunBase64Decode},
    {"md5", Needs::kNothing, TextKind::kPlain, Output::kEncoded, "the MD5 digest of TEXT",
     "Prints 32 uppercase hexadecimal digits. TEXT may be empty.", RunMD5},
    {"sha512", Needs::kNothing, TextKind::kPlain, Output::kEncoded, "the SHA-512 digest of TEXT",
     "Prints 128 uppercase hexadecimal digits. TEXT may be empty.", RunSHA512},
    {"rsa-keygen", Needs::kSize, TextKind::kNone, Output::kEncoded, "make an RSA key pair",
     "Prints the modulus (32 << N uppercase digits) on the first line and the private\n"
     "exponent on the second: the key file of rsa-encrypt and rsa-decrypt. The public\n"
     "exponent is always 65537. Keep the second line secret; the first alone is the\n"
     "public key. With --output FILE the key goes into a new file only its owner may read\n"
     "(mode 0600). On a terminal, the prime search shows its progress on standard error.",
     RunRSAKeygen},
    {"rsa-encrypt", Needs::kModulus, TextKind::kPlain, Output::kEncoded,
     "encrypt TEXT under an RSA public key",
     "The key is the modulus as hexadecimal text of 32 to 1024 digits, a multiple of 32.\n"
     "Prints one block of as many digits as the modulus has per started M/4-2 bytes of\n"
     "TEXT; an empty TEXT gives an empty line.",
     RunRSAEncrypt},
    {"rsa-decrypt", Needs::kKeyPair, TextKind::kEncoded, Output::kData,
     "decrypt rsa-encrypt's output",
     "TEXT is rsa-encrypt's output, whole blocks of as many digits as the modulus has.\n"
     "Needs the modulus and the private exponent; a wrong key gives STATUS_INVALID_VALUE.",
     RunRSADecrypt},
    {"demo", Needs::kNoText, TextKind::kNone, Output::kEncoded,
     "run every operation on sample texts",
     "Shows each operation's result on a sample text and checks every round trip.", nullptr},
};

}  // namespace

// Compares whole names, case included: "AES-encrypt" or "aes" finds nothing and gives nullptr,
// which callers must test. A pointer found stays valid for the whole run, as it points into the
// static table.
const Command* FindCommand(std::string_view name) {
  for (const auto& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// ---- help ---------------------------------------------------------------------

namespace {

// Kept by hand in step with the kExit constants in cli.h and the library's statuses; nothing
// checks that they agree.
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
    "  73  the output file could not be created (it exists, without --force)\n"
    "  74  the result could not be written\n";

}  // namespace

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was empty.
void PrintUsage(FILE* to) {
  std::fprintf(to,
               "usage: velt-crypt COMMAND [OPTIONS] [TEXT | - | -i FILE]\n\n"
               "Classic cryptography over texts with the Velt_Crypt library. TEXT is the\n"
               "argument, standard input when it is \"-\", or the file given with -i FILE:\n"
               "a plaintext is then read byte for byte, a ciphertext or Base64 text may end\n"
               "with a line break. Results go to standard output. An encoded result\n"
               "(digits, Base64, keys) is followed by a line break unless -n is given;\n"
               "decrypted or decoded bytes get one only on a terminal.\n\n"
               "commands:\n");
  // Names are padded to 18 columns so that the summaries line up; the longest now,
  // blowfish-encrypt, has 16 characters.
  for (const auto& c : kCommands) std::fprintf(to, "  %-18s %s\n", c.name, c.summary);
  std::fprintf(to, "  %-18s %s\n", "help [COMMAND]", "this help, or a command's");
  std::fprintf(to, "  %-18s %s\n", "--version", "the version of velt-crypt and its library");
  std::fprintf(to, "\nRun \"velt-crypt COMMAND --help\" for a command's options.\n\n%s",
               kExitCodes);
}

// Builds the help from the same `needs` and `text` fields that main.cpp's option table tests, so
// an option added there for a group of commands needs its line in the matching block here.
void PrintCommandHelp(const Command& c) {
  // Every present value of Needs replaces this below; it would show only for a new value without a
  // case.
  const char* args = "[OPTIONS] TEXT|-";
  switch (c.needs) {
    case Needs::kKey:
      args = "(--key KEY | --key-file FILE) [-n] (TEXT | - | -i FILE)";
      break;
    case Needs::kModulus:
      args = "(--modulus HEX | --modulus-file FILE | --key-file FILE) [-n] (TEXT | - | -i FILE)";
      break;
    case Needs::kKeyPair:
      args = "(--key-file FILE | --modulus... --exponent...) [-n] (TEXT | - | -i FILE)";
      break;
    case Needs::kSize:
      args = "--size 0..5 [-o FILE [--force]]";
      break;
    case Needs::kNoText:
      args = "";
      break;
    case Needs::kNothing:
      args = "[-n] (TEXT | - | -i FILE)";
      break;
  }
  std::printf("usage: velt-crypt %s %s\n\n%s.\n%s\n", c.name, args, c.summary, c.details);
  std::printf("\noptions:\n");
  if (c.needs == Needs::kKey) {
    std::printf(
        "  -k, --key KEY         the key text (any length; it shows in the process list)\n"
        "  --key-file FILE       read the key text from FILE (a final line break is dropped)\n");
  }
  // Both RSA groups share this block; the %s adds the second line of the key file only where the
  // private exponent is used.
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
    std::printf(
        "  --size N              key size index 0..5: a modulus of 128 << N bits\n"
        "  -o, --output FILE     write the key into FILE, a new file of mode 0600\n"
        "  --force               replace FILE if it exists (by a new file of mode 0600)\n");
  }
  // rsa-keygen and demo take no text, and Parse refuses -i and -n for them, so they are left out
  // here as well.
  if (c.text != TextKind::kNone) {
    std::printf(
        "  -i, --input FILE      read TEXT from FILE, byte for byte\n"
        "  -n                    print no line break after the result (data gets none\n"
        "                        unless standard output is a terminal)\n");
  }
  std::printf("  -h, --help            show this help\n\n%s", kExitCodes);
}

void PrintVersion() {
  std::printf("velt-crypt %s\n", VELT_CRYPT_VERSION_STRING);
}

// ---- demo ---------------------------------------------------------------------

int Demo() {
  // These 14 bytes fit one AES block but start two 8-byte blocks, so the DES and Blowfish results
  // show more than one block.
  const std::string text = "Attack at dawn";
  const std::string key = "correct horse battery staple";
  // Counts failed calls and texts that did not come back; it decides the closing line and the exit
  // code.
  int failures = 0;
  auto show = [&](const char* what, const Result<std::string>& r) {
    if (r) {
      std::printf("  %-18s %s\n", what, r.value().c_str());
    } else {
      std::printf("  %-18s failed: %s\n", what, velt_crypt::StatusName(r.status()));
      ++failures;
    }
  };
  // A failed call is already counted by show, so the texts are compared only after a success and
  // one check adds at most one failure.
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
  // value_or lets the demo go on when the encryption failed: the decryption then gets an empty
  // text, which it refuses as not a positive multiple of 32 digits, and that counts as a failure
  // too.
  check("aes-decrypt", velt_crypt::AESDecrypt(aes.value_or(""), key), text);
  const auto des = velt_crypt::DESEncrypt(text, key);
  show("des-encrypt", des);
  check("des-decrypt", velt_crypt::DESDecrypt(des.value_or(""), key), text);
  const auto blowfish = velt_crypt::BlowFishEncrypt(text, key);
  show("blowfish-encrypt", blowfish);
  check("blowfish-decrypt", velt_crypt::BlowFishDecrypt(blowfish.value_or(""), key), text);
  const auto base64 = velt_crypt::Base64Encode(text);
  show("base64-encode", base64);
  check("base64-decode", velt_crypt::Base64Decode(base64.value_or("")), text);
  // Digests have no way back, so for these two only a failing call is counted.
  show("md5", velt_crypt::MD5Encrypt(text));
  show("sha512", velt_crypt::SHAEncrypt(text));

  // A 1024-bit key (size index 3): made in milliseconds, and the text fits one block.
  const auto key_pair = velt_crypt::RSAMakeKey(3);
  // Without a key the two RSA steps are skipped, and the whole group counts as one failure.
  if (key_pair) {
    // The private exponent is a secret even in a demo: show only its size.
    std::printf("  %-18s modulus  %s\n  %-18s exponent (private, %zu digits, not shown)\n",
                "rsa-keygen", key_pair.value().modulus.c_str(), "",
                key_pair.value().exponent.size());
    // The modulus has 256 digits, so a block carries 256 / 4 - 2 = 62 bytes; the 14 bytes of the
    // text give one block of 256 digits.
    const auto rsa = velt_crypt::RSAEncrypt(text, key_pair.value().modulus);
    show("rsa-encrypt", rsa);
    check("rsa-decrypt",
          velt_crypt::RSADecrypt(rsa.value_or(""), key_pair.value().modulus,
                                 key_pair.value().exponent),
          text);
  } else {
    std::printf("  %-18s failed: %s\n", "rsa-keygen", velt_crypt::StatusName(key_pair.status()));
    ++failures;
  }

  std::printf("\n%s\n",
              failures == 0 ? "every round trip gives the text back" : "some operations failed");
  // 1 stays apart from the library's codes, 2 to 7, and from the tool's own, which start at 64.
  return failures == 0 ? 0 : 1;
}

}  // namespace velt_cli
