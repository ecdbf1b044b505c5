#!/usr/bin/env bash
# Installs what Zarn needs on Debian 12 (as root), then builds it. Safe to run again: it only
# installs what is missing and rebuilds what changed.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

paquets=(
  build-essential cmake ninja-build ccache pkg-config git
  libboost1.81-dev libboost-url1.81-dev libcurl4-openssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  libsqlite3-dev libsqlitecpp-dev libsodium-dev libssl-dev libzip-dev zlib1g-dev libicu-dev libexpected-dev
  libsecret-1-dev libqrcodegencpp-dev libidn2-dev libpugixml-dev libpoppler-cpp-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-noto-cjk
  libgtest-dev libgmock-dev libbenchmark-dev
  nodejs npm
)
# A Node.js already on the machine (not from Debian) is kept.
if command -v node >/dev/null && command -v npm >/dev/null; then
  paquets=("${paquets[@]/nodejs}"); paquets=("${paquets[@]/npm}")
fi
if [ "${ZARN_TESTS_AUSSI:-0}" = 1 ]; then
  # sox and vorbis-tools remake the interface sounds (ui/outils/sons.sh); the build uses the committed files.
  paquets+=(chromium xvfb xdotool x11-utils imagemagick clang libclang-rt-14-dev wrk nginx hyperfine sqlite3 curl sox vorbis-tools)
fi

manquants=()
for p in "${paquets[@]}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if [ ${#manquants[@]} -gt 0 ]; then
  echo "Installation : ${manquants[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${manquants[@]}"
fi

if [ -f "$racine/ui/package-lock.json" ]; then
  (cd "$racine/ui" && { [ -d node_modules ] && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; })
fi

type="${ZARN_TYPE_BUILD:-Release}"
cmake -S "$racine" -B "$racine/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$racine/build" -j"$(nproc)"
