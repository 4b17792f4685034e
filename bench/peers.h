// The peers: OpenSSL doing the work of the library's scheme with its own
// primitives (padding, stretched key, a fresh key schedule for every block,
// hexadecimal text), and the RSA exponentiations of OpenSSL and LibTomMath.
#pragma once

#include <openssl/bn.h>
#include <tommath.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velt_bench {

inline constexpr const char* kKey = "velt bench key16";  // 16 characters

// x rounded up to whole blocks, at least one.
std::size_t Rounded(std::size_t x, std::size_t block);
// Uppercase hexadecimal digits and a NUL.
void HexOut(const std::uint8_t* bytes, std::size_t n, char* out);

int PeerAESEncrypt(const std::string& text, char* out);
int PeerAESDecrypt(const std::string& hex, char* out);
int PeerDESEncrypt(const std::string& text, char* out);
int PeerDESDecrypt(const std::string& hex, char* out);
int PeerBlowFishEncrypt(const std::string& text, char* out);
int PeerBlowFishDecrypt(const std::string& hex, char* out);
int PeerBase64Encode(const std::string& text, char* out);
int PeerBase64Decode(const std::string& b64, char* out);
int PeerMD5(const std::string& text, char* out);
int PeerSHA512(const std::string& text, char* out);

// Generates an RSA key of `bits` bits with EVP_PKEY; false when it fails.
bool GenerateOpenSSLKey(int bits);

// The exponentiations of a set of blocks under one exponent and modulus,
// all read from hexadecimal once: Run() does the exponentiations alone, which
// is what the RSA peers time; Hex() gives the results as blocks of as many
// digits as the modulus, run together.
class OpenSSLPowers {
 public:
  OpenSSLPowers(const std::vector<std::string>& blocks, const std::string& exponent,
                const std::string& modulus, bool consttime)
      : ctx_(BN_CTX_new()), k_(modulus.size() / 2), consttime_(consttime) {
    BN_hex2bn(&n_, modulus.c_str());
    BN_hex2bn(&e_, exponent.c_str());
    for (const auto& block : blocks) {
      BIGNUM* x = nullptr;
      BN_hex2bn(&x, block.c_str());
      x_.push_back(x);
      r_.push_back(BN_new());
    }
  }
  ~OpenSSLPowers() {
    for (auto* v : x_) BN_free(v);
    for (auto* v : r_) BN_free(v);
    BN_free(n_);
    BN_free(e_);
    BN_CTX_free(ctx_);
  }
  OpenSSLPowers(const OpenSSLPowers&) = delete;
  OpenSSLPowers& operator=(const OpenSSLPowers&) = delete;

  bool Run() {
    bool ok = true;
    for (std::size_t j = 0; j < x_.size(); ++j) {
      ok = (consttime_ ? BN_mod_exp_mont_consttime(r_[j], x_[j], e_, n_, ctx_, nullptr)
                       : BN_mod_exp(r_[j], x_[j], e_, n_, ctx_)) == 1 &&
           ok;
    }
    return ok;
  }
  std::string Hex() const {
    std::string out;
    std::vector<std::uint8_t> bytes(k_);
    std::vector<char> hex(2 * k_ + 1);
    for (auto* r : r_) {
      BN_bn2binpad(r, bytes.data(), static_cast<int>(k_));
      HexOut(bytes.data(), k_, hex.data());
      out += hex.data();
    }
    return out;
  }

 private:
  BN_CTX* ctx_;
  BIGNUM* n_ = nullptr;
  BIGNUM* e_ = nullptr;
  std::vector<BIGNUM*> x_, r_;
  std::size_t k_;
  bool consttime_;
};

class LibTomMathPowers {
 public:
  LibTomMathPowers(const std::vector<std::string>& blocks, const std::string& exponent,
                   const std::string& modulus)
      : k_(modulus.size() / 2), x_(blocks.size()), r_(blocks.size()) {
    Check(mp_init_multi(&n_, &e_, nullptr));
    Check(mp_read_radix(&n_, modulus.c_str(), 16));
    Check(mp_read_radix(&e_, exponent.c_str(), 16));
    for (std::size_t j = 0; j < blocks.size(); ++j) {
      Check(mp_init_multi(&x_[j], &r_[j], nullptr));
      Check(mp_read_radix(&x_[j], blocks[j].c_str(), 16));
    }
  }
  ~LibTomMathPowers() {
    for (std::size_t j = 0; j < x_.size(); ++j) mp_clear_multi(&x_[j], &r_[j], nullptr);
    mp_clear_multi(&n_, &e_, nullptr);
  }
  LibTomMathPowers(const LibTomMathPowers&) = delete;
  LibTomMathPowers& operator=(const LibTomMathPowers&) = delete;

  bool Run() {
    for (std::size_t j = 0; j < x_.size(); ++j) Check(mp_exptmod(&x_[j], &e_, &n_, &r_[j]));
    return ok_;
  }
  std::string Hex() {
    std::string out;
    std::vector<std::uint8_t> bytes(k_);
    std::vector<char> hex(2 * k_ + 1);
    for (auto& r : r_) {
      const std::size_t size = mp_ubin_size(&r);
      std::fill(bytes.begin(), bytes.end(), 0);
      std::size_t written = 0;
      Check(mp_to_ubin(&r, bytes.data() + (k_ - size), size, &written));
      HexOut(bytes.data(), k_, hex.data());
      out += hex.data();
    }
    return ok_ ? out : std::string();
  }

 private:
  void Check(mp_err err) { ok_ = ok_ && err == MP_OKAY; }
  mp_int n_{}, e_{};
  std::size_t k_;
  std::vector<mp_int> x_, r_;
  bool ok_ = true;
};

// The peer of one RSA workload: one of the two above.
struct Powers {
  std::shared_ptr<OpenSSLPowers> openssl;
  std::shared_ptr<LibTomMathPowers> ltm;
  bool Run() { return openssl ? openssl->Run() : ltm->Run(); }
  std::string Hex() { return openssl ? openssl->Hex() : ltm->Hex(); }
};

// The exponentiation a peer does: OpenSSL's BN_mod_exp, OpenSSL's
// BN_mod_exp_mont_consttime (what its RSA uses for private keys), or
// LibTomMath's mp_exptmod (the library's exponentiation before it had its own).
enum class PowerPeer { kBnModExp, kBnConsttime, kMpExptmod };

Powers MakePowers(PowerPeer peer, const std::vector<std::string>& blocks,
                  const std::string& exponent, const std::string& modulus);

}  // namespace velt_bench
