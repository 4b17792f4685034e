"""Velt_Crypt for Python: the library's functions over bytes, through ctypes.

    >>> import velt_crypt
    >>> cipher = velt_crypt.aes_encrypt(b"Attack at dawn", b"my key")
    >>> velt_crypt.aes_decrypt(cipher, b"my key")
    b'Attack at dawn'

Every function takes bytes (or bytearray, memoryview, or str, which is
encoded as UTF-8) and returns bytes; any other type raises TypeError. A
failure raises VeltCryptError, which carries the library's status. The library
reads NUL-terminated texts, so an input holding a zero byte is refused with
STATUS_BAD_CHARACTER ("the text holds a zero byte") rather than cut short.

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

__version__ = "1.0.0"

__all__ = [
    "VeltCryptError",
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

_STATUS = {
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
    ("STATUS_BAD_LENGTH"), `function` the library function that failed."""

    def __init__(self, status, function, message=None):
        self.status = status
        self.function = function
        self.name, self.message = _STATUS.get(status, ("STATUS_UNKNOWN", "unknown status"))
        if message is not None:
            self.message = message
        super().__init__(f"{function}: {self.name} ({status}): {self.message}")


# ---- loading ----------------------------------------------------------------------

_NAMES = ("libVelt_Crypt.so.1", "libVelt_Crypt.so", "libVelt_Crypt.1.dylib",
          "libVelt_Crypt.dylib", "Velt_Crypt.dll")


def _installed_library():
    """The library installed beside this package by `cmake --install`, which
    writes its place relative to the package into _location.py."""
    try:
        from . import _location  # pylint: disable=import-outside-toplevel
    except ImportError:
        return None
    path = pathlib.Path(__file__).resolve().parent / _location.LIBRARY
    return str(path) if path.exists() else None


def _find():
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
def _library():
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


def library_path():
    """The path or name the shared library is loaded from."""
    return _find()


# ---- sizes: how many bytes each function writes -------------------------------------

def _padded(length, block):
    if length < block:
        return block
    return length if length % block == 0 else length - length % block + block


def _block_hex_size(length, block):
    return 2 * _padded(length, block) + 1


def _block_text_size(hex_length, digits):
    return hex_length // 2 + 1 if hex_length > 0 and hex_length % digits == 0 else 0


# ---- calls --------------------------------------------------------------------------

def _text(value):
    if isinstance(value, str):
        value = value.encode("utf-8")
    elif isinstance(value, (bytes, bytearray, memoryview)):
        value = bytes(value)
    else:
        raise TypeError(f"a text must be bytes, bytearray, memoryview or str, "
                        f"not {type(value).__name__}")
    if b"\0" in value:
        raise VeltCryptError(STATUS_BAD_CHARACTER, "(input)", "the text holds a zero byte")
    return value


def _call(name, size, args, length=None):
    """Calls `name` into a buffer of `size` bytes; returns the first `length`
    bytes of the output, or those up to its first zero byte. A size of 0
    means the function refuses inputs of these lengths: STATUS_BAD_LENGTH,
    without a call."""
    if size == 0:
        raise VeltCryptError(STATUS_BAD_LENGTH, name)
    buffer = ctypes.create_string_buffer(size)
    status = getattr(_library(), name)(*args, buffer)
    if status != STATUS_OK:
        raise VeltCryptError(status, name)
    return buffer.value if length is None else buffer.raw[:length]


def _encrypt(name, block, text, key):
    text, key = _text(text), _text(key)
    size = _block_hex_size(len(text), block)
    return _call(name, size, (text, key), size - 1)


def _decrypt(name, digits, ciphertext, key):
    ciphertext, key = _text(ciphertext), _text(key)
    return _call(name, _block_text_size(len(ciphertext), digits), (ciphertext, key))


def aes_encrypt(text, key):
    """AES-128: the text encrypted under the key, as uppercase hexadecimal
    (32 digits per started block of 16 bytes)."""
    return _encrypt("AESEncrypt", 16, text, key)


def aes_decrypt(ciphertext, key):
    """The text back from aes_encrypt's output (either case; a positive
    multiple of 32 digits). A wrong key is not detected."""
    return _decrypt("AESDecrypt", 32, ciphertext, key)


