// A bare server over a fresh database holding a number of projects, for load tests
// (bench/http.sh): GET /api/sante and GET /api/mangas among the process's routes. Prints
// "<port> <token>" on its first line (arguments: port, network threads, pool threads, projects),
// then serves until SIGINT or SIGTERM.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/attente_signal.hpp"
#include "bench/base_temporaire.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/jeton.hpp"
#include "serveur/http/serveur.hpp"
#include "serveur/projets/mangas.hpp"

int main(int argc, char** argv) {
  using namespace zarn;
  const bench::AttenteSignal attente;

  std::uint16_t port = argc > 1 ? static_cast<std::uint16_t>(std::atoi(argv[1])) : 0;
  http::OptionsServeur options;
  if (argc > 2) options.fils_reseau = static_cast<unsigned>(std::atoi(argv[2]));
  if (argc > 3) options.fils_bloquants = static_cast<unsigned>(std::atoi(argv[3]));
  const int projets = argc > 4 ? std::atoi(argv[4]) : 0;

  const bench::BaseTemporaire base;
  auto remplie = avec_base(base.base, [&](Connexion& c) -> Resultat<void> {
    for (int i = 0; i < projets; ++i) TRY(creer_manga(c, "Projet « " + std::to_string(i) + " » — une histoire"));
    return {};
  });
  if (!remplie) {
    std::fprintf(stderr, "Error: %s\n", debug_erreur(remplie.error()).c_str());
    return 1;
  }

  auto serveur = http::ServeurHttp::lier(port, options);
  if (!serveur) {
    std::fprintf(stderr, "Error: %s\n", serveur.error().message().c_str());
    return 1;
  }
  auto jeton = std::make_shared<JetonSession>(JetonSession{generer_jeton(), (*serveur)->port()});
  EtatServeur etat;
  etat.base = base.base;
  auto routeur = std::make_shared<http::Routeur>(routeur_api(etat));
  (*serveur)->servir(routeur, jeton);
  std::printf("%u %s\n", static_cast<unsigned>(jeton->port), jeton->jeton.c_str());
  std::fflush(stdout);
  attente.attendre();
  (*serveur)->arreter();
  return 0;
}
