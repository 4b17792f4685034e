// DESDecrypt of outside input: hexadecimal text, then a NUL, then the key.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velt_fuzz::FuzzBlockDecrypt(data, size, DESDecrypt, 8, false);
  return 0;
}
