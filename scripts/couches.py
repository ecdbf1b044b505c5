#!/usr/bin/env python3
"""The layers of the C++ tree point one way. A unit is a top folder (`types`, `noyau`...) or a folder
or file right under `serveur/`; each belongs to one layer, lowest first. This fails on an include
from a unit to a unit of a higher layer, and on units of one layer that include each other in a
loop (two features in both directions, or around a longer circle). Tests (`tests/` folders) sit
above everything: they may include what they test from any layer.

Usage: scripts/couches.py [root]   (exit 1 and one line per fault when a rule is broken)"""
import pathlib
import re
import sys

# Lowest first. A unit named nowhere is a fault too: a new folder says where it stands.
COUCHES = [
    ("vocabulaire partagé", ["types"]),
    ("noyau", ["noyau"]),
    ("aides des tests", ["kit_test"]),
    ("lecture des manuscrits", ["import"]),
    ("transport et plateforme", ["serveur/http", "serveur/plateforme", "serveur/config"]),
    ("fiches et repères partagés", ["serveur/communs"]),
    ("fonctionnalités", [
        "serveur/ia", "serveur/mon_ia", "serveur/etat.hpp", "serveur/projets", "serveur/fichier_zarn",
        "serveur/sauvegarde", "serveur/interface", "serveur/personnages", "serveur/carte_histoire", "serveur/carte_monde",
        "serveur/univers", "serveur/pouvoir", "serveur/pouvoir_libre", "serveur/idees", "serveur/parcours",
        "serveur/scenes", "serveur/campagne", "serveur/atelier", "serveur/atelier_structure", "serveur/bible",
        "serveur/import", "serveur/rythme", "serveur/dictee", "serveur/mise_a_jour", "serveur/musique",
        "serveur/compte",
        "serveur/google",
        "serveur/rendus",
    ]),
    ("lectures transversales (mémoire de l'agent, lectures du modèle, tableau de bord)",
     ["serveur/memoire", "serveur/lectures", "serveur/bord"]),
    ("outils de l'agent", ["serveur/outils_agent", "serveur/commandes", "serveur/carte_monde_agent", "serveur/univers_agent"]),
    ("agent", ["serveur/agent"]),
    ("assemblage", ["serveur/fonctionnalites.hpp", "serveur/fonctionnalites.cpp", "serveur/lancement"]),
    ("programmes", ["app", "outils", "bench", "fuzz"]),
]

# Includes that break a rule and are still to be taken apart: none today. Never add one: move the shared
# piece down a layer instead.
RESTANTES = set()

