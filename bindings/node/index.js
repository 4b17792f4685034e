// Velt_Crypt for Node: the thirteen functions of libVelt_Crypt.so.1 (or
// Velt_Crypt.dll) through koffi, behind safe functions that size every
// buffer themselves.
//
//   const velt = require('velt-crypt');
//   const cipher = velt.aesEncrypt('Attack at dawn', 'my key');   // 'EC25...'
//   velt.aesDecrypt(cipher, 'my key').toString();                 // 'Attack at dawn'
//   const key = await velt.rsaMakeKeyAsync(5);                    // off the main thread
//
// Texts are bytes: pass a Buffer or Uint8Array, or a string, taken as UTF-8.
// A string that is not well-formed (a lone surrogate) is refused with a
// TypeError: UTF-8 has no form for it, and replacing it with U+FFFD, as
// Buffer.from does, would encrypt or hash another text. Encoded outputs
// (hexadecimal, Base64, digests, keys) come back as strings, decrypted and
// decoded data as Buffers. A failure throws VeltCryptError with the library's
// status; a text holding a zero byte is refused ("the text holds a zero
// byte", naming the argument) rather than cut short. Other argument types
// throw TypeError.
//
// Every function has an ...Async form beside it that returns a Promise and
// runs the library call on a worker thread (koffi's asynchronous calls), so
// that a long call (a 4096-bit key, a large text) does not hold up the event
// loop. Its failures, argument errors included, reject the Promise.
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
  constructor(status, fn, message, argument) {
    const text = message || MESSAGES[status] || 'unknown status';
    const where = argument ? ` (argument '${argument}')` : '';
    super(`${fn}: ${statusName(status)} (${status}): ${text}${where}`);
    this.name = 'VeltCryptError';
    this.status = status;
    this.statusName = statusName(status);
    this.function = fn;
    this.argument = argument || null;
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

// Whether a string has a UTF-8 form: no lone surrogate.
const wellFormed = (s) => (typeof s.isWellFormed === 'function' ? s.isWellFormed() : !/\p{Cs}/u.test(s));

// A NUL-terminated copy of the text argument `arg` of `fn`. A string is encoded
// straight into the copy, so that no other buffer holds its bytes.
function cText(value, fn, arg) {
  let c;
  if (typeof value === 'string') {
    if (!wellFormed(value)) {
      throw new TypeError(`${fn}: argument '${arg}' is not a well-formed string (a lone surrogate has no UTF-8 form)`);
    }
    c = Buffer.alloc(Buffer.byteLength(value, 'utf8') + 1);
    c.write(value, 0, 'utf8');
  } else if (value instanceof Uint8Array) {
    c = Buffer.alloc(value.byteLength + 1);
    c.set(value);
  } else {
    throw new TypeError(`${fn}: argument '${arg}' must be a string, Buffer or Uint8Array, not ${value === null ? 'null' : typeof value}`);
  }
  if (c.indexOf(0) !== c.length - 1) {
    c.fill(0);
    throw new VeltCryptError(STATUS.STATUS_BAD_CHARACTER, fn, 'the text holds a zero byte', arg);
  }
  return c;
}

// The copies of a call's text arguments, given as [value, name] pairs; when one
// is refused, the copies made before it are wiped.
function cTexts(fn, ...pairs) {
  const copies = [];
  try {
    for (const [value, arg] of pairs) copies.push(cText(value, fn, arg));
  } catch (e) {
    for (const c of copies) c.fill(0);
    throw e;
  }
  return copies;
}

// One call, planned: the function, its arguments, the output buffers, and
// how the result is read from them. A size of 0 means the function refuses
// these lengths: `refused` is thrown without a call.
function plan(fn, size, refused, args, finish) {
  if (size <= 0 || size > 0x7fffffff) {
    for (const b of args) if (Buffer.isBuffer(b)) b.fill(0);
    if (size <= 0) throw new VeltCryptError(refused, fn);
    throw new VeltCryptError(STATUS.STATUS_NO_MEMORY, fn, 'the output would not fit in a Buffer');
  }
  return { fn, args, outputs: [Buffer.alloc(size)], finish };
}

// The result of a finished call: its output read, or its status thrown.
// Copies of the inputs and the output buffers are wiped either way.
function settle(p, status) {
  try {
    if (status !== STATUS.STATUS_OK) throw new VeltCryptError(status, p.fn);
    return p.finish(...p.outputs);
  } finally {
    for (const b of [...p.args, ...p.outputs]) if (Buffer.isBuffer(b)) b.fill(0);
  }
}

function wipeAll(p) {
  for (const b of [...p.args, ...p.outputs]) if (Buffer.isBuffer(b)) b.fill(0);
}

function callSync(p) {
  let status;
  try {
    status = library()[p.fn](...p.args, ...p.outputs);
  } catch (e) {
    wipeAll(p);
    throw e;
  }
  return settle(p, status);
}

// koffi runs asynchronous calls on its worker threads and queues a bounded
// number; calls beyond that wait here. Every buffer of a call stays
// referenced by its plan until the call has finished.
const MAX_RUNNING = 64;
let running = 0;
const waiting = [];

function startAsync(p, resolve, reject) {
  running++;
  const done = (err, status) => {
    running--;
    if (waiting.length > 0) startAsync(...waiting.shift());
    if (err) {
      wipeAll(p);
      reject(err);
      return;
    }
    try {
      resolve(settle(p, status));
    } catch (e) {
      reject(e);
    }
  };
  try {
    library()[p.fn].async(...p.args, ...p.outputs, done);
  } catch (e) {
    running--;
    wipeAll(p);
    reject(e);
  }
}

function callAsync(makePlan) {
  return new Promise((resolve, reject) => {
    const p = makePlan();  // argument errors reject the Promise
    if (running < MAX_RUNNING) startAsync(p, resolve, reject);
    else waiting.push([p, resolve, reject]);
  });
}

// The output's first `length` bytes, or (length -1) those before its first zero byte.
const bytesOf = (length) => (out) => {
  const n = length < 0 ? out.indexOf(0) : length;
  return Buffer.from(out.subarray(0, n < 0 ? out.length : n));
};
const textOf = (length) => (out) => out.toString('latin1', 0, length);

const padded = (length, block) =>
  length < block ? block : length % block === 0 ? length : length - (length % block) + block;
const modulusOk = (m) => m >= 32 && m <= 1024 && m % 32 === 0;

function encryptPlan(fn, block, text, key) {
  const [t, k] = cTexts(fn, [text, 'text'], [key, 'key']);
  const size = 2 * padded(t.length - 1, block) + 1;
  return plan(fn, size, STATUS.STATUS_NO_MEMORY, [t, k], textOf(size - 1));
}

function decryptPlan(fn, digits, ciphertext, key) {
  const [c, k] = cTexts(fn, [ciphertext, 'ciphertext'], [key, 'key']);
  const n = c.length - 1;
  return plan(fn, n > 0 && n % digits === 0 ? n / 2 + 1 : 0, STATUS.STATUS_BAD_LENGTH, [c, k], bytesOf(-1));
}

function base64EncodePlan(text) {
  const t = cText(text, 'Base64Encode', 'text');
  const n = t.length - 1;
  const size = n > 0 ? 4 * Math.ceil(n / 3) + 1 : 0;
  return plan('Base64Encode', size, STATUS.STATUS_BAD_LENGTH, [t], textOf(size - 1));
}

function base64DecodePlan(b64) {
  const t = cText(b64, 'Base64Decode', 'b64');
  const n = t.length - 1;
  const ok = n >= 4 && n % 4 === 0;
  const length = ok ? (n / 4) * 3 - (t[n - 1] === 0x3d) - (t[n - 2] === 0x3d) : 0;
  return plan('Base64Decode', ok ? (n / 4) * 3 + 1 : 0, STATUS.STATUS_BAD_LENGTH, [t], bytesOf(length));
}

const digestPlan = (fn, digits, text) =>
  plan(fn, digits + 1, STATUS.STATUS_NO_MEMORY, [cText(text, fn, 'text')], textOf(digits));

function rsaMakeKeyPlan(sizeIndex) {
  if (!Number.isInteger(sizeIndex)) throw new TypeError("RSAMakeKey: argument 'sizeIndex' must be an integer");
  if (sizeIndex < 0 || sizeIndex > 5) throw new VeltCryptError(STATUS.STATUS_BAD_SIZE, 'RSAMakeKey', undefined, 'sizeIndex');
  const size = (32 << sizeIndex) + 1;
  const p = plan('RSAMakeKey', size, STATUS.STATUS_BAD_SIZE, [sizeIndex], (modulus, exponent) => ({
    modulus: modulus.toString('latin1', 0, size - 1),
    privateExponent: exponent.toString('latin1', 0, exponent.indexOf(0)),
  }));
  p.outputs.push(Buffer.alloc(size));
  return p;
}

function rsaEncryptPlan(text, modulus) {
  const [t, m] = cTexts('RSAEncrypt', [text, 'text'], [modulus, 'modulus']);
  const digits = m.length - 1;
  const blocks = modulusOk(digits) ? Math.ceil((t.length - 1) / (digits / 4 - 2)) : 0;
  const size = modulusOk(digits) ? blocks * digits + 1 : 0;
  return plan('RSAEncrypt', size, STATUS.STATUS_BAD_LENGTH, [t, m], textOf(size - 1));
}

function rsaDecryptPlan(ciphertext, modulus, privateExponent) {
  const [c, m, d] = cTexts('RSADecrypt', [ciphertext, 'ciphertext'], [modulus, 'modulus'],
    [privateExponent, 'privateExponent']);
  const [t, digits, e] = [c.length - 1, m.length - 1, d.length - 1];
  // The empty ciphertext (that of the empty text) is whole blocks too: none.
  const ok = modulusOk(digits) && t % digits === 0 && e >= 2 && e % 2 === 0;
  return plan('RSADecrypt', ok ? t / 4 + 1 : 0, STATUS.STATUS_BAD_LENGTH, [c, m, d], bytesOf(-1));
}

// ---- the functions ----------------------------------------------------------------

// Each plan maker gives a synchronous function and its ...Async form.
const plans = {
  /** AES-128: 2*P(L,16) uppercase hexadecimal digits. */
  aesEncrypt: (text, key) => encryptPlan('AESEncrypt', 16, text, key),
  /** The text back from aesEncrypt's digits (either case), as a Buffer. A wrong key is not detected. */
  aesDecrypt: (ciphertext, key) => decryptPlan('AESDecrypt', 32, ciphertext, key),
  desEncrypt: (text, key) => encryptPlan('DESEncrypt', 8, text, key),
  desDecrypt: (ciphertext, key) => decryptPlan('DESDecrypt', 16, ciphertext, key),
  blowfishEncrypt: (text, key) => encryptPlan('BlowFishEncrypt', 8, text, key),
  /** Without the padding bytes 0, 1, 2, ... that the C function also writes. */
  blowfishDecrypt: (ciphertext, key) => decryptPlan('BlowFishDecrypt', 16, ciphertext, key),
  /** Standard Base64 with '=' padding; the empty text throws STATUS_BAD_LENGTH. */
  base64Encode: base64EncodePlan,
  /** Every decoded byte, zero bytes included, as a Buffer. */
  base64Decode: base64DecodePlan,
  /** The MD5 digest as 32 uppercase hexadecimal digits. */
  md5: (text) => digestPlan('MD5Encrypt', 32, text),
  /** The SHA-512 digest as 128 uppercase hexadecimal digits. */
  sha512: (text) => digestPlan('SHAEncrypt', 128, text),
  /** A new key pair of size index 0 to 5: {modulus, privateExponent}, uppercase hexadecimal. */
  rsaMakeKey: rsaMakeKeyPlan,
  /** The text (possibly empty) encrypted under the modulus (32 to 1024 digits, a multiple of 32). */
  rsaEncrypt: rsaEncryptPlan,
  /** The text back from rsaEncrypt's digits, as a Buffer; a wrong key throws STATUS_INVALID_VALUE. */
  rsaDecrypt: rsaDecryptPlan,
};

const functions = {};
for (const [name, makePlan] of Object.entries(plans)) {
  functions[name] = (...args) => callSync(makePlan(...args));
  functions[`${name}Async`] = (...args) => callAsync(() => makePlan(...args));
}

module.exports = {
  ...STATUS,
  VeltCryptError,
  statusName,
  ...functions,
};
