
// ---- ES module: loaded next to this file, by fetch in a browser or a worker
// and from the file system under Node ----------------------------------------------

async function hostRandom() {
  if (globalThis.crypto && typeof globalThis.crypto.getRandomValues === 'function') {
    return (view) => globalThis.crypto.getRandomValues(view);
  }
  const { webcrypto } = await import('node:crypto');
  return (view) => webcrypto.getRandomValues(view);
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
  return instantiate(source, random);
}

const velt = await load();
export default velt;
export const {
  STATUS_OK, STATUS_BAD_LENGTH, STATUS_BAD_CHARACTER, STATUS_BAD_SIZE, STATUS_NO_MEMORY,
  STATUS_INVALID_VALUE, STATUS_OUT_OF_RANGE,
  aesEncrypt, aesDecrypt, desEncrypt, desDecrypt, blowfishEncrypt, blowfishDecrypt,
  base64Encode, base64Decode, md5, sha512, rsaMakeKey, rsaEncrypt, rsaDecrypt,
} = velt;
export { VeltCryptError, statusName };
