// The WebAssembly build against the native library on the same work, under
// Node: AES-128 of a 64 KiB text, SHA-512 of 1 MiB, RSA-2048 decryption of
// one block. Not a test: prints a table (scripts/bench-wasm.sh).
//   node bench.mjs WASM_PACKAGE NODE_PACKAGE NATIVE_LIBRARY [NATIVE_PORTABLE_PROGRAM]
// The native library runs through the Node package (koffi), on the paths it
// chooses for this CPU; the portable program (native_portable.cpp) runs the
// portable paths natively, without any binding.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { resolve, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [wasmPackage, nodePackage, nativeLibrary, portableProgram] = process.argv.slice(2);
const wasm = await import(pathToFileURL(join(resolve(wasmPackage), 'index.mjs')));
process.env.VELT_CRYPT_LIBRARY = resolve(nativeLibrary);
const native = createRequire(import.meta.url)(resolve(nodePackage));

// Median nanoseconds a call, of 7 batches of about 50 ms.
function median(call) {
  call();
  let n = 1;
  for (;;) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < n; i++) call();
    if (process.hrtime.bigint() - start > 50_000_000n) break;
    n *= 2;
  }
  const batches = [];
  for (let b = 0; b < 7; b++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < n; i++) call();
    batches.push(Number(process.hrtime.bigint() - start) / n);
  }
  return batches.sort((a, b) => a - b)[3];
}

const text = (n) => Buffer.from(Array.from({ length: n }, (_, i) => 1 + ((i * 131) % 255)));
const aesText = text(64 << 10);
const shaText = text(1 << 20);
const key = 'sixteen byte key';
const pair = native.rsaMakeKey(4);
const block = native.rsaEncrypt('one block of RSA-2048', pair.modulus);
for (const api of [wasm, native]) {
  if (api.rsaDecrypt(block, pair.modulus, pair.privateExponent).toString() !== 'one block of RSA-2048') {
    throw new Error('the two builds disagree');
  }
}

const workloads = [
  ['AES-128 encrypt, 64 KiB', 'aes_64k', (api) => api.aesEncrypt(aesText, key)],
  ['SHA-512, 1 MiB', 'sha512_1m', (api) => api.sha512(shaText)],
  ['RSA-2048 decrypt, 1 block', 'rsa2048_decrypt', (api) => api.rsaDecrypt(block, pair.modulus, pair.privateExponent)],
];
const runPortable = () => {
  if (!portableProgram) return {};
  const out = execFileSync(portableProgram, [pair.modulus, pair.privateExponent, block], { encoding: 'utf8' });
  return Object.fromEntries(out.trim().split('\n').map((line) => line.split(' ')).map(([k, v]) => [k, Number(v)]));
};
// Three rounds, each side in turn within every round, so that a change in the
// machine's load touches all; the middle of the three is kept.
const times = workloads.map(() => ({ wasm: [], native: [], portable: [] }));
for (let round = 0; round < 3; round++) {
  workloads.forEach(([, , call], i) => {
    times[i].wasm.push(median(() => call(wasm)));
    times[i].native.push(median(() => call(native)));
  });
  const p = runPortable();
  workloads.forEach(([, id], i) => times[i].portable.push(p[id]));
}
const middle = (list) => [...list].sort((a, b) => a - b)[1];
const us = (ns) => (ns / 1000).toFixed(1).padStart(10);
console.log(`${'workload'.padEnd(28)} ${'wasm us'.padStart(10)} ${'native us'.padStart(10)} ${'wasm/nat'.padStart(8)}` +
  (portableProgram ? ` ${'portable us'.padStart(11)} ${'wasm/port'.padStart(9)}` : ''));
workloads.forEach(([name], i) => {
  const wm = middle(times[i].wasm);
  const nm = middle(times[i].native);
  let line = `${name.padEnd(28)} ${us(wm)} ${us(nm)} ${(wm / nm).toFixed(2).padStart(8)}`;
  if (portableProgram) {
    const pm = middle(times[i].portable);
    line += ` ${us(pm).padStart(11)} ${(wm / pm).toFixed(2).padStart(9)}`;
  }
  console.log(line);
});
