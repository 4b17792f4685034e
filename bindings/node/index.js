// Velt_Crypt for Node: the thirteen functions of libVelt_Crypt.so.1 (or
// Velt_Crypt.dll) through koffi, behind safe functions that size every
// buffer themselves.
//
//   const velt = require('velt-crypt');
//   const cipher = velt.aesEncrypt('Attack at dawn', 'my key');   // 'EC25...'
//   velt.aesDecrypt(cipher, 'my key').toString();                 // 'Attack at dawn'
//
// Texts are bytes: pass a Buffer or Uint8Array, or a string, taken as UTF-8.
// Encoded outputs (hexadecimal, Base64, digests, keys) come back as strings,
// decrypted and decoded data as Buffers. A failure throws VeltCryptError with
// the library's status; a text holding a zero byte is refused ("the text
// holds a zero byte") rather than cut short. Other argument types throw
// TypeError.
//
// The library is, in this order: the file named by the environment variable
// VELT_CRYPT_LIBRARY; the package's own prebuilds/PLATFORM-ARCH/ library (as
// process.platform and process.arch name them: linux-x64, win32-ia32, ...);
// the system's, found by its loader under the runtime name.
'use strict';

const koffi = require('koffi');

const STATUS = {
  STATUS_OK: 0,
  STATUS_BAD_LENGTH: -2,
  STATUS_BAD_CHARACTER: -3,
  STATUS_BAD_SIZE: -4,
  STATUS_NO_MEMORY: -5,
  STATUS_INVALID_VALUE: -6,
  STATUS_OUT_OF_RANGE: -7,
};

const MESSAGES = {
  [-2]: 'an input text is empty, or its length is not one the operation accepts',
  [-3]: "an input text holds a character outside the accepted alphabet, or a misplaced '='",
  [-4]: 'a size parameter is out of range',
  [-5]: 'working memory could not be obtained',
  [-6]: 'a value fails a consistency check (wrong key, damaged ciphertext, or a block that does not fit)',
  [-7]: 'an RSA block, read as a number, is greater than the modulus',
};

function statusName(status) {
  return Object.keys(STATUS).find((name) => STATUS[name] === status) || 'STATUS_UNKNOWN';
}

class VeltCryptError extends Error {
  constructor(status, fn, message) {
    const text = message || MESSAGES[status] || 'unknown status';
    super(`${fn}: ${statusName(status)} (${status}): ${text}`);
    this.name = 'VeltCryptError';
    this.status = status;
    this.statusName = statusName(status);
    this.function = fn;
  }
}

// ---- loading ----------------------------------------------------------------------

let native = null;

// The library file to load, and whether it was asked for by VELT_CRYPT_LIBRARY.
function libraryPath() {
  if (process.env.VELT_CRYPT_LIBRARY) return process.env.VELT_CRYPT_LIBRARY;
  const name = process.platform === 'win32' ? 'Velt_Crypt.dll'
    : process.platform === 'darwin' ? 'libVelt_Crypt.1.dylib' : 'libVelt_Crypt.so.1';
  const bundled = require('path').join(__dirname, 'prebuilds', `${process.platform}-${process.arch}`, name);
  return require('fs').existsSync(bundled) ? bundled : name;
}

function loadLibrary() {
  const file = libraryPath();
  try {
    return koffi.load(file);
  } catch (e) {
    const how = process.env.VELT_CRYPT_LIBRARY ? 'named by VELT_CRYPT_LIBRARY'
      : `(no prebuilds/${process.platform}-${process.arch}/ in the package, nor one on the system: ` +
        'set VELT_CRYPT_LIBRARY to its path)';
    throw new Error(`cannot load the Velt_Crypt library ${file} ${how}: ${e.message}`);
  }
}

