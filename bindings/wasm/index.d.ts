// Velt_Crypt in WebAssembly. Texts are a string (taken as UTF-8; a lone
// surrogate throws TypeError naming the function and the argument) or bytes;
// a text holding a zero byte throws VeltCryptError with STATUS_BAD_CHARACTER
// and the argument's name. Every failure of the library throws VeltCryptError
// with its status. Each function has an ...Async form that runs the call in a
// worker and returns a Promise, rejected with the error the synchronous form
// throws.

/** A text argument: a string, taken as UTF-8, or its bytes (a Buffer is a Uint8Array). */
export type Text = string | Uint8Array;

export declare const STATUS_OK: 0;
export declare const STATUS_BAD_LENGTH: -2;
export declare const STATUS_BAD_CHARACTER: -3;
export declare const STATUS_BAD_SIZE: -4;
export declare const STATUS_NO_MEMORY: -5;
export declare const STATUS_INVALID_VALUE: -6;
export declare const STATUS_OUT_OF_RANGE: -7;

export type StatusName =
  | 'STATUS_OK' | 'STATUS_BAD_LENGTH' | 'STATUS_BAD_CHARACTER' | 'STATUS_BAD_SIZE'
  | 'STATUS_NO_MEMORY' | 'STATUS_INVALID_VALUE' | 'STATUS_OUT_OF_RANGE' | 'STATUS_UNKNOWN';

/** A failed call: the library's status, the function, and the argument refused before the call. */
export declare class VeltCryptError extends Error {
  constructor(status: number, fn: string, message?: string, argument?: string);
  readonly name: 'VeltCryptError';
  /** The library's status, a negative number. */
  readonly status: number;
  readonly statusName: StatusName;
  /** The library function: "AESEncrypt", "RSADecrypt", ... */
  readonly function: string;
  /** The argument refused before the call (a zero byte in it, a size index out of range), or null. */
  readonly argument: string | null;
}

/** The name of a status ('STATUS_BAD_LENGTH' for -2), 'STATUS_UNKNOWN' for any other number. */
export declare function statusName(status: number): StatusName;

/** A key pair: uppercase hexadecimal digits; the public exponent is 65537. */
export interface KeyPair {
  modulus: string;
  privateExponent: string;
}

/** The functions, as one object (the module's default export, and what load() gives). */
export interface VeltCrypt {
  readonly STATUS_OK: 0;
  readonly STATUS_BAD_LENGTH: -2;
  readonly STATUS_BAD_CHARACTER: -3;
  readonly STATUS_BAD_SIZE: -4;
  readonly STATUS_NO_MEMORY: -5;
  readonly STATUS_INVALID_VALUE: -6;
  readonly STATUS_OUT_OF_RANGE: -7;
  readonly VeltCryptError: typeof VeltCryptError;
  statusName(status: number): StatusName;
  aesEncrypt(text: Text, key: Text): string;
  aesDecrypt(ciphertext: Text, key: Text): Uint8Array;
  desEncrypt(text: Text, key: Text): string;
  desDecrypt(ciphertext: Text, key: Text): Uint8Array;
  blowfishEncrypt(text: Text, key: Text): string;
  blowfishDecrypt(ciphertext: Text, key: Text): Uint8Array;
  base64Encode(text: Text): string;
  base64Decode(b64: Text): Uint8Array;
  md5(text: Text): string;
  sha512(text: Text): string;
  rsaMakeKey(sizeIndex: number): KeyPair;
  rsaEncrypt(text: Text, modulus: Text): string;
  rsaDecrypt(ciphertext: Text, modulus: Text, privateExponent: Text): Uint8Array;
  aesEncryptAsync(text: Text, key: Text): Promise<string>;
  aesDecryptAsync(ciphertext: Text, key: Text): Promise<Uint8Array>;
  desEncryptAsync(text: Text, key: Text): Promise<string>;
  desDecryptAsync(ciphertext: Text, key: Text): Promise<Uint8Array>;
  blowfishEncryptAsync(text: Text, key: Text): Promise<string>;
  blowfishDecryptAsync(ciphertext: Text, key: Text): Promise<Uint8Array>;
  base64EncodeAsync(text: Text): Promise<string>;
  base64DecodeAsync(b64: Text): Promise<Uint8Array>;
  md5Async(text: Text): Promise<string>;
  sha512Async(text: Text): Promise<string>;
  rsaMakeKeyAsync(sizeIndex: number): Promise<KeyPair>;
  rsaEncryptAsync(text: Text, modulus: Text): Promise<string>;
  rsaDecryptAsync(ciphertext: Text, modulus: Text, privateExponent: Text): Promise<Uint8Array>;
}

