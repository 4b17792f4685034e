#include "digest/sha512.h"

#include <cstring>

#include "digest/digest_text.h"
#include "interface/export.h"
#include "interface/hex.h"
#include "interface/text.h"
#include "support/endian.h"
#include "support/memory.h"
#include "support/wipe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velt {

namespace {

// The first 64 bits of the fractional parts of the cube roots of the first
// 80 primes.
constexpr std::uint64_t kK[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The first 64 bits of the fractional parts of the square roots of the first
// eight primes.
constexpr std::uint64_t kInitial[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                       0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                       0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

constexpr std::uint64_t Ch(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
  return z ^ (x & (y ^ z));
}
constexpr std::uint64_t Maj(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
  return (x & y) | (z & (x | y));
}
constexpr std::uint64_t Sigma0(std::uint64_t x) {
  return RotR64(x, 28) ^ RotR64(x, 34) ^ RotR64(x, 39);
}
constexpr std::uint64_t Sigma1(std::uint64_t x) {
  return RotR64(x, 14) ^ RotR64(x, 18) ^ RotR64(x, 41);
}
constexpr std::uint64_t sigma0(std::uint64_t x) {
  return RotR64(x, 1) ^ RotR64(x, 8) ^ (x >> 7);
}
constexpr std::uint64_t sigma1(std::uint64_t x) {
  return RotR64(x, 19) ^ RotR64(x, 61) ^ (x >> 6);
}

// One round, the working variables named in place rather than moved: round
// i of a group of eight takes them rotated by i. The schedule keeps only the
// sixteen words the next rounds need.
#define SHA512_ROUND(a, b, c, d, e, f, g, h, k, w)                  \
  do {                                                              \
    const std::uint64_t t1 = (h + k + w + Ch(e, f, g)) + Sigma1(e); \
    d += t1;                                                        \
    h = t1 + (Sigma0(a) + Maj(a, b, c));                            \
  } while (false)

#define SHA512_SCHEDULE(w, j) \
  (w[(j)&15] += sigma1(w[((j) + 14) & 15]) + w[((j) + 9) & 15] + sigma0(w[((j) + 1) & 15]))

#define SHA512_EIGHT(r, W)                                       \
  SHA512_ROUND(a, b, c, d, e, f, g, h, kK[(r) + 0], W((r) + 0)); \
  SHA512_ROUND(h, a, b, c, d, e, f, g, kK[(r) + 1], W((r) + 1)); \
  SHA512_ROUND(g, h, a, b, c, d, e, f, kK[(r) + 2], W((r) + 2)); \
  SHA512_ROUND(f, g, h, a, b, c, d, e, kK[(r) + 3], W((r) + 3)); \
  SHA512_ROUND(e, f, g, h, a, b, c, d, kK[(r) + 4], W((r) + 4)); \
  SHA512_ROUND(d, e, f, g, h, a, b, c, kK[(r) + 5], W((r) + 5)); \
  SHA512_ROUND(c, d, e, f, g, h, a, b, kK[(r) + 6], W((r) + 6)); \
  SHA512_ROUND(b, c, d, e, f, g, h, a, kK[(r) + 7], W((r) + 7))

// The compression body, compiled twice: for every CPU, and with BMI2's
// rotations (which leave their source intact and save the copies) for the
// CPUs that have them, chosen at run time.
[[gnu::always_inline]] inline void CompressBlocks(std::uint64_t state[8], const std::uint8_t* data,
                                                  std::size_t blocks) noexcept {
  std::uint64_t w[16];
  for (; blocks > 0; --blocks, data += kSHA512BlockSize) {
    for (int t = 0; t < 16; ++t) w[t] = LoadBE64(data + 8 * t);
    std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];

#define SHA512_LOADED(j) w[(j)&15]
#define SHA512_NEXT(j) SHA512_SCHEDULE(w, j)
    SHA512_EIGHT(0, SHA512_LOADED);
    SHA512_EIGHT(8, SHA512_LOADED);
    for (int r = 16; r < 80; r += 16) {
      SHA512_EIGHT(r, SHA512_NEXT);
      SHA512_EIGHT(r + 8, SHA512_NEXT);
    }
#undef SHA512_LOADED
#undef SHA512_NEXT

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
  SecureWipe(w, sizeof w);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("bmi2"))) void CompressBlocksBmi2(std::uint64_t state[8],
                                                        const std::uint8_t* data,
                                                        std::size_t blocks) noexcept {
  CompressBlocks(state, data, blocks);
}

// The vector path: the whole message schedule of a block is computed ahead of
// its rounds, two words at a time in 128-bit registers, and stored with the
// round constants already added; the rounds then run in scalar code (with
// BMI2's rotations) on one precomputed word each. The schedule runs on the
// vector units while the rounds keep the scalar ones busy.
#define SHA512_VECTOR_TARGET __attribute__((target("avx,ssse3,bmi,bmi2")))

SHA512_VECTOR_TARGET inline __m128i VectorSigma0(__m128i x) noexcept {
  return _mm_xor_si128(_mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(x, 1), _mm_slli_epi64(x, 63)),
                                     _mm_xor_si128(_mm_srli_epi64(x, 8), _mm_slli_epi64(x, 56))),
                       _mm_srli_epi64(x, 7));
}

