"""Velt_Crypt for Python: the library's functions over bytes, through ctypes.

    >>> import velt_crypt
    >>> cipher = velt_crypt.aes_encrypt(b"Attack at dawn", b"my key")
    >>> velt_crypt.aes_decrypt(cipher, b"my key")
    b'Attack at dawn'

Every function takes bytes, bytearray or memoryview, or str, which is encoded
as UTF-8 (strictly: a str that is not well-formed Unicode, such as a lone
surrogate, raises UnicodeEncodeError rather than turning into other bytes);
any other type raises TypeError. Encoded results (hexadecimal ciphertexts,
digests, Base64, RSA keys) come back as str, as hashlib's hexdigest() does;
decrypted and decoded data as bytes. A failure raises VeltCryptError, which
carries the library's status. The library reads NUL-terminated texts, so an
input holding a zero byte is refused with STATUS_BAD_CHARACTER ("the text
holds a zero byte", with the argument named) rather than cut short.

The shared library is found, in this order: the path in the environment
variable VELT_CRYPT_LIBRARY; a libVelt_Crypt.so* (or Velt_Crypt.dll) next to
this package; the library that `cmake --install` put under the same prefix as
this package; the system's loader (after ldconfig, or with LD_LIBRARY_PATH).
"""

import ctypes
import ctypes.util
import functools
import os
import pathlib
from typing import Dict, Optional, Sequence, Tuple, Union

__version__ = "1.1.0"

__all__ = [
    "VeltCryptError", "Text",
    "aes_encrypt", "aes_decrypt",
    "des_encrypt", "des_decrypt",
    "blowfish_encrypt", "blowfish_decrypt",
    "base64_encode", "base64_decode",
    "md5", "sha512",
    "rsa_make_key", "rsa_encrypt", "rsa_decrypt",
    "STATUS_OK", "STATUS_BAD_LENGTH", "STATUS_BAD_CHARACTER", "STATUS_BAD_SIZE",
    "STATUS_NO_MEMORY", "STATUS_INVALID_VALUE", "STATUS_OUT_OF_RANGE",
]

STATUS_OK = 0
STATUS_BAD_LENGTH = -2
STATUS_BAD_CHARACTER = -3
STATUS_BAD_SIZE = -4
STATUS_NO_MEMORY = -5
STATUS_INVALID_VALUE = -6
STATUS_OUT_OF_RANGE = -7

_STATUS: Dict[int, Tuple[str, str]] = {
    STATUS_OK: ("STATUS_OK", "success"),
    STATUS_BAD_LENGTH: (
        "STATUS_BAD_LENGTH",
        "an input text is empty, or its length is not one the operation accepts"),
    STATUS_BAD_CHARACTER: (
        "STATUS_BAD_CHARACTER",
        "an input text holds a character outside the accepted alphabet, or a misplaced '='"),
    STATUS_BAD_SIZE: ("STATUS_BAD_SIZE", "a size parameter is out of range"),
    STATUS_NO_MEMORY: ("STATUS_NO_MEMORY", "working memory could not be obtained"),
    STATUS_INVALID_VALUE: (
        "STATUS_INVALID_VALUE",
        "a value fails a consistency check (wrong key, damaged ciphertext, or a block that "
        "does not fit)"),
    STATUS_OUT_OF_RANGE: (
        "STATUS_OUT_OF_RANGE", "an RSA block, read as a number, is greater than the modulus"),
}


class VeltCryptError(Exception):
    """A failed call. `status` is the library's CryptStatus, `name` its name
    ("STATUS_BAD_LENGTH"), `function` the library function that failed,
    `argument` the argument that was refused before the call (None when the
    library answered the status)."""

    status: int
    function: str
    name: str
    message: str
    argument: Optional[str]

    def __init__(self, status: int, function: str, message: Optional[str] = None,
                 argument: Optional[str] = None) -> None:
        self.status = status
        self.function = function
        self.argument = argument
        self.name, self.message = _STATUS.get(status, ("STATUS_UNKNOWN", "unknown status"))
        if message is not None:
            self.message = message
        where = f" (argument {argument!r})" if argument is not None else ""
        super().__init__(f"{function}: {self.name} ({status}): {self.message}{where}")


# ---- loading ----------------------------------------------------------------------

_NAMES = ("libVelt_Crypt.so.1", "libVelt_Crypt.so", "libVelt_Crypt.1.dylib",
          "libVelt_Crypt.dylib", "Velt_Crypt.dll")


def _installed_library() -> Optional[str]:
    """The library installed beside this package by `cmake --install`, which
    writes its place relative to the package into _location.py."""
    try:
        from . import _location  # type: ignore  # pylint: disable=import-outside-toplevel
    except ImportError:
        return None
    path = pathlib.Path(__file__).resolve().parent / _location.LIBRARY
    return str(path) if path.exists() else None


