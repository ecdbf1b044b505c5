#!/usr/bin/env bash
# Runs a command beside the real zarn, headless on a fresh data directory: the command gets the
# start address (with its session) in ZARN_ADRESSE and the data directory in ZARN_DONNEES, and
# zarn stops when it ends. Settings: ZARN_BINAIRE (default build/app/zarn).
# bash ui/outils/avec_zarn.sh <commande> [arguments…], run from ui/.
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
ZARN_ADRESSE="$adresse" ZARN_DONNEES="$donnees" "$@"
