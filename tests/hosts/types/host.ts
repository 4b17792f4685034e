// A host program as a user would write it, checked by tsc --strict --noEmit:
// every result has its own type, the Promise forms included.
import * as velt from 'velt-crypt';

async function main(): Promise<number> {
  const key: velt.Text = 'correct horse battery staple';
  const cipher: string = velt.aesEncrypt('Attack at dawn', key);
  const plain: Buffer = velt.aesDecrypt(cipher.toLowerCase(), Buffer.from(key));
  const digest: string = await velt.sha512Async(new Uint8Array([0x74]));
  const pair: velt.KeyPair = await velt.rsaMakeKeyAsync(5);
  const back: Buffer = await velt.rsaDecryptAsync(velt.rsaEncrypt('', pair.modulus), pair.modulus, pair.privateExponent);
  try {
    velt.md5('a\0b');
  } catch (e) {
    if (e instanceof velt.VeltCryptError) {
      const status: number = e.status;
      const where: string = `${e.function} ${e.argument ?? ''} ${e.statusName}`;
      console.log(status === velt.STATUS_BAD_CHARACTER, where);
    }
  }
  console.log(plain.toString('utf8'), digest.length, back.length);
  return 0;
}

main().then((code) => process.exit(code));
