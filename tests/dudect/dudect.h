// A dudect-style timing test: each target is one call on secret input, timed
// with the time-stamp counter over many inputs of two classes, "fixed" (the
// same input every time) and "random", interleaved in a random order. Welch's
// t statistic of the two classes' times, on all measurements and on the
// measurements below a few percentiles (the slow tail is noise), must stay
// within |t| <= 4.5; a larger |t| says that the time depends on the input.
//
// Both classes make their input the same way and in the same place: the
// target's `make` writes it into the target's own buffer from a generator,
// which for the fixed class is seeded the same every time and for the random
// class is seeded afresh. Inputs staged from different addresses per class
// show false differences (cache lines and store forwarding), so they are
// never copied in from elsewhere.
//
// A target is one file that defines a Target and registers it:
//
//   VELT_DUDECT_TARGET(kMyTarget);
//
// The harness (dudect_main.cpp) runs every registered target, or those whose
// names contain one of the words on its command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace velt_dudect {

struct Target {
  const char* name;
  // Empty when the target can run here, else why not (the target is then
  // skipped with that line, not failed).
  std::string (*unavailable)();
  // Sets up the target's state once (keys, scratch, its input buffer).
  void* (*setup)();
  // Writes one input into the state's buffer from `gen`, in place. The same
  // code runs for both classes; only the generator's seed differs.
  void (*make)(void* state, std::mt19937_64& gen);
  // The timed call on the input that `make` wrote last.
  void (*run)(void* state);
  void (*teardown)(void* state);
  // Measurements per class (bounded, so that the stage's time is).
  std::size_t measurements;
  // In place of `make`, when set: writes the input from `words`, whose words
  // are all zero for the fixed class (the input on which a leak shows most
  // often: a zero exponent reads the first table entry in every window) and
  // random for the other; the same code and the same addresses for both.
  void (*make_words)(void* state, struct Words& words) = nullptr;
};

struct Words {
  std::mt19937_64 gen;
  std::uint64_t mask;  // zero for the fixed class
  std::uint64_t operator()() noexcept { return gen() & mask; }
};

// Adds a target to the harness's table; returns a value only so that a
// namespace-scope variable can register it before main.
int Register(const Target& target);

}  // namespace velt_dudect

#define VELT_DUDECT_CONCAT2(a, b) a##b
#define VELT_DUDECT_CONCAT(a, b) VELT_DUDECT_CONCAT2(a, b)
#define VELT_DUDECT_TARGET(target)                                                          \
  [[maybe_unused]] static const int VELT_DUDECT_CONCAT(velt_dudect_registered_, __LINE__) = \
      ::velt_dudect::Register(target)
