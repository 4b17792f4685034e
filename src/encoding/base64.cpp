#include "encoding/base64.h"

#include <array>
#include <cstring>

#include "support/memory.h"
#include "text/text.h"

namespace velt {

namespace {

constexpr char Sextet(unsigned v) noexcept {
  return Base64Alphabet[v & 63u];
}

// The two characters of every 12-bit value, first character first.
constexpr std::array<std::array<char, 2>, 4096> kPairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (unsigned v = 0; v < 4096; ++v) pairs[v] = {Sextet(v >> 6), Sextet(v)};
  return pairs;
}();

[[maybe_unused]] bool UseSsse3(Base64Path path) noexcept {
  return Resolve(path) == Base64Path::kSsse3;
}

// Writes 4 * ceil(length / 3) characters (no NUL). Each group of three bytes
// is two 12-bit values, each two characters.
void EncodeGroups(const std::uint8_t* in, std::size_t length, char* out, Base64Path path) noexcept {
  std::size_t i = 0;
#if VELT_X86
  if (UseSsse3(path)) {
    i = Base64Ssse3Encode(in, length, out);
    out += i / 3 * 4;
  }
#endif
  (void)path;
  for (; i + 3 <= length; i += 3, out += 4) {
    const unsigned v = (unsigned{in[i]} << 16) | (unsigned{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(out, kPairs[v >> 12].data(), 2);
    std::memcpy(out + 2, kPairs[v & 0xFFFu].data(), 2);
  }
  const std::size_t rest = length - i;
  if (rest == 1) {
    const unsigned b0 = in[i];
    out[0] = Sextet(b0 >> 2);
    out[1] = Sextet((b0 & 3u) << 4);
    out[2] = '=';
    out[3] = '=';
  } else if (rest == 2) {
    const unsigned b0 = in[i], b1 = in[i + 1];
    out[0] = Sextet(b0 >> 2);
    out[1] = Sextet(((b0 & 3u) << 4) | (b1 >> 4));
    out[2] = Sextet((b1 & 15u) << 2);
    out[3] = '=';
  }
}

// The decode map with each value moved to where the k-th character of a
// group puts it in the group's 24 bits. A character outside the alphabet
// (or '=') sets bit 24 and above, so one test covers a whole group.
constexpr std::uint32_t kBad = 0xFF000000u;
constexpr std::array<std::array<std::uint32_t, 256>, 4> kPlaced = [] {
  std::array<std::array<std::uint32_t, 256>, 4> placed{};
  for (unsigned k = 0; k < 4; ++k) {
    for (unsigned c = 0; c < 256; ++c) {
      const std::uint8_t v = Base64DecodeMap[c];
      placed[k][c] = v < 64 ? std::uint32_t{v} << (18 - 6 * k) : kBad;
    }
  }
  return placed;
}();

inline std::uint32_t Group(const std::uint8_t* in) noexcept {
  return kPlaced[0][in[0]] | kPlaced[1][in[1]] | kPlaced[2][in[2]] | kPlaced[3][in[3]];
}

// Decodes a validated text of `length` characters into its bytes. Bits of the
// last character before '=' that do not fill a whole byte are dropped.
void DecodeGroups(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                  Base64Path path) noexcept {
  // Every group but the last holds alphabet characters only.
  std::size_t i = 0;
#if VELT_X86
  if (UseSsse3(path)) {
    i = Base64Ssse3Decode(in, length - 4, out);
    out += i / 4 * 3;
  }
#endif
  (void)path;
  for (; i + 4 < length; i += 4, out += 3) {
    const std::uint32_t a = Group(in + i);
    out[0] = static_cast<std::uint8_t>(a >> 16);
    out[1] = static_cast<std::uint8_t>(a >> 8);
    out[2] = static_cast<std::uint8_t>(a);
  }
  const std::uint8_t* last = in + length - 4;
  std::uint32_t a = 0;
  unsigned pads = 0;
  for (std::size_t j = 0; j < 4; ++j) {
    std::uint8_t v = Base64DecodeMap[last[j]];
    if (v == kBase64Pad) {
      ++pads;
      v = 0;
    }
    a = (a << 6) | v;
  }
  *out++ = static_cast<std::uint8_t>(a >> 16);
  if (pads < 2) *out++ = static_cast<std::uint8_t>(a >> 8);
  if (pads < 1) *out++ = static_cast<std::uint8_t>(a);
}

// True when the first `length` characters (a multiple of 4) are all in the
// alphabet: one look-up a character, one test a group.
bool AllAlphabet(const std::uint8_t* text, std::size_t length, Base64Path path) noexcept {
  std::size_t i = 0;
#if VELT_X86
  if (UseSsse3(path) && !Base64Ssse3AllAlphabet(text, length, i)) return false;
#endif
  (void)path;
  std::uint32_t seen = 0;
  for (; i < length; i += 4) seen |= Group(text + i);
  return (seen & kBad) == 0;
}

}  // namespace

CryptStatus Base64Validate(const std::uint8_t* text, std::size_t length, std::size_t& decoded,
                           Base64Path path) noexcept {
  if (length < 4 || length % 4 != 0) return STATUS_BAD_LENGTH;
  std::size_t n = length / 4 * 3;
  // A text whose groups before the last hold only alphabet characters can
  // fail, and shorten, in its last group alone.
  const std::size_t from = AllAlphabet(text, length - 4, path) ? length - 4 : 0;
  for (std::size_t i = from; i < length; ++i) {
    const std::uint8_t v = Base64DecodeMap[text[i]];
    if (v < 64) continue;
    if (v == kBase64Invalid) return STATUS_BAD_CHARACTER;
    // A '=': only the last character, or the last two together.
    if (i == length - 2) {
      if (text[length - 1] != '=') return STATUS_BAD_CHARACTER;
      n -= 2;
      break;
    }
    if (i != length - 1) return STATUS_BAD_CHARACTER;
    n -= 1;
  }
  decoded = n;
  return STATUS_OK;
}

CryptStatus Base64EncodeText(Text text, char* output, Base64Path path) noexcept {
  const std::size_t length = text.size();
  if (length == 0) return STATUS_BAD_LENGTH;
  std::size_t chars = 0, out_size = 0;
  if (!MulSize(length / 3 + (length % 3 != 0 ? 1 : 0), 4, chars) || !AddSize(chars, 1, out_size)) {
    return STATUS_NO_MEMORY;
  }

  ScratchBuffer<kStackBytes> copy(length);
  if (!copy.ok()) return STATUS_NO_MEMORY;
  std::memcpy(copy.data(), text.data(), length);
  // The text has been read; nothing can fail from here on.
  EncodeGroups(copy.data(), length, output, path);
  output[chars] = '\0';
  return STATUS_OK;
}

CryptStatus Base64DecodeText(Text text, char* output, Base64Path path) noexcept {
  const std::size_t length = text.size();
  std::size_t decoded = 0;
  const CryptStatus checked = Base64Validate(text.data(), length, decoded, path);
  if (checked != STATUS_OK) return checked;

  ScratchBuffer<kStackBytes> bytes(decoded + 1);
  if (!bytes.ok()) return STATUS_NO_MEMORY;
  DecodeGroups(text.data(), length, bytes.data(), path);
  bytes.data()[decoded] = 0;
  CopyOut(output, bytes.data(), decoded + 1);
  return STATUS_OK;
}

}  // namespace velt
