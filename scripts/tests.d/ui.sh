#!/usr/bin/env bash
# Front-end tests: Vitest units, then the browser tests against the built zarn (they skip with a
# message when zarn does not serve).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$racine/ui"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
npm run typecheck --silent
npm test --silent
ZARN_BINAIRE_DIR="${ZARN_BINAIRE_DIR:-$racine/build}" npm run e2e --silent
