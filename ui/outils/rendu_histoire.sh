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

donnees="$(mktemp -d)"
pid=""
finir() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$donnees"
}
trap finir EXIT

manga="$("$remplir" "$donnees")"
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
${MESUREUR:-node outils/rendu_histoire.mjs} "$adresse" "$manga" "${MESURES:-5}"
