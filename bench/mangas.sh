#!/usr/bin/env bash
# GET /api/mangas with 1,000 projects (a third with a finished profile) under wrk, against the
# real zarn started headless on a fresh data directory. Prints wrk's latency distribution and
# the 99th percentile; the goal is under 5 ms.
# Settings: ZARN_BINAIRE (default build/app/zarn), NOMBRE (1000), DUREE (10s), CONNEXIONS (1: the
# interface asks one list at a time; more connections show the queue on the one database lock).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zarn="${ZARN_BINAIRE:-$racine/build/app/zarn}"
nombre="${NOMBRE:-1000}"
duree="${DUREE:-10s}"
connexions="${CONNEXIONS:-1}"

[ -x "$zarn" ] || { echo "zarn introuvable : $zarn (construire d'abord)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk manque (apt-get install wrk)" >&2; exit 1; }

donnees="$(mktemp -d)"
pid=""
finir() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$donnees"
}
trap finir EXIT

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
ZARN_DONNEES="$donnees" ZARN_PORT="$port" ZARN_SANS_FENETRE=1 "$zarn" >"$donnees/sortie.txt" 2>&1 &
pid=$!

for _ in $(seq 200); do
  if [ -s "$donnees/jeton-session" ] && curl -s -o /dev/null "http://127.0.0.1:$port/"; then break; fi
  kill -0 "$pid" 2>/dev/null || { cat "$donnees/sortie.txt" >&2; echo "zarn s'est arrêté" >&2; exit 1; }
  sleep 0.05
done
jeton="$(tr -d '\r\n' <"$donnees/jeton-session")"

# Filled through the API itself, on one kept-alive connection.
python3 - "$port" "$jeton" "$nombre" <<'PY'
import http.client, json, sys
port, jeton, nombre = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
c = http.client.HTTPConnection("127.0.0.1", port)
entetes = {"content-type": "application/json", "x-zarn-jeton": jeton}
for i in range(nombre):
    if i % 3 == 0:
        chemin = "/api/mangas/nouveau"
        corps = {"titre": "Projet « %d » — une histoire" % i,
                 "profil": {"genre": "seinen", "tons": ["sombre", "mysterieux"], "monde": "futur",
                            "theme": "verite", "heros": "genie"}}
    else:
        chemin, corps = "/api/mangas", "Projet « %d » — une histoire" % i
    c.request("POST", chemin, json.dumps(corps), entetes)
    r = c.getresponse()
    r.read()
    if r.status != 200:
        sys.exit("création refusée : %d" % r.status)
c.request("GET", "/api/mangas", headers=entetes)
r = c.getresponse()
liste = json.loads(r.read())
if r.status != 200 or len(liste) != nombre:
    sys.exit("liste inattendue : %d, %d projets" % (r.status, len(liste)))
PY

fils=$(( connexions < 2 ? connexions : 2 ))
sortie="$(wrk -t"$fils" -c"$connexions" -d"$duree" --latency -H "x-zarn-jeton: $jeton" \
  "http://127.0.0.1:$port/api/mangas")"
echo "$sortie"
p99="$(echo "$sortie" | awk '$1 == "99%" { print $2 }')"
echo "GET /api/mangas, $nombre projets, $connexions connexion(s) : p99 = $p99 (objectif < 5 ms)"
