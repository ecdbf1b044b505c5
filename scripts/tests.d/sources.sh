#!/usr/bin/env bash
# Source checks, before anything runs: the layers of the C++ tree, its formatting (clang-format with
# the repository's .clang-format), the no-break spaces of French punctuation, then what the last
# commit wrote again (`duplicates`, a tool of this machine's kind: its report is for reading and
# fails nothing).
# Prettier runs with the front end's tests (ui.sh).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$racine"

python3 scripts/couches.py "$racine"

command -v clang-format >/dev/null || { echo "clang-format introuvable (scripts/installer.sh l'installe)" >&2; exit 1; }
if ! git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 -P3 -n40 clang-format --dry-run --Werror; then
  echo "format : lance clang-format -i sur les fichiers ci-dessus" >&2
  exit 1
fi
echo "format : le C++ suit .clang-format"

# French punctuation in the interface's texts and the server's messages: a no-break space before
# ":", a narrow one before ";" "!" "?" and inside « » (the compiler's parser reads the interface's
# code, so the front end's packages must be installed: the build does it).
node ui/outils/espaces_francais.mjs

# A report, not a test: it always exits 0, and machines of another kind may not carry it.
if ! command -v duplicates >/dev/null; then
  echo "duplicates : absent de cette machine, pas de rapport"
elif git rev-parse -q --verify HEAD~1 >/dev/null; then
  duplicates --change --base HEAD~1 --seconds 120 --repo "$racine"
else
  duplicates --change --seconds 120 --repo "$racine"
fi
