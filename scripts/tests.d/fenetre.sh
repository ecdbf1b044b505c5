#!/usr/bin/env bash
# The windowed program on a virtual display: the served page shows in the window, closing the
# window runs the shutdown, and the process exits with status 0. For zarn, a project file named
# on the command line is opened by the window's page through the API, with the session its start
# address gave it.
#
#   ZARN_FENETRE_BINAIRE  program to start (default: the shell's demo, build/app/zarn_fenetre_demo;
#                         build/app/zarn once it serves)
#   ZARN_FENETRE_PREUVE   files, relative to the data directory, whose number must grow when the
#                         window closes (default: arret-*.txt for the demo; for zarn use
#                         'sauvegardes/zarn-*.sqlite', the final backup copy)
#   ZARN_FENETRE_COULEUR  a colour (#RRGGBB) the page must fill a good part of the screen with
#                         (default: the demo page's colour; empty: only "not blank")
# The screenshot stays in build/artefacts/fenetre/capture.png.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${ZARN_BINAIRE_DIR:-$racine/build}"
demo="$build/app/zarn_fenetre_demo"
binaire="${ZARN_FENETRE_BINAIRE:-$demo}"
fermer="$build/app/zarn_fermer_fenetre"
if [ "$binaire" = "$demo" ]; then
  preuve="${ZARN_FENETRE_PREUVE:-arret-*.txt}"
  couleur="${ZARN_FENETRE_COULEUR-#E8A33D}"
else
  preuve="${ZARN_FENETRE_PREUVE:-sauvegardes/zarn-*.sqlite}"
  couleur="${ZARN_FENETRE_COULEUR:-}"
fi
artefacts="$build/artefacts/fenetre"
capture="$artefacts/capture.png"

echec() {
  echo "ÉCHEC fenetre.sh : $*" >&2
  if [ -f "${journal:-}" ]; then
    echo "--- sortie du programme" >&2
    tail -n 40 "$journal" >&2
  fi
  exit 1
}

for outil in Xvfb xdotool xprop import identify convert; do
  command -v "$outil" >/dev/null || echec "$outil manque (paquets xvfb, xdotool, x11-utils, imagemagick)"
done
[ -x "$binaire" ] || echec "programme introuvable : $binaire"
[ -x "$fermer" ] || echec "programme introuvable : $fermer"

