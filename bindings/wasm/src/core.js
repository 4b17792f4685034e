// Velt_Crypt in WebAssembly: the thirteen functions of velt_crypt.wasm behind
// safe functions that size every buffer themselves, with the names and
// conventions of the Node package over the native library.
//
// Texts are bytes: pass a Uint8Array (a Buffer is one), or a string, taken as
// UTF-8 (a string with a lone surrogate has no UTF-8 form: TypeError naming
// the function and the argument). Encoded outputs (hexadecimal, Base64,
// digests, keys) come back as strings, decrypted and decoded data as bytes (a
// Buffer under Node, a Uint8Array in a browser). A failure throws
// VeltCryptError with the library's status; a text holding a zero byte is
// refused ("the text holds a zero byte", naming the argument) rather than cut
// short. Other argument types throw TypeError.
//
// Every function has an ...Async form beside it that returns a Promise: the
// call runs in a worker of the instance's own (a worker thread under Node, a
// module Web Worker in a browser) over the same compiled module, so that a
// long call (a 4096-bit key, a large text) holds up neither the event loop
// nor the page. Its failures, argument errors included, reject the Promise.
// Where no worker can be started, the Promise runs the call on the calling
// thread after the current task.
//
// This file is the common part of index.mjs and index.cjs (build.mjs puts
// each together); it declares no module syntax of its own.

const STATUS = Object.freeze({
  STATUS_OK: 0,
  STATUS_BAD_LENGTH: -2,
  STATUS_BAD_CHARACTER: -3,
  STATUS_BAD_SIZE: -4,
  STATUS_NO_MEMORY: -5,
  STATUS_INVALID_VALUE: -6,
  STATUS_OUT_OF_RANGE: -7,
});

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

// ---- texts ------------------------------------------------------------------------

const utf8 = new TextEncoder();
const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

// The bytes of the text argument `arg` of `fn`: the caller's own bytes, or
// the UTF-8 form of a string, which the call wipes once used (`owned`).
function textBytes(value, fn, arg) {
  let bytes;
  let owned = false;
  if (typeof value === 'string') {
    if (loneSurrogate.test(value)) {
      throw new TypeError(`${fn}: argument '${arg}' is not a well-formed string (a lone surrogate has no UTF-8 form)`);
    }
    bytes = utf8.encode(value);
    owned = true;
  } else if (value instanceof Uint8Array) {
    bytes = value;
  } else {
    throw new TypeError(`${fn}: argument '${arg}' must be a string, Buffer or Uint8Array, not ${value === null ? 'null' : typeof value}`);
  }
  if (bytes.includes(0)) {
    if (owned) bytes.fill(0);
    throw new VeltCryptError(STATUS.STATUS_BAD_CHARACTER, fn, 'the text holds a zero byte', arg);
  }
  return { bytes, owned, length: bytes.length };
}

// The texts of one call of `fn`, `values` for the arguments `names`; should
// one be refused, the UTF-8 forms made before it are wiped.
function textsOf(fn, names, values) {
  const texts = [];
  try {
    names.forEach((name, i) => texts.push(textBytes(values[i], fn, name)));
    return texts;
  } catch (e) {
    for (const t of texts) if (t.owned) t.bytes.fill(0);
    throw e;
  }
}

function checkSizeIndex(sizeIndex) {
  if (!Number.isInteger(sizeIndex)) throw new TypeError("RSAMakeKey: argument 'sizeIndex' must be an integer");
  if (sizeIndex < 0 || sizeIndex > 5) {
    throw new VeltCryptError(STATUS.STATUS_BAD_SIZE, 'RSAMakeKey', undefined, 'sizeIndex');
  }
}

