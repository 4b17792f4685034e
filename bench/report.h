// Checking the two sides of each workload, timing them with Google
// Benchmark, and the summary table: both times and the ratio library/peer.
#pragma once

#include <string>
#include <vector>

#include "workload.h"

namespace velt_bench {

// Runs both sides once and compares them; sets w.verified or w.why.
void Verify(Workload& w);
// The --benchmark_filter pattern, empty when there is none.
std::string FilterOf(int argc, char** argv);
std::string LibraryName(const Workload& w);
std::string PeerName(const Workload& w);
// Registers one side with the framework.
void Register(const std::string& name, const Call& call, const Workload& w);
// Runs the registered benchmarks, noting each run's time for the summary.
void RunBenchmarks();
// One line per workload: both times and the ratio.
void PrintSummary(const std::vector<Workload>& workloads);

}  // namespace velt_bench
