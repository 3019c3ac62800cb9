// SPDX-License-Identifier: GPL-3.0-or-later
// Debian's Chromium, headless, for the site's tests and benchmark.
import { createRequire } from 'node:module';
import path from 'node:path';

// `name` from the node_modules folder `modules` (npm ci puts it under build-web/, not here).
export function requireFrom(modules, name) {
  try {
    return createRequire(path.join(path.resolve(modules), '..', 'package.json'))(name);
  } catch (error) {
    throw new Error(`${name} is not installed in ${modules} (scripts/web --test-modules installs it): ${error.message}`);
  }
}

// A fresh profile in `profile`; no sandbox (it refuses to start as root, as the tests may run), no GPU,
// nothing that would reach the network by itself.
export function launchBrowser(puppeteer, profile) {
  return puppeteer.launch({
    executablePath: process.env.TARNWICK_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}
