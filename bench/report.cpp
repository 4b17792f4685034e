/*
 * Checks workloads, times their sides with Google Benchmark and prints the comparison. Verify
 * stores its verdict in the workload; RunBenchmarks collects seconds per iteration in g_timings,
 * keyed by benchmark name; PrintSummary finds them again through LibraryName and PeerName.
 * Register must therefore be given those same names, and PrintSummary must come after both Verify
 * and RunBenchmarks.
 */
#include "report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "velt_crypt.h"

namespace velt_bench {

namespace {

// Asks only for equal lengths and uppercase hexadecimal digits in a, the library's output in
// Verify; the digits themselves may differ between the sides.
bool ShapeMatches(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

void Verify(Workload& w) {
  // A workload's own check replaces the comparison below; an empty string from it means success.
  if (w.verify) {
    w.why = w.verify();
    w.verified = w.why.empty();
    return;
  }
  // Both buffers start with the same filler, so bytes that neither side writes compare equal,
  // while a side that writes further than the other shows up as a difference.
  std::vector<char> lib(w.capacity + 1, '\x5A'), peer(w.capacity + 1, '\x5A');
  const int ls = w.library(lib.data());
  const int ps = w.peer(peer.data());
  if (ls != STATUS_OK || ps != 0) {
    w.why = "a call failed";
    return;
  }
  // Outputs are compared over the whole buffer: texts with zero bytes inside
  // (Blowfish decryption) are compared in full.
  const std::string a(lib.data(), w.capacity), b(peer.data(), w.capacity);
  if (w.check == Check::kEqual ? a != b
                               : !ShapeMatches(std::string(lib.data()), std::string(peer.data()))) {
    w.why = "outputs differ";
    return;
  }
  w.verified = true;
}

namespace {

// ---- timing and the summary -----------------------------------------------------

struct Timing {
  std::vector<double> seconds;  // per iteration, one entry per run
};

// Filled by SummaryReporter and read by PrintSummary. An entry is created only together with its
// first time, so a stored list is never empty.
std::map<std::string, Timing> g_timings;

// "family/size/side" without the options that the framework appends.
std::string Workload3(const std::string& name) {
  // Finds the third slash: "AES/16/library/min_time:0.200" becomes "AES/16/library", and a name
  // with fewer slashes stays whole. This relies on the part before the side holding exactly one
  // slash.
  std::size_t slash = 0;
  for (int k = 0; k < 3 && slash != std::string::npos; ++k) slash = name.find('/', slash + 1);
  return slash == std::string::npos ? name : name.substr(0, slash);
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Leaves out failed runs and the aggregates (mean, median, deviation) that repetitions add,
      // which would otherwise count as extra runs.
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // The adjusted time is per iteration in the run's own unit; the multiplier is units per
      // second, so 250 us / 1e6 = 0.00025 s.
      const double per_iteration =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      g_timings[Workload3(run.benchmark_name())].seconds.push_back(per_iteration);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Takes a copy because it sorts. The vector must not be empty, since n / 2 - 1 would wrap around.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Time(double seconds) {
  char buf[32];
  if (seconds >= 1) {
    std::snprintf(buf, sizeof buf, "%.3f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
  } else if (seconds >= 1e-6) {
    std::snprintf(buf, sizeof buf, "%.3f us", seconds * 1e6);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f ns", seconds * 1e9);
  }
  return buf;
}

// With repetitions the spread follows the median, as lowest .. highest; otherwise the median
// stands alone.
std::string Describe(const Timing& t, bool repeated) {
  if (t.seconds.empty()) return "-";
  if (!repeated) return Time(Median(t.seconds));
  const auto [lo, hi] = std::minmax_element(t.seconds.begin(), t.seconds.end());
  return Time(Median(t.seconds)) + " (" + Time(*lo) + " .. " + Time(*hi) + ")";
}

}  // namespace

// The workloads whose library or peer side the --benchmark_filter pattern
// selects (all when there is none): only those are checked and timed.
std::string FilterOf(int argc, char** argv) {
  // Only the form with "=" is recognised, and the last one wins. Call this before
  // benchmark::Initialize, which removes the flags it knows from argv.
  const std::string flag = "--benchmark_filter=";
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(flag, 0) == 0) filter = arg.substr(flag.size());
  }
  return filter;
}

// Workloads with the same library_id look up the same library time, so one timing can stand
// against several peers.
std::string LibraryName(const Workload& w) {
  return (w.library_id.empty() ? w.family + "/" + w.size : w.library_id) + "/library";
}

std::string PeerName(const Workload& w) {
  return w.family + "/" + w.size + "/peer";
}

void Register(const std::string& name, const Call& call, const Workload& w) {
  const std::size_t capacity = w.capacity;
  // The lambda runs later, in RunBenchmarks, so it holds copies of the call and the capacity
  // rather than references to the arguments.
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [call, capacity](benchmark::State& state) {
    std::vector<char> out(capacity + 1);
    for (auto _ : state) {
      // These two keep the compiler from dropping the call or its writes to out, whose contents
      // nobody reads.
      benchmark::DoNotOptimize(call(out.data()));
      benchmark::ClobberMemory();
    }
  });
  b->Unit(benchmark::kMicrosecond);
  // Each repetition is a single call and leaves its own entry in g_timings. Without repetitions
  // the framework picks an iteration count that fills at least 0.2 seconds.
  if (w.repetitions > 0) {
    b->Iterations(1)->Repetitions(w.repetitions);
  } else {
    b->MinTime(0.2);
  }
}

void RunBenchmarks() {
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

void PrintSummary(const std::vector<Workload>& workloads) {
  std::printf("\n%-16s %-22s %34s %34s %8s\n", "workload", "size", "library", "peer", "ratio");
  for (const auto& w : workloads) {
    if (!w.verified) {
      std::printf("%-16s %-22s %s: no ratio\n", w.family.c_str(), w.size.c_str(), w.why.c_str());
      continue;
    }
    const auto lib = g_timings.find(Workload3(LibraryName(w)));
    if (lib == g_timings.end()) continue;  // filtered out
    const bool repeated = w.repetitions > 0;
    const auto peer = w.peer ? g_timings.find(Workload3(PeerName(w))) : g_timings.end();
    const std::string engine = w.engine.empty() ? "" : "  engine: " + w.engine;
    // The peer is absent when the workload has none or the filter left it out; the library's time
    // is then printed without a ratio.
    if (peer == g_timings.end()) {
      std::printf("%-16s %-22s %34s %34s %8s%s\n", w.family.c_str(), w.size.c_str(),
                  Describe(lib->second, repeated).c_str(), "-", "-", engine.c_str());
      continue;
    }
    // Below 1 the library is faster: 2 ms against 4 ms gives 0.500.
    const double ratio = Median(lib->second.seconds) / Median(peer->second.seconds);
    std::printf("%-16s %-22s %34s %34s %8.3f%s\n", w.family.c_str(), w.size.c_str(),
                Describe(lib->second, repeated).c_str(), Describe(peer->second, repeated).c_str(),
                ratio, engine.c_str());
  }
}

}  // namespace velt_bench
