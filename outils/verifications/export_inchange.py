#!/usr/bin/env python3
"""An export run again over the same text leaves its file untouched (the front end, which depends on
it, is not rebuilt), and rewrites a file whose text differs. Usage: export_inchange.py <exporter>..."""
import os
import pathlib
import subprocess
import sys
import tempfile

fautes = []
for programme in sys.argv[1:]:
    nom = pathlib.Path(programme).name
    with tempfile.TemporaryDirectory() as d:
        cible = pathlib.Path(d) / "sous" / "export.json"
        subprocess.run([programme, str(cible)], check=True)
        texte = cible.read_bytes()
        if not texte.startswith(b"{"):
            fautes.append(f"{nom} : pas de JSON écrit")
            continue
        os.utime(cible, ns=(1_000_000_000, 1_000_000_000))
        subprocess.run([programme, str(cible)], check=True)
        if cible.stat().st_mtime_ns != 1_000_000_000:
            fautes.append(f"{nom} : le même texte a réécrit le fichier")
        cible.write_bytes(texte[:-2])
        subprocess.run([programme, str(cible)], check=True)
        if cible.read_bytes() != texte:
            fautes.append(f"{nom} : un fichier différent n'a pas été réécrit")
        if any(p.name != "export.json" for p in cible.parent.iterdir()):
            fautes.append(f"{nom} : un fichier provisoire est resté")
for f in fautes:
    print(f)
sys.exit(1 if fautes or len(sys.argv) < 2 else 0)