SHA512_VECTOR_TARGET inline __m128i VectorSigma1(__m128i x) noexcept {
  return _mm_xor_si128(_mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(x, 19), _mm_slli_epi64(x, 45)),
                                     _mm_xor_si128(_mm_srli_epi64(x, 61), _mm_slli_epi64(x, 3))),
                       _mm_srli_epi64(x, 6));
}

SHA512_VECTOR_TARGET inline __m128i LoadPair(const std::uint64_t* p) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

SHA512_VECTOR_TARGET inline void StorePair(std::uint64_t* p, __m128i v) noexcept {
  _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

SHA512_VECTOR_TARGET void CompressBlocksVector(std::uint64_t state[8], const std::uint8_t* data,
                                               std::size_t blocks) noexcept {
  // Byte order within each 64-bit lane: the message words are big-endian.
  const __m128i swap = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  alignas(16) std::uint64_t wk[80];
  for (; blocks > 0; --blocks, data += kSHA512BlockSize) {
    // x[i] holds a pair of schedule words; the eight pairs are the last
    // sixteen words, the oldest pair replaced by each new one in turn.
    __m128i x[8];
    for (int i = 0; i < 8; ++i) {
      x[i] =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), swap);
      StorePair(wk + 2 * i, _mm_add_epi64(x[i], LoadPair(kK + 2 * i)));
    }
    std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    std::uint64_t ab = 0, bc = b ^ c;

    // Words t and t + 1 from w[t-16], w[t-15] (the pair itself), w[t-15],
    // w[t-14] and w[t-7], w[t-6] (each across two pairs), w[t-2], w[t-1];
    // stored with their constants sixteen rounds before the rounds use them.
#define SHA512_VECTOR_PAIR(i, t)                                                      \
  do {                                                                                \
    const __m128i w15 = _mm_alignr_epi8(x[((i) + 1) & 7], x[i], 8);                   \
    const __m128i w7 = _mm_alignr_epi8(x[((i) + 5) & 7], x[((i) + 4) & 7], 8);        \
    x[i] = _mm_add_epi64(_mm_add_epi64(x[i], VectorSigma0(w15)),                      \
                         _mm_add_epi64(w7, VectorSigma1(x[((i) + 7) & 7])));          \
    StorePair(wk + (t) + 2 * (i), _mm_add_epi64(x[i], LoadPair(kK + (t) + 2 * (i)))); \
  } while (false)
    // Maj(a, b, c) as ((a ^ b) & (b ^ c)) ^ b: this round's a ^ b is the
    // next round's b ^ c, so each round makes one and keeps it for the next.
    // Ch's two halves have no bits in common and are added.
#define SHA512_ROUND_PRECOMPUTED(a, b, c, d, e, f, g, h, kw, ab, bc)          \
  do {                                                                        \
    const std::uint64_t t1 = (h + (kw)) + (Sigma1(e) + ((e & f) + (~e & g))); \
    ab = a ^ b;                                                               \
    d += t1;                                                                  \
    h = t1 + (Sigma0(a) + ((ab & bc) ^ b));                                   \
  } while (false)
#define SHA512_TWO(r, A, B, C, D, E, F, G, H)                      \
  SHA512_ROUND_PRECOMPUTED(A, B, C, D, E, F, G, H, wk[r], ab, bc); \
  SHA512_ROUND_PRECOMPUTED(H, A, B, C, D, E, F, G, wk[(r) + 1], bc, ab)
#define SHA512_EIGHT_PRECOMPUTED(r)            \
  SHA512_TWO((r) + 0, a, b, c, d, e, f, g, h); \
  SHA512_TWO((r) + 2, g, h, a, b, c, d, e, f); \
  SHA512_TWO((r) + 4, e, f, g, h, a, b, c, d); \
  SHA512_TWO((r) + 6, c, d, e, f, g, h, a, b)

    // Rounds 0 to 63, the schedule of the words sixteen rounds ahead
    // interleaved, so that the vector and scalar units work side by side.
    for (int t = 0; t < 64; t += 16) {
      SHA512_TWO(t + 0, a, b, c, d, e, f, g, h);
      SHA512_VECTOR_PAIR(0, t + 16);
      SHA512_TWO(t + 2, g, h, a, b, c, d, e, f);
      SHA512_VECTOR_PAIR(1, t + 16);
      SHA512_TWO(t + 4, e, f, g, h, a, b, c, d);
      SHA512_VECTOR_PAIR(2, t + 16);
      SHA512_TWO(t + 6, c, d, e, f, g, h, a, b);
      SHA512_VECTOR_PAIR(3, t + 16);
      SHA512_TWO(t + 8, a, b, c, d, e, f, g, h);
      SHA512_VECTOR_PAIR(4, t + 16);
      SHA512_TWO(t + 10, g, h, a, b, c, d, e, f);
      SHA512_VECTOR_PAIR(5, t + 16);
      SHA512_TWO(t + 12, e, f, g, h, a, b, c, d);
      SHA512_VECTOR_PAIR(6, t + 16);
      SHA512_TWO(t + 14, c, d, e, f, g, h, a, b);
      SHA512_VECTOR_PAIR(7, t + 16);
    }
    SHA512_EIGHT_PRECOMPUTED(64);
    SHA512_EIGHT_PRECOMPUTED(72);
#undef SHA512_EIGHT_PRECOMPUTED
#undef SHA512_TWO
#undef SHA512_ROUND_PRECOMPUTED
#undef SHA512_VECTOR_PAIR

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
  SecureWipe(wk, sizeof wk);
}

