# x86models: the path tests (velt_path_tests) under qemu-x86_64 on CPUs that have exactly the
# instruction sets of one path row each: qemu64 (SSE2 alone: the hex SSE2 path, and the
# automatic choice without AES-NI, the bitsliced AES), then qemu64 with SSSE3 (Base64), AES-NI,
# BMI2 alone (SHA-512's bmi2 path), the AVX set and the AVX2 set (SHA-512's vector paths; with
# SSSE3, SSE4.1 and 4.2, which every AVX CPU has and which qemu asks of the VEX forms of their
# instructions, such as vpextrq and vpshufb). A path
# that uses an instruction beyond its row dies there with SIGILL. Each run names its CPU, and a
# test checks that the probe finds just that CPU's instructions. qemu 7.2 cannot emulate SHA-NI
# or AVX-512: SHA-256's sha-ni path and SHA-512's avx512 path run in the native suite only.
register_stage x86models beside cross
stage_x86models() {
  scripts/deps.sh qemu-user
  cmake -S . -B build/x86models -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_BUILD_TESTS=ON \
    -DVELT_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build/x86models -j"$jobs" --target velt_path_tests
  local cpu
  for cpu in qemu64 qemu64,+ssse3 qemu64,+aes qemu64,+bmi2 qemu64,+ssse3,+sse4.1,+sse4.2,+avx,+bmi1,+bmi2,+xsave \
    qemu64,+ssse3,+sse4.1,+sse4.2,+avx,+avx2,+bmi1,+bmi2,+xsave; do
    echo "-- cpu $cpu"
    VELT_TEST_CPU="$cpu" qemu-x86_64 -cpu "$cpu" build/x86models/tests/velt_path_tests \
      --gtest_brief=1
  done
}
