#!/usr/bin/env python3
"""Reads wrk's --latency output on standard input and prints "<requests per second> <p99 in ms>";
non-2xx replies are reported on standard error."""
import re
import sys

t = sys.stdin.read()
debit = float(re.search(r'Requests/sec:\s+([\d.]+)', t).group(1))
m = re.search(r'^\s*99%\s+([\d.]+)(us|ms|s)\s*$', t, re.M)
p99 = float(m.group(1)) * {'us': 0.001, 'ms': 1.0, 's': 1000.0}[m.group(2)]
erreurs = re.search(r'Non-2xx or 3xx responses:\s+(\d+)', t)
if erreurs:
    sys.stderr.write("réponses en erreur : %s\n" % erreurs.group(1))
print(debit, p99)
