# limb32: the RSA suites with the Montgomery engine on 32-bit limbs, and the engine and RSA
# sources compiled for 32-bit x86 (i686-linux-gnu-g++, no 128-bit products).
register_stage limb32 native default
stage_limb32() {
  scripts/deps.sh g++-i686-linux-gnu
  cmake --preset limb32 >/dev/null
  cmake --build --preset limb32 -j"$jobs" --target velt_label_rsa
  ctest --preset limb32 -j"$jobs" -L rsa
  local f
  for f in src/bignum/*.cpp src/rsa/*.cpp; do
    i686-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror \
      -Isrc -Iinclude -idirafter /usr/include -fsyntax-only "$f"
  done
  echo "32-bit x86: engine and RSA sources compile"
}