tmp="$(mktemp -d)"
donnees="$tmp/donnees"
journal="$tmp/sortie.log"
mkdir -p "$artefacts"
rm -f "$capture"
pid_xvfb=""
pid_app=""
nettoyer() {
  [ -n "$pid_app" ] && kill "$pid_app" 2>/dev/null || true
  [ -n "$pid_xvfb" ] && kill "$pid_xvfb" 2>/dev/null || true
  [ -n "$pid_xvfb" ] && wait "$pid_xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap nettoyer EXIT

# Polls a condition for up to $1 seconds.
attendre() {
  local limite=$(($1 * 4))
  shift
  for ((i = 0; i < limite; i++)); do
    if "$@"; then return 0; fi
    sleep 0.25
  done
  return 1
}
vivant() { kill -0 "$pid_app" 2>/dev/null; }

# A virtual display on a free number, which Xvfb reports once it is ready. No window manager:
# the close request is sent the way one would send it.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$tmp/affichage" 2>"$tmp/xvfb.log" &
pid_xvfb=$!
attendre 30 grep -q '[0-9]' "$tmp/affichage" || echec "Xvfb ne démarre pas : $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(tr -d '[:space:]' <"$tmp/affichage")"

# The test switches keep the real program away from the vault and the browser. WebKitGTK 2.50's
# web process needs no sandbox override as root (its sandbox is off by default in the 4.1 API).
# $1: the port; what follows goes to the program's command line.
demarrer() {
  env -u ZARN_SANS_FENETRE ZARN_DONNEES="$donnees" ZARN_PORT="$1" ZARN_COFFRE=memoire ZARN_OUVREUR=journal \
    NO_AT_BRIDGE=1 "$binaire" "${@:2}" >"$journal" 2>&1 &
  pid_app=$!
  attendre 60 trouver_fenetre || echec "aucune fenêtre « Zarn »"
}
fenetre=""
trouver_fenetre() {
  vivant || echec "le programme s'est arrêté avant d'ouvrir sa fenêtre"
  fenetre="$(xdotool search --onlyvisible --name '^Zarn$' 2>/dev/null | head -n 1)"
  [ -n "$fenetre" ]
}

pixels_de() {
  convert "$capture" -format %c histogram:info:- | grep -i "$1" | awk '{s += $1} END {print s + 0}'
}
page_affichee() {
  vivant || echec "le programme s'est arrêté pendant le chargement"
  import -window root "$capture" 2>/dev/null || return 1
  # A window holding only its background has one or two colours; a page with text has many.
  [ "$(identify -format %k "$capture")" -gt 16 ] || return 1
  if [ -n "$couleur" ]; then
    [ "$(pixels_de "$couleur")" -gt 100000 ] || return 1
  fi
  if [ "$binaire" = "$demo" ]; then
    # The page tried to leave the local server on load, then reported it was still there.
    [ -f "$donnees/page-restee" ] || return 1
  fi
  return 0
}

compter() { { compgen -G "$donnees/$preuve" || true; } | wc -l; }
# Ends the program with "$@" (a close request as a window manager sends it, or a signal): the
# shutdown must leave its trace and the process must end with status 0.
terminer_et_verifier() {
  local quoi="$1" avant apres statut=0
  shift
  avant="$(compter)"
  "$@" || echec "$quoi : rien n'a été envoyé"
  attendre 120 bash -c "! kill -0 $pid_app 2>/dev/null" || echec "le programme ne se termine pas après $quoi"
  wait "$pid_app" || statut=$?
  pid_app=""
  [ "$statut" -eq 0 ] || echec "statut de sortie $statut au lieu de 0 après $quoi"
  apres="$(compter)"
  [ "$apres" -gt "$avant" ] || echec "$quoi n'a rien laissé ($preuve : $avant avant, $apres après)"
  echo "$quoi : statut 0, $preuve : $avant -> $apres"
}
fermer_et_verifier() { terminer_et_verifier "fermeture de la fenêtre" "$fermer" "$fenetre"; }
# SIGTERM (a session logout) ends the windowed process like a close request.
signal_et_verifier() { terminer_et_verifier "SIGTERM" kill -TERM "$pid_app"; }

# The API with the session token, for zarn. $1 port, $2 token, $3 method, $4 path, $5 body.
api() {
  python3 - "$@" <<'PY'
import json, sys, urllib.request
port, jeton, methode, chemin = sys.argv[1:5]
corps = sys.argv[5].encode() if len(sys.argv) > 5 else None
q = urllib.request.Request(f"http://127.0.0.1:{port}/api{chemin}", data=corps, method=methode,
                         headers={"x-zarn-jeton": jeton, "content-type": "application/json"})
with urllib.request.urlopen(q, timeout=30) as r:
  sys.stdout.buffer.write(r.read())
PY
}

demarrer 0

# Size rules: 1280 × 820 at first, never under 380 × 560 (a window manager enforces the hint).
# The window may be found before GTK has given it its size: poll briefly.
taille_depart() { xdotool getwindowgeometry "$fenetre" | grep -q 'Geometry: 1280x820'; }
attendre 10 taille_depart ||
  echec "taille de départ : $(xdotool getwindowgeometry "$fenetre" | grep Geometry)"
xprop -id "$fenetre" WM_NORMAL_HINTS | grep -q 'minimum size: 380 by 560' ||
  echec "taille minimale : $(xprop -id "$fenetre" WM_NORMAL_HINTS)"

if [ "$binaire" = "$demo" ]; then
  # Before the page paints (the demo sends it late), the view shows its own dark background.
  fond_visible() {
    import -window root "$capture" 2>/dev/null && [ "$(pixels_de '#14161F')" -gt 1000000 ]
  }
  attendre 10 fond_visible || echec "fond de la vue absent avant la page (voir $capture)"
fi

attendre 90 page_affichee || echec "la page n'apparaît pas dans la fenêtre (voir $capture)"
echo "page affichée : $(identify -format '%k couleurs, %wx%h' "$capture") -> $capture"

if [ "$binaire" = "$demo" ]; then
  # The studio's page gets the microphone without a prompt; the camera keeps the web view's own
  # handling, which refuses it (the demo's view has fake devices).
  grep -qx 'micro=accorde&camera=refuse' "$donnees/permissions.txt" ||
    echec "permissions : $(cat "$donnees/permissions.txt" 2>/dev/null) au lieu de micro=accorde&camera=refuse"
  # A link that opens a new window goes to the link opener, and nothing else reaches the
  # outside address.
  xdotool mousemove --window "$fenetre" 640 410 click 1
  attendre 30 grep -q '/lien$' "$donnees/liens.txt" 2>/dev/null || echec "le lien n'a pas été confié à l'ouvreur"
fi

if [ "$binaire" != "$demo" ]; then
  # The start copy first, then a change through the session the window's page holds: the
  # shutdown copies what changed since, and nothing when nothing did.
  copie_depart() { [ "$(compter)" -ge 1 ]; }
  attendre 60 copie_depart || echec "pas de copie au démarrage"
  port="$(sed -n 's|.*Zarn est ouvert sur http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$journal" | head -n 1)"
  api "$port" "$(cat "$donnees/jeton-session")" POST /mangas/nouveau \
    '{"titre":"Kiri","profil":{"genre":null,"tons":[],"monde":null,"theme":null,"heros":null}}' >/dev/null ||
    echec "projet non créé"
