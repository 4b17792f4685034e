// RSA on one block against OpenSSL, with the engine's paths side by side:
//   RSADecrypt of one block (the export, on the path kAuto chooses) and the
//   engine's part of it (set-up and power) on each path the CPU has, against
//   BN_mod_exp_mont_consttime; RSAEncrypt of one block and the engine's
//   65537 power per path against BN_mod_exp; RSAMakeKey against OpenSSL's
//   key generation at 1024 and 2048 bits.
// Rounds alternate every variant; each line is one round, the medians end it.
//   velt_rsa_paths_bench [rounds] [seconds per measurement] [word]
// With a word, only the measurements whose names contain it (both sides of a
// ratio: "RSAMakeKey", "2048").
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bignum/montgomery.h"
#include "velt_crypt.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds per call of f, over at least `seconds`.
double Time(const std::function<void()>& f, double seconds) {
  // One call is made before the clock starts, so first-use costs such as cold caches and lazy
  // initialisation stay out of the result.
  f();
  std::size_t calls = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  // The body runs at least once, so the division below never sees zero calls, even when the time
  // asked for is 0.
  do {
    f();
    ++calls;
    // The clock is read after each call, so its cost is part of the measured time; that is small
    // beside an RSA operation.
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  // Seconds become milliseconds: 150 calls in 0.3 s give 1000 * 0.3 / 150 = 2 ms per call.
  return 1e3 * elapsed / static_cast<double>(calls);
}

// Takes two digits per byte, first pair first, so "0aff" gives 0x0a, 0xff and a big-endian number
// stays big-endian. An odd last digit is dropped, and std::stoul throws on a pair that does not
// start with a hexadecimal digit.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out(hex.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  }
  return out;
}

// Makes one key and throws it away. The context is created and freed inside the call, so a
// measurement of key generation includes that too.
bool OpenSSLKey(int bits) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
  EVP_PKEY* key = nullptr;
  // The chain stops at the first step that fails, which leaves key null if no key was made.
  const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
                  EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) == 1 &&
                  EVP_PKEY_keygen(ctx, &key) == 1;
  // Both free functions accept null, so one clean-up serves success and failure alike.
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

// The name is more than a label: ratios find their two times by it, and the word on the command
// line filters on it.
struct Case {
  std::string name;
  std::function<void()> run;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0.3;
  std::printf("engine path chosen by kAuto (the exports' path): %s\n",
              velt::PathName(velt::Resolve(velt::MontgomeryPath::kAuto)));

