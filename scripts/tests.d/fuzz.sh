#!/usr/bin/env bash
# Builds the project file's fuzz target with clang (libFuzzer + AddressSanitizer) and runs it
# for about 30 s over its seed corpus; a crash fails the script.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
sortie="$racine/build-fuzz"
mkdir -p "$sortie"
duree="${ZARN_FUZZ_DUREE:-30}"

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$racine" \
  "$racine/fuzz/fuzz_fichier_zarn.cpp" \
  "$racine/noyau/fichier_zarn/lecture.cpp" \
  "$racine/noyau/fichier_zarn/format.cpp" \
  "$racine/noyau/empreinte.cpp" \
  "$racine/types/hexa.cpp" \
  "$racine/types/json_lecture.cpp" \
  "$racine/types/json_ecriture.cpp" \
  "$racine/types/utf8.cpp" \
  $(pkg-config --cflags --libs libzip) -lcrypto \
  -o "$sortie/fuzz_fichier_zarn"

# New inputs go to a scratch folder; the committed seeds stay as they are.
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
cd "$sortie"
"$sortie/fuzz_fichier_zarn" -max_total_time="$duree" -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$sortie/" "$travail" "$racine/fuzz/corpus"
