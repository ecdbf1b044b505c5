#!/usr/bin/env python3
"""Start-up time to the first 200 on /api/sante with no old map waiting, and with old maps of the
first map editor waiting for the takeover (each run finds them waiting again).
Usage: bench/demarrage_cartes.py [build/app/zarn] [runs] [old maps]"""
import os, signal, sqlite3, statistics, struct, sys, tempfile

from demarrage import environnement, lancer as lancer_programme

binaire = sys.argv[1] if len(sys.argv) > 1 else "build/app/zarn"
essais = int(sys.argv[2]) if len(sys.argv) > 2 else 10
anciennes = int(sys.argv[3]) if len(sys.argv) > 3 else 10
donnees = tempfile.mkdtemp(prefix="zarn-bench-reprise-")
env = environnement(donnees)

def lancer():
    p, duree = lancer_programme(binaire, env)
    p.send_signal(signal.SIGINT); p.wait()
    return duree * 1000

lancer()  # creates and migrates the database
base = sqlite3.connect(os.path.join(donnees, "zarn.sqlite"))
base.execute("INSERT INTO manga (titre) VALUES ('Atlas')")
png = b"\x89PNG\r\n\x1a\n" + struct.pack(">I4sII", 13, b"IHDR", 4000, 3000) + b"\0" * (2 * 1024 * 1024)
for k in range(anciennes):
    cur = base.execute("INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (1, ?, 'image/png', ?)",
                       (f"Carte {k}", png))
    for i in range(100):
        base.execute("INSERT INTO epingle (carte_id, x, y, libelle) VALUES (?, ?, ?, ?)",
                     (cur.lastrowid, (i % 10) / 10, (i // 10) / 10, f"Lieu {i}"))
    for i in range(20):
        base.execute("INSERT INTO trace (carte_id, genre, points) VALUES (?, 'zone', '[[0.1,0.1],[0.5,0.1],[0.3,0.4]]')",
                     (cur.lastrowid,))
base.commit()

def remettre_en_attente():
    base.execute("DELETE FROM carte_reprise")
    base.execute("DELETE FROM lore_image")
    base.execute("DELETE FROM lore_carte")
    base.commit()

avec = []
for _ in range(essais):
    remettre_en_attente()
    avec.append(lancer())
sans = [lancer() for _ in range(essais)]
for nom, d in (("sans ancienne carte", sans), (f"avec {anciennes} anciennes cartes de 2 Mio", avec)):
    print(f"démarrage {nom} : médiane {statistics.median(d):.1f} ms (min {min(d):.1f}, max {max(d):.1f}, {essais} essais)")