  std::vector<Case> cases;
  // Both strings must match a case's name exactly. The times are looked up with operator[], which
  // would insert 0 for a name that was not measured.
  std::vector<std::pair<std::string, std::string>> ratios;  // library, peer
  BN_CTX* bn = BN_CTX_new();
  // One key and its block in three forms: hexadecimal for the exports, big-endian bytes for the
  // engine, BIGNUMs for OpenSSL. Each side thus starts from the form it takes, and the same
  // numbers go into all three.
  struct Key {
    std::string n, d, cipher, plain_block, cipher_block;
    std::vector<std::uint8_t> nb, db, cb, pb;
    BIGNUM *bn_n = nullptr, *bn_d = nullptr, *bn_e = nullptr, *bn_c = nullptr, *bn_p = nullptr,
           *bn_r = nullptr;
  };
  // Sized once and not resized later, because the cases hold pointers to its elements; growth
  // would move the keys and leave those pointers dangling.
  std::vector<Key> keys(3);
  for (int i = 0; i < 3; ++i) {
    // Indexes 3, 4 and 5 give 256, 512 and 1024 digits, and four bits per digit make that 1024,
    // 2048 and 4096 bits.
    const int index = 3 + i;
    const std::size_t digits = std::size_t{32} << index;
    const std::string bits = std::to_string(4 * digits);
    Key& key = keys[i];
    std::vector<char> n(digits + 1), d(digits + 1), c(4 * digits + 1);
    if (RSAMakeKey(index, n.data(), d.data()) != STATUS_OK) return 1;
    key.n = n.data();
    key.d = d.data();
    if (RSAEncrypt("one block", key.n.c_str(), c.data()) != STATUS_OK) return 1;
    key.cipher = c.data();
    // The peer does a single exponentiation, so a ciphertext of more than one block would make the
    // ratio meaningless.
    if (key.cipher.size() != digits) return 1;  // one block
    key.nb = FromHex(key.n);
    key.db = FromHex(key.d);
    key.cb = FromHex(key.cipher);
    // BN_hex2bn allocates the number when the pointer it is given is null, which is why the BIGNUM
    // members start as nullptr.
    BN_hex2bn(&key.bn_n, key.n.c_str());
    BN_hex2bn(&key.bn_d, key.d.c_str());
    BN_hex2bn(&key.bn_c, key.cipher.c_str());
    BN_hex2bn(&key.bn_e, "010001");
    key.bn_r = BN_new();
    key.bn_p = BN_new();
    // Raising the ciphertext to d recovers the padded block that the library encrypted. The
    // encryption peers below raise this same value to 65537.
    BN_mod_exp_mont_consttime(key.bn_p, key.bn_c, key.bn_d, key.bn_n, bn, nullptr);
    key.pb.resize(key.nb.size());
    // Pads with leading zeros to the width of the modulus; BN_bn2bin would drop them and give a
    // shorter result for a small value.
    BN_bn2binpad(key.bn_p, key.pb.data(), static_cast<int>(key.pb.size()));
    Key* k = &key;

    cases.push_back({"RSADecrypt " + bits + " library", [k] {
                       // The output buffer is allocated inside the call, so the library's time
                       // includes it, while the OpenSSL peer reuses bn_r.
                       std::vector<char> out(k->cipher.size());
                       if (RSADecrypt(k->cipher.c_str(), k->n.c_str(), k->d.c_str(), out.data()) !=
                           STATUS_OK) {
                         std::abort();
                       }
                     }});
    cases.push_back({"RSADecrypt " + bits + " BN_mod_exp_mont_consttime", [k, bn] {
                       BN_mod_exp_mont_consttime(k->bn_r, k->bn_c, k->bn_d, k->bn_n, bn, nullptr);
                     }});
    ratios.push_back(
        {"RSADecrypt " + bits + " library", "RSADecrypt " + bits + " BN_mod_exp_mont_consttime"});
    cases.push_back({"RSAEncrypt " + bits + " library", [k] {
                       std::vector<char> out(2 * k->n.size() + 1);
                       if (RSAEncrypt("one block", k->n.c_str(), out.data()) != STATUS_OK) {
                         std::abort();
                       }
                     }});
    cases.push_back({"RSAEncrypt " + bits + " BN_mod_exp",
                     [k, bn] { BN_mod_exp(k->bn_r, k->bn_p, k->bn_e, k->bn_n, bn); }});
    ratios.push_back({"RSAEncrypt " + bits + " library", "RSAEncrypt " + bits + " BN_mod_exp"});
    // A path this CPU does not have gets neither a case nor a ratio.
    for (const auto& row : velt::PathTable(velt::MontgomeryPath{})) {
      if (!velt::Available(row.path)) continue;
      const velt::MontgomeryPath path = row.path;
      const std::string name = std::string(row.name);
      // The engine's part of the call: set-up, conversion, power.
      cases.push_back({"engine power " + bits + " " + name, [k, path] {
                         velt::Montgomery mont;
                         velt::MontgomerySetup(mont, k->nb.data(), k->nb.size(), path);
                         // Both sizes come from mont.n, so the set-up has to run before these
                         // buffers are made.
                         std::vector<velt::Limb> x(mont.n), s(velt::ModularPowerScratch(mont.n));
                         velt::LimbsFromBytes(x.data(), mont.n, k->cb.data(), k->cb.size());
                         // The power is written over its own input, x.
                         velt::ModularPower(mont, x.data(), x.data(), k->db.data(), k->db.size(),
                                            s.data());
                       }});
      // Each path's ratio uses the same OpenSSL case, which is timed once per round.
      ratios.push_back({"engine power " + bits + " " + name,
                        "RSADecrypt " + bits + " BN_mod_exp_mont_consttime"});
      cases.push_back({"engine 65537 " + bits + " " + name, [k, path] {
                         velt::Montgomery mont;
                         velt::MontgomerySetup(mont, k->nb.data(), k->nb.size(), path);
                         std::vector<velt::Limb> x(mont.n), s(velt::ModularPowerScratch(mont.n));
                         velt::LimbsFromBytes(x.data(), mont.n, k->pb.data(), k->pb.size());
                         velt::PowerF4(mont, x.data(), x.data(), s.data());
                       }});
      ratios.push_back({"engine 65537 " + bits + " " + name, "RSAEncrypt " + bits + " BN_mod_exp"});
    }
  }
  // Only the variable's presence counts: set to an empty value, it still turns key generation off.
  const bool keygen = std::getenv("VELT_BENCH_NO_KEYGEN") == nullptr;
  if (keygen) {
    for (const int index : {3, 4}) {
      const std::size_t digits = std::size_t{32} << index;
      const std::string bits = std::to_string(4 * digits);
      cases.push_back({"RSAMakeKey " + bits + " library", [index, digits] {
                         std::vector<char> n(digits + 1), d(digits + 1);
                         if (RSAMakeKey(index, n.data(), d.data()) != STATUS_OK) std::abort();
                       }});
      const int b = static_cast<int>(4 * digits);
      cases.push_back({"RSAMakeKey " + bits + " OpenSSL", [b] {
                         if (!OpenSSLKey(b)) std::abort();
                       }});
      ratios.push_back({"RSAMakeKey " + bits + " library", "RSAMakeKey " + bits + " OpenSSL"});
    }
  }

