// RSA texts with the blocks side by side in vector lanes, against the same
// text one block at a time on the one-block engine and against OpenSSL
// raising the same blocks one after another: RSADecrypt's exponentiations
// with BN_mod_exp_mont_consttime, RSAEncrypt's with BN_mod_exp and 65537.
// Rounds alternate the sides (in a rotating order); each figure is the
// median over the rounds of one round's mean time per call.
//
//   rsa_lanes_bench [rounds] [text bytes]
#include <openssl/bn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bignum/montgomery.h"
#include "bignum/montgomery_lanes.h"
#include "rsa/rsa_key.h"
#include "rsa/rsa_text.h"
#include "support/system_random.h"

namespace {

using Clock = std::chrono::steady_clock;

// OpenSSL raising each block (hexadecimal) to one exponent, one after another.
struct Peer {
  BN_CTX* ctx = BN_CTX_new();
  // BN_hex2bn allocates a number when handed a null pointer, hence the null n and e. The single r
  // is reused for each block's result.
  BIGNUM *n = nullptr, *e = nullptr, *r = BN_new();
  std::vector<BIGNUM*> x;
  bool consttime;
  Peer(const std::vector<std::string>& blocks, const std::string& exponent,
       const std::string& modulus, bool ct)
      : consttime(ct) {
    BN_hex2bn(&n, modulus.c_str());
    BN_hex2bn(&e, exponent.c_str());
    for (const auto& b : blocks) {
      BIGNUM* v = nullptr;
      BN_hex2bn(&v, b.c_str());
      x.push_back(v);
    }
  }
  ~Peer() {
    for (auto* v : x) BN_free(v);
    BN_free(n);
    BN_free(e);
    BN_free(r);
    BN_CTX_free(ctx);
  }
  // Returns the results as 2 * k digits per block, run together, so k must be the modulus length
  // in bytes. The hexadecimal conversion is part of the time measured.
  std::string Run(std::size_t k) {
    std::string out;
    for (BIGNUM* v : x) {
      if ((consttime ? BN_mod_exp_mont_consttime(r, v, e, n, ctx, nullptr)
                     : BN_mod_exp(r, v, e, n, ctx)) != 1) {
        std::abort();
      }
      std::vector<unsigned char> bytes(k);
      // Pads with leading zeros to k bytes. Without them a small result would give fewer digits,
      // and Split would cut the following blocks in the wrong places.
      BN_bn2binpad(r, bytes.data(), static_cast<int>(k));
      static const char* digits = "0123456789ABCDEF";
      for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
      }
    }
    return out;
  }
};

// The last piece may be shorter than m, and an empty string gives no pieces. m must not be zero,
// or the loop would not advance.
std::vector<std::string> Split(const std::string& s, std::size_t m) {
  std::vector<std::string> v;
  for (std::size_t i = 0; i < s.size(); i += m) v.push_back(s.substr(i, m));
  return v;
}

// Mean milliseconds per call over enough calls to fill about `budget_ms`.
double Time(const std::function<void()>& call, double budget_ms) {
  const auto t0 = Clock::now();
  call();
  // This first call only sets the repetition count and stays out of the mean. With a budget of 100
  // ms, a call of 30 ms gives 3 repetitions and one of 250 ms gives 1; the floor of 1e-3 ms
  // prevents a division by zero.
  const double once = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  const int reps = std::max(1, static_cast<int>(budget_ms / std::max(once, 1e-3)));
  const auto t1 = Clock::now();
  for (int i = 0; i < reps; ++i) call();
  return std::chrono::duration<double, std::milli>(Clock::now() - t1).count() / reps;
}

