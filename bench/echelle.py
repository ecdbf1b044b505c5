#!/usr/bin/env python3
"""The server at scale: the real zarn on the long-story fixture at 1x and 4x (remplir_histoire
--complet --facteur N), side by side.

For each scale: every read of the screens (median of --mesures runs after --chauffe warm-ups,
with its reply size, and how much faster its processor time grows than its reply: at most 1.3x),
the workshop page and a box write, resident memory (idle, after the read
suite, after five tours of the screens, after --repos seconds of rest), a backup on request
against VACUUM INTO + fsync of the same file, a short read issued during the backup and during an
export, the first read after a start, the filing of a work session, and the copies left by
starts and stops without changes.

Usage: bench/echelle.py [--zarn build/app/zarn] [--remplir build/bench/remplir_histoire]
       [--facteurs 1,4] [--mesures 20] [--chauffe 3] [--repos 30] [--fixtures DIR] [--json FILE]
       [--lectures-seules] [--lectures bord,atelier,...] [--env NOM=VALEUR]
The fixtures are built once per scale into --fixtures (default: a folder in /tmp) and copied for
each run, so two binaries can be compared on the same data."""
import argparse, http.client, json, os, re, shutil, signal, sqlite3, statistics, subprocess, sys, tempfile
import threading, time

MOTIF = re.compile(rb"Ouvre Zarn dans le navigateur : http://127\.0\.0\.1:(\d+)/\?k=([A-Za-z0-9_-]+)")
RACINE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# Added to the server's environment by --env NAME=VALUE (a setting compared against its default).
ENV_EN_PLUS = {}


def environnement(donnees):
    return {"PATH": os.environ.get("PATH", ""), "ZARN_DONNEES": donnees, "ZARN_PORT": "0",
            "ZARN_SANS_FENETRE": "1", "NO_COLOR": "1", "ZARN_COFFRE": "memoire", "ZARN_OUVREUR": "journal",
            "ZARN_JOURNAL": "warn", **ENV_EN_PLUS}


class Zarn:
    """The program started headless on a data directory, and a client on its session."""

    def __init__(self, binaire, donnees):
        self.debut = time.perf_counter()
        self.p = subprocess.Popen([binaire], env=environnement(donnees), stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        while True:
            ligne = self.p.stdout.readline()
            m = MOTIF.search(ligne)
            if m:
                break
            if not ligne:
                raise SystemExit("zarn n'a pas affiché son adresse")
        self.port, self.jeton = int(m.group(1)), m.group(2).decode()
        self.banniere = time.perf_counter() - self.debut
        self.c = self.client()

    def client(self):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)

    def appel(self, methode, chemin, corps=None, c=None):
        entetes = {"x-zarn-jeton": self.jeton, "origin": f"http://127.0.0.1:{self.port}"}
        if corps is not None:
            entetes["content-type"] = "application/json"
            corps = json.dumps(corps)
        for essai in range(2):
            connexion = c or self.c
            try:
                debut = time.perf_counter()
                connexion.request(methode, "/api" + chemin, corps, entetes)
                r = connexion.getresponse()
                octets = r.read()
                duree = (time.perf_counter() - debut) * 1000
                break
            except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError):
                # The server closes a connection left idle for 30 s: once more on a new one.
                if essai or c is not None:
                    raise
                self.c = self.client()
        if r.status != 200:
            raise SystemExit(f"{methode} {chemin} : {r.status} {octets[:200]!r}")
        return duree, octets

    def cpu_ms(self):
        """The process's CPU time so far (user and system), in ms: steadier than wall time on a busy
        machine."""
        with open(f"/proc/{self.p.pid}/stat") as f:
            champs = f.read().rsplit(")", 1)[1].split()
        return (int(champs[11]) + int(champs[12])) * 1000 / os.sysconf("SC_CLK_TCK")

    def rss_mo(self):
        with open(f"/proc/{self.p.pid}/status") as f:
            for l in f:
                if l.startswith("VmRSS:"):
                    return int(l.split()[1]) / 1024

    def arreter(self):
        self.p.send_signal(signal.SIGINT)
        debut = time.perf_counter()
        self.p.wait()
        return (time.perf_counter() - debut) * 1000


