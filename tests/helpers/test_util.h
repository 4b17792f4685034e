// Shared helpers for the tests: reproducible random texts, canary buffers,
// hexadecimal conversion for expected values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace velt_test {

// A generator with a fixed seed per test, so failures reproduce.
inline std::mt19937_64 MakeRng(std::uint64_t salt = 0) {
  return std::mt19937_64(0x5EED5EEDull ^ (salt * 0x9E3779B97F4A7C15ull));
}

// A text of `length` random bytes from 0x01-0xFF (no NUL inside).
inline std::string RandomText(std::mt19937_64& rng, std::size_t length) {
  std::uniform_int_distribution<int> byte(1, 255);
  std::string s(length, '\0');
  for (auto& c : s) c = static_cast<char>(byte(rng));
  return s;
}

inline std::size_t RandomLength(std::mt19937_64& rng, std::size_t lo, std::size_t hi) {
  return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
}

inline std::string ToHex(const void* data, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}
inline std::string ToHex(const std::string& s) {
  return ToHex(s.data(), s.size());
}

inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}
inline std::string BytesOf(const std::string& hex) {
  auto v = FromHex(hex);
  return std::string(v.begin(), v.end());
}

// The result of one call into a canary-filled buffer.
struct Written {
  int status = 0;
  std::size_t extent = 0;  // one past the last byte that changed, in either run
  std::string bytes;       // the first `extent` bytes of the output
};

// Runs `call` twice, into buffers of `capacity` bytes filled with two
// different canaries, and reports how far the output reached. Checks that both
// runs give the same status and the same bytes.
inline Written CallWithCanary(const std::function<int(char*)>& call, std::size_t capacity) {
  Written w;
  std::size_t extent = 0;
  std::string first;
  for (int run = 0; run < 2; ++run) {
    const char fill = run == 0 ? '\x5A' : '\xA5';
    std::vector<char> buf(capacity + 64, fill);
    const int status = call(buf.data());
    for (std::size_t i = buf.size(); i > 0; --i) {
      if (buf[i - 1] != fill) {
        extent = std::max(extent, i);
        break;
      }
    }
    if (run == 0) {
      w.status = status;
      first.assign(buf.data(), buf.size());
    } else {
      EXPECT_EQ(status, w.status) << "status differs between runs";
      w.bytes.assign(buf.data(), buf.size());
    }
  }
  w.extent = extent;
  EXPECT_EQ(first.substr(0, extent), w.bytes.substr(0, extent)) << "output differs between runs";
  w.bytes.resize(extent);
  return w;
}

}  // namespace velt_test
