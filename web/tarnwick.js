// SPDX-License-Identifier: GPL-3.0-or-later
// Tarnwick's scripting interface in the browser, the same engine as the page's, running in a Web
// Worker:
//
//   import { analyze, trim } from './tarnwick.js';
//   const report = await analyze(file);  // what one line of `tarnwick-cli analyze --json` says
//
// analyze(blob, { level }) resolves to the object `tarnwick-cli analyze --json` prints for the
// file (`file` is the File's name); `level` is the level method's threshold in dBFS as `--level`
// takes it. A bad option, or a file the analysis cannot read, rejects with the command line's
// error text; for a file, the error's `report` holds the whole object ("ok": false).

let worker = null;
let nextId = 1;
const pending = new Map();

function failAll(message) {
  for (const { reject } of pending.values()) reject(new Error(message));
  pending.clear();
}

function engineWorker() {
  if (worker) return worker;
  worker = new Worker(new URL('./worker.js', import.meta.url));
  worker.onmessage = (event) => {
    const reply = event.data;
    const waiting = pending.get(reply.id);
    if (reply.fatal) worker = null; // the next call starts a fresh engine
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.error !== undefined) waiting.reject(new Error(reply.error));
    else waiting.resolve(reply);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    worker = null;
    failAll(`The engine stopped: ${event.message || 'its worker failed to load'}`);
  };
  return worker;
}

function request(op, fields = {}) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    engineWorker().postMessage({ id, op, ...fields });
  });
}

function checkBlob(blob, what) {
  if (!(blob instanceof Blob)) throw new TypeError(`${what}() needs a Blob or File`);
}

export async function analyze(blob, options = {}) {
  checkBlob(blob, 'analyze');
  const reply = await request('analyze', { blob, options: { level: options.level } });
  if (reply.usage) throw new Error(reply.usage);
  const report = JSON.parse(reply.json);
  if (!report.ok) {
    const error = new Error(report.error);
    error.report = report;
    throw error;
  }
  return report;
}

// Not in this build yet: trimming in the browser comes with the engine's write plan.
export async function trim(blob, options = {}) {
  checkBlob(blob, 'trim');
  void options;
  throw new Error('trim() is not available in this build yet');
}

// The engine's WebAssembly memory in bytes (it only grows, so this is also its peak so far); for
// measurements.
export async function engineMemoryBytes() {
  return (await request('memory')).heapBytes;
}
