#!/usr/bin/env bash
# Time from navigation to the drawn screen for each power screen, in headless Chromium against
# the real zarn, with SYSTEMES systems (12) of TECHNIQUES techniques (200) written through the
# routes. Settings: ZARN_BINAIRE, SYSTEMES, TECHNIQUES, ESSAIS (5).
set -euo pipefail
ici="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec bash "$ici/avec_zarn.sh" node outils/pouvoir_rendu.mjs
