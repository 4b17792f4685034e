// Times every exported function of the library against OpenSSL's libcrypto
// doing the same work, in one run, and prints one line per workload with both
// times and the ratio library/peer.
//
// Before anything is timed, every workload runs once on both sides and the two
// outputs are compared; a workload whose outputs differ is not timed and gets
// no ratio. The DES variant is not standard DES, so its encryption is compared
// by shape only (same length, uppercase digits); its decryption peer decrypts
// its own standard-DES ciphertext, so both sides must give back the text.
//
// The peers do the work of the library's scheme with OpenSSL's primitives:
// the text padded and the key stretched into per-call buffers, a fresh OpenSSL
// key schedule for every block (AES_set_encrypt_key, DES_set_key_unchecked,
// BF_set_key), the block call, and the hexadecimal text written straight into
// the output. They wipe nothing.
#include <benchmark/benchmark.h>
#include <openssl/aes.h>
#include <openssl/blowfish.h>
#include <openssl/bn.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <tommath.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "velt_crypt.h"

namespace {

using Call = std::function<int(char*)>;

enum class Check {
  kEqual,  // both outputs must be byte for byte the same
  kShape,  // same length and only uppercase hexadecimal digits (DES variant vs DES)
};

struct Workload {
  std::string family;  // "AESEncrypt"
  std::string size;    // "64 KiB"
  Call library;
  Call peer;
  std::size_t capacity;  // output buffer size
  Check check = Check::kEqual;
  int repetitions = 0;  // > 0: one call per run, that many runs (key generation)
  // When set, checks the two sides instead of comparing their outputs: an
  // empty answer passes, any other is the reason.
  std::function<std::string()> verify;
  // Workloads that time the same library call under several peers share one
  // timing of it.
  std::string library_id;
  bool verified = false;
  std::string why;  // reason when not verified
};

// ---- inputs ------------------------------------------------------------------

const char* const kKey = "velt bench key16";  // 16 characters

std::string RandomText(std::size_t length, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string s(length, '\0');
  for (auto& c : s) c = static_cast<char>(byte(rng));
  return s;
}

std::string SizeName(std::size_t n) {
  if (n >= 1048576 && n % 1048576 == 0) return std::to_string(n / 1048576) + " MiB";
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n / 1024) + " KiB";
  return std::to_string(n) + " B";
}

// ---- the peers' share of the scheme ---------------------------------------------

constexpr char kDigits[] = "0123456789ABCDEF";

std::size_t Rounded(std::size_t x, std::size_t block) {
  if (x < block) return block;
  return x % block == 0 ? x : x - x % block + block;
}

void HexOut(const std::uint8_t* bytes, std::size_t n, char* out) {
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  out[2 * n] = '\0';
}

std::uint8_t Nibble(char ch) {
  const auto c = static_cast<std::uint8_t>(ch);
  return static_cast<std::uint8_t>((c < 0x3A || c >= 0x80 ? c - 0x30 : c - 0x37) & 0x0F);
}

void HexIn(const char* text, std::size_t n, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>((Nibble(text[2 * i]) << 4) | Nibble(text[2 * i + 1]));
  }
}

// The padded text and the stretched key of one call, in malloc'd buffers.
struct Scheme {
  std::size_t padded = 0, working = 0;
  std::uint8_t* text = nullptr;
  std::uint8_t* key = nullptr;

  Scheme(const char* plaintext, std::size_t length, const char* key_text, std::size_t block,
         bool encrypting) {
    const std::size_t key_length = std::strlen(key_text);
    padded = encrypting ? Rounded(length, block) : length;
    working = std::max(padded, Rounded(key_length, block));
    text = static_cast<std::uint8_t*>(std::malloc(padded + 1));
    key = static_cast<std::uint8_t*>(std::malloc(working + 1));
    if (encrypting) {
      std::memcpy(text, plaintext, length);
      for (std::size_t p = length; p < padded; ++p) text[p] = static_cast<std::uint8_t>(p - length);
    }
    std::memcpy(key, key_text, key_length);
    for (std::size_t p = key_length; p < working; ++p) {
      key[p] = static_cast<std::uint8_t>(0xFF - (p - key_length) % 128);
    }
    key[working] = 0;
  }
  ~Scheme() {
    std::free(text);
    std::free(key);
  }
  Scheme(const Scheme&) = delete;
  Scheme& operator=(const Scheme&) = delete;
};

