// The constant-time checks: each program marks its secrets undefined with
// memcheck's client requests and runs the code that handles them under
// valgrind, which reports every branch and every memory index that depends
// on them. Results are marked defined again before they are compared.
#pragma once

#include <valgrind/memcheck.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velt_ct {

inline void Secret(const void* data, std::size_t size) {
  VALGRIND_MAKE_MEM_UNDEFINED(data, size);
}

inline void Public(const void* data, std::size_t size) {
  VALGRIND_MAKE_MEM_DEFINED(data, size);
}

// A hexadecimal text whose digits are secret: every bit of every character
// undefined but bit 5, which every digit and every lowercase letter has set.
// The text's length stays public (its NUL is found without a secret branch);
// everything the digits mean is secret.
inline void SecretDigits(char* text, std::size_t size) {
  std::vector<unsigned char> vbits(size, 0xDF);
  VALGRIND_SET_VBITS(text, vbits.data(), size);
}

// A failed expectation ends the program with a message (outside valgrind's
// reports, which fail the stage by valgrind's exit code).
inline void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "ct check failed: %s\n", what);
    std::exit(2);
  }
}

}  // namespace velt_ct
