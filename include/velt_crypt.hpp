// Velt_Crypt for C++: the functions of velt_crypt.h over std::string_view,
// returning the output as a std::string or the CryptStatus of the failure.
// Header-only; it calls the library's C functions and nothing else. The one
// exception it throws is BadResultAccess, from value() of a failed result.
//
//   auto cipher = velt_crypt::AESEncrypt("Attack at dawn", key);
//   if (!cipher) std::cerr << cipher.message();
//   auto plain = velt_crypt::AESDecrypt(cipher.value(), key);
//
// value() of a failed result throws BadResultAccess, which carries the
// status (as std::expected::value() throws bad_expected_access); check ok()
// or operator bool first where a failure is expected. Built without
// exceptions, value() of a failed result aborts instead.
//
// Texts may hold any byte but zero: the library reads NUL-terminated texts,
// so a text with a zero byte inside is refused with STATUS_BAD_CHARACTER
// rather than cut short; its message() says "the text holds a zero byte". Outputs are what the
// library writes, without the final NUL. The decrypting functions return the text up to its first
// zero byte, which is where the padding of the encrypting functions begins, so every text comes
// back as it was encrypted.
#ifndef VELT_CRYPT_HPP
#define VELT_CRYPT_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "velt_crypt.h"

#if __cplusplus < 201703L && (!defined(_MSVC_LANG) || _MSVC_LANG < 201703L)
#error "velt_crypt.hpp needs C++17 or later (target_compile_features: cxx_std_17)"
#endif

namespace velt_crypt {

inline const char* StatusMessage(CryptStatus status) noexcept;

// The refusal of an argument that holds a zero byte, before any call: its
// status is STATUS_BAD_CHARACTER, its message says why, `argument` names it.
struct ZeroByte {
  const char* argument = nullptr;
};

// Thrown by value() of a failed Result: the status it failed with, and
// what() says what went wrong (Result::message()).
class BadResultAccess : public std::exception {
 public:
  BadResultAccess(CryptStatus status, const char* message) noexcept
      : status_(status), message_(message) {}
  CryptStatus status() const noexcept { return status_; }
  const char* what() const noexcept override { return message_; }

 private:
  CryptStatus status_;
  const char* message_;
};

// The output of one call, or the status it failed with. value() gives the
// output; of a failure it throws BadResultAccess.
template <class T>
class Result {
 public:
  Result(CryptStatus status) : status_(status) {}  // NOLINT: a failure converts implicitly
  Result(T value) : status_(STATUS_OK), value_(std::move(value)) {}  // NOLINT: so does a value
  Result(ZeroByte z)                                                 // NOLINT: and a refusal
      : status_(STATUS_BAD_CHARACTER), zero_byte_(true), argument_(z.argument) {}

  bool ok() const noexcept { return status_ == STATUS_OK; }
  explicit operator bool() const noexcept { return ok(); }
  CryptStatus status() const noexcept { return status_; }
  // True when an argument was refused for the zero byte it holds.
  bool zero_byte() const noexcept { return zero_byte_; }
  // The argument refused for its zero byte, by its name in this header
  // ("text", "key", "hex", "b64", "modulus", "exponent"); nullptr otherwise.
  const char* argument() const noexcept { return argument_; }
  // What went wrong, in a sentence: StatusMessage(status()), or "the text
  // holds a zero byte".
  const char* message() const noexcept {
    return zero_byte_ ? "the text holds a zero byte" : StatusMessage(status_);
  }
  const T& value() const& {
    Check();
    return value_;
  }
  T& value() & {
    Check();
    return value_;
  }
  T&& value() && {
    Check();
    return std::move(value_);
  }
  T value_or(T fallback) const& { return ok() ? value_ : std::move(fallback); }

 private:
  void Check() const {
    if (ok()) return;
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
    throw BadResultAccess(status_, message());
#else
    std::abort();
#endif
  }

