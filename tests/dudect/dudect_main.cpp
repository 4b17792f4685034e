// The harness of the timing tests (dudect.h): runs each registered target and
// fails when any |t| exceeds the threshold.
#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dudect.h"

namespace velt_dudect {

namespace {

constexpr double kThreshold = 4.5;

std::vector<Target>& Table() {
  static std::vector<Target> table;
  return table;
}

// Ticks of the time-stamp counter around one call; the fences keep the call's
// instructions between the two reads.
std::uint64_t Time(const Target& target, void* state) {
  _mm_lfence();
  const std::uint64_t start = __rdtsc();
  _mm_lfence();
  target.run(state);
  unsigned aux = 0;
  const std::uint64_t end = __rdtscp(&aux);
  _mm_lfence();
  return end - start;
}

struct Welch {
  double n[2] = {0, 0}, mean[2] = {0, 0}, m2[2] = {0, 0};
  void Add(int klass, double x) {
    n[klass] += 1;
    const double delta = x - mean[klass];
    mean[klass] += delta / n[klass];
    m2[klass] += delta * (x - mean[klass]);
  }
  double T() const {
    if (n[0] < 2 || n[1] < 2) return 0;
    const double v0 = m2[0] / (n[0] - 1), v1 = m2[1] / (n[1] - 1);
    const double se = std::sqrt(v0 / n[0] + v1 / n[1]);
    return se == 0 ? 0 : (mean[0] - mean[1]) / se;
  }
};

// Runs one target; true when every |t| stays within the threshold.
bool RunTarget(const Target& target, std::size_t measurements, std::mt19937_64& rng) {
  const std::string why = target.unavailable != nullptr ? target.unavailable() : std::string();
  if (!why.empty()) {
    std::printf("dudect %-28s skipped: %s\n", target.name, why.c_str());
    return true;
  }
  void* state = target.setup();
  const std::uint64_t fixed_seed = rng();
  // The classes in a random order, half each.
  std::vector<std::uint8_t> classes(2 * measurements);
  for (std::size_t i = 0; i < classes.size(); ++i) classes[i] = static_cast<std::uint8_t>(i & 1);
  std::shuffle(classes.begin(), classes.end(), rng);
  // A warm-up of both classes, not counted.
  auto make = [&](int klass) {
    if (target.make_words != nullptr) {
      Words words{std::mt19937_64(rng()), klass == 0 ? 0 : ~std::uint64_t{0}};
      target.make_words(state, words);
    } else {
      std::mt19937_64 gen(klass == 0 ? fixed_seed : rng());
      target.make(state, gen);
    }
  };
  for (std::size_t i = 0; i < 64; ++i) {
    make(static_cast<int>(i % 2));
    (void)Time(target, state);
  }
  std::vector<double> times(classes.size());
  for (std::size_t i = 0; i < classes.size(); ++i) {
    make(classes[i]);
    times[i] = static_cast<double>(Time(target, state));
  }
  target.teardown(state);

  // All measurements, then those below each of a few percentiles of all.
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  const double percentiles[] = {1.0, 0.99, 0.9, 0.75, 0.5};
  double worst = 0;
  double worst_at = 1.0;
  for (const double p : percentiles) {
    const std::size_t at = std::min(
        sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1)));
    const double limit = sorted[at];
    Welch w;
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (times[i] <= limit) w.Add(classes[i], times[i]);
    }
    const double t = std::fabs(w.T());
    if (t > worst) {
      worst = t;
      worst_at = p;
    }
  }
  const bool ok = worst <= kThreshold;
  std::printf(
      "dudect %-28s %zu per class, median %.0f ticks, max |t| = %.2f (below the %g "
      "quantile): %s\n",
      target.name, measurements, sorted[sorted.size() / 2], worst, worst_at,
      ok ? "ok" : "TIMING DEPENDS ON THE INPUT");
  std::fflush(stdout);
  return ok;
}

}  // namespace

int Register(const Target& target) {
  Table().push_back(target);
  return static_cast<int>(Table().size());
}

}  // namespace velt_dudect

// velt_dudect [--measurements N] [--scale X] [WORD...]: the targets whose names
// contain a WORD (all without one). --scale multiplies every target's count.
int main(int argc, char** argv) {
  using velt_dudect::Table;
  std::vector<std::string> words;
  double scale = 1.0;
  std::size_t fixed = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--measurements") == 0 && i + 1 < argc) {
      fixed = static_cast<std::size_t>(std::strtoull(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scale = std::strtod(argv[++i], nullptr);
    } else {
      words.emplace_back(argv[i]);
    }
  }
  std::vector<velt_dudect::Target> targets = Table();
  std::sort(targets.begin(), targets.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  std::mt19937_64 rng(std::random_device{}());
  int failed = 0, ran = 0;
  for (const auto& target : targets) {
    if (!words.empty() && std::none_of(words.begin(), words.end(), [&](const std::string& w) {
          return std::strstr(target.name, w.c_str()) != nullptr;
        })) {
      continue;
    }
    const std::size_t count =
        fixed != 0
            ? fixed
            : std::max<std::size_t>(
                  100, static_cast<std::size_t>(scale * static_cast<double>(target.measurements)));
    ++ran;
    if (!velt_dudect::RunTarget(target, count, rng)) ++failed;
  }
  if (ran == 0) {
    std::printf("dudect: no target matched\n");
    return 1;
  }
  std::printf("dudect: %d of %d targets over the threshold |t| > 4.5\n", failed, ran);
  return failed == 0 ? 0 : 1;
}
