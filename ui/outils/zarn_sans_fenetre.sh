# Sourced by the measurement scripts: a fresh data directory ($donnees), removed on exit with the
# zarn started on it by demarrer_zarn, which sets $adresse (the start address with its session).
donnees="$(mktemp -d)"
pid=""
finir() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$donnees"
}
trap finir EXIT

# demarrer_zarn <binaire>
demarrer_zarn() {
  # The file exists before the first read, whenever the background start opens it.
  : >"$donnees/sortie.txt"
  ZARN_DONNEES="$donnees" ZARN_PORT=0 ZARN_SANS_FENETRE=1 ZARN_COFFRE=memoire ZARN_OUVREUR=journal \
    "$1" >"$donnees/sortie.txt" 2>&1 &
  pid=$!
  adresse=""
  for _ in $(seq 200); do
    adresse="$(sed -n 's/^Ouvre Zarn dans le navigateur : //p' "$donnees/sortie.txt" | head -1)"
    [ -n "$adresse" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$donnees/sortie.txt" >&2; exit 1; }
    sleep 0.05
  done
  [ -n "$adresse" ] || { echo "zarn n'a pas donné son adresse" >&2; exit 1; }
}
