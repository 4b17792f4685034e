// Run natively with the constant-time checks, on the library built as it
// ships: after key generation of every size up to 2048 bits, the dead stack
// below the caller holds no piece of p or q (nor of p - 1, q - 1).
#include <cstdio>
#include <vector>

#include "helpers/dead_stack.h"
#include "rsa/rsa_key.h"

int main() {
  int found = 0;
  for (int round = 0; round < 3; ++round) {
    for (std::int32_t index = 0; index <= 4; ++index) {
      const std::size_t digits = std::size_t{32} << index;
      std::vector<char> n(digits + 1), d(digits + 1);
      std::vector<unsigned char> stack = velt_test::DeadStackBuffer();
      velt_test::ClearDeadStack();
      if (velt::RSAMakeKey(index, velt::SystemRandom, n.data(), d.data()) != STATUS_OK) {
        std::fprintf(stderr, "key generation failed, index %d\n", index);
        return 2;
      }
      velt_test::CopyDeadStack(stack);
      const auto [p, q] = velt_test::FactorModulus(n.data(), d.data());
      if (p.empty()) {
        std::fprintf(stderr, "n not factored, index %d\n", index);
        return 2;
      }
      for (const auto* prime : {&p, &q}) {
        if (velt_test::HoldsPrime(stack, *prime)) {
          std::fprintf(stderr, "%s on the dead stack after RSAMakeKey(%d)\n",
                       prime == &p ? "p" : "q", index);
          ++found;
        }
      }
    }
  }
  return found == 0 ? 0 : 1;
}
