"""Mistakes the types must catch; mypy --strict reports each marked line."""
import velt_crypt

velt_crypt.md5(b"x").decode()  # error: a digest is str
data: str = velt_crypt.aes_decrypt("00" * 16, "k")  # error: decrypted data is bytes
velt_crypt.aes_encrypt(123, b"k")  # error: a number is no text
velt_crypt.rsa_make_key("3")  # error: the size index is an int
