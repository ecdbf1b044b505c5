#!/usr/bin/env bash
# Frame times of the world map while it pans and zooms, in headless Chromium against the real
# zarn: a map at its limits (800 landmarks, 300 regions, 3,000 stamps) over an imported picture.
# Settings: ZARN_BINAIRE, ESSAIS (3).
set -euo pipefail
ici="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec bash "$ici/avec_zarn.sh" node outils/carte_images.mjs
