// Compiled with tsc --strict --noEmit against the package's declarations
// (never run): the API as a CommonJS user writes it.
import velt = require('velt-crypt-wasm');

const hex: string = velt.md5('abc');
const bytes: Uint8Array = velt.base64Decode(velt.base64Encode(new Uint8Array([0, 1, 2])));
const pair: velt.KeyPair = velt.rsaMakeKey(0);
const failure: number = new velt.VeltCryptError(velt.STATUS_BAD_SIZE, 'RSAMakeKey').status;
const later: Promise<velt.KeyPair> = velt.rsaMakeKeyAsync(0);
void [hex, bytes, pair, failure, later, velt.default.sha512('x'), velt.default.base64DecodeAsync('AEEA')];
