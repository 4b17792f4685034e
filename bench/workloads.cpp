/*
 * Builds the list of benchmark workloads: for each it prepares inputs, wraps the library's call
 * and its peer's in closures of one signature, and records the buffer size and how to check the
 * two sides. Input texts go into a global store and RSA keys into shared pointers, so the closures
 * stay valid after MakeWorkloads returns. RSA ciphertexts are made by the library and then raised
 * to d by OpenSSL, which yields the encoded blocks that the encryption peers start from. Nothing
 * is timed here; the RSA and key generation checks are stored as functions for the caller to run
 * before timing.
 */
#include <cstring>
#include <memory>
#include <random>

#include "bignum/montgomery.h"
#include "peers.h"
#include "velt_crypt.h"
#include "workload.h"

namespace velt_bench {

namespace {

// ---- inputs ------------------------------------------------------------------

std::string RandomText(std::size_t length, std::uint64_t seed) {
  // The seed is fixed by the caller, so a workload gets the same text on each run of a given
  // build.
  std::mt19937_64 rng(seed);
  // Zero is left out because the library takes C strings: a zero byte would end the text early and
  // the two sides would process different lengths.
  std::uniform_int_distribution<int> byte(1, 255);
  std::string s(length, '\0');
  for (auto& c : s) c = static_cast<char>(byte(rng));
  return s;
}

// Uses a larger unit only for exact multiples: 65536 gives "64 KiB", 1500 gives "1500 B". MiB must
// be tried first, or 1048576 would become "1024 KiB". The filter matches on these names.
std::string SizeName(std::size_t n) {
  if (n >= 1048576 && n % 1048576 == 0) return std::to_string(n / 1048576) + " MiB";
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n / 1024) + " KiB";
  return std::to_string(n) + " B";
}

// The path of the Montgomery engine that the library takes on this CPU, by
// the library's own table and probe.
std::string EnginePath() {
  return velt::PathName(velt::Resolve(velt::MontgomeryPath::kAuto));
}

// Numbers are kept as hexadecimal text, with digits as the width of the modulus and of one
// ciphertext block. The workloads of a key share one instance.
struct RsaKey {
  std::string n, d;
  std::size_t digits;
  std::string cipher;                      // the library's ciphertext of the RSA text
  std::vector<std::string> cipher_blocks;  // its blocks, M digits each
  std::vector<std::string> plain_blocks;   // those blocks raised to d: the encoded blocks
};

// Whether the key's ciphertext decrypts to `text` through the library.
bool DecryptsTo(const RsaKey& key, const std::string& text) {
  // The text is shorter than its hexadecimal ciphertext, so a buffer of the ciphertext's length
  // has room for it and the terminator.
  std::vector<char> out(key.cipher.size() + 1);
  return RSADecrypt(key.cipher.c_str(), key.n.c_str(), key.d.c_str(), out.data()) == 0 &&
         text == out.data();
}

// Cuts from the front and drops an incomplete tail: 600 digits at 256 give two blocks. The width
// must be above zero, or the loop would not advance.
std::vector<std::string> SplitBlocks(const std::string& hex, std::size_t digits) {
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i + digits <= hex.size(); i += digits)
    blocks.push_back(hex.substr(i, digits));
  return blocks;
}

}  // namespace

// ---- the workloads -----------------------------------------------------------------

// Inputs live as long as the program: the calls keep references to them.
std::vector<std::unique_ptr<std::string>> g_inputs;

// Each string has its own heap object, so when the vector grows only the pointers move and
// references handed out earlier stay valid.
const std::string& Keep(std::string s) {
  g_inputs.push_back(std::make_unique<std::string>(std::move(s)));
  return *g_inputs.back();
}

// Returns an empty string if the call fails. The result is read up to its terminator, so this
// suits only calls that write text.
std::string LibraryOutput(int (*fn)(const char*, const char*, char*), const std::string& in,
                          std::size_t capacity) {
  std::vector<char> out(capacity);
  if (fn(in.c_str(), kKey, out.data()) != STATUS_OK) return {};
  return std::string(out.data());
}

