// The Node package over koffi against the built library (VELT_CRYPT_LIBRARY):
// the hosts' known answers through the synchronous and the Promise forms,
// round trips of every function at many lengths with Node's own crypto as the
// oracle for Base64 and the digests, failures surfacing as VeltCryptError or
// TypeError with the function and argument named, and the event loop turning
// while a 4096-bit key is made.
// Usage: node node_test.js PATH/TO/bindings/node known_answers.tsv
'use strict';

const assert = require('assert');
const crypto = require('crypto');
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

const { unescape, readKnownAnswers } = require('./known_answers.js');

const functions = {
  AESEncrypt: velt.aesEncrypt, AESDecrypt: velt.aesDecrypt,
  DESEncrypt: velt.desEncrypt, DESDecrypt: velt.desDecrypt,
  BlowFishEncrypt: velt.blowfishEncrypt, BlowFishDecrypt: velt.blowfishDecrypt,
  Base64Encode: velt.base64Encode, Base64Decode: velt.base64Decode,
  MD5Encrypt: velt.md5, SHAEncrypt: velt.sha512,
  RSAEncrypt: velt.rsaEncrypt, RSADecrypt: velt.rsaDecrypt,
};

// ---- known answers ----
const rows = readKnownAnswers(process.argv[3]);
check('known answers read', () => assert(rows.length > 20));
for (const [name, want, ...args] of rows) {
  check(`${name}(${args.join(', ')})`, () => {
    const call = () => functions[name](...args.map(unescape));
    if (want.startsWith('!')) {
      assert.throws(call, (e) => e instanceof velt.VeltCryptError && e.statusName === want.slice(1));
    } else {
      const got = call();
      // Encoded texts are strings, decrypted and decoded data Buffers.
      assert.strictEqual(Buffer.isBuffer(got), /(Decrypt|Decode)$/.test(name));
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
    // The empty text: the empty ciphertext, which decrypts to the empty Buffer.
    assert.strictEqual(velt.rsaEncrypt('', modulus), '');
    assert.deepStrictEqual(velt.rsaDecrypt(velt.rsaEncrypt('', modulus), modulus, privateExponent), Buffer.alloc(0));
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
  ['empty ciphertext, odd exponent', () => velt.rsaDecrypt('', pair.modulus, '123'), -2, 'STATUS_BAD_LENGTH'],
  ['zero byte named by its argument', () => velt.rsaDecrypt('00', pair.modulus, 'A\0'), -3,
    "RSADecrypt: STATUS_BAD_CHARACTER (-3): the text holds a zero byte (argument 'privateExponent')"],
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
// The copies of the texts and the output buffers are wiped once a call
// returns, whether it succeeded, failed in the library or was refused by the
// package before the call (a length, a zero byte in a later text): every
// Buffer the package allocated for the calls is all zeros afterwards.
// (The WebAssembly package, which this file tests too, keeps its copies in the
// module's memory: its own test looks there.)
const copiesInBuffers = require(path.join(path.resolve(process.argv[2]), 'package.json')).name === 'velt-crypt';
check('copies of the texts and the outputs are wiped', () => {
  if (!copiesInBuffers) return;
  const made = [];
  const alloc = Buffer.alloc;
  Buffer.alloc = (...args) => {
    const b = alloc(...args);
    made.push(b);
    return b;
  };
  try {
    const cipher = velt.aesEncrypt('a secret text', 'a secret key');
    assert.deepStrictEqual(velt.aesDecrypt(cipher, 'a secret key'), Buffer.from('a secret text'));
    velt.rsaMakeKey(0);
    assert.throws(() => velt.rsaDecrypt(velt.rsaEncrypt('abc', pair.modulus), pair.modulus, '01'));
    assert.throws(() => velt.aesDecrypt('ABC', 'a secret key'), (e) => e.status === velt.STATUS_BAD_LENGTH);
    assert.throws(() => velt.aesEncrypt('a secret text', 'key\0'), (e) => e.argument === 'key');
    assert.throws(() => velt.rsaDecrypt('00', pair.modulus, 'a secret'), (e) => e.status === velt.STATUS_BAD_LENGTH);
    assert.throws(() => velt.base64Encode(new Uint8Array([1, 0, 2])), (e) => e.argument === 'text');
  } finally {
    Buffer.alloc = alloc;
  }
  assert(made.length >= 15, `${made.length} buffers`);
  made.forEach((b, i) => assert(b.every((x) => x === 0), `buffer ${i} (${b.length} bytes) not wiped`));
});
check('a zero byte error names function and argument', () => assert.throws(() => velt.aesEncrypt('t', 'k\0'),
  (e) => e.function === 'AESEncrypt' && e.argument === 'key' && e.status === -3));
check('a TypeError names function and argument', () =>
  assert.throws(() => velt.aesDecrypt('00', null), /AESDecrypt: argument 'key' must be/));

// ---- strict encoding ----
// A lone surrogate has no UTF-8 form; Buffer.from would make it U+FFFD and so
// encrypt or hash another text. It is refused, by name.
for (const [what, call, fn, arg] of [
  ['lone high surrogate', () => velt.md5('\ud800'), 'MD5Encrypt', 'text'],
  ['lone low surrogate in a key', () => velt.aesEncrypt('x', 'a\udc00'), 'AESEncrypt', 'key'],
  ['reversed pair', () => velt.sha512('\udc00\ud800'), 'SHAEncrypt', 'text'],
  ['surrogate in a modulus', () => velt.rsaEncrypt('x', '\ud83d'), 'RSAEncrypt', 'modulus'],
]) {
  check(what, () => assert.throws(call, (e) => e instanceof TypeError && e.message.includes(`${fn}: argument '${arg}'`)));
}
check('U+FFFD and paired surrogates are well-formed', () => {
  assert.strictEqual(velt.md5('\ufffd'), crypto.createHash('md5').update('\ufffd', 'utf8').digest('hex').toUpperCase());
  assert.strictEqual(velt.md5('\ud83d\ude00'), velt.md5(Buffer.from([0xf0, 0x9f, 0x98, 0x80])));
});

// ---- the Promise forms ----
async function checkAsync(what, fn) {
  try {
    await fn();
    passed++;
  } catch (e) {
    failed++;
    console.log(`FAIL: ${what}: ${e.message}`);
  }
}

async function asyncTests() {
  await checkAsync('every function has a Promise form', async () => {
    for (const name of Object.keys(functions).concat(['RSAMakeKey'])) {
      const js = name === 'RSAMakeKey' ? 'rsaMakeKey' : Object.keys(velt).find((k) => velt[k] === functions[name]);
      assert.strictEqual(typeof velt[`${js}Async`], 'function', js);
    }
  });
  for (const [name, want, ...args] of rows) {
    await checkAsync(`async ${name}(${args.join(', ')})`, async () => {
      const js = Object.keys(velt).find((k) => velt[k] === functions[name]);
      const promise = velt[`${js}Async`](...args.map(unescape));
      assert(promise instanceof Promise);
      if (want.startsWith('!')) {
        await assert.rejects(promise, (e) => e instanceof velt.VeltCryptError && e.statusName === want.slice(1));
      } else {
        const got = await promise;
        assert.deepStrictEqual(Buffer.isBuffer(got) ? got : Buffer.from(got, 'latin1'), unescape(want));
      }
    });
  }
  // Argument errors reject the Promise; nothing is thrown at the call.
  await checkAsync('argument errors reject', async () => {
    let promise;
    assert.doesNotThrow(() => { promise = velt.md5Async(42); });
    await assert.rejects(promise, TypeError);
    await assert.rejects(velt.aesEncryptAsync('t', '\ud800'), TypeError);
    await assert.rejects(velt.rsaMakeKeyAsync(6), (e) => e instanceof velt.VeltCryptError && e.status === -4);
    await assert.rejects(velt.aesDecryptAsync('ABC', 'k'), (e) => e instanceof velt.VeltCryptError && e.status === -2);
  });
  // More calls at once than koffi queues (256): they wait their turn, all come back right.
  await checkAsync('600 calls at once', async () => {
    const texts = Array.from({ length: 600 }, (_, i) => `text ${i}`);
    const got = await Promise.all(texts.map((t) => velt.sha512Async(t)));
    got.forEach((g, i) => assert.strictEqual(g, crypto.createHash('sha512').update(texts[i]).digest('hex').toUpperCase()));
  });
  await checkAsync('a 4 MB round trip off the main thread', async () => {
    const text = crypto.randomBytes(4 << 20).map((b) => b | 1);
    const cipher = await velt.aesEncryptAsync(text, 'key');
    assert.deepStrictEqual(await velt.aesDecryptAsync(cipher, 'key'), text);
    assert.deepStrictEqual(await velt.base64DecodeAsync(await velt.base64EncodeAsync(text)), text);
  });
  // The event loop turns while a 4096-bit key is made: callbacks queued with
  // setImmediate run again and again before the key comes back, where the
  // synchronous form lets none run until it returns.
  await checkAsync('the event loop turns during a 4096-bit key generation', async () => {
    let turns = 0;
    let spinning = true;
    const spin = () => { turns++; if (spinning) setImmediate(spin); };
    setImmediate(spin);
    const key = await velt.rsaMakeKeyAsync(5);
    spinning = false;
    assert.strictEqual(key.modulus.length, 1024);
    assert(turns >= 10, `only ${turns} turns of the event loop`);
    const text = crypto.randomBytes(5000).map((b) => b | 1);
    const cipher = await velt.rsaEncryptAsync(text, key.modulus);
    assert.deepStrictEqual(await velt.rsaDecryptAsync(cipher, key.modulus, key.privateExponent), text);
    let syncTurns = 0;
    setImmediate(() => syncTurns++);
    velt.rsaMakeKey(2);
    assert.strictEqual(syncTurns, 0);
  });
  await checkAsync('async RSA of the empty text', async () => {
    const { modulus, privateExponent } = await velt.rsaMakeKeyAsync(0);
    assert.deepStrictEqual(await velt.rsaDecryptAsync(await velt.rsaEncryptAsync('', modulus), modulus, privateExponent),
      Buffer.alloc(0));
  });
}

asyncTests().then(() => {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
});