  CryptStatus status_;
  bool zero_byte_ = false;
  const char* argument_ = nullptr;
  T value_{};
};

// The two texts of a new RSA key; the public exponent is always 65537.
struct KeyPair {
  std::string modulus;
  std::string exponent;  // the private exponent: keep it secret
};

// The name of a status, "STATUS_BAD_LENGTH" and so on.
inline const char* StatusName(CryptStatus status) noexcept {
  switch (status) {
    case STATUS_OK:
      return "STATUS_OK";
    case STATUS_BAD_LENGTH:
      return "STATUS_BAD_LENGTH";
    case STATUS_BAD_CHARACTER:
      return "STATUS_BAD_CHARACTER";
    case STATUS_BAD_SIZE:
      return "STATUS_BAD_SIZE";
    case STATUS_NO_MEMORY:
      return "STATUS_NO_MEMORY";
    case STATUS_INVALID_VALUE:
      return "STATUS_INVALID_VALUE";
    case STATUS_OUT_OF_RANGE:
      return "STATUS_OUT_OF_RANGE";
    default:
      return "STATUS_UNKNOWN";
  }
}

// What a status means, in a sentence a user can act on.
inline const char* StatusMessage(CryptStatus status) noexcept {
  switch (status) {
    case STATUS_OK:
      return "success";
    case STATUS_BAD_LENGTH:
      return "an input text is empty, or its length is not one the operation accepts";
    case STATUS_BAD_CHARACTER:
      return "an input text holds a character outside the accepted alphabet, or a misplaced '='";
    case STATUS_BAD_SIZE:
      return "a size parameter is out of range";
    case STATUS_NO_MEMORY:
      return "working memory could not be obtained";
    case STATUS_INVALID_VALUE:
      return "a value fails a consistency check (wrong key, damaged ciphertext, or a block "
             "that does not fit)";
    case STATUS_OUT_OF_RANGE:
      return "an RSA block, read as a number, is greater than the modulus";
    default:
      return "unknown status";
  }
}

namespace detail {

inline void Wipe(std::string& s) noexcept {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
}

// A NUL-terminated copy of an argument, wiped when it goes: arguments are
// keys and plaintexts as often as not.
class CText {
 public:
  explicit CText(std::string_view text) : text_(text), ok_(text.find('\0') == text.npos) {}
  ~CText() { Wipe(text_); }
  CText(const CText&) = delete;
  CText& operator=(const CText&) = delete;

  bool ok() const noexcept { return ok_; }
  const char* c_str() const noexcept { return text_.c_str(); }
  std::size_t size() const noexcept { return text_.size(); }

