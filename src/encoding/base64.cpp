#include "encoding/base64.h"

#include "interface/export.h"
#include "interface/text.h"
#include "support/memory.h"

namespace velt {

namespace {

constexpr char Sextet(unsigned v) noexcept {
  return Base64Alphabet[v & 63u];
}

// Writes 4 * ceil(length / 3) characters (no NUL).
void EncodeGroups(const std::uint8_t* in, std::size_t length, char* out) noexcept {
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3, out += 4) {
    const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    out[0] = Sextet(b0 >> 2);
    out[1] = Sextet(((b0 & 3u) << 4) | (b1 >> 4));
    out[2] = Sextet(((b1 & 15u) << 2) | (b2 >> 6));
    out[3] = Sextet(b2);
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

// Decodes a validated text of `length` characters into its bytes. Bits of the
// last character before '=' that do not fill a whole byte are dropped.
void DecodeGroups(const std::uint8_t* in, std::size_t length, std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t a = 0;
    unsigned pads = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      std::uint8_t v = Base64DecodeMap[in[i + j]];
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
}

}  // namespace

CryptStatus Base64Validate(const std::uint8_t* text, std::size_t length,
                           std::size_t& decoded) noexcept {
  if (length < 4 || length % 4 != 0) return STATUS_BAD_LENGTH;
  std::size_t n = length / 4 * 3;
  for (std::size_t i = 0; i < length; ++i) {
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

CryptStatus Base64EncodeText(const char* text, char* output) noexcept {
  const std::size_t length = TextLength(text);
  if (length == 0) return STATUS_BAD_LENGTH;
  std::size_t chars = 0, out_size = 0;
  if (!MulSize(length / 3 + (length % 3 != 0 ? 1 : 0), 4, chars) || !AddSize(chars, 1, out_size)) {
    return STATUS_NO_MEMORY;
  }

  WipedBuffer copy(length + 1);
  WipedBuffer encoded(out_size);
  if (!copy.ok() || !encoded.ok()) return STATUS_NO_MEMORY;

  std::memcpy(copy.data(), text, length + 1);
  EncodeGroups(copy.data(), length, encoded.chars());
  encoded.data()[chars] = 0;
  CopyOut(output, encoded.data(), out_size);
  return STATUS_OK;
}

CryptStatus Base64DecodeText(const char* text, char* output) noexcept {
  const std::size_t length = TextLength(text);
  std::size_t decoded = 0;
  const CryptStatus checked = Base64Validate(TextBytes(text), length, decoded);
  if (checked != STATUS_OK) return checked;

  WipedBuffer copy(length + 1);
  WipedBuffer bytes(decoded + 1);
  if (!copy.ok() || !bytes.ok()) return STATUS_NO_MEMORY;

  std::memcpy(copy.data(), text, length + 1);
  DecodeGroups(copy.data(), length, bytes.data());
  bytes.data()[decoded] = 0;
  CopyOut(output, bytes.data(), decoded + 1);
  return STATUS_OK;
}

}  // namespace velt

VELT_EXPORT CryptStatus Base64Encode(const char* text, char* output) {
  return velt::Base64EncodeText(text, output);
}

VELT_EXPORT CryptStatus Base64Decode(const char* text, char* output) {
  return velt::Base64DecodeText(text, output);
}