fi

fermer_et_verifier

if [ "$binaire" = "$demo" ]; then
  [ ! -e "$donnees/ailleurs-contacte" ] || echec "une adresse refusée a été atteinte : $(cat "$donnees/ailleurs-contacte")"
  # The profile outlives the process: started again on the same port (the same origin), the
  # page finds what it kept in its local storage.
  port="$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$journal" | head -n 1)"
  [ -n "$port" ] || echec "port de la démo introuvable"
  rm -f "$donnees/page-restee"
  demarrer "$port"
  attendre 90 page_affichee || echec "la page n'apparaît pas au second démarrage"
  [ "$(tr '\n' ' ' <"$donnees/visites.txt")" = "1 2 " ] ||
    echec "stockage local perdu entre deux démarrages : visites $(tr '\n' ' ' <"$donnees/visites.txt")"
  fermer_et_verifier
fi

if [ "$binaire" != "$demo" ]; then
  # The session reaches the window's page through its start address alone: a project file named
  # on the command line opens once the author confirms (Enter on the dialog's focused button),
  # which only a page holding the token can ask of the API.
  env ZARN_SANS_FENETRE=1 ZARN_DONNEES="$donnees" ZARN_PORT=0 ZARN_COFFRE=memoire ZARN_OUVREUR=journal \
    "$binaire" >"$tmp/sans-fenetre.log" 2>&1 &
  pid_app=$!
  banniere() { grep -o 'http://127\.0\.0\.1:[0-9]*/?k=[A-Za-z0-9_-]*' "$tmp/sans-fenetre.log" | head -n 1; }
  attendre 30 bash -c "grep -q 'Ouvre Zarn dans le navigateur' '$tmp/sans-fenetre.log'" || echec "pas de bannière sans fenêtre"
  adresse="$(banniere)"
  port="$(sed -n 's|.*:\([0-9]*\)/.*|\1|p' <<<"$adresse")"
  jeton="${adresse##*k=}"
  api "$port" "$jeton" GET /mangas/1/fichier-zarn >"$tmp/kiri.zarn" || echec "projet non exporté"
  kill -TERM "$pid_app"
  wait "$pid_app" || true
  pid_app=""

  demarrer 0 "$tmp/kiri.zarn"
  attendre 90 page_affichee || echec "la page n'apparaît pas avec un fichier à ouvrir"
  deux_projets() {
    local p j
    p="$(sed -n 's|.*Zarn est ouvert sur http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$journal" | head -n 1)"
    j="$(cat "$donnees/jeton-session")"
    [ "$(api "$p" "$j" GET /mangas | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')" = 2 ]
  }
  confirmer() {
    xdotool windowfocus "$fenetre" 2>/dev/null
    xdotool key Return
    deux_projets
  }
  attendre 60 confirmer || echec "le fichier nommé au démarrage n'a pas été ouvert par la page de la fenêtre (voir $capture)"
  echo "fichier nommé au démarrage ouvert par la page de la fenêtre"
  signal_et_verifier
fi