def des_encrypt(text, key):
    """The library's DES variant: 16 uppercase digits per started block of 8
    bytes, formed from the cipher's bits (only des_decrypt reads them)."""
    return _encrypt("DESEncrypt", 8, text, key)


def des_decrypt(ciphertext, key):
    """The text back from des_encrypt's output (a positive multiple of 16
    digits). A wrong key is not detected."""
    return _decrypt("DESDecrypt", 16, ciphertext, key)


def blowfish_encrypt(text, key):
    """Blowfish: the text encrypted under the key, as uppercase hexadecimal
    (16 digits per started block of 8 bytes)."""
    return _encrypt("BlowFishEncrypt", 8, text, key)


def blowfish_decrypt(ciphertext, key):
    """The text back from blowfish_encrypt's output (a positive multiple of 16
    digits), without the padding bytes that follow it. A wrong key is not
    detected."""
    return _decrypt("BlowFishDecrypt", 16, ciphertext, key)


def base64_encode(text):
    """Standard Base64 with '=' padding and no line breaks; the text must not
    be empty."""
    text = _text(text)
    size = 4 * ((len(text) + 2) // 3) + 1 if text else 0
    return _call("Base64Encode", size, (text,), size - 1)


def base64_decode(b64):
    """The bytes of a Base64 text (a multiple of 4 characters, '=' only at the
    end), zero bytes included."""
    b64 = _text(b64)
    n = len(b64)
    if n < 4 or n % 4 != 0:
        return _call("Base64Decode", 0, (b64,))
    length = n // 4 * 3 - (b64[-1:] == b"=") - (b64[-2:-1] == b"=")
    return _call("Base64Decode", n // 4 * 3 + 1, (b64,), length)


def md5(text):
    """The MD5 digest of the text (possibly empty) as 32 uppercase hexadecimal
    digits."""
    return _call("MD5Encrypt", 33, (_text(text),), 32)


def sha512(text):
    """The SHA-512 digest of the text (possibly empty) as 128 uppercase
    hexadecimal digits."""
    return _call("SHAEncrypt", 129, (_text(text),), 128)


def _modulus_ok(m):
    return 32 <= m <= 1024 and m % 32 == 0


def rsa_make_key(size_index):
    """A new RSA key pair of size index 0 to 5 (moduli of 128 << index bits):
    the tuple (modulus, private_exponent), both uppercase hexadecimal. The
    public exponent is always 65537. Keep the private exponent secret."""
    if not isinstance(size_index, int) or isinstance(size_index, bool):
        raise TypeError(f"the size index must be an int, not {type(size_index).__name__}")
    if not 0 <= size_index <= 5:
        raise VeltCryptError(STATUS_BAD_SIZE, "RSAMakeKey")
    size = (32 << size_index) + 1
    modulus, exponent = ctypes.create_string_buffer(size), ctypes.create_string_buffer(size)
    status = _library().RSAMakeKey(size_index, modulus, exponent)
    if status != STATUS_OK:
        raise VeltCryptError(status, "RSAMakeKey")
    return modulus.value, exponent.value


def rsa_encrypt(text, modulus):
    """The text (possibly empty) encrypted under the public key given by its
    modulus, hexadecimal of 32 to 1024 digits, a multiple of 32: one block of
    as many digits per started M/4 - 2 bytes."""
    text, modulus = _text(text), _text(modulus)
    m = len(modulus)
    if not _modulus_ok(m):
        return _call("RSAEncrypt", 0, ())
    blocks = -(-len(text) // (m // 4 - 2))
    return _call("RSAEncrypt", blocks * m + 1, (text, modulus), blocks * m)


def rsa_decrypt(ciphertext, modulus, private_exponent):
    """The text back from rsa_encrypt's output under the modulus and the
    private exponent of the same key. A wrong key raises STATUS_INVALID_VALUE."""
    ciphertext, modulus = _text(ciphertext), _text(modulus)
    exponent = _text(private_exponent)
    t, m, d = len(ciphertext), len(modulus), len(exponent)
    ok = _modulus_ok(m) and t >= 32 and t % m == 0 and d >= 2 and d % 2 == 0
    return _call("RSADecrypt", t // 4 + 1 if ok else 0, (ciphertext, modulus, exponent))
