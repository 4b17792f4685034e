// RSA decryption with the private exponent and the ciphertext secret, from
// the texts to OaepDecode's verdict; the engine's products and powers on
// every path; OaepDecode of secret blocks.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bignum/montgomery.h"
#include "bignum/montgomery_lanes.h"
#include "ct.h"
#include "helpers/digits_twin.h"
#include "robustness/rsa_fixture_keys.h"
#include "rsa/oaep.h"
#include "velt_crypt.h"

namespace {

using velt_ct::Expect;
using velt_ct::Public;
using velt_ct::Secret;

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void Decrypt(const velt_test::FixtureKey& key) {
  const std::string text = "attack at dawn, and bring the secret plans with you";
  std::vector<char> cipher(RSAEncryptSize(text.size(), std::strlen(key.modulus)));
  Expect(RSAEncrypt(text.c_str(), key.modulus, cipher.data()) == STATUS_OK, "encrypt");
  std::string c = Lower(cipher.data());
  std::string d = Lower(key.exponent);
  std::vector<char> out(c.size() / 4 + 1);

  velt_ct::SecretDigits(c.data(), c.size());
  velt_ct::SecretDigits(d.data(), d.size());
  CryptStatus status = RSADecrypt(c.c_str(), key.modulus, d.c_str(), out.data());
  Public(&status, sizeof status);
  Public(out.data(), out.size());
  Expect(status == STATUS_OK && text == out.data(), "decrypt");

  // A damaged block fails in OaepDecode, a block above the modulus before.
  c = Lower(cipher.data());
  c[c.size() / 2] = c[c.size() / 2] == '0' ? '1' : '0';
  velt_ct::SecretDigits(c.data(), c.size());
  status = RSADecrypt(c.c_str(), key.modulus, d.c_str(), out.data());
  Public(&status, sizeof status);
  Expect(status == STATUS_INVALID_VALUE, "damaged block");
  c = Lower(cipher.data());
  std::fill(c.begin(), c.begin() + 8, 'f');
  velt_ct::SecretDigits(c.data(), c.size());
  status = RSADecrypt(c.c_str(), key.modulus, d.c_str(), out.data());
  Public(&status, sizeof status);
  Expect(status == STATUS_OUT_OF_RANGE, "block above the modulus");
}

// Whether the machine itself has MULX and ADX. Valgrind's guest CPU hides ADX
// from CPUID, though valgrind executes ADCX and ADOX; /proc/cpuinfo shows the
// real processor's flags.
bool HostHasAdx() {
  std::FILE* f = std::fopen("/proc/cpuinfo", "r");
  if (f == nullptr) return false;
  bool adx = false, bmi2 = false;
  char line[4096];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "flags", 5) != 0) continue;
    adx = std::strstr(line, " adx") != nullptr;
    bmi2 = std::strstr(line, " bmi2") != nullptr;
    break;
  }
  std::fclose(f);
  return adx && bmi2;
}

