// AES through the processor's AES instructions: 128-bit keys for the text
// interface, the 256-bit counter blocks of the random generator. Only the
// functions of this file are compiled for them (VELT_TARGET), and they run
// only where Available(AESPath::kAesNi). Results are those of the bitsliced code.
#include <cstring>

#include "cipher/aes.h"
#include "support/wipe.h"

#if VELT_X86

#include <immintrin.h>

#define VELT_AES_TARGET VELT_TARGET("aes,sse2")

namespace velt {

namespace {

constexpr std::size_t kRoundKeys = 11;
constexpr std::size_t kLanes = 8;  // blocks in flight at once

VELT_AES_TARGET inline __m128i NextRoundKey(__m128i key, __m128i assist) noexcept {
  assist = _mm_shuffle_epi32(assist, 0xFF);
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

// The eleven encryption round keys; the round constants must be immediates.
VELT_AES_TARGET void ExpandEncrypt(const std::uint8_t key[16], __m128i rk[kRoundKeys]) noexcept {
  rk[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  rk[1] = NextRoundKey(rk[0], _mm_aeskeygenassist_si128(rk[0], 0x01));
  rk[2] = NextRoundKey(rk[1], _mm_aeskeygenassist_si128(rk[1], 0x02));
  rk[3] = NextRoundKey(rk[2], _mm_aeskeygenassist_si128(rk[2], 0x04));
  rk[4] = NextRoundKey(rk[3], _mm_aeskeygenassist_si128(rk[3], 0x08));
  rk[5] = NextRoundKey(rk[4], _mm_aeskeygenassist_si128(rk[4], 0x10));
  rk[6] = NextRoundKey(rk[5], _mm_aeskeygenassist_si128(rk[5], 0x20));
  rk[7] = NextRoundKey(rk[6], _mm_aeskeygenassist_si128(rk[6], 0x40));
  rk[8] = NextRoundKey(rk[7], _mm_aeskeygenassist_si128(rk[7], 0x80));
  rk[9] = NextRoundKey(rk[8], _mm_aeskeygenassist_si128(rk[8], 0x1B));
  rk[10] = NextRoundKey(rk[9], _mm_aeskeygenassist_si128(rk[9], 0x36));
}

// The equivalent inverse cipher's round keys: the encryption keys in reverse
// order, InvMixColumns applied to all but the first and the last.
VELT_AES_TARGET void ExpandDecrypt(const std::uint8_t key[16], __m128i dk[kRoundKeys]) noexcept {
  __m128i rk[kRoundKeys];
  ExpandEncrypt(key, rk);
  dk[0] = rk[10];
  for (std::size_t r = 1; r < 10; ++r) dk[r] = _mm_aesimc_si128(rk[10 - r]);
  dk[10] = rk[0];
  SecureWipe(rk, sizeof rk);
}

template <bool Encrypt>
VELT_AES_TARGET inline __m128i Round(__m128i x, __m128i key) noexcept {
  return Encrypt ? _mm_aesenc_si128(x, key) : _mm_aesdec_si128(x, key);
}

template <bool Encrypt>
VELT_AES_TARGET inline __m128i LastRound(__m128i x, __m128i key) noexcept {
  return Encrypt ? _mm_aesenclast_si128(x, key) : _mm_aesdeclast_si128(x, key);
}

template <bool Encrypt>
VELT_AES_TARGET void RunBlocks(const __m128i rk[kRoundKeys], const std::uint8_t* in,
                               std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                               std::size_t count) noexcept {
  std::size_t k = 0;
  for (; k + kLanes <= count; k += kLanes) {
    __m128i x[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) {
      x[j] = _mm_xor_si128(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + (k + j) * in_stride)), rk[0]);
    }
    for (std::size_t r = 1; r < 10; ++r) {
      for (std::size_t j = 0; j < kLanes; ++j) x[j] = Round<Encrypt>(x[j], rk[r]);
    }
    for (std::size_t j = 0; j < kLanes; ++j) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (k + j) * out_stride),
                       LastRound<Encrypt>(x[j], rk[10]));
    }
  }
  for (; k < count; ++k) {
    __m128i x =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * in_stride)), rk[0]);
    for (std::size_t r = 1; r < 10; ++r) x = Round<Encrypt>(x, rk[r]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * out_stride),
                     LastRound<Encrypt>(x, rk[10]));
  }
}

}  // namespace

VELT_AES_TARGET void AESNiEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                                        std::size_t in_stride, std::uint8_t* out,
                                        std::size_t out_stride, std::size_t count) noexcept {
  __m128i rk[kRoundKeys];
  ExpandEncrypt(key, rk);
  RunBlocks<true>(rk, in, in_stride, out, out_stride, count);
  SecureWipe(rk, sizeof rk);
}

VELT_AES_TARGET void AESNiDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                                        std::size_t in_stride, std::uint8_t* out,
                                        std::size_t out_stride, std::size_t count) noexcept {
  __m128i dk[kRoundKeys];
  ExpandDecrypt(key, dk);
  RunBlocks<false>(dk, in, in_stride, out, out_stride, count);
  SecureWipe(dk, sizeof dk);
}

namespace {

// One step of the 256-bit key expansion: the previous key of the same parity
// with its running XOR, and the word the assist instruction made, spread.
VELT_AES_TARGET inline __m128i NextKey256(__m128i key, __m128i assist) noexcept {
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

}  // namespace

// Round key 2i from SubWord(RotWord(w)) ^ rcon of the odd key before it.
#define VELT_EVEN_KEY(i, rcon) \
  rk[i] = NextKey256(rk[(i)-2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[(i)-1], rcon), 0xFF))
// Round key 2i + 1 from SubWord(w) of the even key before it.
#define VELT_ODD_KEY(i) \
  rk[i] = NextKey256(rk[(i)-2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[(i)-1], 0), 0xAA))

// The FIPS 197 expansion of the 256-bit key into fifteen round keys, the
// counter of every path.
VELT_AES_TARGET void AESNi256CounterBlocks(const std::uint8_t key[32], std::size_t n,
                                           std::uint8_t* out) noexcept {
  __m128i rk[15];
  rk[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  rk[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
  VELT_EVEN_KEY(2, 0x01);
  VELT_ODD_KEY(3);
  VELT_EVEN_KEY(4, 0x02);
  VELT_ODD_KEY(5);
  VELT_EVEN_KEY(6, 0x04);
  VELT_ODD_KEY(7);
  VELT_EVEN_KEY(8, 0x08);
  VELT_ODD_KEY(9);
  VELT_EVEN_KEY(10, 0x10);
  VELT_ODD_KEY(11);
  VELT_EVEN_KEY(12, 0x20);
  VELT_ODD_KEY(13);
  VELT_EVEN_KEY(14, 0x40);
  std::uint8_t counter[16] = {};
  AESIncrementCounter(counter);
  std::uint8_t block[16];
  for (std::size_t done = 0; done < n;) {
    __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counter)), rk[0]);
    for (int r = 1; r < 14; ++r) x = _mm_aesenc_si128(x, rk[r]);
    x = _mm_aesenclast_si128(x, rk[14]);
    AESIncrementCounter(counter);
    const std::size_t take = n - done < 16 ? n - done : 16;
    if (take == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), x);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block), x);
      std::memcpy(out + done, block, take);
    }
    done += take;
  }
  SecureWipe(rk, sizeof rk);
  SecureWipe(block, sizeof block);
  SecureWipe(counter, sizeof counter);
}

#undef VELT_ODD_KEY
#undef VELT_EVEN_KEY

}  // namespace velt

#endif
