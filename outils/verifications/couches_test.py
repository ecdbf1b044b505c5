#!/usr/bin/env python3
"""The layer check (scripts/couches.py) on small trees: it passes a tree whose includes go down, and
names the file and line of an upward include, a loop between features, an unplaced folder and a
stale exception; and an import circle between the interface's modules. Usage: couches_test.py <source root>"""
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(sys.argv[1]) / "scripts"))
import couches  # noqa: E402


def arbre(fichiers):
    d = pathlib.Path(tempfile.mkdtemp())
    for chemin, includes in fichiers.items():
        f = d / chemin
        f.parent.mkdir(parents=True, exist_ok=True)
        f.write_text("".join(f'#include "{i}"\n' for i in includes) + "int x;\n")
    return d


BASE = {
    "types/json.hpp": [],
    "noyau/erreur.hpp": ["types/json.hpp"],
    "serveur/http/routeur.hpp": ["noyau/erreur.hpp"],
    "serveur/projets/projets.hpp": ["serveur/http/routeur.hpp"],
    "serveur/scenes/scenes.cpp": ["serveur/projets/projets.hpp"],
    "serveur/memoire/memoire.hpp": ["serveur/scenes/scenes.cpp"],
    "serveur/agent/fil.hpp": ["serveur/memoire/memoire.hpp"],
    "serveur/projets/tests/p_test.cpp": ["serveur/agent/fil.hpp"],
}

CAS = [
    ("tout descend", {}, set(), []),
    ("inclusion montante", {"serveur/projets/lecture.cpp": ["noyau/erreur.hpp", "serveur/agent/fil.hpp"]}, set(),
     ["serveur/projets/lecture.cpp:2: serveur/projets (fonctionnalités) inclut serveur/agent"]),
    ("boucle entre deux fonctionnalités", {"serveur/projets/retour.hpp": ["serveur/scenes/scenes.cpp"]}, set(),
     ["boucle d'inclusions entre serveur/projets, serveur/scenes"]),
    ("dossier sans couche", {"serveur/nouveau/a.hpp": ["serveur/http/routeur.hpp"]}, set(),
     ["serveur/nouveau n'a pas de couche"]),
    ("exception tenue", {"serveur/projets/lecture.cpp": ["serveur/agent/fil.hpp"]},
     {("serveur/projets", "serveur/agent")}, []),
    ("exception périmée", {}, {("serveur/projets", "serveur/agent")},
     ["serveur/projets -> serveur/agent n'existe plus"]),
]

echecs = 0
for nom, ajouts, restantes, attendus in CAS:
    fautes = couches.verifier(arbre({**BASE, **ajouts}), restantes)
    manque = [a for a in attendus if not any(f.startswith(a) for f in fautes)]
    if manque or len(fautes) != len(attendus):
        echecs += 1
        print(f"ÉCHEC {nom} : attendu {attendus}, obtenu {fautes}")


def interface(fichiers):
    d = pathlib.Path(tempfile.mkdtemp())
    for chemin, texte in fichiers.items():
        f = d / "ui" / "src" / chemin
        f.parent.mkdir(parents=True, exist_ok=True)
        f.write_text(texte)
    return d


# A router, a registry of screens loading them on demand, a screen and the leaf of route types.
UI = {
    "routes.ts": "export type Route = { nom: 'A' };\n",
    "ecrans.ts": "import type { Route } from './routes';\nexport const M = { A: () => import('./a/ecran_a') };\n",
    "a/ecran_a.tsx": "import type { Route } from '../routes';\nimport { x } from 'solid-js';\nexport default 1;\n",
    "app.tsx": "import { M } from './ecrans';\nimport './style.css';\n",
    "a/ecran_a.test.ts": "import E from './ecran_a';\nimport { M } from '../ecrans';\n",
}

CAS_UI = [
    ("sans boucle", {}, []),
    ("un écran importe le registre (type seul)",
     {"a/ecran_a.tsx": "import type { M } from '../ecrans';\nexport default 1;\n"},
     ["boucle d'imports entre 2 modules de l'interface : ui/src/a/ecran_a.tsx:1 importe ui/src/ecrans.ts"]),
    ("boucle par un dossier et un export", {
        "routes.ts": "export { y } from './a';\n",
        "a/index.ts": "export * from '../app';\n",
        "app.tsx": "import { M } from './ecrans';\n",
    }, ["boucle d'imports entre 5 modules de l'interface"]),
]

for nom, ajouts, attendus in CAS_UI:
    fautes = couches.boucles_interface(interface({**UI, **ajouts}))
    manque = [a for a in attendus if not any(f.startswith(a) for f in fautes)]
    if manque or len(fautes) != len(attendus):
        echecs += 1
        print(f"ÉCHEC {nom} : attendu {attendus}, obtenu {fautes}")
print(f"{len(CAS) + len(CAS_UI) - echecs} passed, {echecs} failed")
sys.exit(1 if echecs else 0)