def mediane(zarn, methode, chemin, mesures, chauffe, corps=None):
    """Median wall time, reply size and mean CPU time of the server per call."""
    for _ in range(chauffe):
        zarn.appel(methode, chemin, corps)
    durees, taille = [], 0
    cpu = zarn.cpu_ms()
    for _ in range(mesures):
        d, octets = zarn.appel(methode, chemin, corps)
        durees.append(d)
        taille = len(octets)
    return statistics.median(durees), taille, (zarn.cpu_ms() - cpu) / mesures


def ids_fixture(base):
    """The ids the reads name, read from the fixture's database."""
    db = sqlite3.connect(f"file:{base}?mode=ro", uri=True)
    m = db.execute("SELECT id FROM manga WHERE titre = 'Histoire longue'").fetchone()[0]
    perso = db.execute("SELECT id FROM fiche WHERE manga_id = ? AND genre = 'personnage' ORDER BY id LIMIT 1 OFFSET 7",
                       (m,)).fetchone()[0]
    fiche = db.execute("SELECT id FROM fiche WHERE manga_id = ? ORDER BY id LIMIT 1 OFFSET 3", (m,)).fetchone()[0]
    chapitres = [r[0] for r in db.execute(
        "SELECT ch.id FROM chapitre ch JOIN arc a ON a.id = ch.arc_id WHERE a.manga_id = ? ORDER BY ch.id", (m,))]
    db.close()
    return m, perso, fiche, chapitres[len(chapitres) // 3]


def lectures(m, perso, fiche, chapitre):
    """Every read of the project's screens, by name."""
    p = f"/mangas/{m}"
    return {
        "apercu": p, "profil": f"{p}/profil", "bord": f"{p}/bord",
        "personnages": f"{p}/personnages", "personnage": f"{p}/personnages/{perso}",
        "fiches": f"{p}/fiches", "fiche": f"{p}/fiches/{fiche}", "idees": f"{p}/idees", "reserve": f"{p}/reserve",
        "idees_page_premiere": f"{p}/idees/page?liste=rangees",
        "idees_page_loin": f"{p}/idees/page?liste=rangees&debut=10000",
        "idees_page_reserve": f"{p}/idees/page?liste=reserve", "resumes": f"{p}/resumes",
        "histoire": f"{p}/histoire", "monde": f"{p}/monde", "niveau_chapitre": f"{p}/niveau/chapitre/{chapitre}",
        "campagne": f"{p}/campagne?jour=2025-06-01", "scenes": f"{p}/scenes",
        "atelier": f"{p}/atelier", "atelier_tovik": f"{p}/atelier/tovik",
        "univers": f"{p}/univers", "pouvoir": f"{p}/pouvoir",
        "bible": f"{p}/bible", "discussions": f"{p}/discussions", "cherche": f"{p}/cherche?q=sec",
        "agent": f"{p}/agent",
    }


# Thirteen screens, each by the reads it makes when shown.
ECRANS = [["apercu", "bord"], ["personnages"], ["personnage"], ["fiches", "idees_page_premiere", "scenes"],
          ["idees_page_reserve"], ["fiche", "resumes"], ["campagne", "histoire"], ["monde"],
          ["monde", "niveau_chapitre"], ["univers"], ["campagne", "atelier"], ["scenes"], ["pouvoir"]]


def copie_vacuum(base, dossier):
    """VACUUM INTO + fsync of the live file from a connection of its own, as the anchor."""
    cible = os.path.join(dossier, "ancre.sqlite")
    if os.path.exists(cible):
        os.remove(cible)
    debut = time.perf_counter()
    db = sqlite3.connect(base)
    db.execute("VACUUM INTO ?", (cible,))
    db.close()
    fd = os.open(cible, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
    duree = (time.perf_counter() - debut) * 1000
    os.remove(cible)
    return duree


def lecture_pendant(zarn, methode, chemin, lecture, delai):
    """The time of `lecture` issued `delai` seconds into a call of `chemin`, and the call's own time."""
    resultat = {}

    def longue():
        resultat["longue"] = zarn.appel(methode, chemin, c=zarn.client())[0]

    t = threading.Thread(target=longue)
    t.start()
    time.sleep(delai)
    courte, _ = zarn.appel("GET", lecture, c=zarn.client())
    t.join()
    return courte, resultat["longue"]


def sauvegardes(donnees):
    dossier = os.path.join(donnees, "sauvegardes")
    return sorted(n for n in os.listdir(dossier) if n.startswith("zarn-") and n.endswith(".sqlite")) \
        if os.path.isdir(dossier) else []


def fixture(remplir, dossier, facteur):
    cible = os.path.join(dossier, f"x{facteur}")
    if not os.path.exists(os.path.join(cible, "zarn.sqlite")):
        os.makedirs(cible, exist_ok=True)
        debut = time.perf_counter()
        subprocess.run([remplir, cible, "--complet", "--facteur", str(facteur)], check=True, stdout=subprocess.DEVNULL)
        db = sqlite3.connect(os.path.join(cible, "zarn.sqlite"))
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        db.close()
        print(f"  fixture {facteur}x construite en {time.perf_counter() - debut:.0f} s", file=sys.stderr)
    return cible


def mesurer(args, facteur):
    source = fixture(args.remplir, args.fixtures, facteur)
    donnees = tempfile.mkdtemp(prefix=f"zarn-echelle-{facteur}x-")
    shutil.copytree(source, donnees, dirs_exist_ok=True)
    os.chmod(donnees, 0o700)
    base = os.path.join(donnees, "zarn.sqlite")
    m, perso, fiche, chapitre = ids_fixture(base)
    routes = lectures(m, perso, fiche, chapitre)
    r = {"facteur": facteur, "octets_base": os.path.getsize(base), "lectures": {}}
    try:
        # The first start copies the database (no backup yet): the first read waits for it or not.
        z = Zarn(args.zarn, donnees)
        r["premiere_lecture_ms"] = z.appel("GET", routes["apercu"])[0]
        r["rss_repos_mo"] = z.rss_mo()
        # The start copy runs beside the first reads: its processor time would count as theirs.
        limite = time.perf_counter() + 300
        while not sauvegardes(donnees) and time.perf_counter() < limite:
            time.sleep(0.1)
        for nom, chemin in routes.items():
            if args.lectures and nom not in args.lectures:
                continue
            r["lectures"][nom] = mediane(z, "GET", chemin, args.mesures, args.chauffe)
            print(f"  {facteur}x {nom:22} {r['lectures'][nom][0]:9.2f} ms {r['lectures'][nom][1]:>10} o "
                  f"{r['lectures'][nom][2]:7.1f} ms cpu", file=sys.stderr)
        r["rss_apres_lectures_mo"] = z.rss_mo()
        if args.lectures_seules:
            # The box write answers the whole workshop page: measured with the reads, last (it adds ideas).
            r["boite_ms"] = mediane(z, "POST", f"/mangas/{m}/atelier/boite", args.mesures, args.chauffe,
                                    {"texte": "Une idée de plus pour la boîte"})
            print(f"  {facteur}x {'boite (POST)':22} {r['boite_ms'][0]:9.2f} ms {r['boite_ms'][1]:>10} o "
                  f"{r['boite_ms'][2]:7.1f} ms cpu", file=sys.stderr)
            r["rss_apres_boite_mo"] = z.rss_mo()
            print(f"  {facteur}x mémoire : repos {r['rss_repos_mo']:.0f} Mo, après les lectures "
                  f"{r['rss_apres_lectures_mo']:.0f} Mo, après les ajouts {r['rss_apres_boite_mo']:.0f} Mo",
                  file=sys.stderr)
            z.arreter()
            return r
        z.arreter()

        # Memory over five tours of the screens, on a fresh process.
        z = Zarn(args.zarn, donnees)
        z.appel("GET", routes["apercu"])
        r["rss_depart_tours_mo"] = z.rss_mo()
        debut = time.perf_counter()
        for _ in range(5):
            for ecran in ECRANS:
                for nom in ecran:
                    z.appel("GET", routes[nom])
        r["tours_s"] = time.perf_counter() - debut
        r["rss_apres_tours_mo"] = z.rss_mo()
        time.sleep(args.repos)
        r["rss_apres_repos_mo"] = z.rss_mo()

        # The workshop: its page, then one idea added to the box (each answers the whole page).
        r["atelier_ms"] = mediane(z, "GET", routes["atelier"], args.mesures, args.chauffe)
        r["boite_ms"] = mediane(z, "POST", f"/mangas/{m}/atelier/boite", args.mesures, args.chauffe,
                                {"texte": "Une idée de plus pour la boîte"})

        # A backup on request against VACUUM INTO + fsync, each a median.
        copies = [z.appel("POST", "/sauvegardes")[0] for _ in range(args.chauffe + args.mesures_copie)]
        r["sauvegarde_ms"] = statistics.median(copies[args.chauffe:])
        ancres = [copie_vacuum(base, donnees) for _ in range(args.chauffe + args.mesures_copie)]
        r["vacuum_into_ms"] = statistics.median(ancres[args.chauffe:])
        # A short read issued a fifth of the way into a backup and into an export.
        r["lecture_seule_ms"] = mediane(z, "GET", routes["profil"], args.mesures, args.chauffe)[0]
        r["lecture_pendant_sauvegarde_ms"], _ = lecture_pendant(z, "POST", "/sauvegardes", routes["profil"],
                                                                r["sauvegarde_ms"] / 5000)
        export = z.appel("GET", f"/mangas/{m}/fichier-zarn")[0]
        r["lecture_pendant_export_ms"], r["export_ms"] = lecture_pendant(z, "GET", f"/mangas/{m}/fichier-zarn",
                                                                         routes["profil"], export / 5000)
        # Filing the open session (its notebook of 30 ideas, all to the reserve).
        _, carnet = z.appel("POST", f"/mangas/{m}/seance")
        carnet = json.loads(carnet)
        decisions = [{"idee_id": i["id"], "rangement": {"vers": "reserve"}} for i in carnet["idees"]]
        r["rangement_seance_ms"] = z.appel("POST", f"/mangas/{m}/seance/{carnet['seance']['id']}/rangement",
                                           decisions)[0]
        r["arret_ms"] = z.arreter()

        # Starts and stops without any change: how many copies they leave.
        avant = len(sauvegardes(donnees))
        for _ in range(3):
            z = Zarn(args.zarn, donnees)
            z.appel("GET", routes["apercu"])
            z.arreter()
        r["copies_trois_redemarrages"] = len(sauvegardes(donnees)) - avant
    finally:
        shutil.rmtree(donnees, ignore_errors=True)
    return r


def rapport(resultats):
    a, b = resultats[0], resultats[-1]
    fa, fb = a["facteur"], b["facteur"]
    print(f"base : {a['octets_base'] / 1e6:.0f} Mo à {fa}x, {b['octets_base'] / 1e6:.0f} Mo à {fb}x")
    print(f"{'lecture':22} {'ms ' + str(fa) + 'x':>9} {'ms ' + str(fb) + 'x':>9} {'cpu ' + str(fa) + 'x':>9} "
          f"{'cpu ' + str(fb) + 'x':>9} {'octets ' + str(fa) + 'x':>11} {'octets ' + str(fb) + 'x':>11} "
          f"{'temps':>7} {'cpu':>7} {'réponse':>8} {'cpu/rép.':>8}")
    for nom in a["lectures"]:
        if nom not in b["lectures"]:
            continue
        ta, oa, ca = a["lectures"][nom]
        tb, ob, cb = b["lectures"][nom]
        # How much faster the processor time grows than the reply: the goal is at most 1.3.
        relatif = (cb / ca) / (ob / oa) if ca and oa and ob else float("nan")
        print(f"{nom:22} {ta:9.2f} {tb:9.2f} {ca:9.1f} {cb:9.1f} {oa:11} {ob:11} {tb / ta:6.1f}x "
              f"{cb / ca if ca else float('nan'):6.1f}x {ob / oa:7.1f}x {relatif:7.2f}x"
              f"{'' if relatif <= 1.3 else '  > 1.3'}")
    if "tours_s" not in b and "boite_ms" in a and "boite_ms" in b:
        (ta, oa, ca), (tb, ob, cb) = a["boite_ms"], b["boite_ms"]
        print(f"{'boite (POST)':22} {ta:9.2f} {tb:9.2f} {ca:9.1f} {cb:9.1f} {oa:11} {ob:11} {tb / ta:6.1f}x "
              f"{cb / ca if ca else float('nan'):6.1f}x {ob / oa:7.1f}x")
    for r in resultats:
        if "tours_s" not in r:
            continue
        f = r["facteur"]
        print(f"--- {f}x")
        print(f"première lecture après le départ : {r['premiere_lecture_ms']:.1f} ms")
        print(f"mémoire : repos {r['rss_repos_mo']:.0f} Mo, après les lectures {r['rss_apres_lectures_mo']:.0f} Mo ; "
              f"tours : départ {r['rss_depart_tours_mo']:.0f} Mo, après 5 tours {r['rss_apres_tours_mo']:.0f} Mo "
              f"({r['tours_s']:.1f} s), après le repos {r['rss_apres_repos_mo']:.0f} Mo")
        print(f"atelier : GET {r['atelier_ms'][0]:.1f} ms ({r['atelier_ms'][1]} o, {r['atelier_ms'][2]:.0f} ms cpu), "
              f"ajout à la boîte {r['boite_ms'][0]:.1f} ms ({r['boite_ms'][1]} o, {r['boite_ms'][2]:.0f} ms cpu)")
        print(f"sauvegarde : {r['sauvegarde_ms']:.0f} ms contre VACUUM INTO + fsync {r['vacuum_into_ms']:.0f} ms "
              f"({r['sauvegarde_ms'] / r['vacuum_into_ms']:.2f}x)")
        print(f"lecture de {r['lecture_seule_ms']:.2f} ms : {r['lecture_pendant_sauvegarde_ms']:.1f} ms pendant une "
              f"sauvegarde, {r['lecture_pendant_export_ms']:.1f} ms pendant un export ({r['export_ms']:.0f} ms)")
        print(f"rangement d'une séance : {r['rangement_seance_ms']:.0f} ms ; arrêt : {r['arret_ms']:.0f} ms ; "
              f"copies laissées par 3 départs et arrêts sans changement : {r['copies_trois_redemarrages']}")


def principal():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("--zarn", default=os.path.join(RACINE, "build/app/zarn"))
    a.add_argument("--remplir", default=os.path.join(RACINE, "build/bench/remplir_histoire"))
    a.add_argument("--facteurs", default="1,4")
    a.add_argument("--mesures", type=int, default=20)
    a.add_argument("--mesures-copie", type=int, default=None, help="backups and anchors (default: --mesures)")
    a.add_argument("--chauffe", type=int, default=3)
    a.add_argument("--repos", type=float, default=30)
    a.add_argument("--fixtures", default=os.path.join(tempfile.gettempdir(), "zarn-echelle-fixtures"))
    a.add_argument("--lectures-seules", action="store_true",
                   help="only the reads of the screens, then the box write")
    a.add_argument("--lectures", type=lambda t: set(t.split(",")), default=None,
                   help="only these reads, by name (comma-separated)")
    a.add_argument("--env", action="append", default=[], metavar="NOM=VALEUR",
                   help="added to the server's environment (repeatable)")
    a.add_argument("--json")
    args = a.parse_args()
    if args.mesures_copie is None:
        args.mesures_copie = args.mesures
    for paire in args.env:
        nom, egal, valeur = paire.partition("=")
        if not egal or not nom:
            raise SystemExit(f"--env attend NOM=VALEUR : {paire}")
        ENV_EN_PLUS[nom] = valeur
    for chemin in (args.zarn, args.remplir):
        if not os.access(chemin, os.X_OK):
            raise SystemExit(f"introuvable : {chemin} (construire d'abord)")
    resultats = []
    for facteur in args.facteurs.split(","):
        resultats.append(mesurer(args, int(facteur)))
        if args.json:
            with open(args.json, "w") as f:
                json.dump(resultats, f, indent=1)
    rapport(resultats)


if __name__ == "__main__":
    principal()