// Output of the decryptions that stop at the first zero byte.
void CutAtZero(const std::uint8_t* bytes, std::size_t n, char* out) {
  std::size_t m = 0;
  while (m < n && bytes[m] != 0) ++m;
  std::memcpy(out, bytes, m);
  out[m] = '\0';
}

int PeerAESEncrypt(const std::string& text, char* out) {
  Scheme s(text.data(), text.size(), kKey, 16, true);
  AES_KEY ks;
  std::uint8_t block[16];
  for (std::size_t i = 0; i < s.padded; i += 16) {
    AES_set_encrypt_key(s.key + i, 128, &ks);
    AES_encrypt(s.text + i, block, &ks);
    HexOut(block, 16, out + 2 * i);
  }
  return 0;
}

int PeerAESDecrypt(const std::string& hex, char* out) {
  Scheme s(nullptr, hex.size() / 2, kKey, 16, false);
  HexIn(hex.data(), s.padded, s.text);
  AES_KEY ks;
  for (std::size_t i = 0; i < s.padded; i += 16) {
    AES_set_decrypt_key(s.key + i, 128, &ks);
    AES_decrypt(s.text + i, s.text + i, &ks);
  }
  CutAtZero(s.text, s.padded, out);
  return 0;
}

int PeerDESEncrypt(const std::string& text, char* out) {
  Scheme s(text.data(), text.size(), kKey, 8, true);
  DES_key_schedule ks;
  DES_cblock block;
  for (std::size_t i = 0; i < s.padded; i += 8) {
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(s.key + i), &ks);
    DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(s.text + i), &block, &ks, DES_ENCRYPT);
    HexOut(block, 8, out + 2 * i);
  }
  return 0;
}

int PeerDESDecrypt(const std::string& hex, char* out) {
  Scheme s(nullptr, hex.size() / 2, kKey, 8, false);
  HexIn(hex.data(), s.padded, s.text);
  DES_key_schedule ks;
  for (std::size_t i = 0; i < s.padded; i += 8) {
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(s.key + i), &ks);
    auto* block = reinterpret_cast<DES_cblock*>(s.text + i);
    DES_ecb_encrypt(block, block, &ks, DES_DECRYPT);
  }
  CutAtZero(s.text, s.padded, out);
  return 0;
}

// Blowfish keys block i by the stretched key from byte 8i to its end.
int PeerBlowFishEncrypt(const std::string& text, char* out) {
  Scheme s(text.data(), text.size(), kKey, 8, true);
  BF_KEY ks;
  std::uint8_t block[8];
  for (std::size_t i = 0; i < s.padded; i += 8) {
    BF_set_key(&ks, static_cast<int>(std::min<std::size_t>(s.working - i, 72)), s.key + i);
    BF_ecb_encrypt(s.text + i, block, &ks, BF_ENCRYPT);
    HexOut(block, 8, out + 2 * i);
  }
  return 0;
}

int PeerBlowFishDecrypt(const std::string& hex, char* out) {
  Scheme s(nullptr, hex.size() / 2, kKey, 8, false);
  HexIn(hex.data(), s.padded, s.text);
  BF_KEY ks;
  for (std::size_t i = 0; i < s.padded; i += 8) {
    BF_set_key(&ks, static_cast<int>(std::min<std::size_t>(s.working - i, 72)), s.key + i);
    BF_ecb_encrypt(s.text + i, s.text + i, &ks, BF_DECRYPT);
  }
  std::memcpy(out, s.text, s.padded);
  out[s.padded] = '\0';
  return 0;
}

int PeerBase64Encode(const std::string& text, char* out) {
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out),
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  return 0;
}

int PeerBase64Decode(const std::string& b64, char* out) {
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out),
                                reinterpret_cast<const unsigned char*>(b64.data()),
                                static_cast<int>(b64.size()));
  if (n < 0) return -1;
  std::size_t bytes = static_cast<std::size_t>(n);
  if (b64.size() >= 1 && b64[b64.size() - 1] == '=') --bytes;
  if (b64.size() >= 2 && b64[b64.size() - 2] == '=') --bytes;
  out[bytes] = '\0';
  return 0;
}

int PeerMD5(const std::string& text, char* out) {
  std::uint8_t md[MD5_DIGEST_LENGTH];
  MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), md);
  HexOut(md, sizeof md, out);
  return 0;
}

int PeerSHA512(const std::string& text, char* out) {
  std::uint8_t md[SHA512_DIGEST_LENGTH];
  SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), md);
  HexOut(md, sizeof md, out);
  return 0;
}