 private:
  std::string text_;
  bool ok_;
};

// The result of a text output is everything up to its first zero byte.
constexpr std::size_t kToNul = SIZE_MAX;

// Runs `call` into a buffer of `size` bytes and keeps the first `length`
// bytes of its output (or those up to the first zero byte). A size of 0
// means the call cannot succeed with these lengths: `refused` is then the
// status.
template <class Call>
Result<std::string> Run(std::size_t size, CryptStatus refused, std::size_t length, Call&& call) {
  if (size == 0) return refused;
  std::string out(size, '\0');
  const CryptStatus status = call(out.data());
  if (status != STATUS_OK) return status;
  out.resize(length == kToNul ? std::strlen(out.c_str()) : length);
  return out;
}

// Encrypting functions never refuse a length: a size of 0 is one no buffer can hold.
template <class Call>
Result<std::string> Encrypt(std::string_view text, std::string_view key, std::size_t size,
                            Call&& call) {
  const CText t(text), k(key);
  if (!t.ok() || !k.ok()) return ZeroByte{t.ok() ? "key" : "text"};
  return Run(size, STATUS_NO_MEMORY, size - 1,
             [&](char* out) { return call(t.c_str(), k.c_str(), out); });
}

template <class Call>
Result<std::string> Decrypt(std::string_view hex, std::string_view key, std::size_t size,
                            Call&& call) {
  const CText h(hex), k(key);
  if (!h.ok() || !k.ok()) return ZeroByte{h.ok() ? "key" : "hex"};
  return Run(size, STATUS_BAD_LENGTH, kToNul,
             [&](char* out) { return call(h.c_str(), k.c_str(), out); });
}

}  // namespace detail

/* ---- AES-128 ---- */

// The text encrypted under the key: 2*P(L,16) uppercase hexadecimal digits.
inline Result<std::string> AESEncrypt(std::string_view text, std::string_view key) {
  return detail::Encrypt(text, key, AESEncryptSize(text.size()), ::AESEncrypt);
}

// The text back from AESEncrypt's hexadecimal output (either case).
inline Result<std::string> AESDecrypt(std::string_view hex, std::string_view key) {
  return detail::Decrypt(hex, key, AESDecryptSize(hex.size()), ::AESDecrypt);
}

/* ---- DES variant ---- */

// The text encrypted with the library's DES variant: 2*P(L,8) uppercase
// digits, formed from the cipher's bits (only DESDecrypt reads them).
inline Result<std::string> DESEncrypt(std::string_view text, std::string_view key) {
  return detail::Encrypt(text, key, DESEncryptSize(text.size()), ::DESEncrypt);
}

// The text back from DESEncrypt's output.
inline Result<std::string> DESDecrypt(std::string_view hex, std::string_view key) {
  return detail::Decrypt(hex, key, DESDecryptSize(hex.size()), ::DESDecrypt);
}

/* ---- Blowfish ---- */

// The text encrypted with Blowfish: 2*P(L,8) uppercase hexadecimal digits.
inline Result<std::string> BlowFishEncrypt(std::string_view text, std::string_view key) {
  return detail::Encrypt(text, key, BlowFishEncryptSize(text.size()), ::BlowFishEncrypt);
}

// The text back from BlowFishEncrypt's output. The C function also writes
// the padding bytes after the text; they are not part of the result.
inline Result<std::string> BlowFishDecrypt(std::string_view hex, std::string_view key) {
  return detail::Decrypt(hex, key, BlowFishDecryptSize(hex.size()), ::BlowFishDecrypt);
}

/* ---- Base64 ---- */

// The text in standard Base64 with '=' padding; the empty text is refused
// with STATUS_BAD_LENGTH.
inline Result<std::string> Base64Encode(std::string_view text) {
  const detail::CText t(text);
  if (!t.ok()) return ZeroByte{"text"};
  const std::size_t size = Base64EncodeSize(text.size());
  return detail::Run(size, text.empty() ? STATUS_BAD_LENGTH : STATUS_NO_MEMORY, size - 1,
                     [&](char* out) { return ::Base64Encode(t.c_str(), out); });
}

// The decoded bytes, all of them: they may include zero bytes.
inline Result<std::string> Base64Decode(std::string_view b64) {
  const detail::CText t(b64);
  if (!t.ok()) return ZeroByte{"b64"};
  return detail::Run(Base64DecodeSize(b64.size()), STATUS_BAD_LENGTH,
                     Base64DecodedLength(b64.data(), b64.size()),
                     [&](char* out) { return ::Base64Decode(t.c_str(), out); });
}

/* ---- Digests ---- */

// The MD5 digest of the text as 32 uppercase hexadecimal digits.
inline Result<std::string> MD5Encrypt(std::string_view text) {
  const detail::CText t(text);
  if (!t.ok()) return ZeroByte{"text"};
  return detail::Run(MD5EncryptSize(), STATUS_NO_MEMORY, MD5EncryptSize() - 1,
                     [&](char* out) { return ::MD5Encrypt(t.c_str(), out); });
}

// The SHA-512 digest of the text as 128 uppercase hexadecimal digits.
inline Result<std::string> SHAEncrypt(std::string_view text) {
  const detail::CText t(text);
  if (!t.ok()) return ZeroByte{"text"};
  return detail::Run(SHAEncryptSize(), STATUS_NO_MEMORY, SHAEncryptSize() - 1,
                     [&](char* out) { return ::SHAEncrypt(t.c_str(), out); });
}

/* ---- RSA ---- */

// A new key pair of size index 0 to 5: a modulus of 128 << index bits as
// 32 << index uppercase digits, and the private exponent. An index out of
// range gives STATUS_BAD_SIZE.
inline Result<KeyPair> RSAMakeKey(std::int32_t size_index) {
  const std::size_t size = RSAMakeKeyModulusSize(size_index);
  if (size == 0) return STATUS_BAD_SIZE;
  KeyPair key{std::string(size, '\0'), std::string(RSAMakeKeyExponentSize(size_index), '\0')};
  const CryptStatus status = ::RSAMakeKey(size_index, key.modulus.data(), key.exponent.data());
  if (status != STATUS_OK) return status;
  key.modulus.resize(size - 1);
  key.exponent.resize(std::strlen(key.exponent.c_str()));
  return key;
}

// The text encrypted under the public key given by its modulus (hexadecimal,
// 32 to 1024 digits, a multiple of 32); e is always 65537. The empty text
// gives the empty ciphertext.
inline Result<std::string> RSAEncrypt(std::string_view text, std::string_view modulus) {
  const detail::CText t(text), m(modulus);
  if (!t.ok() || !m.ok()) return ZeroByte{t.ok() ? "modulus" : "text"};
  const std::size_t size = RSAEncryptSize(text.size(), modulus.size());
  return detail::Run(size,
                     RSAModulusLengthOk(modulus.size()) ? STATUS_NO_MEMORY : STATUS_BAD_LENGTH,
                     size - 1, [&](char* out) { return ::RSAEncrypt(t.c_str(), m.c_str(), out); });
}

// The text back from RSAEncrypt's output, under the modulus and the private
// exponent of the same key. A wrong key gives STATUS_INVALID_VALUE.
inline Result<std::string> RSADecrypt(std::string_view hex, std::string_view modulus,
                                      std::string_view exponent) {
  const detail::CText h(hex), m(modulus), d(exponent);
  if (!h.ok() || !m.ok() || !d.ok())
    return ZeroByte{!h.ok() ? "hex" : !m.ok() ? "modulus" : "exponent"};
  return detail::Run(RSADecryptSize(hex.size(), modulus.size(), exponent.size()), STATUS_BAD_LENGTH,
                     detail::kToNul,
                     [&](char* out) { return ::RSADecrypt(h.c_str(), m.c_str(), d.c_str(), out); });
}

}  // namespace velt_crypt

#endif  // VELT_CRYPT_HPP
