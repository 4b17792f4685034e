// Types of velt-crypt: Velt_Crypt for Node (index.js).
/// <reference types="node" />

/** A text argument: a string (taken as UTF-8; it must be well-formed), or bytes. */
export type Text = string | Uint8Array;

/** The library's statuses. */
export const STATUS_OK: 0;
export const STATUS_BAD_LENGTH: -2;
export const STATUS_BAD_CHARACTER: -3;
export const STATUS_BAD_SIZE: -4;
export const STATUS_NO_MEMORY: -5;
export const STATUS_INVALID_VALUE: -6;
export const STATUS_OUT_OF_RANGE: -7;

export type StatusName =
  | 'STATUS_OK' | 'STATUS_BAD_LENGTH' | 'STATUS_BAD_CHARACTER' | 'STATUS_BAD_SIZE'
  | 'STATUS_NO_MEMORY' | 'STATUS_INVALID_VALUE' | 'STATUS_OUT_OF_RANGE' | 'STATUS_UNKNOWN';

/** The name of a status, "STATUS_BAD_LENGTH" and so on. */
export function statusName(status: number): StatusName;

/** A failed call: the library's status, the function, and the argument refused before the call. */
export class VeltCryptError extends Error {
  constructor(status: number, fn: string, message?: string, argument?: string);
  readonly name: 'VeltCryptError';
  /** The library's status, a negative number. */
  readonly status: number;
  readonly statusName: StatusName;
  /** The library function: "AESEncrypt", "RSADecrypt", ... */
  readonly function: string;
  /** The argument refused before the call (a zero byte in it), or null. */
  readonly argument: string | null;
}

/** A new RSA key; the public exponent is always 65537. */
export interface KeyPair {
  /** 32 << sizeIndex uppercase hexadecimal digits. */
  modulus: string;
  /** Uppercase hexadecimal digits: keep it secret. */
  privateExponent: string;
}

/** AES-128: 2*P(L,16) uppercase hexadecimal digits. */
export function aesEncrypt(text: Text, key: Text): string;
/** The text back from aesEncrypt's digits (either case). A wrong key is not detected. */
export function aesDecrypt(ciphertext: Text, key: Text): Buffer;
/** The library's DES variant: 2*P(L,8) digits, only desDecrypt reads them. */
export function desEncrypt(text: Text, key: Text): string;
export function desDecrypt(ciphertext: Text, key: Text): Buffer;
/** Blowfish: 2*P(L,8) uppercase hexadecimal digits. */
export function blowfishEncrypt(text: Text, key: Text): string;
/** The text back, without the padding bytes. */
export function blowfishDecrypt(ciphertext: Text, key: Text): Buffer;
/** Standard Base64 with '=' padding; the empty text throws STATUS_BAD_LENGTH. */
export function base64Encode(text: Text): string;
/** Every decoded byte, zero bytes included. */
export function base64Decode(b64: Text): Buffer;
/** The MD5 digest as 32 uppercase hexadecimal digits. */
export function md5(text: Text): string;
/** The SHA-512 digest as 128 uppercase hexadecimal digits. */
export function sha512(text: Text): string;
/** A new key pair of size index 0 to 5 (a modulus of 128 << sizeIndex bits). */
export function rsaMakeKey(sizeIndex: number): KeyPair;
/** The text (possibly empty) encrypted under the modulus (32 to 1024 digits, a multiple of 32). */
export function rsaEncrypt(text: Text, modulus: Text): string;
/** The text back from rsaEncrypt's digits; a wrong key throws STATUS_INVALID_VALUE. */
export function rsaDecrypt(ciphertext: Text, modulus: Text, privateExponent: Text): Buffer;

// The same calls on a worker thread: the Promise resolves with the result or
// rejects with the error the synchronous form throws.
export function aesEncryptAsync(text: Text, key: Text): Promise<string>;
export function aesDecryptAsync(ciphertext: Text, key: Text): Promise<Buffer>;
export function desEncryptAsync(text: Text, key: Text): Promise<string>;
export function desDecryptAsync(ciphertext: Text, key: Text): Promise<Buffer>;
export function blowfishEncryptAsync(text: Text, key: Text): Promise<string>;
export function blowfishDecryptAsync(ciphertext: Text, key: Text): Promise<Buffer>;
export function base64EncodeAsync(text: Text): Promise<string>;
export function base64DecodeAsync(b64: Text): Promise<Buffer>;
export function md5Async(text: Text): Promise<string>;
export function sha512Async(text: Text): Promise<string>;
export function rsaMakeKeyAsync(sizeIndex: number): Promise<KeyPair>;
export function rsaEncryptAsync(text: Text, modulus: Text): Promise<string>;
export function rsaDecryptAsync(ciphertext: Text, modulus: Text, privateExponent: Text): Promise<Buffer>;