// ---- RSA peers: the exponentiations alone --------------------------------------

struct RsaKey {
  std::string n, d;
  std::size_t digits;
  std::string cipher;                      // the library's ciphertext of the RSA text
  std::vector<std::string> cipher_blocks;  // its blocks, M digits each
  std::vector<std::string> plain_blocks;   // those blocks raised to d: the encoded blocks
};

std::vector<std::string> SplitBlocks(const std::string& hex, std::size_t digits) {
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i + digits <= hex.size(); i += digits)
    blocks.push_back(hex.substr(i, digits));
  return blocks;
}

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
                  const std::string& exponent, const std::string& modulus) {
  Powers p;
  if (peer == PowerPeer::kMpExptmod) {
    p.ltm = std::make_shared<LibTomMathPowers>(blocks, exponent, modulus);
  } else {
    p.openssl = std::make_shared<OpenSSLPowers>(blocks, exponent, modulus,
                                                peer == PowerPeer::kBnConsttime);
  }
  return p;
}

bool GenerateOpenSSLKey(int bits) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
  EVP_PKEY* key = nullptr;
  const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) > 0 &&
                  EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) > 0 && EVP_PKEY_keygen(ctx, &key) > 0;
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

// ---- the workloads -----------------------------------------------------------------

// Inputs live as long as the program: the calls keep references to them.
std::vector<std::unique_ptr<std::string>> g_inputs;

const std::string& Keep(std::string s) {
  g_inputs.push_back(std::make_unique<std::string>(std::move(s)));
  return *g_inputs.back();
}

std::string LibraryOutput(int (*fn)(const char*, const char*, char*), const std::string& in,
                          std::size_t capacity) {
  std::vector<char> out(capacity);
  if (fn(in.c_str(), kKey, out.data()) != STATUS_OK) return {};
  return std::string(out.data());
}

