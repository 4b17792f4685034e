// Puts the package together: node build.mjs PATH/TO/velt_crypt.wasm OUTDIR
// writes OUTDIR/index.mjs and index.cjs (the common src/core.js with the
// module system's own ending), the declarations, package.json, README.md,
// the library's LICENSE and the module itself.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [wasm, out] = process.argv.slice(2);
if (!wasm || !out) {
  console.error('usage: node build.mjs velt_crypt.wasm OUTDIR');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const read = (name) => readFileSync(join(here, name), 'utf8');
mkdirSync(out, { recursive: true });
const core = read('src/core.js');
writeFileSync(join(out, 'index.mjs'), core + read('src/tail.mjs'));
writeFileSync(join(out, 'index.cjs'), "'use strict';\n" + core + read('src/tail.cjs'));
for (const name of ['index.d.ts', 'package.json', 'README.md']) copyFileSync(join(here, name), join(out, name));
copyFileSync(join(here, 'index.d.ts'), join(out, 'index.d.cts'));
copyFileSync(join(here, '..', '..', 'LICENSE'), join(out, 'LICENSE'));
copyFileSync(wasm, join(out, 'velt_crypt.wasm'));
