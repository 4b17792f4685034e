// The WebAssembly package under Node: the hosts' known answers through the ES
// module, the module's exports and imports, strict UTF-8, a failing random
// source, and (with VELT_NATIVE_LIBRARY and VELT_NODE_PACKAGE set) every
// output compared byte for byte with the native library through the Node
// package.
//   VELT_WASM_PACKAGE=DIR VELT_KNOWN_ANSWERS=FILE node --test package_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const packageDir = resolve(process.env.VELT_WASM_PACKAGE);
const velt = await import(pathToFileURL(join(packageDir, 'index.mjs')));
const require = createRequire(import.meta.url);
const veltCjs = require(join(packageDir, 'index.cjs'));
const wasmBytes = readFileSync(join(packageDir, 'velt_crypt.wasm'));

const { unescape, readKnownAnswers } = require('../hosts/known_answers.js');

const byName = (api) => ({
  AESEncrypt: api.aesEncrypt, AESDecrypt: api.aesDecrypt, DESEncrypt: api.desEncrypt,
  DESDecrypt: api.desDecrypt, BlowFishEncrypt: api.blowfishEncrypt, BlowFishDecrypt: api.blowfishDecrypt,
  Base64Encode: api.base64Encode, Base64Decode: api.base64Decode, MD5Encrypt: api.md5,
  SHAEncrypt: api.sha512, RSAEncrypt: api.rsaEncrypt, RSADecrypt: api.rsaDecrypt,
});

test('the known answers through the ES module, its default export and a loaded instance', async () => {
  const rows = readKnownAnswers(process.env.VELT_KNOWN_ANSWERS);
  assert.ok(rows.length > 20);
  for (const api of [velt, velt.default, await velt.load(wasmBytes)]) {
    const functions = byName(api);
    for (const [name, want, ...args] of rows) {
      const call = () => functions[name](...args.map(unescape));
      if (want.startsWith('!')) {
        assert.throws(call, (e) => e instanceof velt.VeltCryptError && e.statusName === want.slice(1), name);
      } else {
        const got = call();
        assert.deepEqual(Buffer.from(typeof got === 'string' ? Buffer.from(got, 'latin1') : got), unescape(want),
          `${name}(${args.join(', ')})`);
      }
    }
  }
});

test('the Promise forms through the ES module and a loaded instance: known answers, in the worker', async () => {
  const rows = readKnownAnswers(process.env.VELT_KNOWN_ANSWERS);
  for (const api of [velt, await velt.load(wasmBytes)]) {
    const functions = byName(api);
    for (const [name, want, ...args] of rows) {
      const js = Object.keys(api).find((k) => api[k] === functions[name]);
      const promise = api[`${js}Async`](...args.map(unescape));
      if (want.startsWith('!')) {
        await assert.rejects(promise, (e) => e instanceof velt.VeltCryptError && e.statusName === want.slice(1), name);
      } else {
        const got = await promise;
        // Bytes come back as a Buffer of their own, as from the synchronous form.
        assert.equal(Buffer.isBuffer(got), typeof got !== 'string', name);
        assert.deepEqual(Buffer.from(typeof got === 'string' ? Buffer.from(got, 'latin1') : got), unescape(want),
          `${name}(${args.join(', ')})`);
      }
    }
  }
});

test('the ES module\'s Promise forms run off the main thread', async () => {
  let turns = 0;
  let spinning = true;
  const spin = () => { turns++; if (spinning) setImmediate(spin); };
  setImmediate(spin);
  const other = await velt.load(wasmBytes);
  const [key] = await Promise.all([velt.rsaMakeKeyAsync(4), other.rsaMakeKeyAsync(4)]);
  spinning = false;
  assert.ok(turns >= 10, `only ${turns} turns of the event loop`);
  const text = Buffer.from('x'.repeat(1000));
  assert.deepEqual(await other.rsaDecryptAsync(await velt.rsaEncryptAsync(text, key.modulus), key.modulus,
    key.privateExponent), text);
});

test('a Promise form leaves the caller\'s bytes in place and as they were', async () => {
  const key = new Uint8Array(Buffer.from('a key of sixteen'));
  const text = Buffer.from('plain text');
  const cipher = await velt.aesEncryptAsync(text, key);
  // Not moved to the worker (a moved buffer is detached: length 0 here).
  assert.equal(Buffer.from(key).toString(), 'a key of sixteen');
  assert.equal(text.toString(), 'plain text');
  assert.equal(cipher, velt.aesEncrypt(text, key));
  const [a, b] = await Promise.all([velt.aesDecryptAsync(cipher, key), veltCjs.aesDecryptAsync(cipher, key)]);
  a.fill(0);
  assert.equal(b.toString(), 'plain text');
});