std::vector<Workload> MakeWorkloads(const std::regex& selected) {
  std::vector<Workload> w;
  const std::size_t sizes[] = {16, 1024, 65536, 1048576};

  struct Cipher {
    const char* encrypt_name;
    const char* decrypt_name;
    CryptStatus (*encrypt)(const char*, const char*, char*);
    CryptStatus (*decrypt)(const char*, const char*, char*);
    int (*peer_encrypt)(const std::string&, char*);
    int (*peer_decrypt)(const std::string&, char*);
    std::size_t block;
    bool standard_peer;  // the peer computes the same cipher
  };
  const Cipher ciphers[] = {
      {"AESEncrypt", "AESDecrypt", AESEncrypt, AESDecrypt, PeerAESEncrypt, PeerAESDecrypt, 16,
       true},
      {"DESEncrypt", "DESDecrypt", DESEncrypt, DESDecrypt, PeerDESEncrypt, PeerDESDecrypt, 8,
       false},
      {"BlowFishEncrypt", "BlowFishDecrypt", BlowFishEncrypt, BlowFishDecrypt, PeerBlowFishEncrypt,
       PeerBlowFishDecrypt, 8, true},
  };
  // Inputs are made only for the workloads that the filter selects.
  auto chosen = [&selected](const std::string& family, const std::string& size) {
    return std::regex_search(family + "/" + size + "/library", selected) ||
           std::regex_search(family + "/" + size + "/peer", selected);
  };
  for (const auto& c : ciphers) {
    for (std::size_t n : sizes) {
      if (!chosen(c.encrypt_name, SizeName(n)) && !chosen(c.decrypt_name, SizeName(n))) continue;
      const std::string& text = Keep(RandomText(n, n));
      const std::size_t hex_size = 2 * Rounded(n, c.block) + 1;
      // Decryption of the library's own ciphertext; the DES peer decrypts
      // the standard-DES ciphertext of the same text instead.
      const std::string& cipher = Keep(LibraryOutput(c.encrypt, text, hex_size));
      const std::string* peer_cipher = &cipher;
      if (!c.standard_peer) {
        std::vector<char> out(hex_size);
        c.peer_encrypt(text, out.data());
        peer_cipher = &Keep(std::string(out.data()));
      }
      auto enc = c.encrypt;
      auto dec = c.decrypt;
      auto penc = c.peer_encrypt;
      auto pdec = c.peer_decrypt;
      w.push_back({c.encrypt_name, SizeName(n),
                   [enc, &text](char* out) { return enc(text.c_str(), kKey, out); },
                   [penc, &text](char* out) { return penc(text, out); }, hex_size,
                   c.standard_peer ? Check::kEqual : Check::kShape});
      w.push_back({c.decrypt_name, SizeName(n),
                   [dec, &cipher](char* out) { return dec(cipher.c_str(), kKey, out); },
                   [pdec, peer_cipher](char* out) { return pdec(*peer_cipher, out); },
                   n + c.block + 1});
    }
  }

  for (std::size_t n : sizes) {
    if (!chosen("Base64Encode", SizeName(n)) && !chosen("Base64Decode", SizeName(n))) continue;
    const std::string& text = Keep(RandomText(n, n + 1));
    const std::size_t b64_size = 4 * ((n + 2) / 3) + 1;
    std::vector<char> out(b64_size);
    Base64Encode(text.c_str(), out.data());
    const std::string& b64 = Keep(std::string(out.data()));
    w.push_back({"Base64Encode", SizeName(n),
                 [&text](char* o) { return Base64Encode(text.c_str(), o); },
                 [&text](char* o) { return PeerBase64Encode(text, o); }, b64_size});
    w.push_back({"Base64Decode", SizeName(n),
                 [&b64](char* o) { return Base64Decode(b64.c_str(), o); },
                 [&b64](char* o) { return PeerBase64Decode(b64, o); }, n + 1});
  }

  const std::size_t digest_sizes[] = {16, 32, 1024, 65536, 1048576};
  for (std::size_t n : digest_sizes) {
    const std::string& text = Keep(RandomText(n, n + 2));
    w.push_back({"MD5Encrypt", SizeName(n),
                 [&text](char* o) { return MD5Encrypt(text.c_str(), o); },
                 [&text](char* o) { return PeerMD5(text, o); }, 33});
    w.push_back({"SHAEncrypt", SizeName(n),
                 [&text](char* o) { return SHAEncrypt(text.c_str(), o); },
                 [&text](char* o) { return PeerSHA512(text, o); }, 129});
  }

  // RSA: per key size, a 1 KiB text. The peers do the exponentiations of the
  // same blocks and nothing else: OpenSSL's BN_mod_exp (N and d only, no
  // CRT), and LibTomMath's own mp_exptmod.
  const std::string& rsa_text = Keep(RandomText(1024, 99));
  for (int index = 0; index <= 5; ++index) {
    const std::size_t digits = std::size_t{32} << index;
    const std::string bits = std::to_string(4 * digits) + "-bit";
    bool wanted = false;
    for (const char* family : {"RSAEncrypt/", "RSADecrypt/"}) {
      for (const char* side : {"/library", " BN_mod_exp/peer", " BN_mod_exp_mont_consttime/peer",
                               " mp_exptmod/peer"}) {
        wanted = wanted || std::regex_search(family + bits + side, selected);
      }
    }
    if (!wanted) continue;  // no key to make for workloads that are not run
    std::vector<char> n(digits + 1), d(digits + 1);
    if (RSAMakeKey(index, n.data(), d.data()) != STATUS_OK) continue;
    auto key = std::make_shared<RsaKey>(RsaKey{n.data(), d.data(), digits});
    const std::size_t cipher_size = (rsa_text.size() / (digits / 4 - 2) + 1) * digits + 1;
    std::vector<char> c(cipher_size);
    if (RSAEncrypt(rsa_text.c_str(), key->n.c_str(), c.data()) != STATUS_OK) continue;
    key->cipher = c.data();
    key->cipher_blocks = SplitBlocks(key->cipher, digits);
    {
      OpenSSLPowers decrypt_blocks(key->cipher_blocks, key->d, key->n, false);
      decrypt_blocks.Run();
      key->plain_blocks = SplitBlocks(decrypt_blocks.Hex(), digits);
    }
    const std::string& text = rsa_text;
    Call encrypt = [key, &text](char* o) { return RSAEncrypt(text.c_str(), key->n.c_str(), o); };
    Call decrypt = [key](char* o) {
      return RSADecrypt(key->cipher.c_str(), key->n.c_str(), key->d.c_str(), o);
    };
    const std::string e_hex = "010001";
    struct Side {
      const char* peer;
      PowerPeer kind;
    };
    for (const Side side :
         {Side{"BN_mod_exp", PowerPeer::kBnModExp},
          Side{"BN_mod_exp_mont_consttime", PowerPeer::kBnConsttime},
          Side{"mp_exptmod", PowerPeer::kMpExptmod}}) {
      const bool consttime = side.kind == PowerPeer::kBnConsttime;
      Powers up = MakePowers(side.kind, key->plain_blocks, e_hex, key->n);
      Workload enc{"RSAEncrypt", bits + " " + side.peer, encrypt,
                   [up](char*) mutable { return up.Run() ? 0 : -1; }, cipher_size};
      enc.library_id = "RSAEncrypt/" + bits;
      // The library's blocks, raised to 65537 by the peer, are its ciphertext.
      enc.verify = [key, up, &text]() mutable -> std::string {
        std::vector<char> out(key->cipher.size() + 1);
        if (RSADecrypt(key->cipher.c_str(), key->n.c_str(), key->d.c_str(), out.data()) != 0 ||
            text != out.data()) {
          return "the ciphertext does not decrypt";
        }
        if (!up.Run()) return "the peer failed";
        return up.Hex() == key->cipher ? "" : "the peer's exponentiation differs";
      };
      // Encryption's exponent is public: its peer is not the constant-time one.
      if (!consttime) w.push_back(enc);

      Powers down = MakePowers(side.kind, key->cipher_blocks, key->d, key->n);
      Workload dec{"RSADecrypt", bits + " " + side.peer, decrypt,
                   [down](char*) mutable { return down.Run() ? 0 : -1; }, cipher_size};
      dec.library_id = "RSADecrypt/" + bits;
      dec.verify = [key, down, &text]() mutable -> std::string {
        std::vector<char> out(key->cipher.size() + 1);
        if (RSADecrypt(key->cipher.c_str(), key->n.c_str(), key->d.c_str(), out.data()) != 0 ||
            text != out.data()) {
          return "the ciphertext does not decrypt";
        }
        if (!down.Run()) return "the peer failed";
        std::string expected;
        for (const auto& b : key->plain_blocks) expected += b;
        return down.Hex() == expected ? "" : "the peer's exponentiation differs";
      };
      w.push_back(dec);
    }
  }

  // Key generation: the median and the spread of many runs; OpenSSL's at
  // 1024 and 2048 bits.
  const int runs[] = {31, 31, 31, 21, 11};
  for (int index = 0; index <= 4; ++index) {
    const std::size_t digits = std::size_t{32} << index;
    const int bits = static_cast<int>(4 * digits);
    Workload g{"RSAMakeKey", std::to_string(bits) + "-bit",
               [index, digits](char* o) { return RSAMakeKey(index, o, o + digits + 1); }, nullptr,
               2 * digits + 2};
    g.repetitions = runs[index];
    if (bits >= 1024) {
      g.peer = [bits](char*) { return GenerateOpenSSLKey(bits) ? 0 : -1; };
    }
    // Both make keys of the size asked for; the library's key works.
    g.verify = [index, digits, bits]() -> std::string {
      std::vector<char> n(digits + 1), d(digits + 1), c(3 * digits), p(64);
      if (RSAMakeKey(index, n.data(), d.data()) != STATUS_OK) return "key generation failed";
      if (std::strlen(n.data()) != digits) return "a modulus of another size";
      if (RSAEncrypt("velt", n.data(), c.data()) != STATUS_OK ||
          RSADecrypt(c.data(), n.data(), d.data(), p.data()) != STATUS_OK ||
          std::string(p.data()) != "velt") {
        return "the key does not round-trip";
      }
      if (bits >= 1024 && !GenerateOpenSSLKey(bits)) return "OpenSSL's key generation failed";
      return "";
    };
    w.push_back(g);
  }
  return w;
}

