// Key generation's work on the secret primes: trial division and the
// Miller-Rabin rounds on a known prime, the private exponent from known p
// and q, the hexadecimal text of d, and RSAMakeKey as a whole with every
// random byte secret.
#include <cstring>
#include <random>
#include <vector>

#include "ct.h"
#include "bignum/bigint.h"
#include "rsa/prime.h"
#include "rsa/private_exponent.h"
#include "rsa/rsa_key.h"
#include "support/system_random.h"
#include "text/hex.h"

namespace {

using velt_ct::Expect;
using velt_ct::Public;

// A prime as key generation draws it: its two top bits and its lowest bit
// are set by construction and public; every other bit is secret.
void SecretPrime(std::uint8_t* be, std::size_t size) {
  std::vector<unsigned char> vbits(size, 0xFF);
  vbits[0] = 0x3F;
  vbits[size - 1] = 0xFE;
  VALGRIND_SET_VBITS(be, vbits.data(), size);
}

std::vector<std::uint8_t> Prime(std::int32_t length) {
  velt::BigInt prime;
  Expect(velt::RandomPrime("ct", length, velt::SystemRandom, prime) == STATUS_OK, "prime");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  Expect(velt::WriteBigEndian(prime, bytes.data(), bytes.size()) == STATUS_OK, "bytes");
  return bytes;
}

void PrimeTest(std::int32_t length) {
  std::vector<std::uint8_t> p = Prime(length);
  SecretPrime(p.data(), p.size());
  bool prime = velt::CandidateIsProbablePrime(p.data(), p.size());
  Public(&prime, sizeof prime);
  Expect(prime, "a prime is declared prime");
}

// d and n from known p and q (both drawn again until p - 1 and q - 1 are
// prime to 65537, as key generation does).
void Exponent(std::int32_t length) {
  std::vector<std::uint8_t> p, q;
  do p = Prime(length);
  while (velt::BytesRemainder(p.data(), p.size(), 65537) == 1);
  do q = Prime(length);
  while (velt::BytesRemainder(q.data(), q.size(), 65537) == 1);
  SecretPrime(p.data(), p.size());
  SecretPrime(q.data(), q.size());
  std::vector<std::uint8_t> d(2 * p.size()), n(2 * p.size());
  const std::uint32_t p_mod_e = velt::BytesRemainder(p.data(), p.size(), 65537);
  velt::PrivateExponent(p.data(), q.data(), p.size(), d.data());
  velt::ModulusOf(p.data(), q.data(), p.size(), n.data());
  Public(&p_mod_e, sizeof p_mod_e);
  Public(d.data(), d.size());
  Public(n.data(), n.size());
}

void HexOfSecret() {
  std::uint8_t d[61];
  for (std::size_t i = 0; i < sizeof d; ++i) d[i] = static_cast<std::uint8_t>(i * 91 + 5);
  velt_ct::Secret(d, sizeof d);
  char text[2 * sizeof d + 1];
  velt::HexEncode(d, sizeof d, text);
  Public(text, sizeof text);
}

// The system's random bytes, all of them secret: from them come the seeds,
// the candidates, the primes and the key.
bool SecretRandom(std::uint8_t* out, std::size_t size) noexcept {
  static std::mt19937_64 rng(11);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(rng());
  velt_ct::Secret(out, size);
  return true;
}

void WholeKeyGeneration(std::int32_t index) {
  const std::size_t digits = std::size_t{32} << index;
  std::vector<char> n(digits + 1), d(digits + 1);
  CryptStatus status = velt::RSAMakeKey(index, SecretRandom, n.data(), d.data());
  Public(&status, sizeof status);
  Public(n.data(), n.size());
  Public(d.data(), d.size());
  Expect(status == STATUS_OK && std::strlen(n.data()) == digits, "key generation");
}

}  // namespace

int main() {
  PrimeTest(8);
  PrimeTest(64);
  PrimeTest(128);
  Exponent(8);
  Exponent(64);
  Exponent(128);
  HexOfSecret();
  for (std::int32_t index = 0; index <= 3; ++index) WholeKeyGeneration(index);
  return 0;
}