test('the Promise forms refuse what the synchronous forms refuse, with the same error', async () => {
  const refused = [
    ['aesEncrypt', ['t', 'k\0']], ['md5', [42]], ['sha512', ['\uD800']], ['rsaMakeKey', [6]],
    ['rsaMakeKey', ['3']], ['aesDecrypt', ['ABC', 'k']], ['rsaDecrypt', ['00', 'DD902207466D3A270F14DD2D3135806F', 'A\0']],
    ['base64Decode', ['QU D']],
  ];
  for (const api of [velt, veltCjs]) {
    for (const [name, args] of refused) {
      let thrown;
      try { api[name](...args); } catch (e) { thrown = e; }
      assert.ok(thrown, name);
      await assert.rejects(api[`${name}Async`](...args), (e) => e.constructor === thrown.constructor &&
        e.message === thrown.message && e.status === thrown.status && e.argument === thrown.argument, name);
    }
  }
});

test('the module exports the thirteen functions, malloc and free, and the runtime only', () => {
  const module = new WebAssembly.Module(wasmBytes);
  const exports = WebAssembly.Module.exports(module).map((e) => e.name).sort();
  assert.deepEqual(exports, [
    'AESDecrypt', 'AESEncrypt', 'Base64Decode', 'Base64Encode', 'BlowFishDecrypt', 'BlowFishEncrypt',
    'DESDecrypt', 'DESEncrypt', 'MD5Encrypt', 'RSADecrypt', 'RSAEncrypt', 'RSAMakeKey', 'SHAEncrypt',
    '__errno_location', '__indirect_function_table', '_initialize', 'free', 'malloc', 'memory',
    'stackAlloc', 'stackRestore', 'stackSave',
  ]);
  const imports = WebAssembly.Module.imports(module).map((i) => `${i.module}.${i.name}`).sort();
  assert.deepEqual(imports, ['env.emscripten_notify_memory_growth', 'env.getentropy',
    'wasi_snapshot_preview1.clock_time_get']);
});

test('strings are strict UTF-8: a lone surrogate is a TypeError, a pair is its four bytes', () => {
  for (const api of [velt, veltCjs]) {
    for (const bad of ['\uD800', 'a\uDC00b', '\uDBFFx', 'x\uDFFF', '\uDC00\uD800']) {
      assert.throws(() => api.sha512(bad), TypeError);
      assert.throws(() => api.aesEncrypt('text', bad), TypeError);
      assert.throws(() => api.rsaEncrypt(bad, 'DD902207466D3A270F14DD2D3135806F'), TypeError);
    }
    assert.equal(api.md5('\uD83D\uDE00'), api.md5(Buffer.from([0xf0, 0x9f, 0x98, 0x80])));
    assert.deepEqual(api.aesDecrypt(api.aesEncrypt('é \uD83D\uDE00', 'ключ'), 'ключ').toString(), 'é \uD83D\uDE00');
  }
});

test('a caller\'s bytes are left as they were, and outputs are fresh', () => {
  const key = Buffer.from('a key of sixteen');
  const text = Buffer.from('plain text');
  const cipher = velt.aesEncrypt(text, key);
  assert.equal(key.toString(), 'a key of sixteen');
  assert.equal(text.toString(), 'plain text');
  const a = velt.aesDecrypt(cipher, key);
  const b = velt.aesDecrypt(cipher, key);
  a.fill(0);
  assert.equal(b.toString(), 'plain text');
});