#undef SHA512_VECTOR_TARGET

bool HasBmi2() noexcept {
  return __builtin_cpu_supports("bmi2");
}

bool HasVector() noexcept {
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("ssse3") &&
         __builtin_cpu_supports("bmi") && HasBmi2();
}

#endif

}  // namespace

bool SHA512PathAvailable(SHA512Path path) noexcept {
  switch (path) {
    case SHA512Path::kPortable:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case SHA512Path::kBmi2:
      return HasBmi2();
    case SHA512Path::kVector:
      return HasVector();
#endif
    default:
      return false;
  }
}

void SHA512CompressWith(SHA512Path path, std::uint64_t state[8], const std::uint8_t* data,
                        std::size_t blocks) noexcept {
  switch (path) {
#if defined(__x86_64__) || defined(__i386__)
    case SHA512Path::kBmi2:
      CompressBlocksBmi2(state, data, blocks);
      return;
    case SHA512Path::kVector:
      CompressBlocksVector(state, data, blocks);
      return;
#endif
    default:
      CompressBlocks(state, data, blocks);
      return;
  }
}

void SHA512Compress(std::uint64_t state[8], const std::uint8_t* data, std::size_t blocks) noexcept {
#if defined(__x86_64__) || defined(__i386__)
  if (HasVector()) {
    CompressBlocksVector(state, data, blocks);
    return;
  }
  if (HasBmi2()) {
    CompressBlocksBmi2(state, data, blocks);
    return;
  }
#endif
  CompressBlocks(state, data, blocks);
}

void SHA512CompressPortable(std::uint64_t state[8], const std::uint8_t* data,
                            std::size_t blocks) noexcept {
  CompressBlocks(state, data, blocks);
}

#undef SHA512_EIGHT
#undef SHA512_SCHEDULE
#undef SHA512_ROUND

void SHA512Start(SHA512State& state) noexcept {
  for (int i = 0; i < 8; ++i) state.words[i] = kInitial[i];
}

void SHA512Finish(SHA512State& state, const std::uint8_t* tail, std::size_t rest,
                  std::size_t length, std::uint8_t digest[kSHA512DigestSize]) noexcept {
  // The tail, the 0x80 byte, zeros and the 128-bit big-endian bit count: one
  // block when the tail is 111 bytes or fewer, else two.
  std::uint8_t last[2 * kSHA512BlockSize];
  const std::size_t blocks = rest < 112 ? 1 : 2;
  std::memcpy(last, tail, rest);
  last[rest] = 0x80;
  std::memset(last + rest + 1, 0, blocks * kSHA512BlockSize - rest - 1);
  std::uint8_t* count = last + blocks * kSHA512BlockSize - 16;
  const auto bytes = static_cast<std::uint64_t>(length);
  StoreBE64(count, bytes >> 61);
  StoreBE64(count + 8, bytes << 3);
  SHA512Compress(state.words, last, blocks);
  for (int i = 0; i < 8; ++i) StoreBE64(digest + 8 * i, state.words[i]);
  SecureWipe(last, blocks * kSHA512BlockSize);
}

void SHA512Digest(const std::uint8_t* data, std::size_t length,
                  std::uint8_t digest[kSHA512DigestSize]) noexcept {
  SHA512State state;
  SHA512Start(state);
  const std::size_t whole = length / kSHA512BlockSize;
  SHA512Compress(state.words, data, whole);
  SHA512Finish(state, data + whole * kSHA512BlockSize, length % kSHA512BlockSize, length, digest);
  WipeRecord(state);
}

namespace {

struct SHA512Hash {
  static constexpr std::size_t kBlockSize = kSHA512BlockSize;
  static constexpr std::size_t kDigestSize = kSHA512DigestSize;
  using State = SHA512State;
  static void Start(State& state) noexcept { SHA512Start(state); }
  static void Compress(State& state, const std::uint8_t* data, std::size_t blocks) noexcept {
    SHA512Compress(state.words, data, blocks);
  }
  static void Finish(State& state, const std::uint8_t* tail, std::size_t rest, std::size_t length,
                     std::uint8_t* digest) noexcept {
    SHA512Finish(state, tail, rest, length, digest);
  }
};

}  // namespace

CryptStatus SHA512EncryptText(const char* text, char* output) noexcept {
  return DigestText<SHA512Hash>(text, output);
}

}  // namespace velt

VELT_EXPORT CryptStatus SHAEncrypt(const char* text, char* output) {
  return velt::SHA512EncryptText(text, output);
}