// Each function of the package: the C function it calls and the names of its
// text arguments (rsaMakeKey takes a size index).
const SIGNATURES = Object.freeze({
  aesEncrypt: ['AESEncrypt', 'text', 'key'],
  aesDecrypt: ['AESDecrypt', 'ciphertext', 'key'],
  desEncrypt: ['DESEncrypt', 'text', 'key'],
  desDecrypt: ['DESDecrypt', 'ciphertext', 'key'],
  blowfishEncrypt: ['BlowFishEncrypt', 'text', 'key'],
  blowfishDecrypt: ['BlowFishDecrypt', 'ciphertext', 'key'],
  base64Encode: ['Base64Encode', 'text'],
  base64Decode: ['Base64Decode', 'b64'],
  md5: ['MD5Encrypt', 'text'],
  sha512: ['SHAEncrypt', 'text'],
  rsaMakeKey: ['RSAMakeKey'],
  rsaEncrypt: ['RSAEncrypt', 'text', 'modulus'],
  rsaDecrypt: ['RSADecrypt', 'ciphertext', 'modulus', 'privateExponent'],
});
const textsFor = (name, values) => textsOf(SIGNATURES[name][0], SIGNATURES[name].slice(1), values);

// Bytes handed to the caller, copied out of the module's memory: a Buffer
// where there is one (Node), so that .toString() gives the text; a plain
// Uint8Array elsewhere.
const NodeBuffer = typeof globalThis.Buffer === 'function' ? globalThis.Buffer : null;
const outputBytes = (view) => (NodeBuffer ? NodeBuffer.from(view) : view.slice());
// Every encoded output is ASCII.
const latin1 = new TextDecoder('latin1');
const ascii = NodeBuffer
  ? (view) => NodeBuffer.from(view.buffer, view.byteOffset, view.byteLength).toString('latin1')
  : (view) => latin1.decode(view);

const padded = (length, block) =>
  length < block ? block : length % block === 0 ? length : length - (length % block) + block;
const modulusOk = (m) => m >= 32 && m <= 1024 && m % 32 === 0;

// ---- the module -------------------------------------------------------------------

// The imports of velt_crypt.wasm: the host's random source and UTC clock.
// `random` fills a Uint8Array (crypto.getRandomValues); `memory()` is the
// instance's memory, known once it exists.
function wasmImports(random, memory) {
  const bytes = () => new Uint8Array(memory().buffer);
  return {
    env: {
      // Returns 0 with `size` random bytes at `pointer`, -1 when the source fails.
      getentropy(pointer, size) {
        try {
          if (size > 256) return -1;
          random(bytes().subarray(pointer, pointer + size));
          return 0;
        } catch (e) {
          return -1;
        }
      },
      // The memory grew: views made from here on see the new size.
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      // Nanoseconds since 1970 (CLOCK_REALTIME, and the same for every clock).
      clock_time_get(id, precision, pointer) {
        new DataView(memory().buffer).setBigUint64(pointer, BigInt(Date.now()) * 1000000n, true);
        return 0;
      },
    },
  };
}

