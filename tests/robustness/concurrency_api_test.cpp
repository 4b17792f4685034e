// Many threads calling every exported function at once, on mixed inputs.
//
// Each job is first run alone; then kThreads threads run all jobs, each in
// its own order, for kRounds rounds, and every call must give what the same
// call gave alone: the same status and the same bytes in the output buffers,
// nothing written beyond them. Results that depend on the clock (RSA key
// generation and encryption) are checked by what they must satisfy instead.
// The TSan stage of scripts/test.sh runs this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "helpers/test_util.h"
#include "robustness/rsa_fixture_keys.h"
#include "velt_crypt.h"

namespace {

constexpr int kThreads = 12;
constexpr int kRounds = 6;
constexpr char kCanary = '\x5A';

using Call = std::function<int(char* out, char* out2)>;
// For clock-dependent results: returns an empty string when the result is
// sound, else what is wrong with it.
using Check = std::function<std::string(int status, const char* out, const char* out2)>;

struct Job {
  std::string name;
  std::size_t capacity;
  Call call;
  Check check{};  // empty: compare with the call made alone
  // What the call gave alone.
  int status = 0;
  std::vector<char> alone_a{}, alone_b{};
};

struct Outcome {
  int status;
  std::vector<char> a, b;
};

Outcome RunJob(const Job& job) {
  Outcome o{0, std::vector<char>(job.capacity + 32, kCanary),
            std::vector<char>(job.capacity + 32, kCanary)};
  o.status = job.call(o.a.data(), o.b.data());
  return o;
}

std::string Cipher(CryptStatus (*encrypt)(const char*, const char*, char*), const std::string& text,
                   const std::string& key) {
  std::vector<char> out(2 * text.size() + 64);
  EXPECT_EQ(encrypt(text.c_str(), key.c_str(), out.data()), STATUS_OK);
  return out.data();
}

// Texts of several lengths (the empty one, one block, several blocks, bytes
// above 0x7F), keys shorter and longer than the text, and refused lengths.
void AddBlockCipher(std::vector<Job>& jobs, const char* name,
                    CryptStatus (*encrypt)(const char*, const char*, char*),
                    CryptStatus (*decrypt)(const char*, const char*, char*)) {
  auto rng = velt_test::MakeRng(jobs.size());
  const std::size_t lengths[] = {0, 7, 16, 61, 300};
  for (const std::size_t length : lengths) {
    const std::string text = velt_test::RandomText(rng, length);
    const std::string key = velt_test::RandomText(rng, length % 3 == 0 ? 5 : 2 * length + 1);
    const std::string hex = Cipher(encrypt, text, key);
    const std::size_t cap = 2 * length + 64;
    jobs.push_back({std::string(name) + " encrypt " + std::to_string(length),
                    cap,
                    [=](char* o, char*) { return encrypt(text.c_str(), key.c_str(), o); },
                    {}});
    jobs.push_back({std::string(name) + " decrypt " + std::to_string(length),
                    cap,
                    [=](char* o, char*) { return decrypt(hex.c_str(), key.c_str(), o); },
                    {}});
    jobs.push_back({std::string(name) + " decrypt under another key",
                    cap,
                    [=](char* o, char*) { return decrypt(hex.c_str(), "another key", o); },
                    {}});
  }
  jobs.push_back({std::string(name) + " decrypt refused length",
                  64,
                  [=](char* o, char*) { return decrypt("ABCDEF", "k", o); },
                  {}});
}

// One text, one output, one result: the encoding and the digests.
void AddSimple(std::vector<Job>& jobs, const char* name, CryptStatus (*f)(const char*, char*),
               std::string text, std::size_t capacity) {
  jobs.push_back({std::string(name) + " of " + std::to_string(text.size()) + " bytes",
                  capacity,
                  [=](char* o, char*) { return f(text.c_str(), o); },
                  {}});
}

// ceil(L / (M/4 - 2)) blocks of M digits, and the NUL.
std::size_t RSACipherSize(std::size_t length, const char* modulus) {
  const std::size_t m = std::strlen(modulus), a = m / 4 - 2;
  return (length + a - 1) / a * m + 1;
}

// What a sound RSA ciphertext of `text` is: ceil(L/A) blocks of uppercase
// digits that decrypt to the text.
std::string CheckRSACipher(const char* cipher, const std::string& text,
                           const velt_test::FixtureKey& key) {
  const std::size_t size = RSACipherSize(text.size(), key.modulus);
  if (std::strlen(cipher) != size - 1) return "ciphertext of the wrong length";
  if (text.empty()) return "";  // no blocks
  std::vector<char> plain(text.size() + 64);
  if (RSADecrypt(cipher, key.modulus, key.exponent, plain.data()) != STATUS_OK) {
    return "ciphertext does not decrypt";
  }
  return std::string(plain.data()) == text ? "" : "ciphertext decrypts to another text";
}

// RSA: key generation (the keys differ every time; each must work),
// encryption (random padding; each must decrypt to its text), decryption and
// its refusals under fixed keys.
void AddRSA(std::vector<Job>& jobs) {
  for (const int index : {0, 1}) {
    const std::size_t digits = std::size_t{32} << index;
    jobs.push_back({"RSAMakeKey " + std::to_string(index), digits + 1,
                    [=](char* o, char* o2) { return RSAMakeKey(index, o, o2); },
                    [=](int status, const char* n, const char* d) -> std::string {
                      if (status != STATUS_OK) return "status " + std::to_string(status);
                      if (std::strlen(n) != digits || std::strlen(d) > digits) return "sizes";
                      std::vector<char> cipher(2 * digits + 1), plain(digits);
                      if (RSAEncrypt("check", n, cipher.data()) != STATUS_OK ||
                          RSADecrypt(cipher.data(), n, d, plain.data()) != STATUS_OK ||
                          std::string(plain.data()) != "check") {
                        return "the key does not decrypt what it encrypts";
                      }
                      return "";
                    }});
  }
  auto rng = velt_test::MakeRng(11);
  for (const auto* key : {&velt_test::kKey128, &velt_test::kKey1024}) {
    for (const std::size_t length : {0, 6, 7, 100}) {
      const std::string text = velt_test::RandomText(rng, length);
      const std::size_t size = RSACipherSize(length, key->modulus);
      const std::string label = std::to_string(key->bits) + "-bit, " + std::to_string(length);
      jobs.push_back({"RSAEncrypt " + label, size,
                      [=](char* o, char*) { return RSAEncrypt(text.c_str(), key->modulus, o); },
                      [=](int status, const char* o, const char*) -> std::string {
                        if (status != STATUS_OK) return "status " + std::to_string(status);
                        return CheckRSACipher(o, text, *key);
                      }});
      if (length == 0) continue;
      std::vector<char> cipher(size);
      EXPECT_EQ(RSAEncrypt(text.c_str(), key->modulus, cipher.data()), STATUS_OK);
      const std::string hex = cipher.data();
      jobs.push_back({"RSADecrypt " + label, length + 64, [=](char* o, char*) {
                        return RSADecrypt(hex.c_str(), key->modulus, key->exponent, o);
                      }});
      jobs.push_back(
          {"RSADecrypt under another exponent " + label, length + 64,
           [=](char* o, char*) { return RSADecrypt(hex.c_str(), key->modulus, "010001", o); }});
    }
  }
  const auto* key = &velt_test::kKey128;
  jobs.push_back({"RSADecrypt above the modulus", 64, [=](char* o, char*) {
                    return RSADecrypt(std::string(32, 'F').c_str(), key->modulus, key->exponent, o);
                  }});
  jobs.push_back({"RSAEncrypt even modulus", 64, [](char* o, char*) {
                    return RSAEncrypt("text", "CCE9671762D4FE58256880DB86C9212A", o);
                  }});
}

std::vector<Job> MakeJobs() {
  std::vector<Job> jobs;
  AddBlockCipher(jobs, "AES", AESEncrypt, AESDecrypt);
  AddBlockCipher(jobs, "DES", DESEncrypt, DESDecrypt);
  AddBlockCipher(jobs, "Blowfish", BlowFishEncrypt, BlowFishDecrypt);
  auto rng = velt_test::MakeRng(7);
  for (const std::size_t length : {0, 1, 2, 3, 100, 1000}) {
    const std::string text = velt_test::RandomText(rng, length);
    std::vector<char> b64(4 * length / 3 + 8);
    if (length > 0) {
      EXPECT_EQ(Base64Encode(text.c_str(), b64.data()), STATUS_OK);
    }
    AddSimple(jobs, "Base64Encode", Base64Encode, text, 4 * length / 3 + 8);
    AddSimple(jobs, "Base64Decode", Base64Decode, b64.data(), length + 8);
    AddSimple(jobs, "MD5Encrypt", MD5Encrypt, text, 33);
    AddSimple(jobs, "SHAEncrypt", SHAEncrypt, text, 129);
  }
  AddSimple(jobs, "Base64Decode refused", Base64Decode, "QQ=A", 8);
  AddRSA(jobs);
  return jobs;
}

TEST(Concurrency, EveryCallGivesWhatItGivesAlone) {
  std::vector<Job> jobs = MakeJobs();
  for (auto& job : jobs) {
    Outcome o = RunJob(job);
    job.status = o.status;
    job.alone_a = std::move(o.a);
    job.alone_b = std::move(o.b);
    if (job.check) {
      ASSERT_EQ(job.check(o.status, job.alone_a.data(), job.alone_b.data()), "") << job.name;
    }
  }

  std::atomic<int> ready{0};
  std::atomic<std::size_t> calls{0};
  std::mutex mutex;
  std::vector<std::string> faults;
  auto worker = [&](int id) {
    auto rng = velt_test::MakeRng(1000 + static_cast<std::uint64_t>(id));
    std::vector<std::size_t> order(jobs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    ready.fetch_add(1);
    while (ready.load() < kThreads) std::this_thread::yield();  // start together
    for (int round = 0; round < kRounds; ++round) {
      std::shuffle(order.begin(), order.end(), rng);
      for (const std::size_t i : order) {
        const Job& job = jobs[i];
        const Outcome o = RunJob(job);
        calls.fetch_add(1);
        std::string fault;
        if (job.check) {
          fault = job.check(o.status, o.a.data(), o.b.data());
        } else if (o.status != job.status || o.a != job.alone_a || o.b != job.alone_b) {
          fault = "differs from the call made alone";
        }
        if (!fault.empty()) {
          std::lock_guard<std::mutex> lock(mutex);
          faults.push_back(job.name + ": " + fault);
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
  for (auto& t : threads) t.join();

  EXPECT_EQ(calls.load(), jobs.size() * kThreads * kRounds);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
}

}  // namespace
