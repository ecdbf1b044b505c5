#!/usr/bin/env bash
# The reserve and the filed ideas of a long story: the real zarn headless (outils/avec_zarn.sh), its data directory
# filled with the long-story fixture (50,000 ideas, build/bench/remplir_histoire), then
# ui/outils/rendu_idees.mjs (median time from navigation to each list's first page, and from a
# search to its page). Settings: ZARN_BINAIRE (default build/app/zarn), REMPLIR (default
# build/bench/remplir_histoire), MESURES (5), MOT (999: the fixture numbers its ideas).
set -euo pipefail
ici="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export REMPLIR="${REMPLIR:-$ici/../../build/bench/remplir_histoire}"
[ -x "$REMPLIR" ] || { echo "remplir_histoire introuvable : $REMPLIR (construire la cible remplir_histoire)" >&2; exit 1; }
exec bash "$ici/avec_zarn.sh" bash -c 'node outils/rendu_idees.mjs "$ZARN_ADRESSE" "$("$REMPLIR" "$ZARN_DONNEES")" "${MESURES:-5}" "${MOT:-999}"'