// The functions over one instance of velt_crypt.wasm.
function bindInstance(instance) {
  const x = instance.exports;
  if (typeof x._initialize === 'function') x._initialize();
  const heap = () => new Uint8Array(x.memory.buffer);

  // Places the texts NUL-terminated in the module's memory, calls `fn` with
  // the leading numbers, them and an output buffer of `size` bytes, and
  // returns `take` of the output's first `length` bytes, or (length -1) of
  // those before its first zero byte. A size of 0 means the function refuses
  // these lengths: `refused` is thrown without a call. Every block of the
  // module's memory is wiped before it is released, and so are the UTF-8
  // forms of strings.
  function call(fn, size, refused, length, texts, take, numbers = []) {
    const blocks = [];
    try {
      if (size <= 0) throw new VeltCryptError(refused, fn);
      if (size > 0x7fffffff) throw new VeltCryptError(STATUS.STATUS_NO_MEMORY, fn, 'the output would not fit in memory');
      const place = (n) => {
        const pointer = x.malloc(n);
        if (pointer === 0) throw new VeltCryptError(STATUS.STATUS_NO_MEMORY, fn);
        blocks.push([pointer, n]);
        return pointer;
      };
      const pointers = texts.map((t) => {
        const pointer = place(t.length + 1);
        const h = heap();
        h.set(t.bytes, pointer);
        h[pointer + t.length] = 0;
        return pointer;
      });
      const out = place(size);
      const status = x[fn](...numbers, ...pointers, out);
      if (status !== STATUS.STATUS_OK) throw new VeltCryptError(status, fn);
      const written = heap().subarray(out, out + size);
      let n = length;
      if (n < 0) {
        n = written.indexOf(0);
        if (n < 0) n = size;
      }
      return take(written.subarray(0, n));
    } finally {
      const h = heap();
      for (const [pointer, n] of blocks) {
        h.fill(0, pointer, pointer + n);
        x.free(pointer);
      }
      for (const t of texts) if (t.owned) t.bytes.fill(0);
    }
  }

  function encrypt(name, fn, block, text, key) {
    const [t, k] = textsFor(name, [text, key]);
    const size = 2 * padded(t.length, block) + 1;
    return call(fn, size, STATUS.STATUS_NO_MEMORY, size - 1, [t, k], ascii);
  }

  function decrypt(name, fn, digits, ciphertext, key) {
    const [c, k] = textsFor(name, [ciphertext, key]);
    const n = c.length;
    return call(fn, n > 0 && n % digits === 0 ? n / 2 + 1 : 0, STATUS.STATUS_BAD_LENGTH, -1, [c, k], outputBytes);
  }

  function base64Encode(text) {
    const [t] = textsFor('base64Encode', [text]);
    const n = t.length;
    const size = n > 0 ? 4 * Math.ceil(n / 3) + 1 : 0;
    return call('Base64Encode', size, STATUS.STATUS_BAD_LENGTH, size - 1, [t], ascii);
  }

  function base64Decode(b64) {
    const [t] = textsFor('base64Decode', [b64]);
    const n = t.length;
    const ok = n >= 4 && n % 4 === 0;
    const length = ok ? (n / 4) * 3 - (t.bytes[n - 1] === 0x3d) - (t.bytes[n - 2] === 0x3d) : 0;
    return call('Base64Decode', ok ? (n / 4) * 3 + 1 : 0, STATUS.STATUS_BAD_LENGTH, length, [t], outputBytes);
  }

  function rsaMakeKey(sizeIndex) {
    checkSizeIndex(sizeIndex);
    const size = (32 << sizeIndex) + 1;
    const blocks = [];
    try {
      const m = x.malloc(size);
      if (m) blocks.push([m, size]);
      const d = x.malloc(size);
      if (d) blocks.push([d, size]);
      if (!m || !d) throw new VeltCryptError(STATUS.STATUS_NO_MEMORY, 'RSAMakeKey');
      const status = x.RSAMakeKey(sizeIndex, m, d);
      if (status !== STATUS.STATUS_OK) throw new VeltCryptError(status, 'RSAMakeKey');
      const h = heap();
      const modulus = ascii(h.subarray(m, m + size - 1));
      const exponent = h.subarray(d, d + size);
      const e = exponent.indexOf(0);
      return { modulus, privateExponent: ascii(exponent.subarray(0, e < 0 ? size : e)) };
    } finally {
      for (const [pointer, n] of blocks) {
        heap().fill(0, pointer, pointer + n);
        x.free(pointer);
      }
    }
  }

  function rsaEncrypt(text, modulus) {
    const [t, m] = textsFor('rsaEncrypt', [text, modulus]);
    const digits = m.length;
    const blocks = modulusOk(digits) ? Math.ceil(t.length / (digits / 4 - 2)) : 0;
    const size = modulusOk(digits) ? blocks * digits + 1 : 0;
    return call('RSAEncrypt', size, STATUS.STATUS_BAD_LENGTH, size - 1, [t, m], ascii);
  }

  function rsaDecrypt(ciphertext, modulus, privateExponent) {
    const [c, m, d] = textsFor('rsaDecrypt', [ciphertext, modulus, privateExponent]);
    const [t, digits, e] = [c.length, m.length, d.length];
    // The empty ciphertext (that of the empty text) is whole blocks too: none.
    const ok = modulusOk(digits) && t % digits === 0 && e >= 2 && e % 2 === 0;
    return call('RSADecrypt', ok ? t / 4 + 1 : 0, STATUS.STATUS_BAD_LENGTH, -1, [c, m, d], outputBytes);
  }

  const digest = (name, fn, digits) => (text) =>
    call(fn, digits + 1, STATUS.STATUS_NO_MEMORY, digits, textsFor(name, [text]), ascii);

  return {
    /** AES-128: 2*P(L,16) uppercase hexadecimal digits. */
    aesEncrypt: (text, key) => encrypt('aesEncrypt', 'AESEncrypt', 16, text, key),
    /** The text back from aesEncrypt's digits (either case). A wrong key is not detected. */
    aesDecrypt: (ciphertext, key) => decrypt('aesDecrypt', 'AESDecrypt', 32, ciphertext, key),
    desEncrypt: (text, key) => encrypt('desEncrypt', 'DESEncrypt', 8, text, key),
    desDecrypt: (ciphertext, key) => decrypt('desDecrypt', 'DESDecrypt', 16, ciphertext, key),
    blowfishEncrypt: (text, key) => encrypt('blowfishEncrypt', 'BlowFishEncrypt', 8, text, key),
    /** Without the padding bytes 0, 1, 2, ... that the C function also writes. */
    blowfishDecrypt: (ciphertext, key) => decrypt('blowfishDecrypt', 'BlowFishDecrypt', 16, ciphertext, key),
    base64Encode,
    base64Decode,
    md5: digest('md5', 'MD5Encrypt', 32),
    sha512: digest('sha512', 'SHAEncrypt', 128),
    rsaMakeKey,
    rsaEncrypt,
    rsaDecrypt,
  };
}

