#!/usr/bin/env bash
# Installs what is missing, builds the program (no test), and runs Zarn headless; it prints the
# address to open.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZARN_TESTS_AUSSI=0 "$racine/scripts/installer.sh"
export ZARN_SANS_FENETRE=1
exec "$racine/build/app/zarn" "$@"
