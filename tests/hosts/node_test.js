// The Node package over koffi against the built library (VELT_CRYPT_LIBRARY):
// the hosts' known answers, round trips of every function at many lengths
// with Node's own crypto as the oracle for Base64 and the digests, and
// failures surfacing as VeltCryptError or TypeError.
// Usage: node node_test.js PATH/TO/bindings/node known_answers.tsv
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const velt = require(path.resolve(process.argv[2]));
let passed = 0;
let failed = 0;

function check(what, fn) {
  try {
    fn();
    passed++;
  } catch (e) {
    failed++;
    console.log(`FAIL: ${what}: ${e.message}`);
  }
}

const unescape = (field) => {
  const bytes = [];
  for (let i = 0; i < field.length; i++) {
    if (field[i] === '\\' && field[i + 1] === 'x' && i + 3 < field.length) {
      bytes.push(parseInt(field.substr(i + 2, 2), 16));
      i += 3;
    } else {
      bytes.push(...Buffer.from(field[i], 'utf8'));
    }
  }
  return Buffer.from(bytes);
};

const functions = {
  AESEncrypt: velt.aesEncrypt, AESDecrypt: velt.aesDecrypt,
  DESEncrypt: velt.desEncrypt, DESDecrypt: velt.desDecrypt,
  BlowFishEncrypt: velt.blowfishEncrypt, BlowFishDecrypt: velt.blowfishDecrypt,
  Base64Encode: velt.base64Encode, Base64Decode: velt.base64Decode,
  MD5Encrypt: velt.md5, SHAEncrypt: velt.sha512,
  RSAEncrypt: velt.rsaEncrypt, RSADecrypt: velt.rsaDecrypt,
};

// ---- known answers ----
const rows = fs.readFileSync(process.argv[3], 'utf8').split('\n')
  .filter((line) => line && !line.startsWith('#')).map((line) => line.split('\t'));
check('known answers read', () => assert(rows.length > 20));
for (const [name, want, ...args] of rows) {
  check(`${name}(${args.join(', ')})`, () => {
    const call = () => functions[name](...args.map(unescape));
    if (want.startsWith('!')) {
      assert.throws(call, (e) => e instanceof velt.VeltCryptError && e.statusName === want.slice(1));
    } else {
      const got = call();
      assert.deepStrictEqual(Buffer.isBuffer(got) ? got : Buffer.from(got, 'latin1'), unescape(want));
    }
  });
}

// ---- round trips ----
let seed = 7;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) % 255 + 1;
for (const n of [0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 1000]) {
  const text = Buffer.from(Array.from({ length: n }, random));
  const key = text.subarray(0, n % 11);
  check(`round trips at ${n} bytes`, () => {
    const aes = velt.aesEncrypt(text, key);
    assert.strictEqual(aes.length, 2 * Math.max(16, Math.ceil(n / 16) * 16));
    assert.deepStrictEqual(velt.aesDecrypt(aes.toLowerCase(), key), text);
    assert.deepStrictEqual(velt.desDecrypt(velt.desEncrypt(text, key), key), text);
    assert.deepStrictEqual(velt.blowfishDecrypt(velt.blowfishEncrypt(text, key), key), text);
    if (n > 0) {
      assert.strictEqual(velt.base64Encode(text), text.toString('base64'));
      assert.deepStrictEqual(velt.base64Decode(text.toString('base64')), text);
    }
    assert.strictEqual(velt.md5(text), crypto.createHash('md5').update(text).digest('hex').toUpperCase());
    assert.strictEqual(velt.sha512(text), crypto.createHash('sha512').update(text).digest('hex').toUpperCase());
  });
}
check('decoded zero bytes are kept', () => assert.deepStrictEqual(velt.base64Decode('AEEA'), Buffer.from([0, 0x41, 0])));
check('strings are UTF-8', () =>
  assert.strictEqual(velt.aesDecrypt(velt.aesEncrypt('café ☕', 'clé'), 'clé').toString(), 'café ☕'));
for (const index of [0, 2]) {
  check(`RSA at size index ${index}`, () => {
    const { modulus, privateExponent } = velt.rsaMakeKey(index);
    assert.strictEqual(modulus.length, 32 << index);
    const text = 'Attack at dawn, and bring the maps: all of them.';
    const cipher = velt.rsaEncrypt(text, modulus);
    assert.strictEqual(cipher.length, Math.ceil(text.length / ((32 << index) / 4 - 2)) * (32 << index));
    assert.strictEqual(velt.rsaDecrypt(cipher, modulus, privateExponent).toString(), text);
    assert.strictEqual(velt.rsaEncrypt('', modulus), '');
  });
}

// ---- failures ----
const pair = velt.rsaMakeKey(0);
const failures = [
  ['zero byte in a text', () => velt.md5(Buffer.from([0x61, 0, 0x62])), -3, 'the text holds a zero byte'],
  ['zero byte in a key', () => velt.aesEncrypt('text', 'k\0ey'), -3, 'the text holds a zero byte'],
  ['3 digits', () => velt.aesDecrypt('ABC', 'k'), -2, 'STATUS_BAD_LENGTH (-2)'],
  ['space in Base64', () => velt.base64Decode('QU D'), -3, 'outside the accepted alphabet'],
  ['empty Base64 text', () => velt.base64Encode(''), -2, 'STATUS_BAD_LENGTH'],
  ['size index 6', () => velt.rsaMakeKey(6), -4, 'STATUS_BAD_SIZE'],
  ['3-digit modulus', () => velt.rsaEncrypt('text', 'ABC'), -2, 'STATUS_BAD_LENGTH'],
  ['wrong private exponent', () => velt.rsaDecrypt(velt.rsaEncrypt('abc', pair.modulus), pair.modulus, '01'),
    -6, 'STATUS_INVALID_VALUE'],
];
for (const [what, call, status, message] of failures) {
  check(what, () => assert.throws(call, (e) =>
    e instanceof velt.VeltCryptError && e.status === status && e.message.includes(message)));
}
for (const [what, call] of [['a number as text', () => velt.md5(123)], ['null as key', () => velt.aesEncrypt('x', null)],
  ['a string as size index', () => velt.rsaMakeKey('3')]]) {
  check(what, () => assert.throws(call, TypeError));
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
