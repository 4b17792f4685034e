// BlowFishEncrypt then BlowFishDecrypt: text, then a NUL, then the key.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velt_fuzz::FuzzBlockRoundTrip(data, size, BlowFishEncrypt, BlowFishDecrypt, 8, true);
  return 0;
}