SOURCES = (".cpp", ".hpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def couche_de(unite):
    for rang, (_, unites) in enumerate(COUCHES):
        if unite in unites:
            return rang
    return None


def unite_de(chemin):
    """The unit of a path relative to the root ('serveur/communs/fiches.hpp' -> 'serveur/personnages')."""
    parties = chemin.split("/")
    if parties[0] == "serveur" and len(parties) > 1:
        return "serveur/" + parties[1]
    return parties[0]


def inclusions(racine):
    """(unit, included unit, file, line) for each include of a project header outside tests."""
    dossiers = {u.split("/")[0] for _, unites in COUCHES for u in unites}
    for dossier in sorted(dossiers):
        for f in sorted((racine / dossier).rglob("*")):
            rel = f.relative_to(racine).as_posix()
            if f.suffix not in SOURCES or "/tests/" in "/" + rel:
                continue
            texte = f.read_text(encoding="utf-8", errors="replace")
            for m in INCLUDE.finditer(texte):
                cible = m.group(1)
                if cible.split("/")[0] not in dossiers or not (racine / cible).exists():
                    continue
                de, vers = unite_de(rel), unite_de(cible)
                if de != vers:
                    yield de, vers, rel, texte.count("\n", 0, m.start()) + 1


def boucles(aretes):
    """The strongly connected components of more than one unit (Tarjan, iterative)."""
    voisins = {}
    for a, b in aretes:
        voisins.setdefault(a, set()).add(b)
        voisins.setdefault(b, set())
    index, bas, pile, sur_pile, composantes = {}, {}, [], set(), []
    compteur = 0
    for depart in sorted(voisins):
        if depart in index:
            continue
        travail = [(depart, iter(sorted(voisins[depart])))]
        index[depart] = bas[depart] = compteur
        compteur += 1
        pile.append(depart)
        sur_pile.add(depart)
        while travail:
            noeud, suite = travail[-1]
            avance = False
            for v in suite:
                if v not in index:
                    index[v] = bas[v] = compteur
                    compteur += 1
                    pile.append(v)
                    sur_pile.add(v)
                    travail.append((v, iter(sorted(voisins[v]))))
                    avance = True
                    break
                if v in sur_pile:
                    bas[noeud] = min(bas[noeud], index[v])
            if avance:
                continue
            travail.pop()
            if travail:
                bas[travail[-1][0]] = min(bas[travail[-1][0]], bas[noeud])
            if bas[noeud] == index[noeud]:
                composante = []
                while True:
                    v = pile.pop()
                    sur_pile.discard(v)
                    composante.append(v)
                    if v == noeud:
                        break
                if len(composante) > 1:
                    composantes.append(sorted(composante))
    return composantes


def verifier(racine, restantes=None):
    restantes = RESTANTES if restantes is None else restantes
    fautes = []
    unites_vues = set()
    meme_couche = {}  # (a, b) -> first file:line
    aretes_vues = set()
    for de, vers, fichier, ligne in inclusions(racine):
        unites_vues.update((de, vers))
        aretes_vues.add((de, vers))
        cd, cv = couche_de(de), couche_de(vers)
        if cd is None or cv is None:
            continue
        if (de, vers) in restantes:
            continue
        if cv > cd:
            fautes.append(f"{fichier}:{ligne}: {de} ({COUCHES[cd][0]}) inclut {vers}, "
                          f"d'une couche au-dessus ({COUCHES[cv][0]})")
        elif cv == cd:
            meme_couche.setdefault((de, vers), f"{fichier}:{ligne}")
    for de, vers in sorted(restantes - aretes_vues):
        fautes.append(f"{de} -> {vers} n'existe plus : retire-la de RESTANTES dans scripts/couches.py")
    for u in sorted(unites_vues):
        if couche_de(u) is None:
            fautes.append(f"{u} n'a pas de couche : ajoute-le à COUCHES dans scripts/couches.py")
    for composante in boucles(meme_couche):
        dedans = set(composante)
        exemples = [f"{a} -> {b} ({ou})" for (a, b), ou in sorted(meme_couche.items()) if a in dedans and b in dedans]
        fautes.append(f"boucle d'inclusions entre {', '.join(composante)} : " + "; ".join(exemples))
    return fautes


# The interface's modules (ui/src) import each other without a circle: a screen that imports the
# registry of screens, which imports every screen, ties them all together. Type-only imports and
# imports on demand count too.
IMPORT_TS = re.compile(r"""(?:\bimport|\bexport)\b[^'"`;]*?\bfrom\s*['"]([^'"]+)['"]|\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)|^\s*import\s*['"]([^'"]+)['"]""",
                       re.M)
EXTENSIONS_TS = (".ts", ".tsx")


def module_ts(depuis, cible):
    """The file a relative import names (with or without its extension, or a folder's index)."""
    base = (depuis.parent / cible).resolve()
    for candidat in [base] + [base.with_name(base.name + e) for e in EXTENSIONS_TS] + \
            [base / ("index" + e) for e in EXTENSIONS_TS]:
        if candidat.is_file() and candidat.suffix in EXTENSIONS_TS:
            return candidat
    return None


def boucles_interface(racine):
    """The import circles between the interface's modules, tests left out."""
    src = racine / "ui" / "src"
    if not src.is_dir():
        return []
    aretes = {}
    for f in sorted(src.rglob("*")):
        if f.suffix not in EXTENSIONS_TS or ".test." in f.name:
            continue
        texte = f.read_text(encoding="utf-8", errors="replace")
        for m in IMPORT_TS.finditer(texte):
            cible = next(g for g in m.groups() if g)
            if not cible.startswith("."):
                continue
            vers = module_ts(f, cible)
            if vers is None or src.resolve() not in vers.parents:
                continue
            de_rel = f.resolve().relative_to(racine.resolve()).as_posix()
            vers_rel = vers.relative_to(racine.resolve()).as_posix()
            if de_rel == vers_rel:
                continue
            aretes.setdefault((de_rel, vers_rel), f"{de_rel}:{texte.count(chr(10), 0, m.start()) + 1}")
    fautes = []
    for composante in boucles(aretes):
        dedans = set(composante)
        exemples = [ou + f" importe {b}" for (a, b), ou in sorted(aretes.items()) if a in dedans and b in dedans]
        fautes.append(f"boucle d'imports entre {len(composante)} modules de l'interface : " + "; ".join(exemples))
    return fautes


def main():
    racine = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    fautes = verifier(racine) + boucles_interface(racine)
    for f in fautes:
        print(f)
    if fautes:
        print(f"couches : {len(fautes)} faute(s)", file=sys.stderr)
        return 1
    print("couches : les inclusions vont d'une couche vers le bas, sans boucle ; l'interface n'a pas de boucle d'imports")
    return 0


if __name__ == "__main__":
    sys.exit(main())
