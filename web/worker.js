// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's worker: tarnwick.js sends it one request at a time, { id, op, blob, options }, and
// gets back { id, json } or { id, error }. The engine reads the Blob here, range by range, with
// synchronous reads (FileReaderSync), so a file is never copied whole into its memory.
'use strict';

importScripts('tarnwick-engine.js');

let engine = null;
const reader = new FileReaderSync();

// Each FileReaderSync read costs about 10 ms in Chromium however small it is, and the engine reads
// 1 MiB at a time as it scans (each block from the last whole frame of the one before): a read that
// goes on from the one before fills a window of 16 MiB, from which the next reads are served. Elsewhere (tags, the ends the level method decodes) reads stay
// small: 64 KiB at least.
const kSequentialWindowBytes = 16 << 20;
const kLeastWindowBytes = 64 << 10;

// What the engine's BlobSource reads through: `size`, and read(offset, view), which fills `view`
// (a window on the engine's memory) from `offset` and returns the bytes filled, or -1.
function blobReader(blob) {
  let windowStart = 0;
  let window = new Uint8Array(0);
  let lastStart = -1;
  let lastEnd = -1;
  return {
    size: blob.size,
    read(offset, view) {
      const end = offset + view.length;
      try {
        if (offset < windowStart || end > windowStart + window.length) {
          const onwards = offset > lastStart && offset <= lastEnd;
          const wanted = Math.max(view.length, onwards ? kSequentialWindowBytes : kLeastWindowBytes);
          windowStart = offset;
          window = new Uint8Array(reader.readAsArrayBuffer(blob.slice(offset, Math.min(blob.size, offset + wanted))));
          if (window.length < view.length) return -1;
        }
        view.set(window.subarray(offset - windowStart, end - windowStart));
        lastStart = offset;
        lastEnd = end;
        return view.length;
      } catch {
        return -1; // the browser cannot read the file any more (changed or removed on disk)
      }
    },
  };
}

function analyze(blob, options) {
  const level = options.level === undefined || options.level === null ? '' : String(options.level);
  const name = typeof blob.name === 'string' ? blob.name : '';
  const result = engine.analyze(blobReader(blob), name, level);
  return { json: result.json, usage: result.usage, messages: result.messages };
}

const operations = {
  analyze: (request) => analyze(request.blob, request.options || {}),
  // The engine's memory in bytes; it only grows, so this is also its peak.
  memory: () => ({ heapBytes: engine.heapBytes() }),
};

// One request after the other: the engine is not re-entrant.
let queue = (async () => {
  engine = await createTarnwickEngine();
})();

self.onmessage = (event) => {
  const request = event.data;
  queue = queue.then(
    () => {
      const operation = operations[request.op];
      if (!operation) {
        self.postMessage({ id: request.id, error: `unknown operation '${request.op}'` });
        return;
      }
      try {
        self.postMessage({ id: request.id, ...operation(request) });
      } catch (error) {
        // The engine stopped (out of memory, or a fault): it cannot be used again.
        self.postMessage({ id: request.id, error: `The engine stopped: ${error && error.message}`, fatal: true });
        self.close();
      }
    },
    (error) => {
      self.postMessage({ id: request.id, error: `The engine could not start: ${error && error.message}`, fatal: true });
    },
  );
};
