
// ---- CommonJS (Node): velt_crypt.wasm beside this file, compiled and
// instantiated when the package is required ------------------------------------------
const nodeCrypto = require('crypto');
const random = globalThis.crypto && typeof globalThis.crypto.getRandomValues === 'function'
  ? (view) => globalThis.crypto.getRandomValues(view)
  : (view) => nodeCrypto.webcrypto.getRandomValues(view);
const readWasm = (file) => require('fs').readFileSync(file);
const velt = instantiateSync(readWasm(require('path').join(__dirname, 'velt_crypt.wasm')), random);

/**
 * A separate instance, as a promise, from `source`: the bytes of
 * velt_crypt.wasm, a WebAssembly.Module, a Response or its promise, or a file
 * (path or file: URL); by default the velt_crypt.wasm beside this file.
 */
async function load(source) {
  if (source === undefined) source = require('path').join(__dirname, 'velt_crypt.wasm');
  if (typeof source === 'string' || source instanceof URL) source = readWasm(source);
  return instantiate(source, random);
}

module.exports = { ...velt, default: velt, load };