function library() {
  if (native) return native;
  const lib = loadLibrary();
  const text = 'const uint8_t *';
  const out = 'uint8_t *';
  const f = (name, args) => lib.func(name, 'int32_t', args);
  native = {
    AESEncrypt: f('AESEncrypt', [text, text, out]),
    AESDecrypt: f('AESDecrypt', [text, text, out]),
    DESEncrypt: f('DESEncrypt', [text, text, out]),
    DESDecrypt: f('DESDecrypt', [text, text, out]),
    BlowFishEncrypt: f('BlowFishEncrypt', [text, text, out]),
    BlowFishDecrypt: f('BlowFishDecrypt', [text, text, out]),
    Base64Encode: f('Base64Encode', [text, out]),
    Base64Decode: f('Base64Decode', [text, out]),
    MD5Encrypt: f('MD5Encrypt', [text, out]),
    SHAEncrypt: f('SHAEncrypt', [text, out]),
    RSAMakeKey: f('RSAMakeKey', ['int32_t', out, out]),
    RSAEncrypt: f('RSAEncrypt', [text, text, out]),
    RSADecrypt: f('RSADecrypt', [text, text, text, out]),
  };
  return native;
}

// ---- buffers ----------------------------------------------------------------------

// A NUL-terminated copy of a text argument.
function cText(value, fn) {
  let bytes;
  if (typeof value === 'string') bytes = Buffer.from(value, 'utf8');
  else if (value instanceof Uint8Array) bytes = Buffer.from(value.buffer, value.byteOffset, value.byteLength);
  else throw new TypeError(`${fn}: a text must be a string, Buffer or Uint8Array, not ${value === null ? 'null' : typeof value}`);
  if (bytes.includes(0)) throw new VeltCryptError(STATUS.STATUS_BAD_CHARACTER, fn, 'the text holds a zero byte');
  const c = Buffer.alloc(bytes.length + 1);
  bytes.copy(c);
  return c;
}

// Calls into a buffer of `size` bytes and returns its first `length` bytes,
// or (length -1) those before the first zero byte. A size of 0 means the
// function refuses these lengths: `refused` is thrown without a call. Copies
// of the inputs and the output buffer are wiped.
function run(fn, size, refused, length, args) {
  try {
    if (size <= 0) throw new VeltCryptError(refused, fn);
    if (size > 0x7fffffff) throw new VeltCryptError(STATUS.STATUS_NO_MEMORY, fn, 'the output would not fit in a Buffer');
    const output = Buffer.alloc(size);
    try {
      const status = library()[fn](...args, output);
      if (status !== STATUS.STATUS_OK) throw new VeltCryptError(status, fn);
      const n = length < 0 ? output.indexOf(0) : length;
      return Buffer.from(output.subarray(0, n < 0 ? size : n));
    } finally {
      output.fill(0);
    }
  } finally {
    for (const a of args) if (Buffer.isBuffer(a)) a.fill(0);
  }
}

const padded = (length, block) =>
  length < block ? block : length % block === 0 ? length : length - (length % block) + block;
const modulusOk = (m) => m >= 32 && m <= 1024 && m % 32 === 0;

function encrypt(fn, block, text, key) {
  const t = cText(text, fn);
  const k = cText(key, fn);
  const size = 2 * padded(t.length - 1, block) + 1;
  return run(fn, size, STATUS.STATUS_NO_MEMORY, size - 1, [t, k]).toString('latin1');
}

function decrypt(fn, digits, ciphertext, key) {
  const c = cText(ciphertext, fn);
  const k = cText(key, fn);
  const n = c.length - 1;
  return run(fn, n > 0 && n % digits === 0 ? n / 2 + 1 : 0, STATUS.STATUS_BAD_LENGTH, -1, [c, k]);
}

// ---- the functions ----------------------------------------------------------------

/** AES-128: 2*P(L,16) uppercase hexadecimal digits. */
const aesEncrypt = (text, key) => encrypt('AESEncrypt', 16, text, key);
/** The text back from aesEncrypt's digits (either case), as a Buffer. A wrong key is not detected. */
const aesDecrypt = (ciphertext, key) => decrypt('AESDecrypt', 32, ciphertext, key);
const desEncrypt = (text, key) => encrypt('DESEncrypt', 8, text, key);
const desDecrypt = (ciphertext, key) => decrypt('DESDecrypt', 16, ciphertext, key);
const blowfishEncrypt = (text, key) => encrypt('BlowFishEncrypt', 8, text, key);
/** Without the padding bytes 0, 1, 2, ... that the C function also writes. */
const blowfishDecrypt = (ciphertext, key) => decrypt('BlowFishDecrypt', 16, ciphertext, key);

