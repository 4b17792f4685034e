// Mistakes the declarations must catch; tsc --strict reports each marked line.
import * as velt from 'velt-crypt';

velt.md5('x').toString('hex');  // error: a digest is a string, not a Buffer
const data: string = velt.aesDecrypt('00', 'k');  // error: decrypted data is a Buffer
velt.aesEncrypt(123, 'k');  // error: a number is no text
velt.rsaMakeKeyAsync(3).then((k) => k.exponent);  // error: the field is privateExponent
export { data };
