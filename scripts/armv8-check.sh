#!/usr/bin/env bash
# Cross-builds the tests of the ARMv8 Cryptography Extensions paths and of the
# bitsliced AES for aarch64 (GoogleTest from Debian's sources, no OpenSSL, no
# LibTomMath) and runs them under qemu-user on processors with and without
# the extensions: `max` has AES, SHA-256 and SHA-512; cortex-a72, cortex-a53
# and neoverse-n1 have AES and SHA-256 only, so the SHA-512 tests skip there.
# (qemu 7.2 models no aarch64 processor without AES.) Build folder: build/armv8.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh g++-aarch64-linux-gnu qemu-user-static googletest
out=build/armv8
gtest=/usr/src/googletest/googletest
cxx=(aarch64-linux-gnu-g++ -std=c++20 -O2)
mkdir -p "$out"
if [ ! -f "$out/gtest-all.o" ]; then
  "${cxx[@]}" -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/gtest-all.o"
  "${cxx[@]}" -I"$gtest/include" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main.o"
fi
"${cxx[@]}" -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -Isrc -Iinclude -Itests \
  -I"$gtest/include" -DVELT_CRYPT_STATIC=1 \
  tests/cipher/armv8_paths_test.cpp tests/cipher/aes_bitsliced_vectors_test.cpp \
  src/cipher/aes_armv8.cpp src/cipher/aes_bitsliced.cpp src/digest/sha256.cpp \
  src/digest/sha512.cpp src/digest/sha256_armv8.cpp src/digest/sha512_armv8.cpp \
  src/support/cpu_arm.cpp src/support/wipe.cpp src/support/memory.cpp src/interface/hex.cpp \
  "$out/gtest-all.o" "$out/gtest_main.o" -static -pthread -o "$out/armv8_tests" 2> >(grep -v getaddrinfo >&2)
for cpu in max cortex-a72 cortex-a53 neoverse-n1; do
  echo "== qemu-aarch64 -cpu $cpu"
  qemu-aarch64-static -cpu "$cpu" "$out/armv8_tests" --gtest_brief=1
done