test('a random source that fails makes RSAMakeKey and RSAEncrypt fail with STATUS_INVALID_VALUE', () => {
  let memory;
  const instance = new WebAssembly.Instance(new WebAssembly.Module(wasmBytes), {
    env: { getentropy: () => -1, emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: {
      clock_time_get(id, precision, pointer) {
        new DataView(memory.buffer).setBigUint64(pointer, 0n, true);
        return 0;
      },
    },
  });
  const x = instance.exports;
  memory = x.memory;
  x._initialize();
  const m = x.malloc(1025);
  const d = x.malloc(1025);
  new Uint8Array(memory.buffer).fill(0x5a, m, m + 1025);
  assert.equal(x.RSAMakeKey(0, m, d), velt.STATUS_INVALID_VALUE);
  assert.equal(new Uint8Array(memory.buffer)[m], 0x5a, 'the output is left untouched');
  const text = x.malloc(4);
  new Uint8Array(memory.buffer).set([0x61, 0x62, 0x63, 0], text);
  const n = x.malloc(33);
  new Uint8Array(memory.buffer).set(Buffer.from('DD902207466D3A270F14DD2D3135806F\0', 'latin1'), n);
  assert.equal(x.RSAEncrypt(text, n, m), velt.STATUS_INVALID_VALUE);
});

// No copy of a key or a text stays behind, neither in the module's memory nor
// in the UTF-8 forms of the strings: after calls that succeed, fail in the
// library, or are refused by the package (a length, a zero byte in a later text).
test('copies of keys and texts are wiped, in the module memory and in the UTF-8 forms', async () => {
  let instance;
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (...args) => {
    const made = await instantiate(...args);
    instance = made.instance || made;
    return made;
  };
  const encoded = [];
  const encode = TextEncoder.prototype.encode;
  TextEncoder.prototype.encode = function (...args) {
    const bytes = encode.apply(this, args);
    encoded.push(bytes);
    return bytes;
  };
  try {
    const api = await velt.load(wasmBytes);
    const key = `key ${Math.random().toString(36).slice(2)}`;
    const text = `text ${Math.random().toString(36).slice(2)}`;
    const pair = api.rsaMakeKey(0);
    // Each call alone, the memory searched after it: a later call may reuse
    // and overwrite the blocks an earlier one left unwiped.
    const calls = [
      () => api.aesEncrypt(text, key),
      () => api.aesDecrypt(api.aesEncrypt(text, key), key),
      () => api.rsaEncrypt(text, pair.modulus),
      () => api.rsaDecrypt(api.rsaEncrypt(text, pair.modulus), pair.modulus, pair.privateExponent),
      () => assert.throws(() => api.rsaDecrypt(api.rsaEncrypt(text, pair.modulus), pair.modulus, '01')),
      () => assert.throws(() => api.aesDecrypt('ABC', key), (e) => e.status === velt.STATUS_BAD_LENGTH),
      () => assert.throws(() => api.blowfishEncrypt(text, `${key}\0`), (e) => e.argument === 'key'),
      () => api.rsaMakeKey(0),
    ];
    calls.forEach((call, i) => {
      call();
      const memory = Buffer.from(instance.exports.memory.buffer);
      for (const secret of [key, text, pair.privateExponent]) {
        assert.equal(memory.indexOf(secret), -1, `call ${i}: ${secret.slice(0, 8)}... left in the module's memory`);
      }
    });
    assert.ok(encoded.length >= 8, `${encoded.length} UTF-8 forms`);
    encoded.forEach((b, i) => assert.ok(b.every((x) => x === 0), `UTF-8 form ${i} (${b.length} bytes) not wiped`));
  } finally {
    WebAssembly.instantiate = instantiate;
    TextEncoder.prototype.encode = encode;
  }
});

test('large texts grow the memory and still come back', () => {
  const text = Buffer.alloc(40 << 20, 0x61); // 40 MiB: beyond the first memory size
  const cipher = velt.blowfishEncrypt(text, 'k');
  assert.equal(cipher.length, 2 * text.length);
  assert.equal(velt.sha512(text), velt.sha512(Buffer.from(text)));
  assert.ok(velt.blowfishDecrypt(cipher, 'k').equals(text));
});

const nativeLibrary = process.env.VELT_NATIVE_LIBRARY;
test('every output byte-identical to the native library', { skip: !nativeLibrary && 'VELT_NATIVE_LIBRARY not set' }, () => {
  process.env.VELT_CRYPT_LIBRARY = nativeLibrary;
  const native = require(process.env.VELT_NODE_PACKAGE);
  let seed = 12345;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  const text = (n) => Buffer.from(Array.from({ length: n }, () => (random() >> 8) % 255 + 1));
  const same = (what, f) => {
    let want;
    let got;
    try { want = f(native); } catch (e) { want = `throws ${e.status}`; }
    try { got = f(velt); } catch (e) { got = `throws ${e.status}`; }
    assert.deepEqual(Buffer.isBuffer(got) ? [...got] : got, Buffer.isBuffer(want) ? [...want] : want, what);
  };
  for (let i = 0; i < 300; i++) {
    const t = text(random() % 200);
    const k = text(random() % 40);
    for (const [enc, dec] of [['aesEncrypt', 'aesDecrypt'], ['desEncrypt', 'desDecrypt'],
      ['blowfishEncrypt', 'blowfishDecrypt']]) {
      same(`${enc} ${i}`, (api) => api[enc](t, k));
      const cipher = native[enc](t, k);
      same(`${dec} ${i}`, (api) => api[dec](cipher, k));
      same(`${dec} under another key ${i}`, (api) => api[dec](cipher, t.length ? t : 'x'));
    }
    same(`base64Encode ${i}`, (api) => api.base64Encode(t));
    same(`base64Decode ${i}`, (api) => api.base64Decode(t.toString('base64')));
    same(`base64Decode of any text ${i}`, (api) => api.base64Decode(t));
    same(`md5 ${i}`, (api) => api.md5(t));
    same(`sha512 ${i}`, (api) => api.sha512(t));
  }
  // RSA: keys and ciphertexts of either side work on the other.
  for (const index of [0, 1, 2, 3, 4]) {
    for (const [maker, other] of [[native, velt], [velt, native]]) {
      const { modulus, privateExponent } = maker.rsaMakeKey(index);
      const t = text(3 * ((32 << index) / 4 - 2) + 5);
      const cipher = maker.rsaEncrypt(t, modulus);
      assert.deepEqual([...other.rsaDecrypt(cipher, modulus, privateExponent)], [...t], `size ${index}`);
      same(`rsaDecrypt at size ${index}`, (api) => api.rsaDecrypt(cipher, modulus, privateExponent));
      same(`rsaDecrypt with a damaged block at size ${index}`,
        (api) => api.rsaDecrypt(cipher.replace(/^./, (c) => (c === '0' ? '1' : '0')), modulus, privateExponent));
    }
  }
});
