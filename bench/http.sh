#!/usr/bin/env bash
# Load test of the HTTP server: wrk with keep-alive against GET /api/sante on the bench server,
# then against nginx serving a small static file on another loopback port, same settings.
# Prints both request rates and p99 latencies with their ratios.
# Usage: bench/http.sh [build-dir] (defaults: 64 connections, 4 wrk threads, 10 s; override
# with CONNEXIONS, FILS, DUREE; FILS_SERVEUR sets the network threads of both servers,
# FILS_BLOQUANTS the size of Zarn's blocking pool, 16 by default as in the product).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$racine/build}"
connexions="${CONNEXIONS:-64}"
fils="${FILS:-4}"
duree="${DUREE:-10s}"
fils_serveur="${FILS_SERVEUR:-4}"
fils_bloquants="${FILS_BLOQUANTS:-16}"
binaire="$build/bench/bench_serveur_sante"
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
coproc ZARN { exec "$binaire" 0 "$fils_serveur" "$fils_bloquants"; }
pid_zarn=$ZARN_PID
read -r port_zarn jeton <&"${ZARN[0]}"

# nginx, with its own configuration and files in the temporary folder (workers may run as
# nobody, so the folder must be readable).
chmod 755 "$tmp"
mkdir -p "$tmp/www" "$tmp/api"
printf '%s' '{"agent_disponible":false,"dictee_disponible":false,"ok":true}' > "$tmp/www/sante"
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
chmod 644 "$tmp/nginx.conf" "$tmp/www/sante"
"$nginx_bin" -p "$tmp" -c "$tmp/nginx.conf" -g 'daemon off;' 2>"$tmp/nginx.err" &
pid_nginx=$!
for _ in $(seq 50); do
  curl -fs "http://127.0.0.1:$port_nginx/sante" >/dev/null 2>&1 && break
  sleep 0.1
done

# Sanity: both answer 200 before measuring.
code_zarn="$(curl -s -o /dev/null -w '%{http_code}' -H "x-zarn-jeton: $jeton" "http://127.0.0.1:$port_zarn/api/sante")"
code_nginx="$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port_nginx/sante")"
[ "$code_zarn" = 200 ] || { echo "zarn répond $code_zarn" >&2; exit 1; }
[ "$code_nginx" = 200 ] || { echo "nginx répond $code_nginx" >&2; cat "$tmp/nginx.err" >&2; exit 1; }

mesurer() {  # url [header] -> "rate p99_ms"
  local sortie
  if [ -n "${2:-}" ]; then
    sortie="$(wrk -t"$fils" -c"$connexions" -d"$duree" --latency -H "$2" "$1")"
  else
    sortie="$(wrk -t"$fils" -c"$connexions" -d"$duree" --latency "$1")"
  fi
  echo "$sortie" >> "$tmp/wrk.log"
  python3 "$racine/bench/wrk_resume.py" <<<"$sortie"
}

# Warm both, then measure.
wrk -t2 -c8 -d1s -H "x-zarn-jeton: $jeton" "http://127.0.0.1:$port_zarn/api/sante" >/dev/null
wrk -t2 -c8 -d1s "http://127.0.0.1:$port_nginx/sante" >/dev/null
read -r debit_zarn p99_zarn < <(mesurer "http://127.0.0.1:$port_zarn/api/sante" "x-zarn-jeton: $jeton")
read -r debit_nginx p99_nginx < <(mesurer "http://127.0.0.1:$port_nginx/sante")

python3 - "$debit_zarn" "$p99_zarn" "$debit_nginx" "$p99_nginx" "$connexions" "$fils_serveur" "$fils_bloquants" <<'PY'
import sys
dz, pz, dn, pn = map(float, sys.argv[1:5])
print(f"connexions : {sys.argv[5]}, fils réseau : {sys.argv[6]}, fils bloquants (zarn) : {sys.argv[7]}")
print(f"zarn  GET /api/sante : {dz:10.0f} req/s   p99 {pz:7.3f} ms")
print(f"nginx fichier        : {dn:10.0f} req/s   p99 {pn:7.3f} ms")
rd, rp = dz / dn, pz / pn
print(f"rapport débit zarn/nginx : {rd:.2f} (objectif >= 0.50)  {'ok' if rd >= 0.5 else 'MANQUÉ'}")
print(f"rapport p99 zarn/nginx   : {rp:.2f} (objectif <= 2.00)  {'ok' if rp <= 2.0 else 'MANQUÉ'}")
PY
