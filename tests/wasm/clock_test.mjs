// The UTC clock of the WebAssembly build: the host's clock answered with
// chosen instants, the fields the library reads from it against JavaScript's
// own Date. time_t is 32 bits wide in WebAssembly; the clock must not wrap.
//   VELT_WASM_CLOCK_PROBE=velt_clock_probe.wasm node --test clock_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const module = new WebAssembly.Module(readFileSync(process.env.VELT_WASM_CLOCK_PROBE));

// The fields read while the host's clock says `nanoseconds` (or fails, with null).
function readAt(nanoseconds) {
  let memory;
  const instance = new WebAssembly.Instance(module, {
    env: { getentropy: () => -1, emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: {
      clock_time_get(id, precision, pointer) {
        if (nanoseconds === null) return 28; // EINVAL
        new DataView(memory.buffer).setBigUint64(pointer, nanoseconds, true);
        return 0;
      },
    },
  });
  const x = instance.exports;
  memory = x.memory;
  x._initialize();
  const fields = x.malloc(28);
  x.velt_read_clock(fields);
  return Array.from(new Uint32Array(memory.buffer, fields, 7));
}

test('the fields of every instant are those of Date, past 2038 too', () => {
  for (const iso of ['1970-01-01T00:00:00.000Z', '1999-12-31T23:59:59.999Z', '2000-02-29T12:30:45.678Z',
    '2038-01-19T03:14:07.999Z', '2038-01-19T03:14:08.000Z', '2040-02-29T12:00:01.005Z',
    '2100-02-28T23:59:59.000Z', '2100-03-01T00:00:00.000Z', '2106-02-07T06:28:16.000Z',
    '2400-02-29T06:07:08.009Z', '2554-07-21T23:34:33.708Z']) {
    const d = new Date(iso);
    // A part of a millisecond more: it is cut off, not rounded.
    const got = readAt(BigInt(d.getTime()) * 1000000n + 999999n);
    assert.deepEqual(got, [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate(), d.getUTCHours(),
      d.getUTCMinutes(), d.getUTCSeconds(), d.getUTCMilliseconds()], iso);
  }
});

test('the last instant of a 64-bit count of nanoseconds', () => {
  const d = new Date(Number((2n ** 64n - 1n) / 1000000n));
  assert.equal(d.toISOString(), '2554-07-21T23:34:33.709Z');
  assert.deepEqual(readAt(2n ** 64n - 1n), [2554, 7, 21, 23, 34, 33, 709]);
});

test('a clock that fails reads as 1 January 1970', () => {
  assert.deepEqual(readAt(null), [1970, 1, 1, 0, 0, 0, 0]);
});
