
// ---- ES module: loaded next to this file, by fetch in a browser or a worker
// and from the file system under Node ----------------------------------------------

const onNode = typeof process === 'object' && process !== null && process.versions != null &&
  typeof process.versions.node === 'string';
const threads = onNode ? await import('node:worker_threads') : null;
const WORKER = 'velt-crypt-wasm worker';
// Whether this module runs as the worker of the Promise forms.
const serving = threads
  ? !threads.isMainThread && threads.workerData != null && threads.workerData[WORKER] === true
  : typeof WorkerGlobalScope === 'function' && globalThis.name === WORKER;

async function hostRandom() {
  if (globalThis.crypto && typeof globalThis.crypto.getRandomValues === 'function') {
    return (view) => globalThis.crypto.getRandomValues(view);
  }
  const { webcrypto } = await import('node:crypto');
  return (view) => webcrypto.getRandomValues(view);
}

// The worker of the Promise forms: this module again, on a worker thread
// under Node (which it keeps alive only while calls are waiting), as a module
// Web Worker elsewhere; none where workers cannot be made.
function startWorker(onMessage, onFailure) {
  const script = new URL(import.meta.url);
  if (threads) {
    const worker = new threads.Worker(script, { workerData: { [WORKER]: true } });
    worker.on('message', onMessage);
    worker.on('error', onFailure);
    worker.on('exit', (code) => onFailure(new Error(`the worker of velt-crypt-wasm stopped (exit code ${code})`)));
    worker.unref();
    return {
      post: (message, transfer) => worker.postMessage(message, transfer),
      busy: () => worker.ref(),
      idle: () => worker.unref(),
      stop: () => worker.terminate(),
    };
  }
  if (typeof Worker !== 'function') return null;
  const worker = new Worker(script, { type: 'module', name: WORKER });
  worker.onmessage = ({ data }) => onMessage(data);
  worker.onerror = (event) => {
    event.preventDefault();
    onFailure(new Error(`the worker of velt-crypt-wasm failed: ${event.message || 'it could not be started'}`));
  };
  worker.onmessageerror = () => onFailure(new Error('the worker of velt-crypt-wasm sent a message that could not be read'));
  return {
    post: (message, transfer) => worker.postMessage(message, transfer),
    busy() {},
    idle() {},
    stop: () => worker.terminate(),
  };
}

/**
 * A separate instance of the functions over velt_crypt.wasm, from `source`:
 * its bytes, a WebAssembly.Module, a Response or its promise, or a URL; by
 * default the velt_crypt.wasm beside this module.
 */
export async function load(source) {
  const random = await hostRandom();
  if (source === undefined) source = new URL('./velt_crypt.wasm', import.meta.url);
  if (typeof source === 'string' || source instanceof URL) {
    const url = new URL(source, import.meta.url);
    if (url.protocol === 'file:') {
      const { readFile } = await import('node:fs/promises');
      source = await readFile(url);
    } else {
      source = fetch(url);
    }
  }
  return instantiate(source, random, startWorker);
}

// As the worker, the module waits for its compiled module and calls (the
// listener is in place before anything is awaited); otherwise it loads its
// own instance.
let velt = {};
if (serving && threads) {
  const random = await hostRandom();
  serveCalls((handle) => threads.parentPort.on('message', handle),
    (message, transfer) => threads.parentPort.postMessage(message, transfer), random);
} else if (serving) {
  serveCalls((handle) => { globalThis.onmessage = ({ data }) => handle(data); },
    (message, transfer) => globalThis.postMessage(message, transfer),
    (view) => globalThis.crypto.getRandomValues(view));
} else {
  velt = await load();
}
export default velt;
export const {
  STATUS_OK, STATUS_BAD_LENGTH, STATUS_BAD_CHARACTER, STATUS_BAD_SIZE, STATUS_NO_MEMORY,
  STATUS_INVALID_VALUE, STATUS_OUT_OF_RANGE,
  aesEncrypt, aesDecrypt, desEncrypt, desDecrypt, blowfishEncrypt, blowfishDecrypt,
  base64Encode, base64Decode, md5, sha512, rsaMakeKey, rsaEncrypt, rsaDecrypt,
  aesEncryptAsync, aesDecryptAsync, desEncryptAsync, desDecryptAsync, blowfishEncryptAsync,
  blowfishDecryptAsync, base64EncodeAsync, base64DecodeAsync, md5Async, sha512Async,
  rsaMakeKeyAsync, rsaEncryptAsync, rsaDecryptAsync,
} = velt;
export { VeltCryptError, statusName };
