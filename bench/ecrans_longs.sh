#!/usr/bin/env bash
# The interface on a long story, in one run of headless Chromium: the real zarn headless
# (ui/outils/avec_zarn.sh), its data directory filled with the long-story fixture and its scenes
# (build/bench/remplir_histoire --scenes), then ui/bench/ecrans_longs.mjs: each screen ready and
# calm, typing in a scene, and the first screen of a fresh profile against a one-line page, with
# the bytes they take. Figures printed, nothing asserted.
# Settings: ZARN_BINAIRE (default build/app/zarn), REMPLIR (default build/bench/remplir_histoire),
# MESURES (5), TOUCHES (60 per measure).
set -euo pipefail
ici="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export REMPLIR="${REMPLIR:-$ici/../build/bench/remplir_histoire}"
[ -x "$REMPLIR" ] || { echo "remplir_histoire introuvable : $REMPLIR (construire la cible remplir_histoire)" >&2; exit 1; }
exec bash "$ici/../ui/outils/avec_zarn.sh" bash -c 'node bench/ecrans_longs.mjs "$ZARN_ADRESSE" "$("$REMPLIR" "$ZARN_DONNEES" --scenes)"'