/** AES-128: 2*P(L,16) uppercase hexadecimal digits. */
export declare function aesEncrypt(text: Text, key: Text): string;
/** The text back from aesEncrypt's digits (either case). A wrong key is not detected. */
export declare function aesDecrypt(ciphertext: Text, key: Text): Uint8Array;
/** The library's DES variant: 2*P(L,8) uppercase hexadecimal digits. */
export declare function desEncrypt(text: Text, key: Text): string;
export declare function desDecrypt(ciphertext: Text, key: Text): Uint8Array;
/** Blowfish: 2*P(L,8) uppercase hexadecimal digits. */
export declare function blowfishEncrypt(text: Text, key: Text): string;
/** The text, without the padding bytes 0, 1, 2, ... that the C function also writes. */
export declare function blowfishDecrypt(ciphertext: Text, key: Text): Uint8Array;
/** Standard Base64 with '=' padding; the empty text throws STATUS_BAD_LENGTH. */
export declare function base64Encode(text: Text): string;
/** Every decoded byte, zero bytes included. */
export declare function base64Decode(b64: Text): Uint8Array;
/** The MD5 digest as 32 uppercase hexadecimal digits. */
export declare function md5(text: Text): string;
/** The SHA-512 digest as 128 uppercase hexadecimal digits. */
export declare function sha512(text: Text): string;
/** A new key pair of size index 0 to 5 (128 to 4096 bits). */
export declare function rsaMakeKey(sizeIndex: number): KeyPair;
/** The text (possibly empty) under the modulus (32 to 1024 digits, a multiple of 32). */
export declare function rsaEncrypt(text: Text, modulus: Text): string;
/** The text back from rsaEncrypt's digits (the empty text from none); a wrong key throws STATUS_INVALID_VALUE. */
export declare function rsaDecrypt(ciphertext: Text, modulus: Text, privateExponent: Text): Uint8Array;

// The same calls in a worker (a worker thread under Node, a module Web Worker
// in a browser): the Promise resolves with the result or rejects with the
// error the synchronous form throws.
export declare function aesEncryptAsync(text: Text, key: Text): Promise<string>;
export declare function aesDecryptAsync(ciphertext: Text, key: Text): Promise<Uint8Array>;
export declare function desEncryptAsync(text: Text, key: Text): Promise<string>;
export declare function desDecryptAsync(ciphertext: Text, key: Text): Promise<Uint8Array>;
export declare function blowfishEncryptAsync(text: Text, key: Text): Promise<string>;
export declare function blowfishDecryptAsync(ciphertext: Text, key: Text): Promise<Uint8Array>;
export declare function base64EncodeAsync(text: Text): Promise<string>;
export declare function base64DecodeAsync(b64: Text): Promise<Uint8Array>;
export declare function md5Async(text: Text): Promise<string>;
export declare function sha512Async(text: Text): Promise<string>;
export declare function rsaMakeKeyAsync(sizeIndex: number): Promise<KeyPair>;
export declare function rsaEncryptAsync(text: Text, modulus: Text): Promise<string>;
export declare function rsaDecryptAsync(ciphertext: Text, modulus: Text, privateExponent: Text): Promise<Uint8Array>;

/**
 * A separate instance from the bytes of velt_crypt.wasm, a WebAssembly.Module,
 * a Response (or its promise) or a URL; by default the velt_crypt.wasm beside
 * the package.
 */
export declare function load(
  source?: BufferSource | WebAssembly.Module | Response | Promise<Response> | string | URL,
): Promise<VeltCrypt>;

declare const velt: VeltCrypt;
export default velt;