def _find() -> str:
    path = os.environ.get("VELT_CRYPT_LIBRARY")
    if path:
        return path
    here = pathlib.Path(__file__).resolve().parent
    for name in _NAMES:
        if (here / name).exists():
            return str(here / name)
    return _installed_library() or ctypes.util.find_library("Velt_Crypt") or (
        "Velt_Crypt.dll" if os.name == "nt" else _NAMES[0])


@functools.lru_cache(maxsize=None)
def _library() -> ctypes.CDLL:
    path = _find()
    try:
        lib = ctypes.CDLL(path)
    except OSError as e:
        raise OSError(f"cannot load the Velt_Crypt library ({path}): set VELT_CRYPT_LIBRARY "
                      f"to its path: {e}") from e
    text, out = ctypes.c_char_p, ctypes.POINTER(ctypes.c_char)
    signatures = {
        "AESEncrypt": [text, text, out], "AESDecrypt": [text, text, out],
        "DESEncrypt": [text, text, out], "DESDecrypt": [text, text, out],
        "BlowFishEncrypt": [text, text, out], "BlowFishDecrypt": [text, text, out],
        "Base64Encode": [text, out], "Base64Decode": [text, out],
        "MD5Encrypt": [text, out], "SHAEncrypt": [text, out],
        "RSAMakeKey": [ctypes.c_int32, out, out], "RSAEncrypt": [text, text, out],
        "RSADecrypt": [text, text, text, out],
    }
    for name, args in signatures.items():
        f = getattr(lib, name)
        f.argtypes = args
        f.restype = ctypes.c_int32
    return lib


def library_path() -> str:
    """The path or name the shared library is loaded from."""
    return _find()


# ---- sizes: how many bytes each function writes -------------------------------------

#: What every text argument may be: bytes-like, or str (encoded as UTF-8).
Text = Union[bytes, bytearray, memoryview, str]


def _padded(length: int, block: int) -> int:
    if length < block:
        return block
    return length if length % block == 0 else length - length % block + block


def _block_hex_size(length: int, block: int) -> int:
    return 2 * _padded(length, block) + 1


def _block_text_size(hex_length: int, digits: int) -> int:
    return hex_length // 2 + 1 if hex_length > 0 and hex_length % digits == 0 else 0


# ---- calls --------------------------------------------------------------------------

def _text(value: object, function: str, argument: str) -> bytes:
    """The bytes of one argument of `function`, checked as the library will read them."""
    if isinstance(value, str):
        try:
            data = value.encode("utf-8")
        except UnicodeEncodeError as e:
            # A lone surrogate has no UTF-8 form: refused, never replaced by other bytes.
            raise UnicodeEncodeError(
                e.encoding, e.object, e.start, e.end,
                f"{function}: argument {argument!r} is not well-formed Unicode ({e.reason})"
            ) from None
    elif isinstance(value, (bytes, bytearray, memoryview)):
        data = bytes(value)
    else:
        raise TypeError(f"{function}: argument {argument!r} must be bytes, bytearray, "
                        f"memoryview or str, not {type(value).__name__}")
    if b"\0" in data:
        raise VeltCryptError(STATUS_BAD_CHARACTER, function, "the text holds a zero byte",
                             argument)
    return data


def _call(name: str, size: int, args: Sequence[bytes], length: Optional[int] = None) -> bytes:
    """Calls `name` into a buffer of `size` bytes; returns the first `length`
    bytes of the output, or those up to its first zero byte. A size of 0
    means the function refuses inputs of these lengths: STATUS_BAD_LENGTH,
    without a call."""
    if size == 0:
        raise VeltCryptError(STATUS_BAD_LENGTH, name)
    buffer = ctypes.create_string_buffer(size)
    status = int(getattr(_library(), name)(*args, buffer))
    if status != STATUS_OK:
        raise VeltCryptError(status, name)
    return buffer.value if length is None else buffer.raw[:length]


def _ascii(data: bytes) -> str:
    return data.decode("ascii")


def _encrypt(name: str, block: int, text: Text, key: Text) -> str:
    data, k = _text(text, name, "text"), _text(key, name, "key")
    size = _block_hex_size(len(data), block)
    return _ascii(_call(name, size, (data, k), size - 1))


def _decrypt(name: str, digits: int, ciphertext: Text, key: Text) -> bytes:
    c, k = _text(ciphertext, name, "ciphertext"), _text(key, name, "key")
    return _call(name, _block_text_size(len(c), digits), (c, k))


def aes_encrypt(text: Text, key: Text) -> str:
    """AES-128: the text encrypted under the key, as uppercase hexadecimal
    (32 digits per started block of 16 bytes)."""
    return _encrypt("AESEncrypt", 16, text, key)


def aes_decrypt(ciphertext: Text, key: Text) -> bytes:
    """The text back from aes_encrypt's output (either case; a positive
    multiple of 32 digits). A wrong key is not detected."""
    return _decrypt("AESDecrypt", 32, ciphertext, key)


