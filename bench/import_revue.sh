#!/usr/bin/env bash
# The import review on a 1,000,000-word manuscript's analysis in headless Chromium, against the
# real zarn (build the targets zarn and manuscrit first): opening, the longest tab, typing a name.
# Settings: MOTS (1000000), OUVERTURES (3), TOUCHES (200), ZARN_BINAIRE_DIR (build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../ui"
exec npx vitest run --config vitest.mesures.config.ts bench/import_revue.mesure.ts
