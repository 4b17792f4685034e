// An outside C++ program built against an installed Velt_Crypt through
// find_package(VeltCrypt).
#include <cstdio>
#include <velt_crypt.hpp>

int main() {
  const auto cipher = velt_crypt::AESEncrypt("installed and found", "key");
  if (!cipher) return 1;
  const auto plain = velt_crypt::AESDecrypt(cipher.value(), "key");
  const bool ok = plain && plain.value() == "installed and found";
  std::printf("%s %s\n", ok ? "ok" : "FAILED", cipher.value().c_str());
  return ok ? 0 : 1;
}
