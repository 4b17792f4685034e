// Times the AES block work of the text interface on three implementations
// without the AES instructions, in one run: the library's T-tables, its
// bitsliced code, and OpenSSL's code (AES_encrypt, and EVP, which without
// AES-NI runs OpenSSL's vector-permute code). Run it with OpenSSL's AES-NI
// masked, as scripts/bench-aes.sh does:
//   OPENSSL_ia32cap=~0x200000000000000 aes_portable_bench
//
// The work is that of a text of L bytes: block i under the 16 bytes of the
// stretched key at 16 i, so the blocks that start inside the key text have a
// key each, and after them the stretching runs repeat every eight blocks.
// Two key texts: a short one (16 bytes: one block with its own key, then the
// eight shared keys) and one as long as the text (a key for every block).
// Padding and the hexadecimal text are left out: they are the same for all.
#include <openssl/aes.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cipher/aes.h"
#include "cipher/aes_bitsliced.h"
#include "reference/aes_table_code.h"
#include "text/block_text.h"
#include "text/cipher_text.h"

namespace {

constexpr std::size_t kBlock = 16;

struct Work {
  std::vector<std::uint8_t> data;     // the blocks, enciphered in place
  std::vector<std::uint8_t> key;      // the key text
  std::vector<std::uint8_t> stretch;  // the stretched key, as far as any block reaches
  std::size_t count = 0;
  velt::KeyRuns runs;
};

Work MakeWork(std::size_t length, std::size_t key_length) {
  Work w;
  w.count = length / kBlock;
  w.data.resize(length);
  w.key.resize(key_length);
  for (std::size_t i = 0; i < length; ++i) w.data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  for (std::size_t i = 0; i < key_length; ++i) w.key[i] = static_cast<std::uint8_t>(i * 17 + 3);
  w.runs = velt::BlockKeyRuns(w.count, kBlock, key_length, w.count);
  const std::size_t reach = std::min(w.count, w.runs.own + w.runs.period) * kBlock;
  w.stretch.resize(reach);
  velt::StretchedBytes(w.key.data(), key_length, 0, reach, w.stretch.data());
  return w;
}

// The T-tables (the tests' reference code, which the library ran before),
// one schedule per run of blocks under one key, as the text interface ran
// them.
template <bool Encrypt>
void Tables(Work& w) {
  velt::ForEachKeyRun(w.runs, [&](std::size_t first, std::size_t step, std::size_t n) {
    std::uint8_t* at = w.data.data() + first * kBlock;
    const std::uint8_t* key = w.stretch.data() + first * kBlock;
    velt::AESKeySchedule schedule;
    if (Encrypt) {
      velt::AESExpandEncryptKey(key, schedule);
    } else {
      velt::AESExpandKey(key, schedule);
    }
    for (std::size_t k = 0; k < n; ++k) {
      std::uint8_t* b = at + k * step * kBlock;
      if (Encrypt) {
        velt::AESEncryptWithSchedule(schedule, b, b);
      } else {
        velt::AESDecryptWithSchedule(schedule, b, b);
      }
    }
  });
}

// The library's portable path as the text interface runs it: every block's
// key in one bitsliced call (the blocks with keys of their own, then the
// shared eight, expanded once), long key texts a chunk of keys at a time.
template <bool Encrypt>
void Bitsliced(Work& w) {
  velt::AESBitslicedTextBlocks(w.data.data(), w.runs, w.key.data(), w.key.size(), Encrypt);
}

template <bool Encrypt>
void OpenSSLBlocks(Work& w) {
  velt::ForEachKeyRun(w.runs, [&](std::size_t first, std::size_t step, std::size_t n) {
    AES_KEY ks;
    const std::uint8_t* key = w.stretch.data() + first * kBlock;
    if (Encrypt) {
      AES_set_encrypt_key(key, 128, &ks);
    } else {
      AES_set_decrypt_key(key, 128, &ks);
    }
    for (std::size_t k = 0; k < n; ++k) {
      std::uint8_t* b = w.data.data() + (first + k * step) * kBlock;
      if (Encrypt) {
        AES_encrypt(b, b, &ks);
      } else {
        AES_decrypt(b, b, &ks);
      }
    }
  });
}

// EVP in ECB mode, one context initialised per run of blocks under one key.
template <bool Encrypt>
void OpenSSLEvp(Work& w, EVP_CIPHER_CTX* ctx) {
  velt::ForEachKeyRun(w.runs, [&](std::size_t first, std::size_t step, std::size_t n) {
    const std::uint8_t* key = w.stretch.data() + first * kBlock;
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, Encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int len = 0;
    if (step == 1) {
      std::uint8_t* b = w.data.data() + first * kBlock;
      EVP_CipherUpdate(ctx, b, &len, b, static_cast<int>(n * kBlock));
      return;
    }
    for (std::size_t k = 0; k < n; ++k) {
      std::uint8_t* b = w.data.data() + (first + k * step) * kBlock;
      EVP_CipherUpdate(ctx, b, &len, b, static_cast<int>(kBlock));
    }
  });
}

// Nanoseconds per byte of each function: rounds of enough repetitions, the
// functions taking turns within each round (so that all of them see the same
// clock speed and the same neighbours on the machine), the best round kept.
std::vector<double> TimeTogether(const std::vector<std::function<void()>>& fs, std::size_t bytes) {
  const std::size_t reps = std::max<std::size_t>(1, (std::size_t{1} << 21) / bytes);
  std::vector<double> best(fs.size(), 1e30);
  for (int round = 0; round < 15; ++round) {
    for (std::size_t i = 0; i < fs.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      for (std::size_t r = 0; r < reps; ++r) fs[i]();
      const auto stop = std::chrono::steady_clock::now();
      best[i] = std::min(best[i], std::chrono::duration<double, std::nano>(stop - start).count() /
                                      static_cast<double>(reps * bytes));
    }
  }
  return best;
}

}  // namespace

