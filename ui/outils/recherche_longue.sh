#!/usr/bin/env bash
# Project search over a long story: the real zarn headless (outils/avec_zarn.sh), its data
# directory filled with the long-story fixture and the search texts (about two million indexed
# words, build/bench/remplir_histoire --recherche), then ui/outils/recherche_longue.mjs (median
# time from the last keystroke to the drawn results). Settings: ZARN_BINAIRE (default
# build/app/zarn), REMPLIR (default build/bench/remplir_histoire), MESURES (5).
set -euo pipefail
ici="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export REMPLIR="${REMPLIR:-$ici/../../build/bench/remplir_histoire}"
[ -x "$REMPLIR" ] || { echo "remplir_histoire introuvable : $REMPLIR (construire la cible remplir_histoire)" >&2; exit 1; }
exec bash "$ici/avec_zarn.sh" bash -c 'node outils/recherche_longue.mjs "$ZARN_ADRESSE" "$("$REMPLIR" "$ZARN_DONNEES" --recherche)" "${MESURES:-5}"'
