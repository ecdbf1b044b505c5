#!/usr/bin/env bash
# First screen of the interface: the real zarn headless on a fresh data directory, then
# ui/outils/premier_ecran.mjs (median of fresh-profile loads against a one-line page, same run).
# Settings: ZARN_BINAIRE (default build/app/zarn), CHARGEMENTS (5).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
zarn="${ZARN_BINAIRE:-$racine/build/app/zarn}"
[ -x "$zarn" ] || { echo "zarn introuvable : $zarn (construire d'abord)" >&2; exit 1; }

donnees="$(mktemp -d)"
pid=""
finir() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$donnees"
}
trap finir EXIT

ZARN_DONNEES="$donnees" ZARN_PORT=0 ZARN_SANS_FENETRE=1 ZARN_COFFRE=memoire ZARN_OUVREUR=journal \
  "$zarn" >"$donnees/sortie.txt" 2>&1 &
pid=$!
adresse=""
for _ in $(seq 200); do
  adresse="$(sed -n 's/^Ouvre Zarn dans le navigateur : //p' "$donnees/sortie.txt" | head -1)"
  [ -n "$adresse" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$donnees/sortie.txt" >&2; exit 1; }
  sleep 0.05
done
[ -n "$adresse" ] || { echo "zarn n'a pas donné son adresse" >&2; exit 1; }
cd "$racine/ui"
node outils/premier_ecran.mjs "$adresse" "${CHARGEMENTS:-5}"
