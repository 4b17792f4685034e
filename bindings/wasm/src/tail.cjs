
// ---- CommonJS (Node): velt_crypt.wasm beside this file, compiled and
// instantiated when the package is required ------------------------------------------
const nodeCrypto = require('crypto');
const threads = require('worker_threads');
const random = globalThis.crypto && typeof globalThis.crypto.getRandomValues === 'function'
  ? (view) => globalThis.crypto.getRandomValues(view)
  : (view) => nodeCrypto.webcrypto.getRandomValues(view);
const readWasm = (file) => require('fs').readFileSync(file);
const WORKER = 'velt-crypt-wasm worker';

// The worker of the Promise forms: this file again, on a worker thread. It
// keeps the process alive only while calls are waiting for it.
function startWorker(onMessage, onFailure) {
  const worker = new threads.Worker(__filename, { workerData: { [WORKER]: true } });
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

/**
 * A separate instance, as a promise, from `source`: the bytes of
 * velt_crypt.wasm, a WebAssembly.Module, a Response or its promise, or a file
 * (path or file: URL); by default the velt_crypt.wasm beside this file.
 */
async function load(source) {
  if (source === undefined) source = require('path').join(__dirname, 'velt_crypt.wasm');
  if (typeof source === 'string' || source instanceof URL) source = readWasm(source);
  return instantiate(source, random, startWorker);
}

if (!threads.isMainThread && threads.workerData && threads.workerData[WORKER] === true) {
  serveCalls((handle) => threads.parentPort.on('message', handle),
    (message, transfer) => threads.parentPort.postMessage(message, transfer), random);
} else {
  const compiled = new WebAssembly.Module(readWasm(require('path').join(__dirname, 'velt_crypt.wasm')));
  const sync = instantiateSync(compiled, random);
  const velt = packageApi(sync, workerCalls(compiled, sync, startWorker));
  module.exports = { ...velt, default: velt, load };
}
