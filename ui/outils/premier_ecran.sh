#!/usr/bin/env bash
# First screen of the interface: the real zarn headless on a fresh data directory, then
# ui/outils/premier_ecran.mjs (median of fresh-profile loads against a one-line page, same run).
# Settings: ZARN_BINAIRE (default build/app/zarn), CHARGEMENTS (5).
set -euo pipefail
ici="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec bash "$ici/avec_zarn.sh" bash -c 'node outils/premier_ecran.mjs "$ZARN_ADRESSE" "${CHARGEMENTS:-5}"'
