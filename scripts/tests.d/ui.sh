#!/usr/bin/env bash
# Front-end tests: formatting, types, Vitest units, then the browser tests against the built zarn
# (each starts its own zarn; a missing binary or browser fails them).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$racine/ui"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
npm run format:check --silent
npm run typecheck --silent
npm test --silent
ZARN_BINAIRE_DIR="${ZARN_BINAIRE_DIR:-$racine/build}" npm run e2e --silent
