#!/usr/bin/env python3
"""Time from process start to the first 200 on /api/sante (existing database), and idle
resident memory. Usage: bench/demarrage.py [build/app/zarn] [runs]"""
import http.client, signal, statistics, sys, tempfile, time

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

def principal():
    binaire = sys.argv[1] if len(sys.argv) > 1 else "build/app/zarn"
    essais = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    env = environnement(tempfile.mkdtemp(prefix="zarn-bench-"))
    p, _ = lancer(binaire, env)  # creates and migrates the database once
    p.send_signal(signal.SIGINT); p.wait()
    durees, memoires = [], []
    for _ in range(essais):
        p, d = lancer(binaire, env)
        durees.append(d * 1000)
        time.sleep(1.0)
        memoires.append(rss_ko(p.pid) / 1024)
        p.send_signal(signal.SIGINT); p.wait()
    print(f"démarrage jusqu'au premier 200 : médiane {statistics.median(durees):.1f} ms "
          f"(min {min(durees):.1f}, max {max(durees):.1f}, {essais} essais)")
    print(f"mémoire résidente au repos : médiane {statistics.median(memoires):.1f} Mo")

if __name__ == "__main__":
    principal()
