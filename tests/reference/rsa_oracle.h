// OpenSSL as the oracle for the RSA tests: big numbers from hexadecimal text,
// an RSA key from N, e and d alone, and RSA-OAEP with SHA-256.
#pragma once

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velt_test {

// Clears the number's memory before freeing it, as the private exponent passes through this type
// too.
struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// The null pointer makes BN_hex2bn allocate the number, which the returned Bn then owns.
inline Bn BnFromHex(const std::string& hex) {
  BIGNUM* b = nullptr;
  BN_hex2bn(&b, hex.c_str());
  return Bn(b);
}

// The digits are uppercase and come in whole bytes, so 0xABC reads "0ABC". OpenSSL allocates the
// string, so it is copied and then released with OPENSSL_free.
inline std::string BnToHex(const BIGNUM* b) {
  char* s = BN_bn2hex(b);
  std::string r = s;
  OPENSSL_free(s);
  return r;
}

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// An RSA private key that knows only N, e = 65537 and d (no CRT values).
inline Pkey PkeyFromKey(const std::string& modulus, const std::string& exponent) {
  Bn n = BnFromHex(modulus), d = BnFromHex(exponent), e(BN_new());
  BN_set_word(e.get(), 65537);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d.get());
  // The builder holds only pointers to the numbers until this call copies them, so n, e and d must
  // live at least this long.
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(ctx);
  // EVP_PKEY_KEYPAIR makes the import take d as well as the public part. If it fails, key stays
  // null and the caller gets an empty Pkey.
  EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_KEYPAIR, params);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  return Pkey(key);
}

// The caller frees the context. After a failed init it is returned as it is, and the caller's
// encrypt or decrypt call then fails.
inline EVP_PKEY_CTX* OaepContext(EVP_PKEY* key, bool encrypt) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  if (encrypt ? EVP_PKEY_encrypt_init(ctx) <= 0 : EVP_PKEY_decrypt_init(ctx) <= 0) return ctx;
  // The padding mode comes first, because the OAEP digest can be set only once OAEP is chosen.
  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING);
  EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256());
  EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256());
  return ctx;
}

// RSA-OAEP (SHA-256, MGF1-SHA-256, empty label) of one block.
inline std::vector<std::uint8_t> OaepEncrypt(EVP_PKEY* key, const std::string& message) {
  EVP_PKEY_CTX* ctx = OaepContext(key, true);
  std::size_t size = 0;
  const auto* in = reinterpret_cast<const std::uint8_t*>(message.data());
  std::vector<std::uint8_t> out;
  // The first call, without a buffer, only asks for the size. A message over the modulus size less
  // 66 bytes (62 for 1024 bits) fails, and failure gives an empty vector.
  if (EVP_PKEY_encrypt(ctx, nullptr, &size, in, message.size()) > 0) {
    out.resize(size);
    if (EVP_PKEY_encrypt(ctx, out.data(), &size, in, message.size()) > 0) {
      out.resize(size);
    } else {
      out.clear();
    }
  }
  EVP_PKEY_CTX_free(ctx);
  return out;
}

// The optional keeps a failed decryption (nullopt) apart from an empty message.
inline std::optional<std::string> OaepDecrypt(EVP_PKEY* key, const std::vector<std::uint8_t>& c) {
  EVP_PKEY_CTX* ctx = OaepContext(key, false);
  std::size_t size = 0;
  std::optional<std::string> result;
  if (EVP_PKEY_decrypt(ctx, nullptr, &size, c.data(), c.size()) > 0) {
    std::string out(size, '\0');
    if (EVP_PKEY_decrypt(ctx, reinterpret_cast<std::uint8_t*>(out.data()), &size, c.data(),
                         c.size()) > 0) {
      // The size asked for first is an upper bound; the second call sets the real length.
      out.resize(size);
      result = out;
    }
  }
  EVP_PKEY_CTX_free(ctx);
  return result;
}

}  // namespace velt_test
