// The page of web/ in headless Chromium (the system's, driven by
// playwright-core), served from 127.0.0.1: every operation through the page's
// controls against the hosts' known answers, key pairs from the worker with
// their progress, the copy buttons, and a check that the page asks for
// nothing but its own files.
//   VELT_SITE=DIR VELT_KNOWN_ANSWERS=FILE VELT_TOOLS=DIR [VELT_SCREENSHOT=PNG]
//   [VELT_CHROMIUM=PATH] node --test browser_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, normalize, resolve } from 'node:path';
import { after, before, test } from 'node:test';

const site = resolve(process.env.VELT_SITE);
const { chromium } = createRequire(join(resolve(process.env.VELT_TOOLS), 'package.json'))('playwright-core');
const siteFiles = ['/', '/index.html', '/app.js', '/style.css', '/velt-crypt/index.mjs', '/velt-crypt/velt_crypt.wasm'];

// ---- a static server on 127.0.0.1 that notes every request ----
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };
const served = [];
const server = createServer((request, response) => {
  served.push(request.url);
  const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
  const file = join(site, path === '/' ? 'index.html' : path);
  if (!file.startsWith(site + '/') || !existsSync(file) || !types[extname(file)]) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[extname(file)], 'Cache-Control': 'no-store' });
  response.end(readFileSync(file));
});

