#!/usr/bin/env bash
# Story screens of a long story: the real zarn headless (outils/avec_zarn.sh), its data directory
# filled with the long-story fixture (2,000 chapters, build/bench/remplir_histoire), then
# ui/outils/rendu_histoire.mjs (median time from navigation to the drawn path and timeline).
# Settings: ZARN_BINAIRE (default build/app/zarn), REMPLIR (default build/bench/remplir_histoire),
# MESURES (5).
set -euo pipefail
ici="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export REMPLIR="${REMPLIR:-$ici/../../build/bench/remplir_histoire}"
[ -x "$REMPLIR" ] || { echo "remplir_histoire introuvable : $REMPLIR (construire la cible remplir_histoire)" >&2; exit 1; }
exec bash "$ici/avec_zarn.sh" bash -c 'node outils/rendu_histoire.mjs "$ZARN_ADRESSE" "$("$REMPLIR" "$ZARN_DONNEES")" "${MESURES:-5}"'