// `size` random bytes.
std::vector<std::uint8_t> RandomBytes(std::size_t size, std::mt19937_64& rng) {
  std::vector<std::uint8_t> v(size);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// A random odd modulus of `size` bytes, its top bit set.
std::vector<std::uint8_t> RandomModulus(std::size_t size, std::mt19937_64& rng) {
  auto m = RandomBytes(size, rng);
  m[0] |= 0x80;
  m[size - 1] |= 1;
  return m;
}

// A random base of `size` bytes, below every modulus RandomModulus makes.
std::vector<std::uint8_t> RandomBase(std::size_t size, std::mt19937_64& rng) {
  auto base = RandomBytes(size, rng);
  base[0] &= 0x7F;
  return base;
}

void Engine(velt::MontgomeryPath path, std::size_t size, std::mt19937_64& rng,
            bool force_adx = false) {
  auto m = RandomModulus(size, rng);
  auto base = RandomBase(size, rng);
  auto exponent = RandomBytes(size, rng);
  velt::Montgomery mont;
  if (force_adx) {
    // Set up on the portable path, then switch the rows to MULX/ADX.
    Expect(velt::MontgomerySetup(mont, m.data(), size, velt::MontgomeryPath::kPortable), "setup");
    mont.adx = true;
  } else {
    Expect(velt::MontgomerySetup(mont, m.data(), size, path), "setup");
  }
  const std::size_t n = mont.n;
  std::vector<velt::Limb> x(n), r(n), f4(n), scratch(velt::ModularPowerScratch(n));
  Secret(base.data(), size);
  Secret(exponent.data(), size);
  velt::LimbsFromBytes(x.data(), n, base.data(), size);
  velt::ModularPower(mont, r.data(), x.data(), exponent.data(), size, scratch.data());
  velt::PowerF4(mont, f4.data(), x.data(), scratch.data());
  std::vector<std::uint8_t> out(size);
  velt::LimbsToBytes(out.data(), size, r.data());
  // r^e back is not checked here: the suite compares the engine with
  // LibTomMath; this only runs it on secrets.
  Public(out.data(), size);
}

// The lane kernel's plain C++ twin (the IFMA kernel's algorithm digit for
// digit, which valgrind cannot run) at every width, with the bases and the
// exponent secret.
void Lanes(std::size_t size, std::size_t exponent_size, std::size_t width, std::mt19937_64& rng) {
  auto m = RandomModulus(size, rng);
  auto exponent = RandomBytes(exponent_size, rng);
  velt::Montgomery mont;
  velt::MontgomeryLanes lanes;
  Expect(velt::MontgomerySetup(mont, m.data(), size, velt::MontgomeryPath::kPortable), "setup");
  Expect(velt::MontgomeryLanesSetup(lanes, mont, velt::LanePath::kPortable), "lanes setup");
  const std::size_t n = mont.n;
  std::vector<velt::Limb> x(width * n), r(width * n);
  for (auto& v : x) v = rng() >> 1;
  for (std::size_t i = 0; i < width; ++i) x[i * n + n - 1] = 0;  // below m
  std::vector<std::uint8_t> scratch(velt::PowerLanesScratchBytes(lanes, true));
  std::vector<velt::Limb*> results;
  std::vector<const velt::Limb*> bases;
  for (std::size_t i = 0; i < width; ++i) {
    results.push_back(r.data() + i * n);
    bases.push_back(x.data() + i * n);
  }
  Secret(x.data(), x.size() * sizeof(velt::Limb));
  Secret(exponent.data(), exponent.size());
  for (const bool f4 : {false, true}) {
    const velt::LaneBatch batch{results.data(), bases.data(), width, f4 ? nullptr : exponent.data(),
                                exponent.size()};
    Expect(velt::PowerInLanes(lanes, velt::LanePath::kPortable, width, batch, scratch.data()),
           "lanes");
    Public(r.data(), r.size() * sizeof(velt::Limb));
  }
}

#if VELT_DIGITS
// The powers on 52-bit digits through the portable twin of the IFMA kernels
// (the same algorithm; valgrind cannot run AVX-512): the digit set-up with the
// modulus secret, as key generation's candidates are, then the powers with
// the base and the exponent secret.
void DigitTwin(std::size_t size, std::mt19937_64& rng) {
  auto m = RandomModulus(size, rng);
  auto base = RandomBase(size, rng);
  auto exponent = RandomBytes(size, rng);
  velt::Montgomery mont;
  Expect(velt::MontgomerySetup(mont, m.data(), size, velt::MontgomeryPath::kPortable), "setup");
  Secret(mont.m, sizeof mont.m);
  Secret(mont.rr, sizeof mont.rr);
  Secret(&mont.m_inverse, sizeof mont.m_inverse);
  velt::digits::Setup(mont);
  const std::size_t n = mont.n;
  std::vector<velt::Limb> x(n), r(n), f4(n), scratch(velt::ModularPowerScratch(n));
  Secret(base.data(), size);
  Secret(exponent.data(), size);
  velt::LimbsFromBytes(x.data(), n, base.data(), size);
  velt::digits::Power(velt::twin::kPortableKernels, mont, r.data(), x.data(), exponent.data(), size,
                      scratch.data());
  velt::digits::PowerF4(velt::twin::kPortableKernels, mont, f4.data(), x.data());
  Public(r.data(), n * sizeof(velt::Limb));
  Public(f4.data(), n * sizeof(velt::Limb));

  // A Miller-Rabin round on the digits with the candidate secret (its top
  // bit is public: key generation sets it).
  velt::twin::TwinCandidate candidate;
  Expect(candidate.Setup(m.data(), size), "candidate");
  Secret(m.data(), size);
  Secret(candidate.low_zero, sizeof candidate.low_zero);
  Secret(candidate.mont.m, sizeof candidate.mont.m);
  Secret(candidate.mont.digit_m, sizeof candidate.mont.digit_m);
  Secret(candidate.mont.digit_rr, sizeof candidate.mont.digit_rr);
  Secret(&candidate.mont.digit_m_inverse, sizeof candidate.mont.digit_m_inverse);
  bool passed = candidate.Round(m.data(), size, 2);
  Public(&passed, sizeof passed);
}
#endif

void Oaep() {
  const std::uint32_t bits = 1024;
  std::uint8_t block[128];
  const std::uint8_t message[] = "a secret message";
  Expect(velt::OaepEncode(message, sizeof message, "seed", bits, block) == STATUS_OK, "encode");
  for (int damaged = 0; damaged < 2; ++damaged) {
    std::uint8_t copy[128];
    std::memcpy(copy, block, sizeof copy);
    copy[100] = static_cast<std::uint8_t>(copy[100] ^ damaged);
    std::uint8_t out[128];
    std::size_t length = 0;
    Secret(copy, sizeof copy);
    CryptStatus status = velt::OaepDecode(copy, sizeof copy, bits, out, length);
    Public(&status, sizeof status);
    Public(out, sizeof out);
    Expect(damaged ? status == STATUS_INVALID_VALUE
                   : status == STATUS_OK && length == sizeof message &&
                         std::memcmp(out, message, length) == 0,
           "oaep decode");
  }
}

}  // namespace

int main() {
  Decrypt(velt_test::kKey128);
  Decrypt(velt_test::kKey1024);
  std::mt19937_64 rng(7);
  for (const auto path : {velt::MontgomeryPath::kPortable, velt::MontgomeryPath::kAdx}) {
    bool force = false;
    if (!velt::Available(path)) {
      force = path == velt::MontgomeryPath::kAdx && HostHasAdx();
      if (!force) {
        std::fprintf(stderr, "rsa_ct: the %s path is not available here, not checked\n",
                     velt::PathName(path));
        continue;
      }
    }
    for (const std::size_t size : {16u, 128u, 512u}) Engine(path, size, rng, force);
  }
#if VELT_LANES
  // A modulus as long as the exponent at 1024 bits; shorter exponents at the
  // longest modulus, where the twin is slow under valgrind.
  for (const std::size_t width : {2u, 4u, 8u}) {
    Lanes(16, 16, width, rng);
    Lanes(128, 128, width, rng);
  }
  Lanes(512, 8, 2, rng);
#endif
#if VELT_DIGITS
  // Valgrind's CPU has no AVX-512: nothing here may take the IFMA path.
  Expect(!velt::Available(velt::MontgomeryPath::kIfma), "no IFMA under valgrind");
  for (const std::size_t size : {16u, 104u, 128u, 512u}) DigitTwin(size, rng);
#endif
  Oaep();
  return 0;
}