// An even count gives the upper of the two middle values, the third smallest of four. At least one
// value is needed, so the number of rounds must be 1 or more.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The engine alone: one exponentiation with a private-length exponent on the
// one-block engine, and in 2, 4 and 8 lanes, per call and per base.
void Widths(std::mt19937_64& rng, int rounds) {
  for (const std::size_t bytes : {128u, 256u, 512u}) {
    std::vector<std::uint8_t> m(bytes), e(bytes);
    for (auto& b : m) b = static_cast<std::uint8_t>(rng());
    for (auto& b : e) b = static_cast<std::uint8_t>(rng());
    // The top bit gives the modulus its full bit length, and the low bit makes it odd, which
    // Montgomery arithmetic requires.
    m[0] |= 0x80;
    m[bytes - 1] |= 1;
    velt::Montgomery mont;
    velt::MontgomeryLanes lanes;
    if (!velt::MontgomerySetup(mont, m.data(), bytes) || !velt::MontgomeryLanesSetup(lanes, mont)) {
      std::abort();
    }
    const std::size_t n = mont.n;
    std::vector<velt::Limb> x(velt::kMaxLanes * n);
    for (auto& v : x) v = rng() >> 1;
    // Clearing the highest limb keeps each base below the modulus, whose top bit is set.
    for (std::size_t i = 0; i < velt::kMaxLanes; ++i) x[i * n + n - 1] = 0;
    std::vector<std::uint8_t> scratch(velt::PowerLanesScratchBytes(lanes, true));
    velt::Limb* results[velt::kMaxLanes];
    const velt::Limb* bases[velt::kMaxLanes];
    // Results and bases share the same storage, so each call raises what the previous one left
    // there, and no copying enters the timing.
    for (std::size_t i = 0; i < velt::kMaxLanes; ++i) results[i] = x.data() + i * n;
    for (std::size_t i = 0; i < velt::kMaxLanes; ++i) bases[i] = x.data() + i * n;
    for (const std::size_t width : {1u, 2u, 4u, 8u}) {
      const velt::LaneBatch batch{results, bases, width, e.data(), e.size()};
      std::vector<double> ms;
      for (int r = 0; r < rounds; ++r) {
        ms.push_back(Time(
            [&] {
              // Width 1 goes straight to the one-block engine, as the baseline for the lane
              // widths.
              if (width == 1 ||
                  !velt::PowerInLanes(lanes, lanes.path, width, batch, scratch.data())) {
                velt::ModularPower(mont, results[0], bases[0], e.data(), e.size(),
                                   reinterpret_cast<velt::Limb*>(scratch.data()));
              }
            },
            100));
      }
      // Dividing by the width makes the rows comparable: 8 ms per call at width 8 is 1 ms per
      // base.
      std::printf("engine %4zu-bit width %zu (%s)  %8.3f ms per call  %8.3f ms per base\n",
                  8 * bytes, width, width == 1 ? "one-block" : velt::PathName(lanes.path),
                  Median(ms), Median(ms) / static_cast<double>(width));
    }
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::size_t text_bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
  std::printf("lanes path: %s (kAuto on this CPU); 'one-block' = kPortable, each block alone\n",
              velt::PathName(velt::Resolve(velt::LanePath::kAuto)));
  std::printf("text %zu bytes, %d rounds, sides alternated\n", text_bytes, rounds);
  // The fixed seed repeats the same text and engine operands on each run with the same arguments;
  // the RSA keys come from SystemRandom and differ.
  std::mt19937_64 rng(99);
  std::string text(text_bytes, 'x');
  // Values run from 1 to 255. A zero would end the text early, as it is passed and compared as a C
  // string.
  for (auto& c : text) c = static_cast<char>(1 + rng() % 255);

  Widths(rng, rounds);
  for (const int index : {3, 4, 5}) {
    // Hexadecimal digits of the modulus: 32 << 3 = 256 digits, or 1024 bits, then 512 and 1024
    // digits for 2048 and 4096 bits.
    const std::size_t digits = std::size_t{32} << index;
    std::vector<char> n(digits + 1), d(digits + 1);
    if (velt::RSAMakeKey(index, velt::SystemRandom, n.data(), d.data()) != STATUS_OK) return 1;
    // Rounds up at digits / 4 - 2 text bytes per block. For 256 digits that is 62, so 1024 bytes
    // need (1024 + 61) / 62 = 17 blocks.
    const std::size_t blocks = (text.size() + digits / 4 - 3) / (digits / 4 - 2);
    std::vector<char> c(blocks * digits + 1), p(text.size() + 1);
    if (velt::RSAEncryptText(text.c_str(), n.data(), velt::SystemRandom, c.data()) != STATUS_OK) {
      return 1;
    }
    // A copy, because the timed encryptions overwrite c while the decryptions still need this
    // ciphertext.
    const std::string cipher = c.data();
    Peer down(Split(cipher, digits), d.data(), n.data(), true);
    // OpenSSL undoes the library's encryption to recover the padded blocks, and raising them to
    // 65537 (hexadecimal 010001) must give the ciphertext back. This checks the key and both peers
    // before any timing, and gives the encrypting peer the same blocks the library raised.
    const std::string padded = down.Run(digits / 2);
    Peer up(Split(padded, digits), "010001", n.data(), false);
    if (up.Run(digits / 2) != cipher) return 2;

    struct Side {
      const char* name;
      std::function<void()> call;
      std::vector<double> ms;
    };
    auto decrypt = [&](velt::LanePath path) -> std::function<void()> {
      // path is copied because the parameter is gone once the lambda is returned; the buffers and
      // the key are held by reference and outlive every call in this pass.
      return [&, path] {
        // The recovered text is compared on each call, so a wrong result stops the run instead of
        // being timed.
        if (velt::RSADecryptText(cipher.c_str(), n.data(), d.data(), p.data(), path) != STATUS_OK ||
            text != p.data()) {
          std::abort();
        }
      };
    };
    auto encrypt = [&](velt::LanePath path) -> std::function<void()> {
      return [&, path] {
        // Only the status is checked here: the call draws on SystemRandom, so its output is not
        // compared with the earlier ciphertext.
        if (velt::RSAEncryptText(text.c_str(), n.data(), velt::SystemRandom, c.data(), path) !=
            STATUS_OK) {
          std::abort();
        }
      };
    };
    for (const bool dec : {true, false}) {
      // The OpenSSL side must stay third, since sides[2] is read below as the divisor of the
      // ratios.
      std::vector<Side> sides = {
          {"lanes", dec ? decrypt(velt::LanePath::kAuto) : encrypt(velt::LanePath::kAuto), {}},
          {"one-block",
           dec ? decrypt(velt::LanePath::kPortable) : encrypt(velt::LanePath::kPortable),
           {}},
          {dec ? "BN_mod_exp_mont_consttime" : "BN_mod_exp 65537",
           [&, dec] { (dec ? down : up).Run(digits / 2); },
           {}},
      };
      for (int r = 0; r < rounds; ++r) {
        for (std::size_t s = 0; s < sides.size(); ++s) {
          // The starting side moves on by one each round: 0 1 2, then 1 2 0, then 2 0 1. No side
          // keeps the same place, so drift in the machine's speed is spread among them.
          Side& side = sides[(s + static_cast<std::size_t>(r)) % sides.size()];
          side.ms.push_back(Time(side.call, dec ? 300 : 100));
        }
      }
      // The ratios divide by this median: below 1 a side is faster than OpenSSL, and OpenSSL's own
      // line shows 1.000.
      const double peer = Median(sides[2].ms);
      for (const Side& side : sides) {
        std::printf("%s %zu-bit %zu blocks  %-26s %9.3f ms  / peer %.3f   rounds:",
                    dec ? "RSADecrypt" : "RSAEncrypt", 4 * digits, blocks, side.name,
                    Median(side.ms), Median(side.ms) / peer);
        for (double v : side.ms) std::printf(" %.3f", v);
        std::printf("\n");
      }
      std::fflush(stdout);
    }
  }
  return 0;
}
