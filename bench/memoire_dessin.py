#!/usr/bin/env python3
"""Peak resident memory of a 40 MiB map picture: its upload to the redraw route of the real
program (refused after the body is read, as no marketplace key is stored), and a whole redraw
in process (build/bench/bench_dessin), both against a fake marketplace on 127.0.0.1 that
answers a 40 MiB picture. Usage: bench/memoire_dessin.py [build]"""
import base64, http.client, http.server, json, signal, subprocess, sys, tempfile, threading

from zarn_lance import environnement, lancer

build = sys.argv[1] if len(sys.argv) > 1 else "build"
MIO = 1024 * 1024
image = b"\x89PNG\r\n\x1a\n" + b"p" * (40 * MIO - 1024 - 8)
reponse = json.dumps({"choices": [{"message": {"images": [{"image_url": {
    "url": "data:image/png;base64," + base64.b64encode(image).decode()}}]}}]}).encode()
catalogue = json.dumps({"data": [{"id": "openrouter/free", "created": 1,
                                  "pricing": {"prompt": "0", "completion": "0"},
                                  "architecture": {"output_modalities": ["image", "text"]}}]}).encode()

class Marche(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def repondre(self, corps):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(corps)))
        self.end_headers()
        self.wfile.write(corps)
    def do_GET(self): self.repondre(catalogue)
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.repondre(reponse)

serveur = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Marche)
threading.Thread(target=serveur.serve_forever, daemon=True).start()
adresse = f"http://127.0.0.1:{serveur.server_address[1]}"

def pic_mio(pid):
    with open(f"/proc/{pid}/status") as f:
        for l in f:
            if l.startswith("VmHWM:"):
                return int(l.split()[1]) / 1024

donnees = tempfile.mkdtemp(prefix="zarn-bench-dessin-")
env = environnement(donnees, {"ZARN_OPENROUTER_ADRESSE": adresse})
p, port, jeton = lancer(f"{build}/app/zarn", env)
avant = pic_mio(p.pid)
c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
c.request("POST", "/api/mangas/1/univers/styles/ia/dessiner?image_id=1&consigne=aquarelle", body=image,
          headers={"x-zarn-jeton": jeton, "Content-Type": "image/png"})
statut = c.getresponse().status
apres = pic_mio(p.pid)
p.send_signal(signal.SIGINT); p.wait()
print(f"envoi de 40 Mio au programme : statut {statut}, pic {avant:.1f} -> {apres:.1f} Mio")

r = subprocess.run([f"{build}/bench/bench_dessin", "--benchmark_format=json"], env={**env, "ZARN_JOURNAL": "off"},
                   capture_output=True, text=True)
b = json.loads(r.stdout)["benchmarks"][0]
if b.get("error_occurred"):
    raise SystemExit("dessin en échec : " + b.get("error_message", ""))
print(f"dessin complet en processus : {b['real_time']:.0f} ms, "
      f"pic {b['pic_avant_Mio']:.1f} -> {b['pic_apres_Mio']:.1f} Mio")
serveur.shutdown()
