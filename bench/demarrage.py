#!/usr/bin/env python3
"""Time from process start to the first 200 on /api/sante (existing database), and idle
resident memory, beside Python's http.server started the same way (time to its first 200 on /),
runs interleaved. Several builds may be given to compare them in one run; the goals are for each:
at most half of http.server's time, under 22 MB at rest.
Usage: bench/demarrage.py [build/app/zarn ...] [runs]"""
import http.client, re, signal, statistics, subprocess, sys, tempfile, time

from zarn_lance import environnement, lancer as lancer_zarn

def lancer(binaire, env):
    """Starts the program; returns it and the time until /api/sante first answered 200."""
    debut = time.perf_counter()
    p, port, jeton = lancer_zarn(binaire, env)
    while True:
        try:
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
            c.request("GET", "/api/sante", headers={"x-zarn-jeton": jeton})
            if c.getresponse().status == 200:
                break
        except OSError:
            pass
    return p, time.perf_counter() - debut

def rss_ko(pid):
    with open(f"/proc/{pid}/status") as f:
        for l in f:
            if l.startswith("VmRSS:"):
                return int(l.split()[1])

def lancer_python(dossier):
    """Python's http.server on a free port; returns it and the time until / first answered 200."""
    debut = time.perf_counter()
    p = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                          "--directory", dossier], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    ligne = p.stdout.readline()
    m = re.search(rb"port (\d+)", ligne)
    if not m:
        raise SystemExit("http.server n'a pas dit son port")
    port = int(m.group(1))
    while True:
        try:
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
            c.request("GET", "/")
            if c.getresponse().status == 200:
                break
        except OSError:
            pass
    return p, time.perf_counter() - debut


def principal():
    args = sys.argv[1:]
    essais = int(args.pop()) if args and args[-1].isdigit() else 20
    binaires = args or ["build/app/zarn"]
    envs = {b: environnement(tempfile.mkdtemp(prefix="zarn-bench-")) for b in binaires}
    for b in binaires:
        p, _ = lancer(b, envs[b])  # creates and migrates the database once
        p.send_signal(signal.SIGINT); p.wait()
    vide = tempfile.mkdtemp(prefix="zarn-bench-http-")
    durees = {b: [] for b in binaires}
    memoires = {b: [] for b in binaires}
    python = []
    for _ in range(essais):
        for b in binaires:
            p, d = lancer(b, envs[b])
            durees[b].append(d * 1000)
            time.sleep(1.0)
            memoires[b].append(rss_ko(p.pid) / 1024)
            p.send_signal(signal.SIGINT); p.wait()
        p, d = lancer_python(vide)
        python.append(d * 1000)
        p.terminate(); p.wait()
    ref = statistics.median(python)
    print(f"http.server de Python jusqu'au premier 200 : médiane {ref:.1f} ms "
          f"(min {min(python):.1f}, max {max(python):.1f}, {essais} essais)")
    for b in binaires:
        d, m = statistics.median(durees[b]), statistics.median(memoires[b])
        print(f"{b} :")
        print(f"  démarrage jusqu'au premier 200 : médiane {d:.1f} ms (min {min(durees[b]):.1f}, "
              f"max {max(durees[b]):.1f}), {d / ref:.2f}x http.server (objectif <= 0.50) "
              f"{'ok' if d / ref <= 0.5 else 'MANQUÉ'}")
        print(f"  mémoire résidente au repos : médiane {m:.1f} Mo (objectif < 22) {'ok' if m < 22 else 'MANQUÉ'}")


if __name__ == "__main__":
    principal()
