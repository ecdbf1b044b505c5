#!/usr/bin/env python3
"""Two definitions of one type name in one namespace, in different files, make an ODR violation
that neither the compiler nor the linker reports (a record laid out two ways: a crash at run time).
This lists every struct, class and enum defined at namespace scope in the C++ sources (and the
aliases of headers) and fails when a fully qualified name is defined in two files. Test folders
count: a test binary links the tests of many features and the libraries under them. Anonymous
namespaces are skipped."""
import pathlib
import re
import sys

racine = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
DOSSIERS = ["types", "noyau", "import", "serveur", "app", "kit_test", "bench", "outils", "fuzz"]
ouvre = re.compile(r"^namespace\s*([\w:]*)\s*\{")
ferme = re.compile(r"^\}\s*//\s*namespace")
# A definition at namespace scope (not Outer::Inner, not a forward declaration); aliases only in
# headers, where they name one thing for every file.
definition = re.compile(r"^(?:struct|class|enum class|enum)\s+(\w+)(?!\w|::)(?:\s+final)?\s*(?::[^:;{][^;{]*)?\{")
alias = re.compile(r"^using\s+(\w+)\s*=")
# Constants and variables a header shares (two of one name are two objects of one symbol).
variable = re.compile(r"^(?:inline\s+)?(?:constexpr|extern\s+const|extern)\s[^=;(]*?\b(\w+)\s*(?:\{|=|;)")

vus = {}
for dossier in DOSSIERS:
    for f in sorted((racine / dossier).rglob("*")):
        if f.suffix not in (".hpp", ".cpp"):
            continue
        pile = []
        for ligne in f.read_text(encoding="utf-8", errors="replace").splitlines():
            m = ouvre.match(ligne)
            if m:
                pile.append(m.group(1) or "<anonyme>")
                continue
            if ferme.match(ligne):
                if pile:
                    pile.pop()
                continue
            if "<anonyme>" in pile or not pile:
                continue
            d = definition.match(ligne) or (f.suffix == ".hpp" and (alias.match(ligne) or variable.match(ligne)))
            if d:
                nom = "::".join(pile) + "::" + d.group(1)
                vus.setdefault(nom, set()).add(str(f.relative_to(racine)))

doublons = {n: fichiers for n, fichiers in vus.items() if len(fichiers) > 1}
for nom, fichiers in sorted(doublons.items()):
    print(f"{nom} défini dans : {', '.join(sorted(fichiers))}")
sys.exit(1 if doublons else 0)
