// The vectors of tests/data/, computed with OpenSSL: the program checks that
// every data file holds exactly what OpenSSL computes today, or, with
// --write, writes the files afresh.
//   openssl_vectors DIR           compare DIR/NAME with OpenSSL's rows
//   openssl_vectors --write DIR   write them
// The inputs come from (length, seed) pairs through VectorBytes, as the tests
// make them.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/vectors.h"

namespace {

// Two uppercase digits per byte, high nibble first: 0x4F gives "4F". No bytes give "-", so that a
// row split at spaces keeps its number of fields.
std::string Hex(const void* data, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s.empty() ? "-" : s;
}

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The lengths `fixed`, then `extra` random ones from 1 to `limit`.
std::vector<std::size_t> Lengths(std::initializer_list<std::size_t> fixed, std::size_t extra,
                                 std::size_t limit, std::uint64_t salt) {
  // The raw generator with % is used because the standard fixes the output of mt19937_64, while
  // the library distributions may differ between implementations. The same salt must give the same
  // lengths on any platform, or the comparison would fail.
  std::vector<std::size_t> lengths(fixed);
  std::mt19937_64 rng(salt);
  for (std::size_t i = 0; i < extra; ++i) lengths.push_back(1 + rng() % limit);
  return lengths;
}

std::string Sha512File() {
  std::ostringstream out;
  out << "# SHA-512 of VectorBytes(length, seed, false), by OpenSSL: length seed digest\n";
  // The fixed lengths sit around the edges of SHA-512's 128-byte blocks. Padding takes at least 17
  // bytes (0x80 and a 16-byte length), so 111 bytes still fit one block and 112 need a second; 239
  // and 240 do the same one block later.
  const auto lengths = Lengths({0,   1,   111, 112,  127,  128,  129,  239,  240,  255,  256, 257,
                                383, 384, 385, 1023, 1024, 1025, 2047, 2048, 2049, 5000, 9000},
                               60, 4000, 512);
  std::uint64_t seed = 1;
  for (const std::size_t length : lengths) {
    // Two messages per length, the seed running on across lengths: length 0 takes seeds 1 and 2,
    // length 1 takes 3 and 4. A length inserted in the list therefore shifts the seeds of the rows
    // after it.
    for (int copy = 0; copy < 2; ++copy, ++seed) {
      const std::string message = velt_test::VectorBytes(length, seed, false);
      unsigned char digest[64];
      SHA512(Bytes(message), message.size(), digest);
      out << length << ' ' << seed << ' ' << Hex(digest, 64) << '\n';
    }
  }
  return out.str();
}

std::string Base64EncodeFile() {
  std::ostringstream out;
  out << "# Base64 of the text VectorBytes(length, seed, true), by OpenSSL's EVP_EncodeBlock:\n"
         "# length seed base64 ('-' for none)\n";
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 100; ++n) lengths.push_back(n);  // empty is refused
  for (const std::size_t n : Lengths({4095, 4096, 4097, 6144, 7000}, 40, 599, 640)) {
    lengths.push_back(n);
  }
  std::uint64_t seed = 1000;
  for (const std::size_t length : lengths) {
    // The seed is raised before use, so length 1 has seed 1001 and length 100 has 1100.
    const std::string text = velt_test::VectorBytes(length, ++seed, true);
    // Room for the digits and the NUL that EVP_EncodeBlock also writes: 4 bytes of text give 4 * 2
    // + 1 = 9, for 8 characters and the NUL.
    std::vector<unsigned char> encoded(4 * (length / 3 + 1) + 1);
    const int n = EVP_EncodeBlock(encoded.data(), Bytes(text), static_cast<int>(length));
    const std::string b64(reinterpret_cast<const char*>(encoded.data()),
                          static_cast<std::size_t>(n));
    out << length << ' ' << seed << ' ' << (b64.empty() ? "-" : b64) << '\n';
  }
  return out.str();
}

std::string Base64DecodeFile() {
  std::ostringstream out;
  out << "# Base64 texts of random alphabet characters (the spare bits before '=' random too)\n"
         "# decoded by OpenSSL's EVP_DecodeBlock: text bytes\n";
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937_64 rng(641);
  for (int i = 0; i < 160; ++i) {
    // One text in 16 is long, 4000 to 7196 characters; the others have 4 to 240.
    const std::size_t groups = i % 16 == 0 ? 1000 + rng() % 800 : 1 + rng() % 60;
    std::string text =
        velt_test::VectorBytes(4 * groups, 2000 + static_cast<std::uint64_t>(i), false);
    // 64 divides 256, so the remainder favours no character. Without the cast, a byte above 0x7F
    // could give a negative index where char is signed.
    for (auto& c : text) c = kAlphabet[static_cast<unsigned char>(c) % 64];
    const int pads = i % 3;
    for (int p = 0; p < pads; ++p) text[text.size() - 1 - static_cast<std::size_t>(p)] = '=';
    std::vector<unsigned char> decoded(text.size());
    const int n = EVP_DecodeBlock(decoded.data(), Bytes(text), static_cast<int>(text.size()));
    // EVP_DecodeBlock counts three bytes per group, padding included, so the pads come off here: 8
    // characters ending in "==" give n = 6, of which 4 bytes are data.
    out << text << ' ' << Hex(decoded.data(), static_cast<std::size_t>(n - pads)) << '\n';
  }
  return out.str();
}

struct File {
  const char* name;
  std::string (*make)();
};
// Both modes of main walk this table, so a new data file needs only its maker and a row here.
const File kFiles[] = {
    {"sha512.txt", Sha512File},
    {"base64_encode.txt", Base64EncodeFile},
    {"base64_decode.txt", Base64DecodeFile},
};

}  // namespace

// The programs that link the test helpers find their data here; this one has
// none built in.
const char* velt_test::DataFile(const char*) {
  return nullptr;
}

int main(int argc, char** argv) {
  const bool write = argc == 3 && std::string(argv[1]) == "--write";
  if (argc != 2 && !write) {
    std::fprintf(stderr, "usage: %s [--write] DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[argc - 1];
  // The exit status is 0 when all files match, 1 when one differs and 2 for wrong usage. A
  // mismatch doesn't end the loop, so one run names all the stale files.
  int status = 0;
  for (const File& f : kFiles) {
    const std::string path = dir + "/" + f.name;
    const std::string want = f.make();
    if (write) {
      // Binary mode here and in the reading below keeps '\n' untranslated, so the comparison is
      // byte for byte.
      std::ofstream(path, std::ios::binary) << want;
      std::printf("wrote %s\n", path.c_str());
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream have;
    have << in.rdbuf();
    // A file that can't be opened reads as empty and so counts as different, since the wanted text
    // has at least its heading line.
    if (have.str() != want) {
      std::fprintf(stderr, "%s differs from what OpenSSL computes (openssl_vectors --write %s)\n",
                   path.c_str(), dir.c_str());
      status = 1;
    } else {
      std::printf("%s: as OpenSSL computes it\n", path.c_str());
    }
  }
  return status;
}