// ---- the Promise forms ------------------------------------------------------------

// How a caller's arguments travel to the worker: texts as fresh bytes of
// their own, checked here exactly as the synchronous call checks them, whose
// buffers are moved (not copied) to the worker, which wipes them after the
// call. A Promise form therefore refuses what its synchronous form refuses,
// with the same error.
function argumentsFor(name, values) {
  if (name === 'rsaMakeKey') {
    checkSizeIndex(values[0]);
    return { args: [values[0]], transfer: [] };
  }
  const args = textsFor(name, values).map((t) => {
    if (t.owned && t.bytes.byteOffset === 0 && t.bytes.byteLength === t.bytes.buffer.byteLength) return t.bytes;
    const copy = new Uint8Array(t.length);
    copy.set(t.bytes);
    if (t.owned) t.bytes.fill(0);
    return copy;
  });
  return { args, transfer: args.map((a) => a.buffer) };
}

// A failure as it crosses between threads, and back.
function describeError(e) {
  if (e instanceof VeltCryptError) {
    return { kind: 'VeltCryptError', status: e.status, fn: e.function, argument: e.argument, message: e.message };
  }
  return { kind: e instanceof TypeError ? 'TypeError' : 'Error', message: e && e.message ? e.message : String(e) };
}

function rebuildError(d) {
  if (d.kind === 'VeltCryptError') {
    const e = new VeltCryptError(d.status, d.fn, undefined, d.argument || undefined);
    e.message = d.message;
    return e;
  }
  return d.kind === 'TypeError' ? new TypeError(d.message) : new Error(d.message);
}

// The worker's side: the first message brings the compiled module, each
// later one a call { id, name, args }, answered with { id, result } or
// { id, error }. Decrypted bytes go back in a buffer of their own, moved; the
// worker's copies of the arguments and results are wiped.
function serveCalls(receive, post, random) {
  let sync = null;
  let failure = null;
  receive((data) => {
    if (data.module) {
      try {
        sync = instantiateSync(data.module, random);
      } catch (e) {
        failure = describeError(e);
      }
      return;
    }
    const { id, name, args } = data;
    try {
      if (!sync) {
        post({ id, error: failure || describeError(new Error('the worker has no module')) }, []);
        return;
      }
      if (!Object.prototype.hasOwnProperty.call(SIGNATURES, name)) throw new Error(`no function ${name}`);
      const result = sync[name](...args);
      if (result instanceof Uint8Array) {
        const bytes = new Uint8Array(result.length);
        bytes.set(result);
        result.fill(0);
        post({ id, result: bytes }, [bytes.buffer]);
      } else {
        post({ id, result }, []);
      }
    } catch (e) {
      post({ id, error: describeError(e) }, []);
    } finally {
      for (const a of args) if (a instanceof Uint8Array) a.fill(0);
    }
  });
}

