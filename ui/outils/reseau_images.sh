#!/usr/bin/env bash
# Frame times of the characters network while it settles, in headless Chromium against the real
# zarn: a project of PERSONNAGES characters (300) and LIENS links (1000), written through the
# routes. Settings: ZARN_BINAIRE, PERSONNAGES, LIENS, ESSAIS (3).
set -euo pipefail
ici="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec bash "$ici/avec_zarn.sh" node outils/reseau_images.mjs