int main() {
  const char* mask = std::getenv("OPENSSL_ia32cap");
  std::printf("OPENSSL_ia32cap=%s; bitsliced batches of %zu blocks\n", mask ? mask : "(unset)",
              velt::AESBitslicedLanes());
  std::printf("%-8s %-7s %-7s %9s %9s %9s %9s %8s\n", "text", "key", "dir", "tables", "bitsliced",
              "ossl-blk", "ossl-evp", "bits/tab");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (const std::size_t length :
       {std::size_t{1} << 10, std::size_t{16} << 10, std::size_t{1} << 20}) {
    for (const bool long_key : {false, true}) {
      for (const bool encrypt : {true, false}) {
        Work w = MakeWork(length, long_key ? length : 16);
        // Every implementation must leave the same bytes.
        Work a = w, b = w, c = w, d = w;
        if (encrypt) {
          Tables<true>(a), Bitsliced<true>(b), OpenSSLBlocks<true>(c), OpenSSLEvp<true>(d, ctx);
        } else {
          Tables<false>(a), Bitsliced<false>(b), OpenSSLBlocks<false>(c), OpenSSLEvp<false>(d, ctx);
        }
        if (a.data != b.data || a.data != c.data || a.data != d.data) {
          std::printf("outputs differ for %zu bytes\n", length);
          return 1;
        }
        std::vector<double> times;
        if (encrypt) {
          times = TimeTogether({[&] { Tables<true>(w); }, [&] { Bitsliced<true>(w); },
                                [&] { OpenSSLBlocks<true>(w); }, [&] { OpenSSLEvp<true>(w, ctx); }},
                               length);
        } else {
          times =
              TimeTogether({[&] { Tables<false>(w); }, [&] { Bitsliced<false>(w); },
                            [&] { OpenSSLBlocks<false>(w); }, [&] { OpenSSLEvp<false>(w, ctx); }},
                           length);
        }
        const double t = times[0], s = times[1], o = times[2], e = times[3];
        std::printf("%-8s %-7s %-7s %9.2f %9.2f %9.2f %9.2f %8.2f\n",
                    length >= (1u << 20) ? "1 MiB" : (length >= (16u << 10) ? "16 KiB" : "1 KiB"),
                    long_key ? "long" : "short", encrypt ? "encrypt" : "decrypt", t, s, o, e,
                    s / t);
      }
    }
  }
  std::printf("(nanoseconds per byte, best of 15 rounds taken in turns)\n");
  EVP_CIPHER_CTX_free(ctx);
  return 0;
}