bool ShapeMatches(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

void Verify(Workload& w) {
  if (w.verify) {
    w.why = w.verify();
    w.verified = w.why.empty();
    return;
  }
  std::vector<char> lib(w.capacity + 1, '\x5A'), peer(w.capacity + 1, '\x5A');
  const int ls = w.library(lib.data());
  const int ps = w.peer(peer.data());
  if (ls != STATUS_OK || ps != 0) {
    w.why = "a call failed";
    return;
  }
  // Outputs are compared over the whole buffer: texts with zero bytes inside
  // (Blowfish decryption) are compared in full.
  const std::string a(lib.data(), w.capacity), b(peer.data(), w.capacity);
  if (w.check == Check::kEqual ? a != b
                               : !ShapeMatches(std::string(lib.data()), std::string(peer.data()))) {
    w.why = "outputs differ";
    return;
  }
  w.verified = true;
}

// ---- timing and the summary -----------------------------------------------------

struct Timing {
  std::vector<double> seconds;  // per iteration, one entry per run
};

std::map<std::string, Timing> g_timings;

// "family/size/side" without the options that the framework appends.
std::string Workload3(const std::string& name) {
  std::size_t slash = 0;
  for (int k = 0; k < 3 && slash != std::string::npos; ++k) slash = name.find('/', slash + 1);
  return slash == std::string::npos ? name : name.substr(0, slash);
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double per_iteration =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      g_timings[Workload3(run.benchmark_name())].seconds.push_back(per_iteration);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Time(double seconds) {
  char buf[32];
  if (seconds >= 1) {
    std::snprintf(buf, sizeof buf, "%.3f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
  } else if (seconds >= 1e-6) {
    std::snprintf(buf, sizeof buf, "%.3f us", seconds * 1e6);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f ns", seconds * 1e9);
  }
  return buf;
}

std::string Describe(const Timing& t, bool repeated) {
  if (t.seconds.empty()) return "-";
  if (!repeated) return Time(Median(t.seconds));
  const auto [lo, hi] = std::minmax_element(t.seconds.begin(), t.seconds.end());
  return Time(Median(t.seconds)) + " (" + Time(*lo) + " .. " + Time(*hi) + ")";
}

// The workloads whose library or peer side the --benchmark_filter pattern
// selects (all when there is none): only those are checked and timed.
std::string FilterOf(int argc, char** argv) {
  const std::string flag = "--benchmark_filter=";
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(flag, 0) == 0) filter = arg.substr(flag.size());
  }
  return filter;
}

std::string LibraryName(const Workload& w) {
  return (w.library_id.empty() ? w.family + "/" + w.size : w.library_id) + "/library";
}

std::string PeerName(const Workload& w) {
  return w.family + "/" + w.size + "/peer";
}

void Register(const std::string& name, const Call& call, const Workload& w) {
  const std::size_t capacity = w.capacity;
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [call, capacity](benchmark::State& state) {
    std::vector<char> out(capacity + 1);
    for (auto _ : state) {
      benchmark::DoNotOptimize(call(out.data()));
      benchmark::ClobberMemory();
    }
  });
  b->Unit(benchmark::kMicrosecond);
  if (w.repetitions > 0) {
    b->Iterations(1)->Repetitions(w.repetitions);
  } else {
    b->MinTime(0.2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filter = FilterOf(argc, argv);
  benchmark::Initialize(&argc, argv);
  const std::regex selected(filter.empty() ? "." : filter);
  std::vector<Workload> all = MakeWorkloads(selected);
  std::vector<Workload> workloads;
  for (auto& w : all) {
    if (!std::regex_search(LibraryName(w), selected) && !std::regex_search(PeerName(w), selected)) {
      continue;
    }
    workloads.push_back(std::move(w));
  }
  std::set<std::string> registered;
  for (auto& w : workloads) {
    Verify(w);
    if (!w.verified) {
      std::fprintf(stderr, "%s %s: %s; not timed\n", w.family.c_str(), w.size.c_str(),
                   w.why.c_str());
      continue;
    }
    if (registered.insert(LibraryName(w)).second) Register(LibraryName(w), w.library, w);
    if (w.peer) Register(PeerName(w), w.peer, w);
  }

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-16s %-22s %34s %34s %8s\n", "workload", "size", "library", "peer", "ratio");
  for (const auto& w : workloads) {
    if (!w.verified) {
      std::printf("%-16s %-22s %s: no ratio\n", w.family.c_str(), w.size.c_str(), w.why.c_str());
      continue;
    }
    const auto lib = g_timings.find(Workload3(LibraryName(w)));
    if (lib == g_timings.end()) continue;  // filtered out
    const bool repeated = w.repetitions > 0;
    const auto peer = w.peer ? g_timings.find(Workload3(PeerName(w))) : g_timings.end();
    if (peer == g_timings.end()) {
      std::printf("%-16s %-22s %34s %34s %8s\n", w.family.c_str(), w.size.c_str(),
                  Describe(lib->second, repeated).c_str(), "-", "-");
      continue;
    }
    const double ratio = Median(lib->second.seconds) / Median(peer->second.seconds);
    std::printf("%-16s %-22s %34s %34s %8.3f\n", w.family.c_str(), w.size.c_str(),
                Describe(lib->second, repeated).c_str(), Describe(peer->second, repeated).c_str(),
                ratio);
  }
  return 0;
}
