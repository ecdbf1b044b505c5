#!/usr/bin/env bash
# Load test of the HTTP server beside nginx serving the same bytes: wrk with keep-alive against
# GET /api/sante and GET /api/mangas (a database of PROJETS projects) on the bench server, then
# against nginx serving each reply as a static file on another loopback port, same settings, at
# 1 connection and at 64, each case run on Zarn then at once on nginx.
# Prints both request rates and p99 latencies with their ratios.
# Usage: bench/http.sh [build-dir] (defaults: 1 and 64 connections, 4 wrk threads, 10 s; override
# with CONNEXIONS (a list), FILS, DUREE, PROJETS (50); FILS_SERVEUR sets the network threads of
# both servers, FILS_BLOQUANTS the size of Zarn's blocking pool, 16 by default as in the product;
# ZARN_BENCH_SANTE another build of the bench server, to compare two builds in one run).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$racine/build}"
connexions="${CONNEXIONS:-1 64}"
projets="${PROJETS:-50}"
fils="${FILS:-4}"
duree="${DUREE:-10s}"
fils_serveur="${FILS_SERVEUR:-4}"
fils_bloquants="${FILS_BLOQUANTS:-16}"
binaire="${ZARN_BENCH_SANTE:-$build/bench/bench_serveur_sante}"
[ -x "$binaire" ] || { echo "bench_serveur_sante introuvable : construis d'abord ($binaire)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk manque (apt-get install wrk)" >&2; exit 1; }
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx_bin" ] || { echo "nginx manque (apt-get install nginx)" >&2; exit 1; }

tmp="$(mktemp -d /tmp/zarn-bench-http-XXXXXX)"
pid_zarn=""; pid_nginx=""
nettoyer() {
  [ -n "$pid_zarn" ] && kill "$pid_zarn" 2>/dev/null && wait "$pid_zarn" 2>/dev/null || true
  [ -n "$pid_nginx" ] && kill "$pid_nginx" 2>/dev/null && wait "$pid_nginx" 2>/dev/null || true
  rm -rf "$tmp"
}
trap nettoyer EXIT

# Zarn
coproc ZARN { exec "$binaire" 0 "$fils_serveur" "$fils_bloquants" "$projets"; }
pid_zarn=$ZARN_PID
read -r port_zarn jeton <&"${ZARN[0]}"

# nginx, with its own configuration and files in the temporary folder (workers may run as
# nobody, so the folder must be readable).
chmod 755 "$tmp"
mkdir -p "$tmp/www" "$tmp/api"
# The very bytes Zarn answers, under the same content type.
for nom in sante mangas; do
  curl -fs -H "x-zarn-jeton: $jeton" "http://127.0.0.1:$port_zarn/api/$nom" >"$tmp/www/$nom"
done
port_nginx="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
cat > "$tmp/nginx.conf" <<CONF
worker_processes $fils_serveur;
pid $tmp/nginx.pid;
error_log $tmp/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $tmp/api;
  proxy_temp_path $tmp/api;
  fastcgi_temp_path $tmp/api;
  uwsgi_temp_path $tmp/api;
  scgi_temp_path $tmp/api;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$port_nginx;
    root $tmp/www;
    default_type application/json;
  }
}
CONF
chmod 644 "$tmp/nginx.conf" "$tmp/www/sante" "$tmp/www/mangas"
"$nginx_bin" -p "$tmp" -c "$tmp/nginx.conf" -g 'daemon off;' 2>"$tmp/nginx.err" &
pid_nginx=$!
for _ in $(seq 50); do
  curl -fs "http://127.0.0.1:$port_nginx/sante" >/dev/null 2>&1 && break
  sleep 0.1
done

# Sanity: both answer 200 with the same bytes before measuring.
for nom in sante mangas; do
  code_zarn="$(curl -s -o "$tmp/zarn-$nom" -w '%{http_code}' -H "x-zarn-jeton: $jeton" "http://127.0.0.1:$port_zarn/api/$nom")"
  code_nginx="$(curl -s -o "$tmp/nginx-$nom" -w '%{http_code}' "http://127.0.0.1:$port_nginx/$nom")"
  [ "$code_zarn" = 200 ] || { echo "zarn répond $code_zarn à /api/$nom" >&2; exit 1; }
  [ "$code_nginx" = 200 ] || { echo "nginx répond $code_nginx" >&2; cat "$tmp/nginx.err" >&2; exit 1; }
  cmp -s "$tmp/zarn-$nom" "$tmp/nginx-$nom" || { echo "les corps de /api/$nom diffèrent" >&2; exit 1; }
done

mesurer() {  # connections url [header] -> "rate p99_ms"
  local sortie c="$1" t
  t=$(( c < fils ? c : fils ))
  if [ -n "${3:-}" ]; then
    sortie="$(wrk -t"$t" -c"$c" -d"$duree" --latency -H "$3" "$2")"
  else
    sortie="$(wrk -t"$t" -c"$c" -d"$duree" --latency "$2")"
  fi
  echo "$sortie" >> "$tmp/wrk.log"
  python3 "$racine/bench/wrk_resume.py" <<<"$sortie"
}

# Warm both, then measure.
wrk -t2 -c8 -d1s -H "x-zarn-jeton: $jeton" "http://127.0.0.1:$port_zarn/api/mangas" >/dev/null
wrk -t2 -c8 -d1s "http://127.0.0.1:$port_nginx/mangas" >/dev/null
echo "fils réseau : $fils_serveur, fils bloquants (zarn) : $fils_bloquants, projets : $projets, $(stat -c %s "$tmp/www/mangas") octets pour /api/mangas"
for nom in sante mangas; do
  for c in $connexions; do
    read -r debit_zarn p99_zarn < <(mesurer "$c" "http://127.0.0.1:$port_zarn/api/$nom" "x-zarn-jeton: $jeton")
    read -r debit_nginx p99_nginx < <(mesurer "$c" "http://127.0.0.1:$port_nginx/$nom")
    python3 - "$nom" "$c" "$debit_zarn" "$p99_zarn" "$debit_nginx" "$p99_nginx" <<'PY'
import sys
nom, c = sys.argv[1], int(sys.argv[2])
dz, pz, dn, pn = map(float, sys.argv[3:7])
rd, rp = dz / dn, pz / pn
# At one connection the latency counts too; with many, the rate.
p99_vise = c == 1
ok = rd >= 0.5 and (rp <= 2.0 or not p99_vise)
print(f"GET /api/{nom:<7} {c:>3} conn. : zarn {dz:9.0f} req/s p99 {pz:7.3f} ms | nginx {dn:9.0f} req/s "
      f"p99 {pn:7.3f} ms | débit {rd:.2f} (>= 0.50) p99 {rp:.2f}{' (<= 2.00)' if p99_vise else ''}  "
      f"{'ok' if ok else 'MANQUÉ'}")
PY
  done
done
