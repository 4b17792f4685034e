/*
 * Runs each cipher over a whole text with OpenSSL: a Scheme pads the text and stretches kKey, and
 * a loop then sets a new key schedule for each block from the key bytes at that block's own
 * offset. Encryption writes hexadecimal text; decryption reads it back and writes bytes ended by a
 * NUL. Base64 and the digests use no key and go almost straight to OpenSSL. No function takes a
 * capacity, so the caller must size out for the full result and its NUL.
 */
#include "peers.h"

#include <openssl/aes.h>
#include <openssl/blowfish.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>

namespace velt_bench {

// ---- the peers' share of the scheme ---------------------------------------------

std::size_t Rounded(std::size_t x, std::size_t block) {
  // Zero lands here too, so an empty text still fills one block. With block 16, 20 becomes 20 - 4
  // + 16 = 32, while 16 and 32 stay as they are: whole blocks gain no padding.
  if (x < block) return block;
  return x % block == 0 ? x : x - x % block + block;
}

void HexOut(const std::uint8_t* bytes, std::size_t n, char* out) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  // In the block loops the next call's first digit overwrites this NUL, so only the last one
  // remains.
  out[2 * n] = '\0';
}

namespace {

// Digits lose 0x30 and letters 0x37, and the mask makes both cases work: 'A' gives 0x41 - 0x37 =
// 10, 'a' gives 0x2A, masked to 10. Other characters yield some nibble and no error.
std::uint8_t Nibble(char ch) {
  const auto c = static_cast<std::uint8_t>(ch);
  return static_cast<std::uint8_t>((c < 0x3A || c >= 0x80 ? c - 0x30 : c - 0x37) & 0x0F);
}

// Reads 2 * n characters. The callers pass half the text's size, so an odd last digit is ignored.
void HexIn(const char* text, std::size_t n, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>((Nibble(text[2 * i]) << 4) | Nibble(text[2 * i + 1]));
  }
}

// The padded text and the stretched key of one call, in malloc'd buffers.
struct Scheme {
  // working is never less than padded, so every block offset in the text has a full block of key
  // bytes at the same offset.
  std::size_t padded = 0, working = 0;
  std::uint8_t* text = nullptr;
  std::uint8_t* key = nullptr;

  Scheme(const char* plaintext, std::size_t length, const char* key_text, std::size_t block,
         bool encrypting) {
    const std::size_t key_length = std::strlen(key_text);
    // Decryption takes the length as given, so it must already be whole blocks for the loops that
    // step through it.
    padded = encrypting ? Rounded(length, block) : length;
    working = std::max(padded, Rounded(key_length, block));
    text = static_cast<std::uint8_t*>(std::malloc(padded + 1));
    key = static_cast<std::uint8_t*>(std::malloc(working + 1));
    if (encrypting) {
      std::memcpy(text, plaintext, length);
      // Padding counts up from zero: 13 bytes in a block of 16 gain 0, 1, 2. The first padding
      // byte is thus the zero at which CutAtZero stops.
      for (std::size_t p = length; p < padded; ++p) text[p] = static_cast<std::uint8_t>(p - length);
    }
    std::memcpy(key, key_text, key_length);
    // The fill runs from 0xFF down to 0x80 and starts again after 128 bytes. With a 16-byte key,
    // byte 16 is 0xFF, byte 143 is 0x80 and byte 144 is 0xFF again.
    for (std::size_t p = key_length; p < working; ++p) {
      key[p] = static_cast<std::uint8_t>(0xFF - (p - key_length) % 128);
    }
    key[working] = 0;
  }
  ~Scheme() {
    std::free(text);
    std::free(key);
  }
  // The destructor frees both buffers, so a copy would free them twice.
  Scheme(const Scheme&) = delete;
  Scheme& operator=(const Scheme&) = delete;
};

// Output of the decryptions that stop at the first zero byte.
void CutAtZero(const std::uint8_t* bytes, std::size_t n, char* out) {
  // Without a zero byte, as when the text filled its blocks exactly, all n bytes are copied and
  // out needs n + 1.
  std::size_t m = 0;
  while (m < n && bytes[m] != 0) ++m;
  std::memcpy(out, bytes, m);
  out[m] = '\0';
}

}  // namespace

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
    // The unchecked form accepts any eight bytes. The stretched key does not keep DES's parity
    // bits, which a checking call could refuse.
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
    // Blowfish takes at most 72 key bytes. With working at 64 and i at 8, the key is the remaining
    // 56 bytes; at least 8 always remain, because i stays below padded.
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
  // The whole padded text goes out, padding and zero bytes included, so the first NUL in out need
  // not mark its end.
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
  // EVP_DecodeBlock counts each group of four characters as three bytes, '=' included. "TQ=="
  // returns 3, and the two tests below bring it down to 1.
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

// Sets exactly one of the two pointers, which is how Powers::Run and Powers::Hex choose their
// side. The two OpenSSL peers differ only in the consttime flag.
Powers MakePowers(PowerPeer peer, const std::vector<std::string>& blocks,
                  const std::string& exponent, const std::string& modulus) {
  Powers p;
  if (peer == PowerPeer::kMpExptmod) {
    p.ltm = std::make_shared<LibTomMathPowers>(blocks, exponent, modulus);
  } else {
    p.openssl =
        std::make_shared<OpenSSLPowers>(blocks, exponent, modulus, peer == PowerPeer::kBnConsttime);
  }
  return p;
}

bool GenerateOpenSSLKey(int bits) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
  // Null makes EVP_PKEY_keygen allocate the key, and lets the frees below run after a failure at
  // any step. The key itself is thrown away.
  EVP_PKEY* key = nullptr;
  const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) > 0 &&
                  EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) > 0 && EVP_PKEY_keygen(ctx, &key) > 0;
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
  return ok;
}
}  // namespace velt_bench
