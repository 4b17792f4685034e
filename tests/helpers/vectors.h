// Recorded vectors: the data files of tests/data/, built into the test
// programs (tests/data/TestData.cmake), so that the path tests need no
// oracle at run time and run on every target, Windows and the emulated CPUs
// included. tests/reference/openssl_vectors.cpp computes the files with
// OpenSSL and checks them on Linux.
//
// A file is lines of fields separated by single spaces; lines starting with
// '#' are comments. The inputs are made from a (length, seed) pair by
// VectorBytes, so that a row stays short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace velt_test {

// The contents of tests/data/NAME, or nullptr when there is none.
const char* DataFile(const char* name);

// The rows of a data file, each split into its fields.
inline std::vector<std::vector<std::string>> DataRows(const char* name) {
  std::vector<std::vector<std::string>> rows;
  const char* text = DataFile(name);
  if (text == nullptr) return rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; split >> field;) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// `length` bytes from `seed` (splitmix64, one byte of each output); with
// `no_nul` none is zero (bytes 1 to 255), for texts.
inline std::string VectorBytes(std::size_t length, std::uint64_t seed, bool no_nul) {
  std::string out(length, '\0');
  std::uint64_t state = seed;
  for (auto& c : out) {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    c = static_cast<char>(no_nul ? 1 + z % 255 : z & 0xFF);
  }
  return out;
}

}  // namespace velt_test
