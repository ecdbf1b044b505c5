#!/usr/bin/env bash
# GET /api/mangas/{id}/monde of the long story under wrk, alone and then while a second wrk
# moves a chapter back and forth through POST …/monde/deplacer (each move answers the whole
# map), against the real router on a loopback port. Prints request rates and p99 latencies.
# Settings: CONNEXIONS (4 readers), FILS (2 wrk threads), DUREE (10s), FILS_SERVEUR (4 network
# threads), FILS_BLOQUANTS (16, as in the product).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$racine/build}"
connexions="${CONNEXIONS:-4}"
fils="${FILS:-2}"
duree="${DUREE:-10s}"
binaire="$build/bench/bench_serveur_histoire"
[ -x "$binaire" ] || { echo "bench_serveur_histoire introuvable : construis d'abord ($binaire)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk manque (apt-get install wrk)" >&2; exit 1; }

tmp="$(mktemp -d /tmp/zarn-bench-monde-XXXXXX)"
pid_zarn=""
nettoyer() {
  [ -n "$pid_zarn" ] && kill "$pid_zarn" 2>/dev/null && wait "$pid_zarn" 2>/dev/null || true
  rm -rf "$tmp"
}
trap nettoyer EXIT

coproc ZARN { exec "$binaire" "${FILS_SERVEUR:-4}" "${FILS_BLOQUANTS:-16}"; }
pid_zarn=$ZARN_PID
read -r port jeton manga chapitre <&"${ZARN[0]}"
base="http://127.0.0.1:$port/api/mangas/$manga"
entete_jeton="x-zarn-jeton: $jeton"

cat > "$tmp/deplacer.lua" <<LUA
local corps = {
  '{"quoi":{"niveau":"chapitre","id":$chapitre},"index":99}',
  '{"quoi":{"niveau":"chapitre","id":$chapitre},"index":0}',
}
local n = 0
wrk.headers["Content-Type"] = "application/json"
wrk.headers["x-zarn-jeton"] = "$jeton"
request = function()
  n = n + 1
  return wrk.format("POST", "/api/mangas/$manga/monde/deplacer", nil, corps[(n % 2) + 1])
end
LUA

code="$(curl -s -o /dev/null -w '%{http_code}' -H "$entete_jeton" "$base/monde")"
[ "$code" = 200 ] || { echo "GET monde répond $code" >&2; exit 1; }

resume() {  # wrk output -> "rate p99_ms"
  python3 "$racine/bench/wrk_resume.py" <<<"$1"
}

wrk -t1 -c1 -d1s -H "$entete_jeton" "$base/monde" >/dev/null
read -r seul_debit seul_p99 < <(resume "$(wrk -t"$fils" -c"$connexions" -d"$duree" --latency -H "$entete_jeton" "$base/monde")")

wrk -t1 -c1 -d"$duree" --latency -s "$tmp/deplacer.lua" "$base/monde/deplacer" >"$tmp/ecritures.txt" &
pid_ecritures=$!
lectures="$(wrk -t"$fils" -c"$connexions" -d"$duree" --latency -H "$entete_jeton" "$base/monde")"
wait "$pid_ecritures"
read -r mixte_debit mixte_p99 < <(resume "$lectures")
read -r ecr_debit ecr_p99 < <(resume "$(cat "$tmp/ecritures.txt")")

printf 'connexions de lecture : %s, durée : %s\n' "$connexions" "$duree"
printf 'GET monde seul                 : %8.1f req/s   p99 %7.2f ms\n' "$seul_debit" "$seul_p99"
printf 'GET monde pendant les écritures : %8.1f req/s   p99 %7.2f ms\n' "$mixte_debit" "$mixte_p99"
printf 'POST monde/deplacer (1 conn.)   : %8.1f req/s   p99 %7.2f ms\n' "$ecr_debit" "$ecr_p99"
