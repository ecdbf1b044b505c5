#!/usr/bin/env bash
# Zarn's whole analysis of a generated DOCX manuscript (read, split, extract, merge) beside
# `pandoc -t plain` of the same file, at 100,000 and 1,000,000 words: wall time and peak resident
# memory of each process, best of three runs. Installs pandoc when it is missing.
#   bash bench/analyse_pandoc.sh [build folder]
set -euo pipefail
build=$(realpath "${1:-build}")
outil="$build/bench/manuscrit"
[ -x "$outil" ] || { echo "build $outil first (cmake --build build --target manuscrit)" >&2; exit 1; }
if ! command -v pandoc >/dev/null || [ ! -x /usr/bin/time ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq pandoc time >/dev/null
fi
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT

# Best wall time (s) and peak memory (kB) of three runs of a command.
mesurer() {
  local meilleur_s="" meilleur_ko=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$dossier/mesure" "$@" >/dev/null
    read -r s ko <"$dossier/mesure"
    if [ -z "$meilleur_s" ] || awk "BEGIN{exit !($s < $meilleur_s)}"; then meilleur_s=$s; fi
    if [ -z "$meilleur_ko" ] || [ "$ko" -lt "$meilleur_ko" ]; then meilleur_ko=$ko; fi
  done
  echo "$meilleur_s $meilleur_ko"
}

echo "pandoc $(pandoc --version | head -1 | cut -d' ' -f2)"
printf '%-9s %9s | %10s %10s | %10s %10s | %7s %7s\n' mots docx_ko zarn_s zarn_Mo pandoc_s pandoc_Mo temps mem
for mots in 100000 1000000; do
  f="$dossier/m$mots.docx"
  "$outil" generer "$mots" docx "$f"
  "$outil" analyser "$f" | head -1 >&2
  read -r zs zko < <(mesurer "$outil" analyser "$f")
  read -r ps pko < <(mesurer pandoc -t plain "$f" -o /dev/null)
  awk -v m="$mots" -v t="$(($(stat -c %s "$f") / 1024))" -v zs="$zs" -v zko="$zko" -v ps="$ps" -v pko="$pko" 'BEGIN {
    printf "%-9d %9d | %10.2f %10.1f | %10.2f %10.1f | %6.1f%% %6.1f%%\n", m, t, zs, zko / 1024, ps, pko / 1024,
      100 * zs / ps, 100 * zko / pko }'
done
