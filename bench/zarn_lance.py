"""Zarn started headless for the benchmarks: its environment and its start address, read from the
banner it prints once it serves."""
import os, re, subprocess

BANNIERE = re.compile(rb"Ouvre Zarn dans le navigateur : http://127\.0\.0\.1:(\d+)/\?k=([A-Za-z0-9_-]+)")


def environnement(donnees, en_plus=None):
    """Headless on a free port over `donnees`, secrets in memory, links logged, warnings only."""
    return {"PATH": os.environ.get("PATH", ""), "ZARN_DONNEES": donnees, "ZARN_PORT": "0",
            "ZARN_SANS_FENETRE": "1", "NO_COLOR": "1", "ZARN_COFFRE": "memoire", "ZARN_OUVREUR": "journal",
            "ZARN_JOURNAL": "warn", **(en_plus or {})}


def lancer(binaire, env):
    """Starts the program; the process, its port and its session token once it printed its address."""
    p = subprocess.Popen([binaire], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    while True:
        ligne = p.stdout.readline()
        m = BANNIERE.search(ligne)
        if m:
            return p, int(m.group(1)), m.group(2).decode()
        if not ligne:
            p.wait()
            raise SystemExit("zarn n'a pas affiché son adresse")