std::vector<Workload> MakeWorkloads(const std::regex& selected) {
  std::vector<Workload> w;
  const std::size_t sizes[] = {16, 1024, 65536, 1048576};

  // One row per cipher, so that the loop below can build the encryption and decryption workloads
  // the same way for all three.
  struct Cipher {
    const char* encrypt_name;
    const char* decrypt_name;
    CryptStatus (*encrypt)(const char*, const char*, char*);
    CryptStatus (*decrypt)(const char*, const char*, char*);
    int (*peer_encrypt)(const std::string&, char*);
    int (*peer_decrypt)(const std::string&, char*);
    std::size_t block;
    bool standard_peer;  // the peer computes the same cipher
  };
  const Cipher ciphers[] = {
      {"AESEncrypt", "AESDecrypt", AESEncrypt, AESDecrypt, PeerAESEncrypt, PeerAESDecrypt, 16,
       true},
      {"DESEncrypt", "DESDecrypt", DESEncrypt, DESDecrypt, PeerDESEncrypt, PeerDESDecrypt, 8,
       false},
      {"BlowFishEncrypt", "BlowFishDecrypt", BlowFishEncrypt, BlowFishDecrypt, PeerBlowFishEncrypt,
       PeerBlowFishDecrypt, 8, true},
  };
  // Inputs are made only for the workloads that the filter selects.
  auto chosen = [&selected](const std::string& family, const std::string& size) {
    // Matches the name of either side, since a ratio needs both: a pattern that selects only the
    // peer still has the inputs made.
    return std::regex_search(family + "/" + size + "/library", selected) ||
           std::regex_search(family + "/" + size + "/peer", selected);
  };
  for (const auto& c : ciphers) {
    for (std::size_t n : sizes) {
      // Encryption and decryption share their inputs, so both are added when either is selected;
      // the caller then drops those whose names do not match.
      if (!chosen(c.encrypt_name, SizeName(n)) && !chosen(c.decrypt_name, SizeName(n))) continue;
      // Length and seed are both n, so the three ciphers work on the same text at a given size.
      const std::string& text = Keep(RandomText(n, n));
      // Two hexadecimal digits for each byte of the rounded length, and one char for the
      // terminator.
      const std::size_t hex_size = 2 * Rounded(n, c.block) + 1;
      // Decryption of the library's own ciphertext; the DES peer decrypts
      // the standard-DES ciphertext of the same text instead.
      const std::string& cipher = Keep(LibraryOutput(c.encrypt, text, hex_size));
      // Points at a kept string in both cases, never at a local one, because the closure uses it
      // after this function has returned.
      const std::string* peer_cipher = &cipher;
      if (!c.standard_peer) {
        std::vector<char> out(hex_size);
        c.peer_encrypt(text, out.data());
        peer_cipher = &Keep(std::string(out.data()));
      }
      // The function pointers are copied out of the row because the table is local; a closure that
      // referred to c would outlive it.
      auto enc = c.encrypt;
      auto dec = c.decrypt;
      auto penc = c.peer_encrypt;
      auto pdec = c.peer_decrypt;
      // Capturing text by reference binds the closure to the kept string itself, not to this
      // loop's local name for it.
      w.push_back({c.encrypt_name, SizeName(n),
                   [enc, &text](char* out) { return enc(text.c_str(), kKey, out); },
                   [penc, &text](char* out) { return penc(text, out); }, hex_size,
                   c.standard_peer ? Check::kEqual : Check::kShape});
      // The extra block leaves room for padding that the decryption may write before the text is
      // cut. Both sides must return the original text, so the default check for equality holds for
      // DES too.
      w.push_back({c.decrypt_name, SizeName(n),
                   [dec, &cipher](char* out) { return dec(cipher.c_str(), kKey, out); },
                   [pdec, peer_cipher](char* out) { return pdec(*peer_cipher, out); },
                   n + c.block + 1});
    }
  }

  for (std::size_t n : sizes) {
    if (!chosen("Base64Encode", SizeName(n)) && !chosen("Base64Decode", SizeName(n))) continue;
    const std::string& text = Keep(RandomText(n, n + 1));
    // Four characters for each started group of three bytes, and the terminator: 16 bytes make 6
    // groups, so 4 * 6 + 1 = 25.
    const std::size_t b64_size = 4 * ((n + 2) / 3) + 1;
    std::vector<char> out(b64_size);
    Base64Encode(text.c_str(), out.data());
    const std::string& b64 = Keep(std::string(out.data()));
    w.push_back({"Base64Encode", SizeName(n),
                 [&text](char* o) { return Base64Encode(text.c_str(), o); },
                 [&text](char* o) { return PeerBase64Encode(text, o); }, b64_size});
    w.push_back({"Base64Decode", SizeName(n),
                 [&b64](char* o) { return Base64Decode(b64.c_str(), o); },
                 [&b64](char* o) { return PeerBase64Decode(b64, o); }, n + 1});
  }

  const std::size_t digest_sizes[] = {16, 32, 1024, 65536, 1048576};
  for (std::size_t n : digest_sizes) {
    // These inputs are made whatever the filter says; the caller removes the digests that were not
    // selected.
    const std::string& text = Keep(RandomText(n, n + 2));
    // An MD5 digest is 16 bytes, so 32 digits and the terminator; the SHA-512 one below is 64
    // bytes, hence 129.
    w.push_back({"MD5Encrypt", SizeName(n),
                 [&text](char* o) { return MD5Encrypt(text.c_str(), o); },
                 [&text](char* o) { return PeerMD5(text, o); }, 33});
    w.push_back({"SHAEncrypt", SizeName(n),
                 [&text](char* o) { return SHAEncrypt(text.c_str(), o); },
                 [&text](char* o) { return PeerSHA512(text, o); }, 129});
  }

  // RSA: per key size, a 1 KiB text. The peers do the exponentiations of the
  // same blocks and nothing else: OpenSSL's BN_mod_exp (N and d only, no
  // CRT), and LibTomMath's own mp_exptmod.
  const std::string& rsa_text = Keep(RandomText(1024, 99));
  // Index 0 gives 32 digits or 128 bits, and each step doubles that, up to 1024 digits or 4096
  // bits at index 5.
  for (int index = 0; index <= 5; ++index) {
    const std::size_t digits = std::size_t{32} << index;
    const std::string bits = std::to_string(4 * digits) + "-bit";
    bool wanted = false;
    for (const char* family : {"RSAEncrypt/", "RSADecrypt/"}) {
      // Rebuilds the names these workloads can have, such as "RSADecrypt/2048-bit
      // mp_exptmod/peer". The plain "/library" form has no peer in it, because the library's
      // timing is shared between the peers.
      for (const char* side : {"/library", " BN_mod_exp/peer", " BN_mod_exp_mont_consttime/peer",
                               " mp_exptmod/peer"}) {
        wanted = wanted || std::regex_search(family + bits + side, selected);
      }
    }
    if (!wanted) continue;  // no key to make for workloads that are not run
    std::vector<char> n(digits + 1), d(digits + 1);
    // A key size whose key or ciphertext cannot be made is left out, and the other sizes still
    // run.
    if (RSAMakeKey(index, n.data(), d.data()) != STATUS_OK) continue;
    auto key = std::make_shared<RsaKey>(RsaKey{n.data(), d.data(), digits});
    // A block carries digits / 4 - 2 bytes of text. At 1024 bits that is 62, so 1024 / 62 + 1 = 17
    // blocks of 256 digits and a terminator make 4353. The added block covers the remainder of the
    // division.
    const std::size_t cipher_size = (rsa_text.size() / (digits / 4 - 2) + 1) * digits + 1;
    std::vector<char> c(cipher_size);
    if (RSAEncrypt(rsa_text.c_str(), key->n.c_str(), c.data()) != STATUS_OK) continue;
    key->cipher = c.data();
    key->cipher_blocks = SplitBlocks(key->cipher, digits);
    {
      // Undoes the encryption without removing the padding, which gives the exact bases that the
      // library raised to 65537. Splitting the result needs each block at its full width, leading
      // zeros included.
      OpenSSLPowers decrypt_blocks(key->cipher_blocks, key->d, key->n, false);
      decrypt_blocks.Run();
      key->plain_blocks = SplitBlocks(decrypt_blocks.Hex(), digits);
    }
    const std::string& text = rsa_text;
    // The closures hold the shared pointer by value, so the key lives as long as any workload that
    // uses it.
    Call encrypt = [key, &text](char* o) { return RSAEncrypt(text.c_str(), key->n.c_str(), o); };
    Call decrypt = [key](char* o) {
      return RSADecrypt(key->cipher.c_str(), key->n.c_str(), key->d.c_str(), o);
    };
    const std::string e_hex = "010001";
    struct Side {
      const char* peer;
      PowerPeer kind;
    };
    for (const Side side : {Side{"BN_mod_exp", PowerPeer::kBnModExp},
                            Side{"BN_mod_exp_mont_consttime", PowerPeer::kBnConsttime},
                            Side{"mp_exptmod", PowerPeer::kMpExptmod}}) {
      const bool consttime = side.kind == PowerPeer::kBnConsttime;
      Powers up = MakePowers(side.kind, key->plain_blocks, e_hex, key->n);
      // The peer's call leaves the output buffer untouched, so there is nothing to compare there;
      // the check below reads the result through Hex instead. The closure is mutable because Run
      // works on the captured copy.
      Workload enc{"RSAEncrypt", bits + " " + side.peer, encrypt,
                   [up](char*) mutable { return up.Run() ? 0 : -1; }, cipher_size};
      // Workloads with different peers carry the same id here, so one timing of the library's call
      // serves them all.
      enc.library_id = "RSAEncrypt/" + bits;
      enc.engine = EnginePath();
      // The library's blocks, raised to 65537 by the peer, are its ciphertext.
      enc.verify = [key, up, &text]() mutable -> std::string {
        // The library's round trip is tested first, so a faulty ciphertext is reported as such and
        // not blamed on the peer. Run has to come before Hex, which gives the result of the run.
        if (!DecryptsTo(*key, text)) return "the ciphertext does not decrypt";
        if (!up.Run()) return "the peer failed";
        return up.Hex() == key->cipher ? "" : "the peer's exponentiation differs";
      };
      // Encryption's exponent is public: its peer is not the constant-time one.
      if (!consttime) w.push_back(enc);

      Powers down = MakePowers(side.kind, key->cipher_blocks, key->d, key->n);
      Workload dec{"RSADecrypt", bits + " " + side.peer, decrypt,
                   [down](char*) mutable { return down.Run() ? 0 : -1; }, cipher_size};
      dec.library_id = "RSADecrypt/" + bits;
      dec.engine = EnginePath();
      dec.verify = [key, down, &text]() mutable -> std::string {
        if (!DecryptsTo(*key, text)) return "the ciphertext does not decrypt";
        if (!down.Run()) return "the peer failed";
        // The expected value comes from OpenSSL's earlier exponentiation, so mp_exptmod is checked
        // against a different library's result.
        std::string expected;
        for (const auto& b : key->plain_blocks) expected += b;
        return down.Hex() == expected ? "" : "the peer's exponentiation differs";
      };
      w.push_back(dec);
    }
  }

  // RSA, one block per key size (a text of M/4 - 2 bytes): the library's
  // whole call against the peer's exponentiation of the same block, with
  // 65537 by BN_mod_exp for encryption, with d by BN_mod_exp_mont_consttime
  // for decryption. The set-up of the modulus counts here.
  for (int index = 0; index <= 5; ++index) {
    // These workloads get their own key and name, such as "2048-bit 1 block", so a filter can pick
    // them apart from the 1 KiB ones.
    const std::size_t digits = std::size_t{32} << index;
    const std::string size = std::to_string(4 * digits) + "-bit 1 block";
    if (!chosen("RSAEncrypt", size + " BN_mod_exp") &&
        !chosen("RSADecrypt", size + " BN_mod_exp_mont_consttime")) {
      continue;
    }
    // The ciphertext buffer holds exactly one block and its terminator, so the text below must not
    // spill into a second.
    std::vector<char> n(digits + 1), d(digits + 1), c(digits + 1);
    if (RSAMakeKey(index, n.data(), d.data()) != STATUS_OK) continue;
    // The longest text that fits one block: 126 bytes at 2048 bits, where a block has 512 digits.
    const std::string& text = Keep(RandomText(digits / 4 - 2, 100 + index));
    if (RSAEncrypt(text.c_str(), n.data(), c.data()) != STATUS_OK) continue;
    auto key = std::make_shared<RsaKey>(RsaKey{n.data(), d.data(), digits});
    key->cipher = c.data();
    key->cipher_blocks = {key->cipher};
    {
      OpenSSLPowers decrypt_block(key->cipher_blocks, key->d, key->n, false);
      decrypt_block.Run();
      key->plain_blocks = {decrypt_block.Hex()};
    }
    Powers up = MakePowers(PowerPeer::kBnModExp, key->plain_blocks, "010001", key->n);
    // No library_id is set: with one peer per operation there is no timing to share.
    Workload enc{"RSAEncrypt", size + " BN_mod_exp",
                 [key, &text](char* o) { return RSAEncrypt(text.c_str(), key->n.c_str(), o); },
                 [up](char*) mutable { return up.Run() ? 0 : -1; }, digits + 1};
    enc.engine = EnginePath();
    enc.verify = [key, up]() mutable -> std::string {
      if (!up.Run()) return "the peer failed";
      return up.Hex() == key->cipher ? "" : "the peer's exponentiation differs";
    };
    w.push_back(enc);
    Powers down = MakePowers(PowerPeer::kBnConsttime, key->cipher_blocks, key->d, key->n);
    Workload dec{"RSADecrypt", size + " BN_mod_exp_mont_consttime",
                 [key](char* o) {
                   return RSADecrypt(key->cipher.c_str(), key->n.c_str(), key->d.c_str(), o);
                 },
                 [down](char*) mutable { return down.Run() ? 0 : -1; }, digits + 1};
    dec.engine = EnginePath();
    dec.verify = [key, down, &text]() mutable -> std::string {
      // Shows that the library's own decryption gives the text back; the comparison below then
      // covers only the peer's power.
      if (!DecryptsTo(*key, text)) return "the ciphertext does not decrypt";
      if (!down.Run()) return "the peer failed";
      return down.Hex() == key->plain_blocks[0] ? "" : "the peer's exponentiation differs";
    };
    w.push_back(dec);
  }

  // Key generation: the median and the spread of many runs; OpenSSL's at
  // 1024 and 2048 bits.
  const int runs[] = {31, 31, 31, 21, 11};
  // Stops at index 4, or 2048 bits, and the table of run counts has one entry for each of these
  // five sizes.
  for (int index = 0; index <= 4; ++index) {
    const std::size_t digits = std::size_t{32} << index;
    const int bits = static_cast<int>(4 * digits);
    // The modulus and the private exponent share the output buffer, each with its own terminator:
    // at 1024 bits the exponent starts at 257 and the whole takes 514 chars.
    Workload g{"RSAMakeKey", std::to_string(bits) + "-bit",
               [index, digits](char* o) { return RSAMakeKey(index, o, o + digits + 1); }, nullptr,
               2 * digits + 2};
    // Larger keys take longer, so they get fewer runs: 31 up to 512 bits, 21 at 1024 and 11 at
    // 2048.
    g.repetitions = runs[index];
    g.engine = EnginePath();
    // Below 1024 bits the peer stays empty, and the caller registers only the library's side.
    if (bits >= 1024) {
      g.peer = [bits](char*) { return GenerateOpenSSLKey(bits) ? 0 : -1; };
    }
    // Both make keys of the size asked for; the library's key works.
    g.verify = [index, digits, bits]() -> std::string {
      // Four bytes of text fit one block even at 128 bits, where a block carries 6, so these
      // buffers are ample at each size.
      std::vector<char> n(digits + 1), d(digits + 1), c(3 * digits), p(64);
      if (RSAMakeKey(index, n.data(), d.data()) != STATUS_OK) return "key generation failed";
      // Counts digits up to the terminator, so a modulus written shorter than the size asked for
      // is rejected.
      if (std::strlen(n.data()) != digits) return "a modulus of another size";
      if (RSAEncrypt("velt", n.data(), c.data()) != STATUS_OK ||
          RSADecrypt(c.data(), n.data(), d.data(), p.data()) != STATUS_OK ||
          std::string(p.data()) != "velt") {
        return "the key does not round-trip";
      }
      if (bits >= 1024 && !GenerateOpenSSLKey(bits)) return "OpenSSL's key generation failed";
      return "";
    };
    w.push_back(g);
  }
  return w;
}

}  // namespace velt_bench