// The caller's side, for one instance: its worker is started at the first
// call and given the instance's compiled module; calls are answered in turn.
// `start(onMessage, onFailure)` is the host's: it starts a worker and returns
// { post, busy, idle, stop }, or null where there is none. Without a worker
// each call runs here, after the current task.
function workerCalls(module, sync, start) {
  const pending = new Map();
  let worker;  // undefined until the first call; null without one
  let next = 1;

  const failAll = (e) => {
    const error = e instanceof Error ? e : new Error(String(e));
    for (const { reject } of pending.values()) reject(error);
    pending.clear();
    if (worker) worker.stop();
    worker = undefined;  // the next call starts a new one
  };
  const onMessage = ({ id, result, error }) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (pending.size === 0 && worker) worker.idle();
    if (error) {
      call.reject(rebuildError(error));
    } else {
      call.resolve(result instanceof Uint8Array ? outputFromWorker(result) : result);
    }
  };

  return (name, values) => new Promise((resolve, reject) => {
    const { args, transfer } = argumentsFor(name, values);  // argument errors reject the Promise
    if (worker === undefined) {
      try {
        // Failures of a worker that has been replaced are no longer this one's.
        const started = start(onMessage, (e) => { if (worker === started) failAll(e); });
        worker = started;
        if (worker) worker.post({ module }, []);
      } catch (e) {
        worker = null;
      }
    }
    if (!worker) {
      setTimeout(() => {
        try {
          resolve(sync[name](...args));
        } catch (e) {
          reject(e);
        } finally {
          for (const a of args) if (a instanceof Uint8Array) a.fill(0);
        }
      }, 0);
      return;
    }
    const id = next++;
    pending.set(id, { resolve, reject });
    if (pending.size === 1) worker.busy();
    try {
      worker.post({ id, name, args }, transfer);
    } catch (e) {
      pending.delete(id);
      if (pending.size === 0) worker.idle();
      for (const a of args) if (a instanceof Uint8Array) a.fill(0);
      throw e;
    }
  });
}

// Decrypted bytes from the worker: their buffer is this thread's now; a
// Buffer over it under Node.
const outputFromWorker = (bytes) =>
  NodeBuffer ? NodeBuffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength) : bytes;

// The package's functions over one instance: each synchronous one and its
// ...Async form.
function packageApi(sync, run) {
  const functions = {};
  for (const name of Object.keys(SIGNATURES)) {
    functions[name] = sync[name];
    functions[`${name}Async`] = (...args) => run(name, args);
  }
  return Object.freeze({ ...STATUS, VeltCryptError, statusName, ...functions });
}

// The bytes of velt_crypt.wasm, a compiled WebAssembly.Module, or a Response
// (or a promise of one) of fetch: instantiated with the host's random source.
// `start` starts the host's worker for the Promise forms.
async function instantiate(source, random, start) {
  let memory = null;
  const imports = wasmImports(random, () => memory);
  source = await source;
  let module;
  let instance;
  if (source instanceof WebAssembly.Module) {
    module = source;
    instance = await WebAssembly.instantiate(source, imports);
  } else if (typeof Response === 'function' && source instanceof Response) {
    if (!source.ok) throw new Error(`velt_crypt.wasm could not be loaded: HTTP ${source.status}`);
    ({ module, instance } = await WebAssembly.instantiate(await source.arrayBuffer(), imports));
  } else {
    ({ module, instance } = await WebAssembly.instantiate(source, imports));
  }
  memory = instance.exports.memory;
  const sync = bindInstance(instance);
  return packageApi(sync, workerCalls(module, sync, start));
}

// The synchronous functions over a new instance of a compiled module (the
// worker's, and the CommonJS file's own before it adds the Promise forms).
function instantiateSync(module, random) {
  let memory = null;
  const instance = new WebAssembly.Instance(module, wasmImports(random, () => memory));
  memory = instance.exports.memory;
  return bindInstance(instance);
}