def des_encrypt(text: Text, key: Text) -> str:
    """The library's DES variant: 16 uppercase digits per started block of 8
    bytes, formed from the cipher's bits (only des_decrypt reads them)."""
    return _encrypt("DESEncrypt", 8, text, key)


def des_decrypt(ciphertext: Text, key: Text) -> bytes:
    """The text back from des_encrypt's output (a positive multiple of 16
    digits). A wrong key is not detected."""
    return _decrypt("DESDecrypt", 16, ciphertext, key)


def blowfish_encrypt(text: Text, key: Text) -> str:
    """Blowfish: the text encrypted under the key, as uppercase hexadecimal
    (16 digits per started block of 8 bytes)."""
    return _encrypt("BlowFishEncrypt", 8, text, key)


def blowfish_decrypt(ciphertext: Text, key: Text) -> bytes:
    """The text back from blowfish_encrypt's output (a positive multiple of 16
    digits), without the padding bytes that follow it. A wrong key is not
    detected."""
    return _decrypt("BlowFishDecrypt", 16, ciphertext, key)


def base64_encode(text: Text) -> str:
    """Standard Base64 with '=' padding and no line breaks; the text must not
    be empty."""
    data = _text(text, "Base64Encode", "text")
    size = 4 * ((len(data) + 2) // 3) + 1 if data else 0
    return _ascii(_call("Base64Encode", size, (data,), size - 1))


def base64_decode(b64: Text) -> bytes:
    """The bytes of a Base64 text (a multiple of 4 characters, '=' only at the
    end), zero bytes included."""
    data = _text(b64, "Base64Decode", "b64")
    n = len(data)
    if n < 4 or n % 4 != 0:
        return _call("Base64Decode", 0, (data,))
    length = n // 4 * 3 - (data[-1:] == b"=") - (data[-2:-1] == b"=")
    return _call("Base64Decode", n // 4 * 3 + 1, (data,), length)


def md5(text: Text) -> str:
    """The MD5 digest of the text (possibly empty) as 32 uppercase hexadecimal
    digits."""
    return _ascii(_call("MD5Encrypt", 33, (_text(text, "MD5Encrypt", "text"),), 32))


def sha512(text: Text) -> str:
    """The SHA-512 digest of the text (possibly empty) as 128 uppercase
    hexadecimal digits."""
    return _ascii(_call("SHAEncrypt", 129, (_text(text, "SHAEncrypt", "text"),), 128))


def _modulus_ok(m: int) -> bool:
    return 32 <= m <= 1024 and m % 32 == 0


def rsa_make_key(size_index: int) -> Tuple[str, str]:
    """A new RSA key pair of size index 0 to 5 (moduli of 128 << index bits):
    the tuple (modulus, private_exponent), both uppercase hexadecimal. The
    public exponent is always 65537. Keep the private exponent secret."""
    if not isinstance(size_index, int) or isinstance(size_index, bool):
        raise TypeError(f"RSAMakeKey: argument 'size_index' must be an int, "
                        f"not {type(size_index).__name__}")
    if not 0 <= size_index <= 5:
        raise VeltCryptError(STATUS_BAD_SIZE, "RSAMakeKey", argument="size_index")
    size = (32 << size_index) + 1
    modulus, exponent = ctypes.create_string_buffer(size), ctypes.create_string_buffer(size)
    status = int(_library().RSAMakeKey(size_index, modulus, exponent))
    if status != STATUS_OK:
        raise VeltCryptError(status, "RSAMakeKey")
    return _ascii(modulus.value), _ascii(exponent.value)


def rsa_encrypt(text: Text, modulus: Text) -> str:
    """The text (possibly empty) encrypted under the public key given by its
    modulus, hexadecimal of 32 to 1024 digits, a multiple of 32: one block of
    as many digits per started M/4 - 2 bytes (none for the empty text)."""
    data, n = _text(text, "RSAEncrypt", "text"), _text(modulus, "RSAEncrypt", "modulus")
    m = len(n)
    if not _modulus_ok(m):
        return _ascii(_call("RSAEncrypt", 0, ()))
    blocks = -(-len(data) // (m // 4 - 2))
    return _ascii(_call("RSAEncrypt", blocks * m + 1, (data, n), blocks * m))


def rsa_decrypt(ciphertext: Text, modulus: Text, private_exponent: Text) -> bytes:
    """The text back from rsa_encrypt's output under the modulus and the
    private exponent of the same key (the empty ciphertext gives b"").
    A wrong key raises STATUS_INVALID_VALUE."""
    c = _text(ciphertext, "RSADecrypt", "ciphertext")
    n = _text(modulus, "RSADecrypt", "modulus")
    d = _text(private_exponent, "RSADecrypt", "private_exponent")
    t, m, e = len(c), len(n), len(d)
    ok = _modulus_ok(m) and t % m == 0 and e >= 2 and e % 2 == 0
    return _call("RSADecrypt", t // 4 + 1 if ok else 0, (c, n, d))
