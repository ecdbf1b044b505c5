#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The benchmarks are built as well, so that a change that breaks one fails here.
ZARN_TESTS_AUSSI=1 ZARN_BENCH=ON "$racine/scripts/installer.sh"

# Tests must never reach a real provider: every provider key is cleared.
unset ZARN_FOURNISSEUR ZARN_FOURNISSEUR_CLE MISTRAL_API_KEY OPENAI_API_KEY GEMINI_API_KEY GOOGLE_API_KEY \
      MOONSHOT_API_KEY KIMI_API_KEY ANTHROPIC_API_KEY OPENROUTER_API_KEY

cd "$racine/build"
ctest --output-on-failure -j"$(nproc)" --timeout 600

for t in "$racine"/scripts/tests.d/*.sh; do
  [ -e "$t" ] || continue
  echo "== $(basename "$t")"
  bash "$t"
done
