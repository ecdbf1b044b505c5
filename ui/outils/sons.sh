#!/usr/bin/env bash
# Makes the interface sounds into public/sons/ (mono Ogg Vorbis, 44.1 kHz). The outputs are
# committed, so building Zarn never needs sox or oggenc; run this again only to change a sound.
#   bash outils/sons.sh            (needs the Debian packages sox and vorbis-tools)
set -euo pipefail
ui="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sortie="$ui/public/sons"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$sortie"

# -R: repeatable noise, so that running the script twice gives the same files.
S=(sox -R -V1)
F=(-r 44100 -c 1 -b 16)

# ton <fichier> <durée> <forme> <fréquence[/fin]> <amplitude> [effets sox...]
# One partial; "/" sweeps the pitch exponentially. A percussive decay unless effects say otherwise.
ton() {
  local f=$1 d=$2 forme=$3 freq=$4 amp=$5
  shift 5
  if [ $# -eq 0 ]; then set -- fade l 0.002 "$d" "$(awk -v d="$d" 'BEGIN { print d - 0.002 }')"; fi
  "${S[@]}" -n "${F[@]}" "$tmp/$f.wav" synth "$d" "$forme" "$freq" vol "$amp" "$@"
}

# bruit <fichier> <durée> <couleur> <amplitude> [effets sox...]
bruit() {
  local f=$1 d=$2 couleur=$3 amp=$4
  shift 4
  "${S[@]}" -n "${F[@]}" "$tmp/$f.wav" synth "$d" "$couleur" vol "$amp" "$@"
}

# decale <fichier> <secondes>: starts the sound later (for notes of a chord or a two-part sound).
decale() { "${S[@]}" "$tmp/$1.wav" "$tmp/$1.d.wav" pad "$2"; mv "$tmp/$1.d.wav" "$tmp/$1.wav"; }

# finir <nom> <parties...>: mixes the parts, trims the tail, peaks at -3 dBFS, encodes.
numero=1
finir() {
  local nom=$1
  shift
  local entrees=()
  for p in "$@"; do entrees+=(-v 1 "$tmp/$p.wav"); done
  if [ $# -gt 1 ]; then
    "${S[@]}" -m "${entrees[@]}" "${F[@]}" "$tmp/$nom.mix.wav"
  else
    cp "$tmp/$1.wav" "$tmp/$nom.mix.wav"
  fi
  # A short fade at both ends so that no play starts or stops on a click.
  "${S[@]}" "$tmp/$nom.mix.wav" "${F[@]}" "$tmp/$nom.wav" highpass 40 fade h 0.001 -0 0.01 gain -n -3
  # Fixed stream serial: the same input gives the same bytes.
  oggenc --quiet -q 4 --serial "$numero" -o "$sortie/$nom.ogg" "$tmp/$nom.wav"
  numero=$((numero + 1))
}

# --- tick: dry, very short ticks for secondary buttons ---
bruit ts_b 0.02 whitenoise 0.8 highpass 2500 fade l 0 0.02 0.019
ton ts_s 0.015 sine 3600 0.5
finir tick-sec ts_b ts_s

# A mouse button: a firm press and a lighter release.
ton tm_1 0.012 square 2200 0.35 lowpass 6000 fade l 0 0.012 0.011
bruit tm_b 0.01 whitenoise 0.6 bandpass 4000 1.5q fade l 0 0.01 0.009
ton tm_2 0.01 square 2600 0.18 lowpass 6000 fade l 0 0.01 0.009
decale tm_2 0.065
finir tick-souris tm_1 tm_b tm_2

# A wall switch: a low mechanical snap, then its spring.
bruit ti_b 0.03 pinknoise 0.9 bandpass 1800 2q fade l 0 0.03 0.029
ton ti_s 0.025 triangle 1300 0.6
bruit ti_r 0.02 whitenoise 0.35 highpass 3000 fade l 0 0.02 0.019
decale ti_r 0.028
finir tick-interrupteur ti_b ti_s ti_r

# --- bascule: toggles, a little more body than a tick ---
ton bn_a 0.05 square 1800 0.4 lowpass 5000 fade l 0 0.05 0.049
ton bn_b 0.04 sine 900 0.7
finir bascule-net bn_a bn_b

# Glass: inharmonic partials that ring a little.
ton bv_1 0.22 sine 2637 0.7
ton bv_2 0.15 sine 4219 0.35
ton bv_3 0.08 sine 6329 0.2
bruit bv_b 0.006 whitenoise 0.4 highpass 5000
finir bascule-verre bv_1 bv_2 bv_3 bv_b

ton bg_a 0.09 sine 700/1700 0.9 fade l 0.002 0.09 0.07
finir bascule-goutte bg_a

# --- pop: bubbly openings ---
ton pb_a 0.08 sine 260/950 0.9 fade l 0.003 0.08 0.06
ton pb_b 0.05 sine 520/1900 0.2 fade l 0.003 0.05 0.045
finir pop-bulle pb_a pb_b

# A rounder, lower drop with a small echo.
ton pg_a 0.14 sine 420/1250 0.9 fade l 0.003 0.14 0.11
ton pg_e 0.1 sine 620/1300 0.25 fade l 0.003 0.1 0.09
decale pg_e 0.07
finir pop-goutte pg_a pg_e

# A plucked string.
ton pp_a 0.16 pluck 1318.5 0.9 lowpass 6000 fade l 0 0.16 0.15
ton pp_b 0.12 pluck 2637 0.3 lowpass 6000 fade l 0 0.12 0.11
finir pop-pince pp_a pp_b

# --- impact: punches for the main buttons ---
ton il_s 0.3 sine 140/42 0.95 fade l 0.001 0.3 0.28
bruit il_b 0.14 brownnoise 0.9 lowpass 500 fade l 0 0.14 0.13
bruit il_c 0.015 whitenoise 0.5 lowpass 3500 fade l 0 0.015 0.014
finir impact-poing-lourd il_s il_b il_c

ton is_s 0.12 sine 210/70 0.9 fade l 0.001 0.12 0.11
bruit is_b 0.05 whitenoise 0.8 lowpass 2800 fade l 0 0.05 0.049
finir impact-poing-sec is_s is_b

# A hook: the swing of the arm, then the blow.
bruit ic_w 0.11 pinknoise 0.6 highpass 700 lowpass 4500 fade h 0.07 0.11 0.04
ton ic_s 0.17 sine 180/55 0.95 fade l 0.001 0.17 0.16
bruit ic_b 0.06 whitenoise 0.7 lowpass 2500 fade l 0 0.06 0.059
decale ic_s 0.1
decale ic_b 0.1
finir impact-crochet ic_w ic_s ic_b

# --- erreur: soft and falling, never harsh ---
ton ed_1 0.15 triangle 494 0.7 lowpass 2500 fade h 0.005 0.15 0.05
ton ed_2 0.24 triangle 370 0.7 lowpass 2200 fade h 0.005 0.24 0.18
decale ed_2 0.13
finir erreur-descente ed_1 ed_2

ton eo_a 0.3 sine 330 0.8 tremolo 16 35 fade h 0.012 0.3 0.22
ton eo_b 0.3 sine 660 0.15 fade h 0.012 0.3 0.25
finir erreur-douce eo_a eo_b

ton es_s 0.22 sine 125/78 0.9 fade l 0.002 0.22 0.2
bruit es_b 0.1 brownnoise 0.8 lowpass 320 fade l 0 0.1 0.095
finir erreur-sourde es_s es_b

# --- idee: rising, light ---
ton im_a 0.42 sine 523/1568 0.8 tremolo 22 20 fade q 0.02 0.42 0.2
ton im_b 0.42 triangle 1046/3136 0.18 lowpass 7000 fade q 0.05 0.42 0.25
finir idee-monte im_a im_b

# Three round notes of a chord, one after the other.
ton ir_1 0.22 sine 659.3 0.7 fade h 0.004 0.22 0.18
ton ir_2 0.22 sine 784 0.7 fade h 0.004 0.22 0.18
ton ir_3 0.26 sine 1046.5 0.7 fade h 0.004 0.26 0.22
decale ir_2 0.06
decale ir_3 0.12
finir idee-ronde ir_1 ir_2 ir_3

# --- reussite: bright, for good news ---
# A bell: the partials of a struck bar, each decaying at its own pace; a second, higher bell.
ton rc_1 0.85 sine 1046.5 0.7 fade l 0.001 0.85 0.84
ton rc_2 0.5 sine 2888 0.35 fade l 0.001 0.5 0.49
ton rc_3 0.25 sine 5651 0.15 fade l 0.001 0.25 0.24
ton rc_4 0.7 sine 1568 0.55 fade l 0.001 0.7 0.69
ton rc_5 0.35 sine 4328 0.2 fade l 0.001 0.35 0.34
decale rc_4 0.12
decale rc_5 0.12
finir reussite-carillon rc_1 rc_2 rc_3 rc_4 rc_5

# A quick major arpeggio.
ton rb_1 0.3 triangle 1046.5 0.6 lowpass 5000 fade l 0.002 0.3 0.298
ton rb_2 0.3 triangle 1318.5 0.6 lowpass 5000 fade l 0.002 0.3 0.298
ton rb_3 0.3 triangle 1568 0.6 lowpass 5000 fade l 0.002 0.3 0.298
ton rb_4 0.38 sine 2093 0.7
decale rb_2 0.06
decale rb_3 0.12
decale rb_4 0.18
finir reussite-brillant rb_1 rb_2 rb_3 rb_4

# A burst: a bright rising tone over a spray of high noise.
ton re_s 0.3 sine 1568/3136 0.7 fade l 0.002 0.3 0.27
ton re_h 0.45 sine 3136 0.35 fade l 0.002 0.45 0.43
bruit re_b 0.25 whitenoise 0.45 highpass 6000 fade l 0.001 0.25 0.24
decale re_h 0.05
finir reussite-eclat re_s re_h re_b

echo "sons : $(ls "$sortie"/*.ogg | wc -l) fichiers dans $sortie"
