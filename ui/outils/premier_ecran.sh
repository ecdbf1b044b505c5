#!/usr/bin/env bash
# First screen of the interface: the real zarn headless on a fresh data directory, then
# ui/outils/premier_ecran.mjs (median of fresh-profile loads against a one-line page, same run).
# Settings: ZARN_BINAIRE (default build/app/zarn), CHARGEMENTS (5).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
zarn="${ZARN_BINAIRE:-$racine/build/app/zarn}"
[ -x "$zarn" ] || { echo "zarn introuvable : $zarn (construire d'abord)" >&2; exit 1; }

. "$racine/ui/outils/zarn_sans_fenetre.sh"
demarrer_zarn "$zarn"
cd "$racine/ui"
node outils/premier_ecran.mjs "$adresse" "${CHARGEMENTS:-5}"
