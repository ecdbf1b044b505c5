// The window shell over a tiny static server on 127.0.0.1, for the window test. Files written
// in ZARN_DONNEES tell the test what happened:
//   arret-<pid>.txt     the shutdown callback ran in that process
//   page-restee         the page was still there after trying to leave the local server
//   ailleurs-contacte   a refused address was reached anyway (must never appear)
//   liens.txt           addresses handed to the link opener, one a line
//   visites.txt         the page's visit counter, kept in its local storage, one line a start
//   permissions.txt     what the page got when it asked for the microphone, then the camera
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "app/fenetre.hpp"
#include "noyau/journal.hpp"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using boost::asio::ip::tcp;
using Requete = http::request<http::string_body>;
using Reponse = http::response<http::string_body>;
using Repondeur = std::function<Reponse(const Requete&)>;

std::mutex verrou_fichiers;

void ecrire(const fs::path& fichier, const std::string& texte) {
  std::lock_guard<std::mutex> garde(verrou_fichiers);
  std::ofstream(fichier, std::ios::app) << texte;
}

Reponse reponse(http::status statut, std::string type, std::string corps) {
  Reponse r{statut, 11};
  r.set(http::field::content_type, type);
  r.set(http::field::cache_control, "no-store");
  r.body() = std::move(corps);
  r.prepare_payload();
  return r;
}

// One thread per connection: the web view keeps several connections open at once.
void servir(tcp::acceptor& accepteur, Repondeur repondre) {
  for (;;) {
    tcp::socket prise(accepteur.get_executor());
    boost::system::error_code ec;
    accepteur.accept(prise, ec);
    if (ec) continue;
    std::thread([prise = std::move(prise), repondre]() mutable {
      boost::beast::flat_buffer tampon;
      for (;;) {
        Requete requete;
        boost::system::error_code ec;
        http::read(prise, tampon, requete, ec);
        if (ec) return;
        Reponse r = repondre(requete);
        r.keep_alive(requete.keep_alive());
        http::write(prise, r, ec);
        if (ec || !r.keep_alive()) return;
      }
    }).detach();
  }
}

std::string page(unsigned short port_ailleurs) {
  const std::string ailleurs = "http://127.0.0.1:" + std::to_string(port_ailleurs);
  return R"(<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>Démo</title>
<style>html,body{margin:0;height:100%;background:#e8a33d;color:#14161f;font:64px sans-serif}
a{display:flex;align-items:center;justify-content:center;height:100%;color:inherit;text-decoration:none}</style>
</head><body><a id="lien" href=")" +
         ailleurs + R"(/lien" target="_blank">Zarn · 漫画 · fenêtre</a>
<script>
async function essai(contraintes) {
  try {
    const flux = await navigator.mediaDevices.getUserMedia(contraintes);
    flux.getTracks().forEach((piste) => piste.stop());
    return 'accorde';
  } catch (e) {
    return 'refuse';
  }
}
addEventListener('load', () => {
  const visites = Number(localStorage.getItem('visites') || 0) + 1;
  localStorage.setItem('visites', String(visites));
  fetch('/visites?n=' + visites);
  location.href = ')" +
         ailleurs + R"(/navigation';
  setTimeout(async () => {
    const micro = await essai({audio: true});
    const camera = await essai({video: true});
    await fetch('/permissions?micro=' + micro + '&camera=' + camera);
    fetch('/reste');
  }, 1000);
});
</script></body></html>)";
}

}  // namespace

int main() {
  zarn::journal::installer();
  const char* d = std::getenv("ZARN_DONNEES");
  const fs::path donnees = d && *d ? fs::path(d) : fs::path("donnees");
  std::error_code ec;
  fs::create_directories(donnees, ec);

  boost::asio::io_context contexte;
  const tcp::endpoint boucle(boost::asio::ip::address_v4::loopback(), 0);
  // ZARN_PORT as zarn reads it, 0 or unset for a free port: a second start on the same port
  // finds the profile of the first.
  const char* port_demande = std::getenv("ZARN_PORT");
  const unsigned short port_local = port_demande ? static_cast<unsigned short>(std::atoi(port_demande)) : 0;
  tcp::acceptor local(contexte, tcp::endpoint(boucle.address(), port_local));
  tcp::acceptor ailleurs(contexte, boucle);
  const unsigned short port = local.local_endpoint().port();
  const std::string corps = page(ailleurs.local_endpoint().port());

  std::thread([&] {
    servir(local, [&](const Requete& r) {
      const std::string cible(r.target());
      // The demo page needs no session: the token in the query is dropped by a redirect to "/".
      if (cible.rfind("/?k=", 0) == 0) {
        Reponse rep = reponse(http::status::see_other, "text/plain", "");
        rep.set(http::field::location, "/");
        return rep;
      }
      if (cible.rfind("/permissions?", 0) == 0) {
        ecrire(donnees / "permissions.txt", cible.substr(cible.find('?') + 1) + "\n");
        return reponse(http::status::ok, "text/plain", "ok");
      }
      if (cible.rfind("/visites?n=", 0) == 0) {
        ecrire(donnees / "visites.txt", cible.substr(cible.find('=') + 1) + "\n");
        return reponse(http::status::ok, "text/plain", "ok");
      }
      if (cible == "/reste") {
        ecrire(donnees / "page-restee", "oui\n");
        return reponse(http::status::ok, "text/plain", "ok");
      }
      if (cible == "/") {
        // The first page comes late, so that the test sees the view's background before it.
        static std::once_flag une_fois;
        std::call_once(une_fois, [] { std::this_thread::sleep_for(std::chrono::seconds(3)); });
        return reponse(http::status::ok, "text/html; charset=utf-8", corps);
      }
      return reponse(http::status::not_found, "text/plain", "introuvable");
    });
  }).detach();
  std::thread([&] {
    servir(ailleurs, [&](const Requete& r) {
      ecrire(donnees / "ailleurs-contacte", std::string(r.target()) + "\n");
      return reponse(http::status::ok, "text/plain", "ailleurs");
    });
  }).detach();

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?k=demo";
  zarn::fenetre::ParametresFenetre p;
  p.donnees = donnees;
  p.url_serveur = url;
  // A fragment with its own "?", as a project file named on the command line gives.
  p.adresse = url + "#/ouvrir-zarn?f=%2Ftmp%2Fdemo.zarn";
  // One file per shutdown, as the final backup copy makes one file per close.
  p.arret = [donnees] { ecrire(donnees / ("arret-" + std::to_string(::getpid()) + ".txt"), "arrêt\n"); };
  p.ouvrir_lien = [donnees](const std::string& a) { ecrire(donnees / "liens.txt", a + "\n"); };
  p.peripheriques_factices = true;
  std::printf("Démo de la fenêtre sur %s\n", url.c_str());
  std::fflush(stdout);
  const zarn::Erreur e = zarn::fenetre::lancer_fenetre(std::move(p));
  std::fprintf(stderr, "Error: %s\n", zarn::debug_erreur(e).c_str());
  return 1;
}
