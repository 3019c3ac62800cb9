#!/usr/bin/env bash
# The browser tests of the built site (web/test/site_test.mjs) against tarnwick-cli. Skipped (exit
# 77, ctest's SKIP_RETURN_CODE) with the reason when no site was built: scripts/test builds it,
# scripts/web --test-modules too.
#   tests/web/site_test.sh TARNWICK_CLI
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
web="${TARNWICK_WEB_DIR:-$root/build-web}"
skip() {
  echo "skipped: $*" >&2
  exit 77
}
[ -f "$web/site/index.html" ] || skip "no browser build in $web (scripts/web --test-modules makes one)"
[ -d "$web/test-modules/node_modules/puppeteer-core" ] || skip "no puppeteer-core in $web/test-modules (scripts/web --test-modules installs it)"
command -v "${TARNWICK_CHROMIUM:-chromium}" >/dev/null || skip "no chromium (scripts/deps web installs it)"
export TARNWICK_CLI="$1" TARNWICK_WEB_SITE="$web/site" TARNWICK_WEB_MODULES="$web/test-modules/node_modules"
exec node --test --test-reporter=spec "$root/web/test/site_test.mjs"
