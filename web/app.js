// The page's one script. In the page it wires the controls to the
// WebAssembly package; started as a module worker (by the page itself) it
// makes RSA key pairs, so that the page stays responsive while primes are
// searched for.
const inWorker = typeof document === 'undefined';
let velt = null;
let loadError = null;
try {
  velt = await import('./velt-crypt/index.mjs');
} catch (e) {
  loadError = e;
}

if (inWorker) {
  // The worker: one message { sizeIndex } in, one { modulus, privateExponent }
  // or { error } out.
  self.onmessage = ({ data }) => {
    if (!velt) {
      self.postMessage({ error: `the WebAssembly module did not load: ${loadError}` });
      return;
    }
    try {
      self.postMessage(velt.rsaMakeKey(data.sizeIndex));
    } catch (e) {
      self.postMessage({ error: e.message });
    }
  };
  self.postMessage({ ready: true });
} else if (velt) {
  page();
} else {
  const loading = document.getElementById('loading');
  loading.textContent = `The WebAssembly module did not load: ${loadError}`;
  loading.className = 'error';
}

function page() {
  const $ = (id) => document.getElementById(id);
  const ops = {
    aesEncrypt: { key: true },
    aesDecrypt: { key: true, decrypts: true },
    desEncrypt: { key: true },
    desDecrypt: { key: true, decrypts: true },
    blowfishEncrypt: { key: true },
    blowfishDecrypt: { key: true, decrypts: true },
    base64Encode: {},
    base64Decode: { decrypts: true, input: 'Base64 text' },
    md5: {},
    sha512: {},
    rsaEncrypt: { modulus: true },
    rsaDecrypt: { modulus: true, exponent: true, decrypts: true },
  };
  let keyFile = null; // the bytes of a chosen key file, in place of the key field

  const showError = (element, e) => {
    element.textContent = e instanceof velt.VeltCryptError || e instanceof TypeError ? e.message : String(e);
    element.hidden = false;
  };

  function layout() {
    const op = ops[$('operation').value];
    $('key-row').hidden = !op.key;
    $('modulus-row').hidden = !op.modulus;
    $('exponent-row').hidden = !op.exponent;
    $('input-label').textContent = op.input || (op.decrypts ? 'Ciphertext (hexadecimal)' : 'Text');
  }

  // Decrypted and decoded bytes: shown as text when they are UTF-8, otherwise
  // as hexadecimal digits.
  function showBytes(bytes) {
    try {
      $('output').value = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      $('output-note').textContent = `${bytes.length} bytes, shown as UTF-8 text`;
    } catch {
      $('output').value = Array.from(bytes, (b) => b.toString(16).padStart(2, '0').toUpperCase()).join('');
      $('output-note').textContent = `${bytes.length} bytes, not UTF-8 text: shown as hexadecimal`;
    }
  }

  function run(event) {
    event.preventDefault();
    const name = $('operation').value;
    const op = ops[name];
    $('error').hidden = true;
    $('output').value = '';
    $('output-note').textContent = '';
    const args = [$('input').value];
    if (op.key) args.push(keyFile || $('key').value);
    if (op.modulus) args.push($('modulus').value.trim());
    if (op.exponent) args.push($('exponent').value.trim());
    try {
      const result = velt[name](...args);
      if (typeof result === 'string') {
        $('output').value = result;
        $('output-note').textContent = `${result.length} characters`;
      } else {
        showBytes(result);
      }
    } catch (e) {
      showError($('error'), e);
    }
  }

  async function copy(text, button) {
    const label = button.textContent;
    try {
      await navigator.clipboard.writeText(text);
      button.textContent = 'Copied';
    } catch {
      button.textContent = 'Copying was refused';
    }
    setTimeout(() => { button.textContent = label; }, 1500);
  }

  // Key pairs come from a worker; one at a time.
  let worker = null;
  let timer = null;
  function stopGenerating() {
    if (worker) worker.terminate();
    worker = null;
    clearInterval(timer);
    $('generate-progress').hidden = true;
    $('cancel-generate').hidden = true;
    $('generate').disabled = false;
  }

  function generate() {
    const sizeIndex = Number($('rsa-size').value);
    const bits = 128 << sizeIndex;
    $('generate-error').hidden = true;
    $('generate').disabled = true;
    $('cancel-generate').hidden = false;
    $('generate-progress').hidden = false;
    const started = performance.now();
    const tick = () => {
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      $('generate-status').textContent = `Searching for two primes of ${bits / 2} bits… ${seconds} s`;
    };
    tick();
    timer = setInterval(tick, 100);
    worker = new Worker(new URL(import.meta.url), { type: 'module' });
    worker.onerror = (e) => {
      stopGenerating();
      showError($('generate-error'), e.message || 'the key pair worker failed');
    };
    worker.onmessage = ({ data }) => {
      if (data.ready) {
        worker.postMessage({ sizeIndex });
        return;
      }
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      stopGenerating();
      if (data.error) {
        showError($('generate-error'), data.error);
        return;
      }
      $('new-modulus').value = data.modulus;
      $('new-exponent').value = data.privateExponent;
      $('new-exponent').hidden = true;
      $('show-exponent').textContent = 'Show the private exponent';
      $('show-exponent').setAttribute('aria-pressed', 'false');
      $('key-pair').hidden = false;
      $('generate-status').textContent = `A ${bits}-bit key pair in ${seconds} s`;
      $('generate-progress').hidden = false;
      $('generate-progress').querySelector('progress').hidden = true;
    };
    $('generate-progress').querySelector('progress').hidden = false;
  }

  $('operation').addEventListener('change', layout);
  $('run-form').addEventListener('submit', run);
  $('show-key').addEventListener('click', () => {
    const shown = $('key').type === 'text';
    $('key').type = shown ? 'password' : 'text';
    $('show-key').textContent = shown ? 'Show' : 'Hide';
    $('show-key').setAttribute('aria-pressed', String(!shown));
  });
  $('key-file').addEventListener('change', async () => {
    const file = $('key-file').files[0];
    if (!file) return;
    keyFile = new Uint8Array(await file.arrayBuffer());
    $('key').disabled = true;
    $('clear-key-file').hidden = false;
    $('key-file-note').textContent = `The key is the ${keyFile.length} bytes of ${file.name}.`;
    $('key-file-note').hidden = false;
  });
  $('clear-key-file').addEventListener('click', () => {
    if (keyFile) keyFile.fill(0);
    keyFile = null;
    $('key-file').value = '';
    $('key').disabled = false;
    $('clear-key-file').hidden = true;
    $('key-file-note').hidden = true;
  });
  $('copy-output').addEventListener('click', (e) => copy($('output').value, e.currentTarget));
  $('use-output').addEventListener('click', () => {
    $('input').value = $('output').value;
    $('output').value = '';
    $('output-note').textContent = '';
  });
  $('generate').addEventListener('click', generate);
  $('cancel-generate').addEventListener('click', () => {
    stopGenerating();
    $('generate-status').textContent = 'Cancelled';
    $('generate-progress').hidden = false;
    $('generate-progress').querySelector('progress').hidden = true;
  });
  $('show-exponent').addEventListener('click', () => {
    const shown = !$('new-exponent').hidden;
    $('new-exponent').hidden = shown;
    $('show-exponent').textContent = shown ? 'Show the private exponent' : 'Hide the private exponent';
    $('show-exponent').setAttribute('aria-pressed', String(!shown));
  });
  $('copy-modulus').addEventListener('click', (e) => copy($('new-modulus').value, e.currentTarget));
  $('copy-exponent').addEventListener('click', (e) => copy($('new-exponent').value, e.currentTarget));
  $('use-key').addEventListener('click', () => {
    $('modulus').value = $('new-modulus').value;
    $('exponent').value = $('new-exponent').value;
    if (!ops[$('operation').value].modulus) $('operation').value = 'rsaEncrypt';
    layout();
  });

  layout();
  $('run').disabled = false;
  $('generate').disabled = false;
  $('loading').textContent = 'Ready.';
}
