#!/usr/bin/env bash
# The maintainer's edit loop: time from a one-line edit to a rebuilt zarn, for a screen's TSX file
# and for a server source, the two interleaved in one run so that they share the machine's load.
# Each edit changes what is built (a text the bundle keeps, a value the object keeps), is timed
# through `cmake --build --target zarn`, then undone and rebuilt untimed.
# Usage: bench/boucle_edition.sh [build-dir] [rounds] (defaults: build, 3). Prints each time and
# the medians with their ratio. Needs a configured build that has built zarn once.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$racine/build}"
tours="${2:-3}"
[ -f "$build/build.ninja" ] || { echo "pas de build configuré dans $build" >&2; exit 1; }
tsx="$racine/ui/src/accueil/accueil.tsx"
cpp="$racine/serveur/projets/routes.cpp"
for f in "$tsx" "$cpp"; do [ -f "$f" ] || { echo "introuvable : $f" >&2; exit 1; }; done
sauvegarde="$(mktemp -d /tmp/zarn-boucle-XXXXXX)"
cp "$tsx" "$sauvegarde/tsx"
cp "$cpp" "$sauvegarde/cpp"
remettre() {
  cp "$sauvegarde/tsx" "$tsx"
  cp "$sauvegarde/cpp" "$cpp"
  rm -rf "$sauvegarde"
}
trap remettre EXIT

construire() { cmake --build "$build" --target zarn >/dev/null; }
chrono() {
  local debut fin
  debut=$(date +%s.%N)
  construire
  fin=$(date +%s.%N)
  echo "$fin - $debut" | bc
}

construire
t_tsx=(); t_cpp=()
for ((i = 1; i <= tours; i++)); do
  marque="boucle-$$-$i-$RANDOM"
  echo "console.debug('$marque');" >>"$tsx"
  t=$(chrono); t_tsx+=("$t"); echo "tsx   tour $i : $t s"
  cp "$sauvegarde/tsx" "$tsx"; construire
  echo "[[maybe_unused]] volatile int boucle_edition_$i = $RANDOM;" >>"$cpp"
  t=$(chrono); t_cpp+=("$t"); echo "cpp   tour $i : $t s"
  cp "$sauvegarde/cpp" "$cpp"; construire
done
mediane() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
m_tsx=$(mediane "${t_tsx[@]}")
m_cpp=$(mediane "${t_cpp[@]}")
echo "médianes : tsx $m_tsx s, serveur $m_cpp s, rapport $(echo "scale=2; $m_tsx / $m_cpp" | bc)"
