#include "cipher/aes.h"

#include "cipher/aes_bitsliced.h"

namespace velt {

// Each call goes to the path's own code; the portable path is the bitsliced
// code, so that no path looks anything up by a key or data byte.

void AESEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                      std::uint8_t* out, std::size_t out_stride, std::size_t count,
                      AESPath path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case AESPath::kAesNi:
      AESNiEncryptBlocks(key, in, in_stride, out, out_stride, count);
      return;
#endif
#if VELT_ARM64
    case AESPath::kArmv8:
      AESArmv8EncryptBlocks(key, in, in_stride, out, out_stride, count);
      return;
#endif
    default:
      AESBitslicedEncryptBlocks(key, in, in_stride, out, out_stride, count);
  }
}

void AESDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                      std::uint8_t* out, std::size_t out_stride, std::size_t count,
                      AESPath path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case AESPath::kAesNi:
      AESNiDecryptBlocks(key, in, in_stride, out, out_stride, count);
      return;
#endif
#if VELT_ARM64
    case AESPath::kArmv8:
      AESArmv8DecryptBlocks(key, in, in_stride, out, out_stride, count);
      return;
#endif
    default:
      AESBitslicedDecryptBlocks(key, in, in_stride, out, out_stride, count);
  }
}

void AES256CounterBlocks(const std::uint8_t key[32], std::size_t n, std::uint8_t* out,
                         AESPath path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case AESPath::kAesNi:
      AESNi256CounterBlocks(key, n, out);
      return;
#endif
#if VELT_ARM64
    case AESPath::kArmv8:
      AESArmv8256CounterBlocks(key, n, out);
      return;
#endif
    default:
      AESBitslicedCounter256(key, n, out);
  }
}

}  // namespace velt
