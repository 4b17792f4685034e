// Compiled with tsc --strict --noEmit against the package's declarations
// (never run): the API as an ES module user writes it.
import velt, { aesEncrypt, aesDecrypt, load, rsaMakeKey, rsaMakeKeyAsync, sha512, sha512Async, statusName,
  VeltCryptError, STATUS_BAD_LENGTH, type KeyPair, type Text, type VeltCrypt } from 'velt-crypt-wasm';

const key: Text = new Uint8Array([1, 2, 3]);
const cipher: string = aesEncrypt('text', key);
const plain: Uint8Array = aesDecrypt(cipher, 'key');
const pair: KeyPair = rsaMakeKey(2);
const back: Uint8Array = velt.rsaDecrypt(velt.rsaEncrypt('x', pair.modulus), pair.modulus, pair.privateExponent);
const digest: string = sha512(plain);
const other: Promise<VeltCrypt> = load(new URL('./velt_crypt.wasm', import.meta.url));
try {
  aesDecrypt('ABC', key);
} catch (e) {
  if (e instanceof VeltCryptError && e.status === STATUS_BAD_LENGTH) {
    const name: 'STATUS_BAD_LENGTH' | string = e.statusName + statusName(e.status) + e.function;
    const argument: string | null = e.argument;
    void [name, argument];
  }
}
// @ts-expect-error a number is no text
aesEncrypt(42, key);
// @ts-expect-error rsaDecrypt needs the private exponent
velt.rsaDecrypt(cipher, pair.modulus);
const later: Promise<KeyPair> = rsaMakeKeyAsync(5);
const digests: Promise<string[]> = Promise.all([sha512Async('x'), velt.md5Async(key)]);
const bytesLater: Promise<Uint8Array> = other.then((v) => v.aesDecryptAsync(cipher, key));
// @ts-expect-error the Promise form gives a Promise, not the digest
const notYet: string = sha512Async('x');
void [back, digest, other, later, digests, bytesLater, notYet];
