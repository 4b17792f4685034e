// Times every exported function of the library against OpenSSL's libcrypto
// doing the same work, in one run, and prints one line per workload with both
// times and the ratio library/peer.
//
// Before anything is timed, every workload runs once on both sides and the two
// outputs are compared; a workload whose outputs differ is not timed and gets
// no ratio. The DES variant is not standard DES, so its encryption is compared
// by shape only (same length, uppercase digits); its decryption peer decrypts
// its own standard-DES ciphertext, so both sides must give back the text.
//
// The peers do the work of the library's scheme with OpenSSL's primitives:
// the text padded and the key stretched into per-call buffers, a fresh OpenSSL
// key schedule for every block (AES_set_encrypt_key, DES_set_key_unchecked,
// BF_set_key), the block call, and the hexadecimal text written straight into
// the output. They wipe nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "report.h"
#include "workload.h"

using namespace velt_bench;

int main(int argc, char** argv) {
  const std::string filter = FilterOf(argc, argv);
  benchmark::Initialize(&argc, argv);
  const std::regex selected(filter.empty() ? "." : filter);
  std::vector<Workload> all = MakeWorkloads(selected);
  std::vector<Workload> workloads;
  for (auto& w : all) {
    if (!std::regex_search(LibraryName(w), selected) && !std::regex_search(PeerName(w), selected)) {
      continue;
    }
    workloads.push_back(std::move(w));
  }
  std::set<std::string> registered;
  for (auto& w : workloads) {
    Verify(w);
    if (!w.verified) {
      std::fprintf(stderr, "%s %s: %s; not timed\n", w.family.c_str(), w.size.c_str(),
                   w.why.c_str());
      continue;
    }
    if (registered.insert(LibraryName(w)).second) Register(LibraryName(w), w.library, w);
    if (w.peer) Register(PeerName(w), w.peer, w);
  }

  RunBenchmarks();
  benchmark::Shutdown();

  PrintSummary(workloads);
  return 0;
}
