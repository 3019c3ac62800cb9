// SPDX-License-Identifier: GPL-3.0-or-later
// The built site in headless Chromium, served on the loopback address: analyze() in the page gives
// for every test fixture what `tarnwick-cli analyze --json` gives for it, rejects what the command
// line refuses with its text, the page itself shows a file's analysis, and after one visit the
// site loads and works again with no network and no server (its service worker).
//
//   node --test web/test/site_test.mjs
//
// Environment: TARNWICK_WEB_SITE (the built site), TARNWICK_WEB_MODULES (the node_modules folder
// that holds puppeteer-core), TARNWICK_CLI (tarnwick-cli), TARNWICK_CHROMIUM (default
// /usr/bin/chromium). tests/web/site_test.sh sets them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, requireFrom } from './browser.mjs';
import { startServer } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TARNWICK_WEB_SITE || path.join(root, 'build-web/site');
const cli = path.resolve(process.env.TARNWICK_CLI || path.join(root, 'build/src/cli/tarnwick-cli'));
const puppeteer = requireFrom(process.env.TARNWICK_WEB_MODULES || path.join(root, 'build-web/test-modules/node_modules'), 'puppeteer-core');

const fixtureDirs = ['tests/fixtures', 'tests/fixtures/tags', 'tests/fixtures/viewers'].map((dir) => path.join(root, dir));
const fixtures = fixtureDirs.flatMap((dir) =>
  readdirSync(dir)
    .filter((name) => name.endsWith('.mp3'))
    .sort()
    .map((name) => path.join(dir, name)),
);

// What the command line says about `file`, run in its folder so that "file" is its bare name, as
// the page's File names it.
function cliAnalysis(file, extra = []) {
  const run = spawnSync(cli, ['analyze', '--json', ...extra, path.basename(file)], { cwd: path.dirname(file), encoding: 'utf8' });
  return { status: run.status, report: run.stdout ? JSON.parse(run.stdout) : null, stderr: run.stderr };
}

let server;
let browser;
let page;
let scratch;
const damaged = [];
let large;

before(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'tarnwick-web-test-'));
  large = path.join(scratch, 'long.mp3');
  // Bytes the analysis cannot read as MP3 (a fixed pattern, the same on every run), and a file
  // below the smallest size it takes.
  const noise = Buffer.alloc(3000);
  for (let k = 0, x = 12345; k < noise.length; ++k) {
    x = (x * 1103515245 + 12345) % 2147483648;
    noise[k] = x >> 16;
  }
  damaged.push(path.join(scratch, 'noise.mp3'), path.join(scratch, 'tiny.mp3'));
  writeFileSync(damaged[0], noise);
  writeFileSync(damaged[1], noise.subarray(0, 100));
  // Larger than the worker's read window (16 MiB) twice over, so that reads cross its edges.
  const part = readFileSync(path.join(root, 'tests/fixtures/speech_crc160_48k.mp3'));
  writeFileSync(large, Buffer.concat(Array(600).fill(part)));

  server = await startServer(site);
  browser = await launchBrowser(puppeteer, path.join(scratch, 'profile'));
  page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.goto(server.url, { waitUntil: 'load' });
  // Once the service worker controls the page, everything the page loads is in its cache.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// Puts `files` into a file input of the page's own (not the page's Open input) and returns its id.
let inputs = 0;
async function filesInPage(files) {
  const id = `test-input-${++inputs}`;
  await page.evaluate((inputId) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.id = inputId;
    input.hidden = true;
    document.body.append(input);
  }, id);
  const input = await page.$(`#${id}`);
  await input.uploadFile(...files);
  return id;
}

// analyze() in the page on the `index`th file of the input: { report } or { error, report }.
function analyzeInPage(inputId, index, options) {
  return page.evaluate(
    async (id, k, opts) => {
      const { analyze } = await import('./tarnwick.js');
      const file = document.getElementById(id).files[k];
      try {
        return { report: await analyze(file, opts) };
      } catch (error) {
        return { error: error.message, report: error.report ?? null };
      }
    },
    inputId,
    index,
    options,
  );
}