  if (argc > 3) {
    const std::string word = argv[3];
    // The match is a case-sensitive substring. "2048" keeps both sides of that size's ratios,
    // while "BN_mod_exp" keeps OpenSSL cases but no ratio, since the other side's name lacks it.
    std::erase_if(cases, [&](const Case& c) { return c.name.find(word) == std::string::npos; });
    std::erase_if(ratios, [&](const auto& r) {
      return r.first.find(word) == std::string::npos || r.second.find(word) == std::string::npos;
    });
  }
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, std::vector<double>> ratio_of;
  // Running each case once per round puts both sides of a ratio close together in time, so a slow
  // change in clock speed or load affects them alike.
  for (int round = 0; round < rounds; ++round) {
    std::map<std::string, double> now;
    for (const Case& c : cases) {
      // Key generation's time varies from key to key: more time for it.
      const double s = c.name.rfind("RSAMakeKey", 0) == 0 ? 6 * seconds : seconds;
      now[c.name] = Time(c.run, s);
      times[c.name].push_back(now[c.name]);
    }
    std::printf("round %d\n", round + 1);
    for (const auto& [lib, peer] : ratios) {
      // Below 1 the library or engine side is the faster one: 1.5 ms against 2 ms prints 0.750.
      const double r = now[lib] / now[peer];
      ratio_of[lib + " / " + peer].push_back(r);
      std::printf("  %-34s %9.4f ms  / %-45s %9.4f ms = %.3f\n", lib.c_str(), now[lib],
                  peer.c_str(), now[peer], r);
    }
    // Shows each finished round at once even when the output goes to a pipe or a file.
    std::fflush(stdout);
  }
  std::printf("medians of %d rounds (ratio)\n", rounds);
  for (auto& [name, v] : ratio_of) {
    std::sort(v.begin(), v.end());
    // After the sort the middle element is the median: index 2 of 5 rounds. With an even count it
    // is the upper of the two middle values, so 4 rounds also take index 2.
    std::printf("  %-84s %.3f (min %.3f, max %.3f)\n", name.c_str(), v[v.size() / 2], v.front(),
                v.back());
  }
  // The cases still point into these keys, so the numbers may be freed only after the last round.
  for (auto& key : keys) {
    BN_free(key.bn_n);
    BN_free(key.bn_d);
    BN_free(key.bn_e);
    BN_free(key.bn_c);
    BN_free(key.bn_p);
    BN_free(key.bn_r);
  }
  BN_CTX_free(bn);
  return 0;
}
