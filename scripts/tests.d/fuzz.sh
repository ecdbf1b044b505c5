#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer + UBSan) and runs each one
# briefly over its seed corpus: the project-file reader and the SVG cleaner (with an emblem's text)
# for about 30 s each, each manuscript reader (text decoder, markup scan, DOCX/ODT/EPUB, image
# headers), the service-address rule and the reader of a received sync packet for about 15 s. A
# crash fails the script.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
sortie="$racine/build-fuzz"
mkdir -p "$sortie"
duree="${ZARN_FUZZ_DUREE:-30}"
duree_import="${ZARN_FUZZ_DUREE_IMPORT:-15}"

archive_zip=(
  "$racine/noyau/fichier_zarn/lecture.cpp"
  "$racine/noyau/fichier_zarn/format.cpp"
  "$racine/noyau/empreinte.cpp"
  "$racine/types/hexa.cpp"
  "$racine/types/json_lecture.cpp"
  "$racine/types/json_ecriture.cpp"
)
texte=("$racine/types/utf8.cpp" "$racine/types/casse.cpp" "$racine/types/texte.cpp" "$racine/types/accents.cpp")
lecture="$racine/import/lecture"
balisage=("$lecture/balisage.cpp" "$lecture/entites.cpp" "$lecture/html.cpp")
documents=("$lecture/archive.cpp" "$lecture/docx.cpp" "$lecture/odt.cpp" "$lecture/epub.cpp")
svg=("$racine/types/image_svg.cpp" "$racine/types/embleme.cpp" "$racine/types/base64.cpp" "$racine/types/enregistrement.cpp")
adresse=("$racine/types/url.cpp")
paquet=("$racine/noyau/synchro/recus.cpp" "$racine/noyau/synchro/vue_valeur.cpp" "$racine/noyau/synchro/changement.cpp"
  "$racine/noyau/lecture_json.cpp" "$racine/noyau/fichier_deverse.cpp" "$racine/noyau/fichier_atomique.cpp"
  "$racine/noyau/fil_reseau.cpp" "$racine/noyau/journal.cpp" "$racine/noyau/environnement.cpp" "$racine/noyau/erreur.cpp"
  "$racine/types/json_champs.cpp" "$racine/types/base64.cpp")

# Each source is compiled once (three at a time, as the rest of the build), then each target is
# linked from the objects it needs.
objets="$sortie/objets"
mkdir -p "$objets"
options=(-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  -D_GLIBCXX_ASSERTIONS -I"$racine")
objet() { echo "$objets/$(realpath --relative-to="$racine" "$1" | tr / _).o"; }
sources=("${archive_zip[@]}" "${texte[@]}" "$lecture/decodage.cpp" "$racine/types/entete_image.cpp" "${balisage[@]}"
  "${documents[@]}" "${svg[@]}" "${adresse[@]}" "${paquet[@]}")
for c in fuzz_fichier_zarn fuzz_import_texte fuzz_import_balisage fuzz_import_archives fuzz_import_image \
  fuzz_svg fuzz_adresse fuzz_paquet_synchro; do
  sources+=("$racine/fuzz/$c.cpp")
done
en_cours=()
for f in "${sources[@]}"; do
  clang++ "${options[@]}" -c "$f" -o "$(objet "$f")" &
  en_cours+=($!)
  if [ ${#en_cours[@]} -ge 3 ]; then
    wait "${en_cours[0]}"
    en_cours=("${en_cours[@]:1}")
  fi
done
for p in "${en_cours[@]}"; do wait "$p"; done

lier() {
  local cible="$1"
  shift
  local liste=("$(objet "$racine/fuzz/$cible.cpp")")
  for f in "$@"; do liste+=("$(objet "$f")"); done
  clang++ -fsanitize=fuzzer,address,undefined "${liste[@]}" \
    $(pkg-config --libs libzip icu-uc icu-i18n pugixml libidn2 libsodium spdlog fmt) -lboost_url -lcrypto -o "$sortie/$cible"
}
lier fuzz_fichier_zarn "${archive_zip[@]}" "$racine/types/utf8.cpp"
lier fuzz_import_texte "$lecture/decodage.cpp" "${texte[@]}"
lier fuzz_import_image "$racine/types/entete_image.cpp"
lier fuzz_import_balisage "${balisage[@]}" "${documents[@]}" "${archive_zip[@]}" "${texte[@]}"
lier fuzz_import_archives "${balisage[@]}" "${documents[@]}" "${archive_zip[@]}" "${texte[@]}"
lier fuzz_svg "${svg[@]}" "${adresse[@]}" "${texte[@]}" "$racine/types/json_lecture.cpp" "$racine/types/json_ecriture.cpp"
lier fuzz_adresse "${adresse[@]}" "${texte[@]}"
lier fuzz_paquet_synchro "${paquet[@]}" "${texte[@]}" "$racine/types/json_lecture.cpp" "$racine/types/json_ecriture.cpp"

# New inputs go to a scratch folder; the committed seeds stay as they are.
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
cd "$sortie"
lancer() {
  local cible="$1" corpus="$2" secondes="$3" longueur="$4"
  mkdir -p "$travail/$cible"
  echo "== $cible (${secondes} s)"
  "$sortie/$cible" -max_total_time="$secondes" -rss_limit_mb=2048 -max_len="$longueur" \
    -artifact_prefix="$sortie/$cible-" "$travail/$cible" "$racine/fuzz/$corpus"
}
lancer fuzz_fichier_zarn corpus "$duree" 65536
lancer fuzz_svg corpus_svg "$duree" 65536
lancer fuzz_import_texte corpus_import_texte "$duree_import" 65536
lancer fuzz_import_balisage corpus_import_balisage "$duree_import" 65536
lancer fuzz_import_archives corpus_import_archives "$duree_import" 65536
lancer fuzz_import_image corpus_import_image "$duree_import" 4096
lancer fuzz_adresse corpus_adresse "$duree_import" 4096
lancer fuzz_paquet_synchro corpus_paquet "$duree_import" 65536
