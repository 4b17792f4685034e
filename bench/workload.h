// One workload of the benchmark: a library call and its peer's, with how
// their outputs are compared before they are timed.
#pragma once

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace velt_bench {

using Call = std::function<int(char*)>;

enum class Check {
  kEqual,  // both outputs must be byte for byte the same
  kShape,  // same length and only uppercase hexadecimal digits (DES variant vs DES)
};

struct Workload {
  std::string family;  // "AESEncrypt"
  std::string size;    // "64 KiB"
  Call library;
  Call peer;
  std::size_t capacity;  // output buffer size
  Check check = Check::kEqual;
  int repetitions = 0;  // > 0: one call per run, that many runs (key generation)
  // When set, checks the two sides instead of comparing their outputs: an
  // empty answer passes, any other is the reason.
  std::function<std::string()> verify;
  // Workloads that time the same library call under several peers share one
  // timing of it.
  std::string library_id;
  // The Montgomery engine's path that the library's RSA calls take here.
  std::string engine;
  bool verified = false;
  std::string why;  // reason when not verified
};

// Every workload whose name the pattern selects (the RSA keys are made only
// for those).
std::vector<Workload> MakeWorkloads(const std::regex& selected);

}  // namespace velt_bench