test('analyze() in the page equals tarnwick-cli analyze --json for every fixture', async (t) => {
  const input = await filesInPage(fixtures);
  for (const [k, file] of fixtures.entries()) {
    await t.test(path.relative(root, file), async () => {
      const expected = cliAnalysis(file);
      assert.equal(expected.status, 0, expected.stderr);
      const got = await analyzeInPage(input, k, {});
      assert.equal(got.error, undefined, got.error);
      assert.deepEqual(got.report, expected.report);
    });
  }
});

test('a file larger than the worker\'s read window analyses as the command line does', async () => {
  const input = await filesInPage([large]);
  const expected = cliAnalysis(large);
  assert.equal(expected.status, 0, expected.stderr);
  const got = await analyzeInPage(input, 0, {});
  assert.equal(got.error, undefined, got.error);
  assert.deepEqual(got.report, expected.report);
});

test('a level threshold is taken as --level takes it', async () => {
  const chosen = fixtures.filter((file) => /speech_cbr128_44k|vbr_mono_44k|speech_lsf_vbr_mono_16k/.test(file));
  assert.equal(chosen.length, 3);
  const input = await filesInPage(chosen);
  for (const [k, file] of chosen.entries()) {
    for (const level of [-30, -72.5]) {
      const expected = cliAnalysis(file, ['--level', String(level)]);
      assert.equal(expected.status, 0, expected.stderr);
      const got = await analyzeInPage(input, k, { level });
      assert.deepEqual(got.report, expected.report, `${path.basename(file)} at ${level} dBFS`);
    }
  }
});

test('files the analysis cannot read reject with the command line\'s error', async () => {
  const input = await filesInPage(damaged);
  for (const [k, file] of damaged.entries()) {
    const expected = cliAnalysis(file);
    assert.equal(expected.status, 1, `${file}: the command line fails`);
    assert.equal(expected.report.ok, false);
    const got = await analyzeInPage(input, k, {});
    assert.equal(got.error, expected.report.error, path.basename(file));
    assert.deepEqual(got.report, expected.report, path.basename(file));
  }
});

test('a bad level rejects with the command line\'s text', async () => {
  const input = await filesInPage([fixtures[0]]);
  for (const level of [5, -95, 'loud', '']) {
    const run = spawnSync(cli, ['analyze', '--level', String(level), fixtures[0]], { encoding: 'utf8' });
    assert.equal(run.status, 2);
    const text = run.stderr.split('\n')[0].replace(/^tarnwick-cli analyze: /, '');
    const got = await analyzeInPage(input, 0, { level });
    // An empty text is no level at all to the page (the default), as an absent option is.
    if (level === '') assert.equal(got.error, undefined);
    else assert.equal(got.error, text, `level ${JSON.stringify(level)}`);
  }
});

test('the page shows the information line of a file it opens', async () => {
  const file = fixtures.find((f) => f.endsWith('cbr128_joint_44k.mp3'));
  const open = await page.$('#open-files');
  await open.uploadFile(file);
  await page.waitForSelector('#files li .info', { timeout: 60000 });
  const shown = await page.$eval('#files li', (item) => ({
    name: item.querySelector('.name').textContent,
    info: item.querySelector('.info').textContent,
  }));
  assert.deepEqual(shown, { name: path.basename(file), info: cliAnalysis(file).report.info });
});

// Last: it takes the server away.
test('after one visit the site works offline from its service worker', async () => {
  await page.setOfflineMode(true);
  await server.close();
  server = null;
  await page.reload({ waitUntil: 'load' });
  assert.equal(await page.title(), 'Tarnwick');
  const file = fixtures.find((f) => f.endsWith('vbr_joint_48k.mp3'));
  const input = await filesInPage([file]);
  const got = await analyzeInPage(input, 0, {});
  assert.deepEqual(got.report, cliAnalysis(file).report);
  // And the network really is away: what the cache does not hold cannot be had.
  const online = await page.evaluate(() =>
    fetch('/no-such-file', { cache: 'no-store' }).then(
      () => true,
      () => false,
    ),
  );
  assert.equal(online, false);
});