let browser;
let origin;
before(async () => {
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${server.address().port}`;
  const executablePath = process.env.VELT_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  // launch() starts Chromium on a new, empty profile of its own. Its sandbox
  // is off only for root, where Chromium will not start with it.
  browser = await chromium.launch({
    executablePath,
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});
after(async () => {
  await browser?.close();
  server.close();
});

async function openPage() {
  const context = await browser.newContext({ viewport: { width: 1000, height: 1400 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('loading').textContent === 'Ready.');
  return { context, page, problems };
}

// ---- the known answers, typed into the page ----
const { unescape, readKnownAnswers } = createRequire(import.meta.url)('../hosts/known_answers.js');
const asText = (bytes) => {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
};
const operations = {
  AESEncrypt: 'aesEncrypt', AESDecrypt: 'aesDecrypt', DESEncrypt: 'desEncrypt', DESDecrypt: 'desDecrypt',
  BlowFishEncrypt: 'blowfishEncrypt', BlowFishDecrypt: 'blowfishDecrypt', Base64Encode: 'base64Encode',
  Base64Decode: 'base64Decode', MD5Encrypt: 'md5', SHAEncrypt: 'sha512', RSAEncrypt: 'rsaEncrypt',
  RSADecrypt: 'rsaDecrypt',
};
const keyed = new Set(['aesEncrypt', 'aesDecrypt', 'desEncrypt', 'desDecrypt', 'blowfishEncrypt', 'blowfishDecrypt']);

// Runs one operation through the controls; a key that is no UTF-8 text goes
// in as a key file. Returns { output, error }.
async function runOperation(page, op, [input, key, exponent]) {
  await page.selectOption('#operation', op);
  await page.fill('#input', typeof input === 'string' ? input : asText(input));
  if (keyed.has(op)) {
    if (await page.isVisible('#clear-key-file')) await page.click('#clear-key-file');
    const keyText = asText(key);
    if (keyText === null) {
      await page.setInputFiles('#key-file', { name: 'key.bin', mimeType: 'application/octet-stream', buffer: key });
      await page.waitForSelector('#key-file-note', { state: 'visible' });
    } else {
      await page.fill('#key', keyText);
    }
  } else if (op.startsWith('rsa')) {
    await page.fill('#modulus', asText(key));
    if (op === 'rsaDecrypt') await page.fill('#exponent', asText(exponent));
  }
  await page.click('#run');
  const error = (await page.isVisible('#error')) ? await page.textContent('#error') : null;
  return { output: await page.inputValue('#output'), error };
}

test('every operation through the page gives the known answers', async () => {
  const { context, page, problems } = await openPage();
  const rows = readKnownAnswers(process.env.VELT_KNOWN_ANSWERS);
  const seen = new Set();
  let typed = 0;
  for (const [name, want, ...fields] of rows) {
    const op = operations[name];
    const args = fields.map(unescape);
    // A text argument that is no UTF-8 cannot be typed; its key can be a file.
    if (asText(args[0]) === null) continue;
    const { output, error } = await runOperation(page, op, args);
    const what = `${name}(${fields.join(', ')})`;
    if (want.startsWith('!')) {
      assert.ok(error && error.includes(`${name}: ${want.slice(1)} (`), `${what}: error ${error}`);
    } else {
      assert.equal(error, null, what);
      const bytes = unescape(want);
      const expected = op.endsWith('crypt') && op.includes('De') || op === 'base64Decode'
        ? asText(bytes) ?? bytes.toString('hex').toUpperCase()
        : bytes.toString('latin1');
      assert.equal(output, expected, what);
    }
    seen.add(op);
    typed++;
  }
  assert.deepEqual([...seen].sort(), Object.values(operations).sort(), 'every operation was run');
  assert.ok(typed >= rows.length - 2, `${typed} of ${rows.length} rows typed`);

  // A stored ciphertext back through "Use as input", and the copy button.
  const secret = 'Meet me at the usual place. Bring the ☕.';
  for (const [encrypt, decrypt] of [['aesEncrypt', 'aesDecrypt'], ['desEncrypt', 'desDecrypt'],
    ['blowfishEncrypt', 'blowfishDecrypt']]) {
    const { output: cipher } = await runOperation(page, encrypt, [secret, Buffer.from('k€y')]);
    assert.match(cipher, /^([0-9A-F]{16})+$/);
    await page.click('#copy-output');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), cipher);
    await page.click('#use-output');
    await page.selectOption('#operation', decrypt);
    await page.click('#run');
    assert.equal(await page.inputValue('#output'), secret, decrypt);
  }
  // The package in the page: a second instance from a Response, and bytes back as Uint8Array;
  // the Promise forms in the package's module worker, the page's timers running meanwhile.
  const loaded = await page.evaluate(async () => {
    const velt = await import('./velt-crypt/index.mjs');
    const other = await velt.load(fetch('./velt-crypt/velt_crypt.wasm'));
    const bytes = other.base64Decode('AEEA');
    let ticks = 0;
    const timer = setInterval(() => ticks++, 5);
    const key = await velt.rsaMakeKeyAsync(4);
    clearInterval(timer);
    const later = await other.base64DecodeAsync('AEEA');
    const back = await other.rsaDecryptAsync(await velt.rsaEncryptAsync('☕', key.modulus), key.modulus, key.privateExponent);
    const refused = await velt.aesEncryptAsync('t', 'k\0').catch((e) => [e.name, e.argument, e.message]);
    return {
      md5: other.md5('abc'), same: other !== velt.default, bytes: [...bytes], plain: bytes.constructor.name,
      later: [...later, later.constructor.name], back: new TextDecoder().decode(back), turned: ticks >= 5, refused,
    };
  });
  assert.deepEqual(loaded, {
    md5: '900150983CD24FB0D6963F7D28E17F72', same: true, bytes: [0, 0x41, 0], plain: 'Uint8Array',
    later: [0, 0x41, 0, 'Uint8Array'], back: '☕', turned: true,
    refused: ['VeltCryptError', 'key', "AESEncrypt: STATUS_BAD_CHARACTER (-3): the text holds a zero byte (argument 'key')"],
  });
  // A key file holding a zero byte is refused with the status named.
  const { error } = await runOperation(page, 'aesEncrypt', ['text', Buffer.from([0x6b, 0x00, 0xff])]);
  assert.match(error, /AESEncrypt: STATUS_BAD_CHARACTER \(-3\): the text holds a zero byte/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('key pairs come from the worker with progress, the private exponent hidden until asked', async () => {
  const { context, page, problems } = await openPage();
  // A 4096-bit search: the progress shows and the page keeps running; cancelled.
  await page.selectOption('#rsa-size', '5');
  await page.click('#generate');
  assert.ok(await page.isVisible('#generate-progress progress'));
  const first = await page.textContent('#generate-status');
  await page.waitForFunction((before) => document.getElementById('generate-status').textContent !== before, first);
  assert.match(await page.textContent('#generate-status'), /Searching for two primes of 2048 bits… \d+\.\d s/);
  await page.click('#cancel-generate');
  assert.equal(await page.textContent('#generate-status'), 'Cancelled');
  assert.ok(await page.isEnabled('#generate'));

  await page.selectOption('#rsa-size', '2');
  await page.click('#generate');
  await page.waitForSelector('#key-pair', { state: 'visible', timeout: 60000 });
  assert.match(await page.textContent('#generate-status'), /^A 512-bit key pair in \d+\.\d s$/);
  const modulus = await page.inputValue('#new-modulus');
  assert.match(modulus, /^[0-9A-F]{128}$/);
  assert.ok(await page.isHidden('#new-exponent'), 'the private exponent is out of sight');
  assert.ok(await page.isHidden('#exponent-row'));

  await page.click('#copy-modulus');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), modulus);
  await page.click('#copy-exponent');
  const exponent = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(exponent, /^([0-9A-F]{2})+$/);
  assert.ok(await page.isHidden('#new-exponent'), 'copying does not show it');
  await page.click('#show-exponent');
  assert.equal(await page.inputValue('#new-exponent'), exponent);
  assert.ok(await page.isVisible('#new-exponent'));
  await page.click('#show-exponent');
  assert.ok(await page.isHidden('#new-exponent'));

  // The pair encrypts and decrypts through the RSA operations.
  await page.click('#use-key');
  assert.equal(await page.inputValue('#operation'), 'rsaEncrypt');
  assert.equal(await page.getAttribute('#exponent', 'type'), 'password');
  const text = 'Attack at dawn, and bring the maps: all of them, and the ☕ too.';
  await page.fill('#input', text);
  await page.click('#run');
  const cipher = await page.inputValue('#output');
  assert.match(cipher, /^([0-9A-F]{128}){3}$/); // 65 bytes in blocks of 30
  await page.click('#use-output');
  await page.selectOption('#operation', 'rsaDecrypt');
  await page.click('#run');
  assert.equal(await page.inputValue('#output'), text);
  assert.ok(await page.isHidden('#new-exponent'));
  if (process.env.VELT_SCREENSHOT) await page.screenshot({ path: process.env.VELT_SCREENSHOT, fullPage: true });
  // A wrong exponent: the status, named.
  await page.fill('#exponent', '01');
  await page.fill('#input', cipher);
  await page.click('#run');
  assert.match(await page.textContent('#error'), /^RSADecrypt: STATUS_INVALID_VALUE \(-6\)/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the page asks for its own files only, and its policy blocks any other address', async () => {
  served.length = 0;
  const requested = [];
  const context = await browser.newContext();
  context.on('request', (request) => requested.push(request.url()));
  const page = await context.newPage();
  page.on('worker', (worker) => worker.on('request', (request) => requested.push(request.url())));
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('loading').textContent === 'Ready.');
  await page.fill('#input', 'abc');
  await page.selectOption('#operation', 'sha512');
  await page.click('#run');
  await page.selectOption('#rsa-size', '0');
  await page.click('#generate');
  await page.waitForSelector('#key-pair', { state: 'visible', timeout: 60000 });
  // A script of the page that tried to send something elsewhere is stopped.
  const blocked = await page.evaluate(async (other) => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    let sent = true;
    try {
      await fetch(other, { method: 'POST', body: 'secret' });
    } catch {
      sent = false;
    }
    await new Promise((done) => setTimeout(done, 100));
    return { sent, violations };
  }, origin.replace('127.0.0.1', '127.0.0.2'));
  assert.deepEqual(blocked, { sent: false, violations: ['connect-src'] });
  await page.waitForTimeout(500); // for whatever the browser asks for late (an icon)
  await context.close();

  for (const url of requested) {
    const u = new URL(url);
    assert.equal(u.origin, origin, url);
    assert.ok(siteFiles.includes(u.pathname), url);
  }
  for (const path of served) assert.ok(siteFiles.includes(path), path);
  assert.ok(served.includes('/velt-crypt/velt_crypt.wasm'));
  assert.ok(served.filter((p) => p === '/app.js').length >= 2, 'the worker is the page\'s own script');
});
