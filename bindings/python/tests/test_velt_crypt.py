"""The Python module against the built shared library (VELT_CRYPT_LIBRARY).
Digests and Base64 are checked against Python's own hashlib and base64."""

import base64
import hashlib
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

import velt_crypt
from velt_crypt import VeltCryptError

BLOCK_CIPHERS = [
    ("aes", velt_crypt.aes_encrypt, velt_crypt.aes_decrypt, 16),
    ("des", velt_crypt.des_encrypt, velt_crypt.des_decrypt, 8),
    ("blowfish", velt_crypt.blowfish_encrypt, velt_crypt.blowfish_decrypt, 8),
]


def random_text(rng, n):
    return bytes(rng.randrange(1, 256) for _ in range(n))


class BlockCiphers(unittest.TestCase):
    def test_known_answers_under_the_empty_key(self):
        cases = [
            (velt_crypt.aes_encrypt, b"", "696E6C7543F8075322FBAC6E793FEE1C"),
            (velt_crypt.aes_encrypt, b"abc", "2E7092E365D5CDD2349E39350ED90C04"),
            (velt_crypt.des_encrypt, b"", "E9A0F160C5865C69"),
            (velt_crypt.des_encrypt, b"abcdefghij", "1B1DD768996FE269C01EC460B175341C"),
            (velt_crypt.blowfish_encrypt, b"", "525060EB96525EE7"),
            (velt_crypt.blowfish_encrypt, b"abc", "E4CA05778B36FA5A"),
        ]
        for encrypt, text, want in cases:
            with self.subTest(encrypt=encrypt.__name__, text=text):
                self.assertEqual(encrypt(text, b""), want)

    def test_round_trips_at_block_boundaries(self):
        rng = random.Random(8)
        for name, encrypt, decrypt, block in BLOCK_CIPHERS:
            for n in (0, 1, block - 1, block, block + 1, 3 * block, 100):
                text, key = random_text(rng, n), random_text(rng, n % 7 * 5)
                with self.subTest(cipher=name, length=n):
                    cipher = encrypt(text, key)
                    self.assertEqual(len(cipher), 2 * max(block, -(-n // block) * block))
                    self.assertEqual(decrypt(cipher, key), text)
                    self.assertEqual(decrypt(cipher.lower(), key), text)

    def test_bad_lengths_raise_with_the_status(self):
        for name, _, decrypt, block in BLOCK_CIPHERS:
            for n in (0, 1, 2 * block - 1, 2 * block + 1):
                with self.subTest(cipher=name, length=n):
                    with self.assertRaises(VeltCryptError) as caught:
                        decrypt(b"A" * n, b"key")
                    self.assertEqual(caught.exception.status, velt_crypt.STATUS_BAD_LENGTH)
                    self.assertEqual(caught.exception.name, "STATUS_BAD_LENGTH")
                    self.assertIn("STATUS_BAD_LENGTH", str(caught.exception))

    def test_str_is_taken_as_utf8(self):
        self.assertEqual(velt_crypt.aes_encrypt("café", "k"),
                         velt_crypt.aes_encrypt("café".encode(), b"k"))


KNOWN_ANSWERS = pathlib.Path(__file__).resolve().parents[3] / "tests" / "hosts" / "known_answers.tsv"
FUNCTIONS = {
    "AESEncrypt": velt_crypt.aes_encrypt, "AESDecrypt": velt_crypt.aes_decrypt,
    "DESEncrypt": velt_crypt.des_encrypt, "DESDecrypt": velt_crypt.des_decrypt,
    "BlowFishEncrypt": velt_crypt.blowfish_encrypt, "BlowFishDecrypt": velt_crypt.blowfish_decrypt,
    "Base64Encode": velt_crypt.base64_encode, "Base64Decode": velt_crypt.base64_decode,
    "MD5Encrypt": velt_crypt.md5, "SHAEncrypt": velt_crypt.sha512,
    "RSAEncrypt": velt_crypt.rsa_encrypt, "RSADecrypt": velt_crypt.rsa_decrypt,
}


def unescape(field):
    """A field of known_answers.tsv as bytes: \\xNN is the byte NN."""
    return re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                  field.encode())


class KnownAnswers(unittest.TestCase):
    def test_the_hosts_table(self):
        rows = [line.split("\t") for line in KNOWN_ANSWERS.read_text().splitlines()
                if line and not line.startswith("#")]
        self.assertGreater(len(rows), 20)
        for name, want, *args in rows:
            with self.subTest(function=name, args=args):
                call = lambda: FUNCTIONS[name](*map(unescape, args))  # noqa: E731
                if want.startswith("!"):
                    with self.assertRaises(VeltCryptError) as caught:
                        call()
                    self.assertEqual(caught.exception.name, want[1:])
                elif name.endswith(("Decrypt", "Decode")):
                    self.assertEqual(call(), unescape(want))
                else:
                    # Encoded texts are str, as hashlib's hexdigest() gives them.
                    self.assertEqual(call(), want)


class Base64AndDigests(unittest.TestCase):
    def test_against_pythons_own(self):
        rng = random.Random(9)
        for n in (0, 1, 2, 3, 4, 55, 56, 63, 64, 65, 1000):
            text = random_text(rng, n)
            with self.subTest(length=n):
                self.assertEqual(velt_crypt.md5(text), hashlib.md5(text).hexdigest().upper())
                self.assertEqual(velt_crypt.sha512(text), hashlib.sha512(text).hexdigest().upper())
                if n:
                    self.assertEqual(velt_crypt.base64_encode(text),
                                     base64.b64encode(text).decode())
                    self.assertEqual(velt_crypt.base64_decode(base64.b64encode(text)), text)

    def test_decoded_zero_bytes_are_kept(self):
        self.assertEqual(velt_crypt.base64_decode(b"AAAA"), b"\0\0\0")
        self.assertEqual(velt_crypt.base64_decode(b"AEEA"), b"\0A\0")
        self.assertEqual(velt_crypt.base64_decode(b"QQ=="), b"A")
        self.assertEqual(velt_crypt.base64_decode(b"QUI="), b"AB")

    def test_refusals(self):
        cases = [
            (velt_crypt.base64_encode, b"", velt_crypt.STATUS_BAD_LENGTH),
            (velt_crypt.base64_decode, b"QUJ", velt_crypt.STATUS_BAD_LENGTH),
            (velt_crypt.base64_decode, b"QUJDR", velt_crypt.STATUS_BAD_LENGTH),
            (velt_crypt.base64_decode, b"QU D", velt_crypt.STATUS_BAD_CHARACTER),
            (velt_crypt.base64_decode, b"QQ=A", velt_crypt.STATUS_BAD_CHARACTER),
            (velt_crypt.base64_decode, b"Q===", velt_crypt.STATUS_BAD_CHARACTER),
            # A zero byte would end the text early: refused, not cut.
            (velt_crypt.md5, b"ab\0cd", velt_crypt.STATUS_BAD_CHARACTER),
            (velt_crypt.base64_encode, b"\0", velt_crypt.STATUS_BAD_CHARACTER),
        ]
        for function, arg, status in cases:
            with self.subTest(function=function.__name__, arg=arg):
                with self.assertRaises(VeltCryptError) as caught:
                    function(arg)
                self.assertEqual(caught.exception.status, status)

    def test_a_zero_byte_is_refused_naming_function_and_argument(self):
        cases = [
            (lambda: velt_crypt.aes_encrypt(b"text", b"k\0ey"), "AESEncrypt", "key"),
            (lambda: velt_crypt.blowfish_decrypt("\0" * 16, "k"), "BlowFishDecrypt", "ciphertext"),
            (lambda: velt_crypt.md5(b"a\0"), "MD5Encrypt", "text"),
            (lambda: velt_crypt.base64_decode(b"QQ\0="), "Base64Decode", "b64"),
            (lambda: velt_crypt.rsa_decrypt("00" * 16, "9" * 32, "0\x00"), "RSADecrypt",
             "private_exponent"),
        ]
        for call, function, argument in cases:
            with self.subTest(function=function, argument=argument):
                with self.assertRaises(VeltCryptError) as caught:
                    call()
                e = caught.exception
                self.assertEqual((e.status, e.function, e.argument),
                                 (velt_crypt.STATUS_BAD_CHARACTER, function, argument))
                self.assertEqual(e.message, "the text holds a zero byte")
                self.assertIn(function, str(e))
                self.assertIn(f"argument '{argument}'", str(e))

    def test_strings_are_encoded_strictly(self):
        # A lone surrogate has no UTF-8 form. It is refused, never replaced:
        # "\ud800" and "\ufffd" must not become the same text.
        for call, function, argument in [
                (lambda: velt_crypt.md5("\ud800"), "MD5Encrypt", "text"),
                (lambda: velt_crypt.aes_encrypt("ok", "a\udfffb"), "AESEncrypt", "key"),
                (lambda: velt_crypt.rsa_encrypt("x", "\ud83d"), "RSAEncrypt", "modulus")]:
            with self.subTest(function=function):
                with self.assertRaises(UnicodeEncodeError) as caught:
                    call()
                self.assertIn(function, str(caught.exception))
                self.assertIn(f"argument '{argument}'", str(caught.exception))
        self.assertEqual(velt_crypt.md5("\ufffd"), hashlib.md5("\ufffd".encode()).hexdigest().upper())
        self.assertEqual(velt_crypt.md5("\U0001F600"), velt_crypt.md5(b"\xf0\x9f\x98\x80"))

    def test_encoded_results_are_str_and_data_bytes(self):
        modulus, exponent = velt_crypt.rsa_make_key(0)
        cases = [
            (velt_crypt.aes_encrypt("t", "k"), str), (velt_crypt.des_encrypt("t", "k"), str),
            (velt_crypt.blowfish_encrypt("t", "k"), str), (velt_crypt.base64_encode("t"), str),
            (velt_crypt.md5("t"), str), (velt_crypt.sha512("t"), str), (modulus, str),
            (exponent, str), (velt_crypt.rsa_encrypt("t", modulus), str),
            (velt_crypt.aes_decrypt(velt_crypt.aes_encrypt("t", "k"), "k"), bytes),
            (velt_crypt.des_decrypt(velt_crypt.des_encrypt("t", "k"), "k"), bytes),
            (velt_crypt.blowfish_decrypt(velt_crypt.blowfish_encrypt("t", "k"), "k"), bytes),
            (velt_crypt.base64_decode("dA=="), bytes),
            (velt_crypt.rsa_decrypt(velt_crypt.rsa_encrypt("t", modulus), modulus, exponent), bytes),
        ]
        for i, (got, kind) in enumerate(cases):
            with self.subTest(case=i):
                self.assertIs(type(got), kind)

    def test_wrong_types_raise_type_error(self):
        # bytes(123) would be 123 zero bytes: no argument is converted on a guess.
        cases = [
            (velt_crypt.aes_encrypt, (123, b"k")),
            (velt_crypt.aes_decrypt, (b"00" * 16, None)),
            (velt_crypt.md5, ([1, 2, 3],)),
            (velt_crypt.base64_decode, (4.0,)),
            (velt_crypt.rsa_encrypt, (b"text", 0x1234)),
            (velt_crypt.rsa_make_key, ("3",)),
            (velt_crypt.rsa_make_key, (True,)),
        ]
        for function, args in cases:
            with self.subTest(function=function.__name__, args=args):
                with self.assertRaises(TypeError):
                    function(*args)
        with self.assertRaisesRegex(TypeError, r"AESDecrypt: argument 'key' must be .*not NoneType"):
            velt_crypt.aes_decrypt("00" * 16, None)
        with self.assertRaisesRegex(TypeError, r"RSAMakeKey: argument 'size_index' must be an int"):
            velt_crypt.rsa_make_key("3")


class RSA(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = {i: velt_crypt.rsa_make_key(i) for i in (0, 2)}

    def test_keys_have_their_sizes_and_invert_65537(self):
        rng = random.Random(10)
        for index, (modulus, exponent) in self.keys.items():
            with self.subTest(index=index):
                self.assertEqual(len(modulus), 32 << index)
                self.assertRegex(modulus, r"^[0-9A-F]+$")
                self.assertEqual(len(exponent) % 2, 0)
                self.assertLessEqual(len(exponent), len(modulus))
                # Python's own integers: d undoes e on any number below N.
                n, d = int(modulus, 16), int(exponent, 16)
                for _ in range(5):
                    m = rng.randrange(2, n)
                    self.assertEqual(pow(pow(m, 65537, n), d, n), m)

    def test_round_trips_at_block_counts(self):
        rng = random.Random(11)
        modulus, exponent = self.keys[0]  # 32 digits: 6 bytes a block
        for n, blocks in ((0, 0), (1, 1), (6, 1), (7, 2), (12, 2), (13, 3), (100, 17)):
            text = random_text(rng, n)
            with self.subTest(length=n):
                cipher = velt_crypt.rsa_encrypt(text, modulus)
                self.assertEqual(len(cipher), 32 * blocks)
                # The empty text too: its ciphertext is empty and decrypts to b"".
                self.assertEqual(velt_crypt.rsa_decrypt(cipher, modulus, exponent), text)
                self.assertEqual(
                    velt_crypt.rsa_decrypt(cipher.lower(), modulus.lower(), exponent), text)
        modulus, exponent = self.keys[2]  # 128 digits: 30 bytes a block
        text = random_text(rng, 61)
        cipher = velt_crypt.rsa_encrypt(text, modulus)
        self.assertEqual(len(cipher), 3 * 128)
        self.assertEqual(velt_crypt.rsa_decrypt(cipher, modulus, exponent), text)

    def test_failures_carry_their_status(self):
        modulus, exponent = self.keys[0]
        _, other_exponent = self.keys[2]
        cipher = velt_crypt.rsa_encrypt(b"attack", modulus)
        cases = [
            ("size -1", lambda: velt_crypt.rsa_make_key(-1), velt_crypt.STATUS_BAD_SIZE),
            ("size 6", lambda: velt_crypt.rsa_make_key(6), velt_crypt.STATUS_BAD_SIZE),
            ("modulus of 48 digits", lambda: velt_crypt.rsa_encrypt(b"x", b"9" * 48),
             velt_crypt.STATUS_BAD_LENGTH),
            ("modulus of 1056 digits", lambda: velt_crypt.rsa_encrypt(b"x", b"9" * 1056),
             velt_crypt.STATUS_BAD_LENGTH),
            ("empty ciphertext, odd exponent",
             lambda: velt_crypt.rsa_decrypt(b"", modulus, exponent[1:]),
             velt_crypt.STATUS_BAD_LENGTH),
            ("empty ciphertext, modulus of 48 digits",
             lambda: velt_crypt.rsa_decrypt("", "9" * 48, exponent), velt_crypt.STATUS_BAD_LENGTH),
            ("ciphertext not whole blocks",
             lambda: velt_crypt.rsa_decrypt(cipher + "00", modulus, exponent),
             velt_crypt.STATUS_BAD_LENGTH),
            ("odd exponent", lambda: velt_crypt.rsa_decrypt(cipher, modulus, exponent[1:]),
             velt_crypt.STATUS_BAD_LENGTH),
            ("wrong exponent",
             lambda: velt_crypt.rsa_decrypt(cipher, modulus, other_exponent[:len(modulus)]),
             velt_crypt.STATUS_INVALID_VALUE),
            ("block above the modulus", lambda: velt_crypt.rsa_decrypt(b"F" * 32, modulus, exponent),
             velt_crypt.STATUS_OUT_OF_RANGE),
        ]
        for what, call, status in cases:
            with self.subTest(what):
                with self.assertRaises(VeltCryptError) as caught:
                    call()
                self.assertEqual(caught.exception.status, status)


class Calls(unittest.TestCase):
    def test_threads_at_once(self):
        texts = [bytes([65 + i]) * (i * 7 + 1) for i in range(8)]
        want = {t: hashlib.sha512(t).hexdigest().upper() for t in texts}
        errors = []

        def work(t):
            for _ in range(200):
                if velt_crypt.sha512(t) != want[t] or velt_crypt.aes_decrypt(
                        velt_crypt.aes_encrypt(t, b"k"), b"k") != t:
                    errors.append(t)

        threads = [threading.Thread(target=work, args=(t,)) for t in texts]
        for th in threads:
            th.start()
        for th in threads:
            th.join()
        self.assertEqual(errors, [])


def built_library():
    """The library under test: VELT_CRYPT_LIBRARY's, or the one the installed
    package carries (a wheel run with no library named)."""
    return os.environ.get("VELT_CRYPT_LIBRARY") or velt_crypt.library_path()


class Loading(unittest.TestCase):
    def run_copy(self, with_library, env_path):
        """Imports a copy of the package in a fresh interpreter, with or
        without the library beside it, and says where it loaded from."""
        with tempfile.TemporaryDirectory() as tmp:
            package = pathlib.Path(tmp) / "velt_crypt"
            shutil.copytree(pathlib.Path(velt_crypt.__file__).parent, package)
            built = pathlib.Path(built_library())
            if with_library:
                shutil.copy(built, package / "libVelt_Crypt.so.1")
            env = {k: v for k, v in os.environ.items() if k != "VELT_CRYPT_LIBRARY"}
            if env_path:
                env["VELT_CRYPT_LIBRARY"] = env_path
            env["PYTHONPATH"] = tmp
            code = ("import velt_crypt; print(velt_crypt.library_path()); "
                    "print(velt_crypt.md5(b''))")
            return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True,
                                  text=True, cwd=tmp)

    def test_next_to_the_package(self):
        done = self.run_copy(with_library=True, env_path=None)
        self.assertEqual(done.returncode, 0, done.stderr)
        path, digest = done.stdout.split()
        self.assertTrue(path.endswith("velt_crypt/libVelt_Crypt.so.1"), path)
        self.assertEqual(digest, "D41D8CD98F00B204E9800998ECF8427E")

    def test_environment_variable_comes_first(self):
        built = built_library()
        done = self.run_copy(with_library=True, env_path=built)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.split()[0], built)

    def test_a_missing_library_says_how_to_name_it(self):
        done = self.run_copy(with_library=False, env_path="/nonexistent/libVelt_Crypt.so.1")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("VELT_CRYPT_LIBRARY", done.stderr)


if __name__ == "__main__":
    unittest.main()
