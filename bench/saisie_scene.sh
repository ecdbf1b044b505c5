#!/usr/bin/env bash
# Keystroke latency at the end of a 200,000-character scene in headless Chromium, against the
# real zarn (build the zarn target first). Settings: TOUCHES (300), ZARN_BINAIRE_DIR (build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../ui"
exec npx vitest run --config vitest.mesures.config.ts bench/saisie_scene.mesure.ts
