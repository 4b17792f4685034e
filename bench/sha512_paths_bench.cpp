// SHA-512 on long texts, every compression path this CPU has against
// OpenSSL's SHA512, in one run: the digest of the whole text with every block
// on one path (no hexadecimal text, no copy), and the exported SHAEncrypt on
// the path it chooses. A separate program from velt_bench, since it reaches
// the paths through the static core.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

#include "digest/sha512.h"
#include "support/cpu.h"
#include "text/digest_text.h"

namespace {

std::string Text(std::size_t n) {
  std::string text(n, '\0');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(1 + (i * 131) % 255);
  return text;
}

void Register(std::size_t n) {
  const std::string size =
      n >= 1 << 20 ? std::to_string(n >> 20) + " MiB" : std::to_string(n >> 10) + " KiB";
  auto set_bytes = [n](benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
  };
  benchmark::RegisterBenchmark(
      ("SHA512 " + size + " openssl").c_str(), [n, set_bytes](benchmark::State& state) {
        const std::string text = Text(n);
        unsigned char md[64];
        for (auto _ : state) {
          SHA512(reinterpret_cast<const unsigned char*>(text.data()), n, md);
          benchmark::DoNotOptimize(md);
        }
        set_bytes(state);
      });
  for (const auto& row : velt::kSHA512Paths) {
    if (!velt::Available(row.path)) continue;
    const velt::SHA512Path path = row.path;
    benchmark::RegisterBenchmark(
        ("SHA512 " + size + " " + row.name).c_str(), [n, path, set_bytes](benchmark::State& state) {
          const std::string text = Text(n);
          const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
          std::uint8_t md[64];
          for (auto _ : state) {
            velt::SHA512State s;
            velt::SHA512Init(s);
            velt::SHA512Compress(s, data, n / 128, path);
            velt::SHA512Done(s, data + n / 128 * 128, n % 128, n, md);
            benchmark::DoNotOptimize(md);
          }
          set_bytes(state);
        });
  }
  benchmark::RegisterBenchmark(("SHA512 " + size + " SHAEncrypt").c_str(),
                               [n, set_bytes](benchmark::State& state) {
                                 const std::string text = Text(n);
                                 char out[129];
                                 for (auto _ : state) {
                                   velt::SHA512HexText(text.c_str(), out);
                                   benchmark::DoNotOptimize(out);
                                 }
                                 set_bytes(state);
                               });
}

}  // namespace

int main(int argc, char** argv) {
  Register(64 << 10);
  Register(1 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
