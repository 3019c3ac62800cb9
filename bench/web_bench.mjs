// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's analysis against the native one, in one run: the 208 MB CBR file of
// analysis_bench (200 copies of a 65 s 440 Hz tone from lame -b 128 -t), analysed by analyze() of
// the built site in headless Chromium and by `tarnwick-cli analyze --json` (both with the level
// method), wall time per round; a plain read of the file in a worker, which is most of what the
// page's analysis costs; and the engine's WebAssembly memory before and after: it only grows, so
// "after" is its peak. Both results must be the same object.
//
//   node bench/web_bench.mjs [ROUNDS]      (default 3; after scripts/build and scripts/web --test-modules)
//
// Environment as for web/test/site_test.mjs: TARNWICK_CLI, TARNWICK_WEB_SITE, TARNWICK_WEB_MODULES,
// TARNWICK_CHROMIUM.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, requireFrom } from '../web/test/browser.mjs';
import { startServer } from '../web/test/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const cli = path.resolve(process.env.TARNWICK_CLI || path.join(root, 'build/src/cli/tarnwick-cli'));
const site = process.env.TARNWICK_WEB_SITE || path.join(root, 'build-web/site');
const modules = process.env.TARNWICK_WEB_MODULES || path.join(root, 'build-web/test-modules/node_modules');
const rounds = Number(process.argv[2] || 3);
if (!Number.isInteger(rounds) || rounds < 1) {
  console.error('usage: node bench/web_bench.mjs [ROUNDS]');
  process.exit(2);
}

// 44.1 kHz 16-bit stereo, a 440 Hz sine at half scale: the bytes bench/encoded_files.cpp writes.
function toneWav(seconds) {
  const rate = 44100;
  const frames = rate * seconds;
  const wav = Buffer.alloc(44 + frames * 4);
  wav.write('RIFF', 0);
  wav.writeUInt32LE(36 + frames * 4, 4);
  wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(2, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 4, 28);
  wav.writeUInt16LE(4, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36);
  wav.writeUInt32LE(frames * 4, 40);
  for (let i = 0; i < frames; ++i) {
    const sample = Math.round(0.5 * Math.sin((2 * Math.PI * 440 * i) / rate) * 32767);
    wav.writeInt16LE(sample, 44 + i * 4);
    wav.writeInt16LE(sample, 46 + i * 4);
  }
  return wav;
}

function makeLargeFile(dir) {
  const wav = path.join(dir, 'tone.wav');
  const part = path.join(dir, '65s.mp3');
  const file = path.join(dir, 'cbr208.mp3');
  writeFileSync(wav, toneWav(65));
  const lame = spawnSync('lame', ['--quiet', '-b', '128', '-t', wav, part], { encoding: 'utf8' });
  if (lame.status !== 0) throw new Error(`lame failed (scripts/deps installs it): ${lame.stderr || lame.error}`);
  const bytes = readFileSync(part);
  const out = openSync(file, 'w');
  for (let k = 0; k < 200; ++k) writeSync(out, bytes);
  closeSync(out);
  rmSync(wav);
  return { file, bytes: bytes.length * 200 };
}

function nativeRound(file) {
  const started = process.hrtime.bigint();
  const run = spawnSync(cli, ['analyze', '--json', path.basename(file)], {
    cwd: path.dirname(file),
    encoding: 'utf8',
    maxBuffer: 1 << 26,
  });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (run.status !== 0) throw new Error(`tarnwick-cli failed: ${run.stderr}`);
  return { seconds, report: JSON.parse(run.stdout) };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => (bytes / 1e6).toFixed(1);

const scratch = mkdtempSync(path.join(tmpdir(), 'tarnwick-web-bench-'));
let server;
let browser;
try {
  console.error('encoding and writing the file...');
  const large = makeLargeFile(scratch);
  const warmup = path.join(root, 'tests/fixtures/cbr128_joint_44k.mp3');

  const native = [];
  for (let k = 0; k < rounds; ++k) native.push(nativeRound(large.file));

  const puppeteer = requireFrom(modules, 'puppeteer-core');
  server = await startServer(site);
  browser = await launchBrowser(puppeteer, path.join(scratch, 'profile'));
  const page = await browser.newPage();
  await page.goto(server.url, { waitUntil: 'load' });
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.id = 'bench-files';
    document.body.append(input);
  });
  await (await page.$('#bench-files')).uploadFile(warmup, large.file);
  const web = await page.evaluate(async (count) => {
    const { analyze, engineMemoryBytes } = await import('./tarnwick.js');
    const [small, big] = document.getElementById('bench-files').files;
    // The first call starts the worker and compiles the engine: not timed.
    await analyze(small);
    const before = await engineMemoryBytes();
    const seconds = [];
    let report = null;
    for (let k = 0; k < count; ++k) {
      const started = performance.now();
      report = await analyze(big);
      seconds.push((performance.now() - started) / 1000);
    }
    const after = await engineMemoryBytes();
    // What reading the file costs a worker by itself, as the engine's worker reads it while it
    // scans (FileReaderSync, 16 MiB at a time).
    const source = `onmessage = (event) => {
      const file = event.data, reader = new FileReaderSync(), started = performance.now();
      for (let at = 0; at < file.size; at += 16 << 20) reader.readAsArrayBuffer(file.slice(at, at + (16 << 20)));
      postMessage((performance.now() - started) / 1000);
    }`;
    const reads = [];
    for (let k = 0; k < count; ++k) {
      const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      reads.push(await new Promise((resolve) => {
        worker.onmessage = (event) => resolve(event.data);
        worker.postMessage(big);
      }));
      worker.terminate();
    }
    return { seconds, report, before, after, reads };
  }, rounds);

  assert.deepEqual(web.report, native[0].report, 'the page and the command line analyse the file alike');
  const nativeSeconds = median(native.map((r) => r.seconds));
  const webSeconds = median(web.seconds);
  console.log(`${path.basename(large.file)}: ${mb(large.bytes)} MB, ${web.report.frames} frames, ${rounds} round(s), median wall time`);
  console.log(`  tarnwick-cli analyze --json (a process each round): ${nativeSeconds.toFixed(3)} s`);
  const readSeconds = median(web.reads);
  console.log(`  analyze() in headless Chromium (WebAssembly, worker):  ${webSeconds.toFixed(3)} s  (${(webSeconds / nativeSeconds).toFixed(2)}x)`);
  console.log(`  a plain read of the file in a worker (FileReaderSync):  ${readSeconds.toFixed(3)} s  (analysis ${(webSeconds / readSeconds).toFixed(2)}x of it)`);
  console.log(`  engine memory: ${mb(web.before)} MB after a small file, ${mb(web.after)} MB after the large one (peak)`);
} finally {
  if (browser) await browser.close();
  if (server) await server.close();
  rmSync(scratch, { recursive: true, force: true });
}
