"""A host program as a user would write it, checked by mypy --strict: every
result has its own type (str for encoded texts, bytes for data), so the
checker sees no Any."""
import velt_crypt
from velt_crypt import VeltCryptError


def main() -> int:
    key: velt_crypt.Text = "correct horse battery staple"
    cipher: str = velt_crypt.aes_encrypt(b"Attack at dawn", key)
    plain: bytes = velt_crypt.aes_decrypt(cipher.lower(), key)
    digest: str = velt_crypt.sha512(bytearray(b"text"))
    encoded: str = velt_crypt.base64_encode(memoryview(b"\x00\x01"))
    decoded: bytes = velt_crypt.base64_decode(encoded)
    modulus, exponent = velt_crypt.rsa_make_key(0)
    back: bytes = velt_crypt.rsa_decrypt(velt_crypt.rsa_encrypt("", modulus), modulus, exponent)
    try:
        velt_crypt.md5(b"a\0b")
    except VeltCryptError as e:
        status: int = e.status
        where: str = f"{e.function} {e.argument or ''} {e.name} {e.message}"
        print(status, where)
    print(plain.decode(), digest.lower(), decoded.hex(), modulus.upper(), back)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
