#!/usr/bin/env bash
# Story screens of a long story: a data directory filled with the long-story fixture (2,000
# chapters, build/bench/remplir_histoire), the real zarn headless on it, then
# ui/outils/rendu_histoire.mjs (median time from navigation to the drawn path and timeline).
# Settings: ZARN_BINAIRE (default build/app/zarn), REMPLIR (default build/bench/remplir_histoire),
# MESURES (5).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
zarn="${ZARN_BINAIRE:-$racine/build/app/zarn}"
remplir="${REMPLIR:-$racine/build/bench/remplir_histoire}"
[ -x "$zarn" ] || { echo "zarn introuvable : $zarn (construire d'abord)" >&2; exit 1; }
[ -x "$remplir" ] || { echo "remplir_histoire introuvable : $remplir (construire la cible remplir_histoire)" >&2; exit 1; }

. "$racine/ui/outils/zarn_sans_fenetre.sh"
manga="$("$remplir" "$donnees")"
demarrer_zarn "$zarn"
cd "$racine/ui"
node outils/rendu_histoire.mjs "$adresse" "$manga" "${MESURES:-5}"
