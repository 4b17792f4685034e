// Helpers of the fuzz targets: cutting the input into NUL-terminated texts
// the way a host would pass them, and output buffers sized exactly by the
// stated rule with one guard byte after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velt_crypt.h"

namespace velt_fuzz {

// Cuts the input at its first count - 1 zero bytes; each piece ends at its
// own next zero byte, as a C string would.
inline std::vector<std::string> Texts(const std::uint8_t* data, std::size_t size,
                                      std::size_t count) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const void* nul = start < size ? std::memchr(data + start, 0, size - start) : nullptr;
    const std::size_t end =
        nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
    texts.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
    start = end < size ? end + 1 : size;
  }
  const std::size_t rest = start < size ? size - start : 0;
  const void* nul = rest ? std::memchr(data + start, 0, rest) : nullptr;
  const std::size_t end =
      nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
  texts.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
  return texts;
}

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

constexpr unsigned char kGuard = 0x5A;  // 'Z': never a hexadecimal digit

// A heap buffer of the stated capacity plus one guard byte, all filled with
// kGuard, so that AddressSanitizer sees any write past the guard and the
// checks below see any write into it or past the stated size.
class Output {
 public:
  explicit Output(std::size_t capacity)
      : bytes_(capacity + 1, static_cast<char>(kGuard)), capacity_(capacity) {}
  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  std::size_t capacity() const { return capacity_; }
  bool GuardIntact() const { return static_cast<unsigned char>(bytes_[capacity_]) == kGuard; }
  // True when no byte from `from` on was written (all still kGuard).
  bool UntouchedFrom(std::size_t from) const {
    for (std::size_t i = from; i < bytes_.size(); ++i) {
      if (static_cast<unsigned char>(bytes_[i]) != kGuard) return false;
    }
    return true;
  }

 private:
  std::vector<char> bytes_;
  std::size_t capacity_;
};

// P(L, B): the padded length of a block-cipher text.
inline std::size_t Padded(std::size_t length, std::size_t block) {
  if (length < block) return block;
  return length % block == 0 ? length : length - length % block + block;
}

inline bool IsUpperHex(const char* text, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

using TextCipher = CryptStatus (*)(const char*, const char*, char*);

// Decryption of outside input by a block-cipher text interface: refused
// exactly for the wrong lengths, output untouched then; otherwise at most
// L/2 + 1 bytes written, ending in the NUL. `full` is set for the cipher
// that writes all L/2 bytes (padding included) rather than the visible text.
inline void FuzzBlockDecrypt(const std::uint8_t* data, std::size_t size, TextCipher decrypt,
                             std::size_t block, bool full) {
  const auto texts = Texts(data, size, 2);
  const std::string& hex = texts[0];
  const std::string& key = texts[1];
  const std::size_t length = hex.size();
  const bool valid = length != 0 && length % (2 * block) == 0;
  Output out(valid ? length / 2 + 1 : 16);
  const CryptStatus status = decrypt(hex.c_str(), key.c_str(), out.data());
  if (!valid) {
    Require(status == STATUS_BAD_LENGTH, "wrong length not refused");
    Require(out.UntouchedFrom(0), "refused call wrote its output");
    return;
  }
  Require(status == STATUS_OK, "valid length refused");
  Require(out.GuardIntact(), "wrote past the stated size");
  const std::size_t bytes = length / 2;
  if (full) {
    Require(out.data()[bytes] == '\0', "no NUL after the decrypted bytes");
  } else {
    const std::size_t visible = strnlen(out.data(), bytes + 1);
    Require(visible <= bytes, "no NUL within the stated size");
    Require(out.UntouchedFrom(visible + 1), "wrote past the visible text's NUL");
  }
}

// Encryption then decryption of a text: exactly 2P + 1 bytes of uppercase
// hexadecimal and a NUL, then the text back (and for the cipher that returns
// all bytes, the padding 0, 1, 2, ... after it).
inline void FuzzBlockRoundTrip(const std::uint8_t* data, std::size_t size, TextCipher encrypt,
                               TextCipher decrypt, std::size_t block, bool full) {
  const auto texts = Texts(data, size, 2);
  const std::string& text = texts[0];
  const std::string& key = texts[1];
  const std::size_t padded = Padded(text.size(), block);
  Output cipher(2 * padded + 1);
  Require(encrypt(text.c_str(), key.c_str(), cipher.data()) == STATUS_OK, "encryption failed");
  Require(cipher.GuardIntact(), "encryption wrote past 2P + 1 bytes");
  Require(IsUpperHex(cipher.data(), 2 * padded), "ciphertext is not 2P uppercase digits");
  Require(cipher.data()[2 * padded] == '\0', "ciphertext does not end at 2P");

  Output plain(padded + 1);
  Require(decrypt(cipher.data(), key.c_str(), plain.data()) == STATUS_OK, "decryption failed");
  Require(plain.GuardIntact(), "decryption wrote past L/2 + 1 bytes");
  Require(std::memcmp(plain.data(), text.data(), text.size()) == 0, "round trip lost the text");
  if (full) {
    for (std::size_t p = text.size(); p < padded; ++p) {
      Require(static_cast<unsigned char>(plain.data()[p]) == p - text.size(),
              "padding bytes differ");
    }
    Require(plain.data()[padded] == '\0', "no NUL after the padded text");
  } else {
    Require(plain.data()[text.size()] == '\0', "round trip did not stop at the text's end");
    Require(plain.UntouchedFrom(text.size() + 1), "decryption wrote past the text's NUL");
  }
}

}  // namespace velt_fuzz