/** Standard Base64 with '=' padding; the empty text throws STATUS_BAD_LENGTH. */
function base64Encode(text) {
  const t = cText(text, 'Base64Encode');
  const n = t.length - 1;
  const size = n > 0 ? 4 * Math.ceil(n / 3) + 1 : 0;
  return run('Base64Encode', size, STATUS.STATUS_BAD_LENGTH, size - 1, [t]).toString('latin1');
}

/** Every decoded byte, zero bytes included, as a Buffer. */
function base64Decode(b64) {
  const t = cText(b64, 'Base64Decode');
  const n = t.length - 1;
  const ok = n >= 4 && n % 4 === 0;
  const length = ok ? (n / 4) * 3 - (t[n - 1] === 0x3d) - (t[n - 2] === 0x3d) : 0;
  return run('Base64Decode', ok ? (n / 4) * 3 + 1 : 0, STATUS.STATUS_BAD_LENGTH, length, [t]);
}

/** The MD5 digest as 32 uppercase hexadecimal digits. */
const md5 = (text) => run('MD5Encrypt', 33, STATUS.STATUS_NO_MEMORY, 32, [cText(text, 'MD5Encrypt')]).toString('latin1');
/** The SHA-512 digest as 128 uppercase hexadecimal digits. */
const sha512 = (text) => run('SHAEncrypt', 129, STATUS.STATUS_NO_MEMORY, 128, [cText(text, 'SHAEncrypt')]).toString('latin1');

/** A new key pair of size index 0 to 5: {modulus, privateExponent}, uppercase hexadecimal. */
function rsaMakeKey(sizeIndex) {
  if (!Number.isInteger(sizeIndex)) throw new TypeError('RSAMakeKey: the size index must be an integer');
  if (sizeIndex < 0 || sizeIndex > 5) throw new VeltCryptError(STATUS.STATUS_BAD_SIZE, 'RSAMakeKey');
  const size = (32 << sizeIndex) + 1;
  const modulus = Buffer.alloc(size);
  const exponent = Buffer.alloc(size);
  try {
    const status = library().RSAMakeKey(sizeIndex, modulus, exponent);
    if (status !== STATUS.STATUS_OK) throw new VeltCryptError(status, 'RSAMakeKey');
    return {
      modulus: modulus.toString('latin1', 0, size - 1),
      privateExponent: exponent.toString('latin1', 0, exponent.indexOf(0)),
    };
  } finally {
    exponent.fill(0);
  }
}

/** The text (possibly empty) encrypted under the modulus (32 to 1024 digits, a multiple of 32). */
function rsaEncrypt(text, modulus) {
  const t = cText(text, 'RSAEncrypt');
  const m = cText(modulus, 'RSAEncrypt');
  const digits = m.length - 1;
  const blocks = modulusOk(digits) ? Math.ceil((t.length - 1) / (digits / 4 - 2)) : 0;
  const size = modulusOk(digits) ? blocks * digits + 1 : 0;
  return run('RSAEncrypt', size, STATUS.STATUS_BAD_LENGTH, size - 1, [t, m]).toString('latin1');
}

/** The text back from rsaEncrypt's digits, as a Buffer; a wrong key throws STATUS_INVALID_VALUE. */
function rsaDecrypt(ciphertext, modulus, privateExponent) {
  const c = cText(ciphertext, 'RSADecrypt');
  const m = cText(modulus, 'RSADecrypt');
  const d = cText(privateExponent, 'RSADecrypt');
  const [t, digits, e] = [c.length - 1, m.length - 1, d.length - 1];
  const ok = modulusOk(digits) && t >= 32 && t % digits === 0 && e >= 2 && e % 2 === 0;
  return run('RSADecrypt', ok ? t / 4 + 1 : 0, STATUS.STATUS_BAD_LENGTH, -1, [c, m, d]);
}

module.exports = {
  ...STATUS,
  VeltCryptError,
  statusName,
  aesEncrypt, aesDecrypt, desEncrypt, desDecrypt, blowfishEncrypt, blowfishDecrypt,
  base64Encode, base64Decode, md5, sha512, rsaMakeKey, rsaEncrypt, rsaDecrypt,
};
