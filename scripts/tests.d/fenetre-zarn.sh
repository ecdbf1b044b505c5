#!/usr/bin/env bash
# The window test against the real program: the studio's page shows, and closing the window
# leaves one more backup copy and exits with status 0.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${ZARN_BINAIRE_DIR:-$racine/build}"
ZARN_FENETRE_BINAIRE="$build/app/zarn" exec bash "$racine/scripts/tests.d/fenetre.sh"
