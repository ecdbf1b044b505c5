// The real router over the long story, served on a loopback port for load tests (bench/monde.sh).
// Prints "<port> <token> <manga id> <chapter id>" on its first line (the chapter is the first of
// the middle arc, for a move loop), then serves until SIGINT or SIGTERM. Arguments: network
// threads, pool threads.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/attente_signal.hpp"
#include "bench/histoire_routee.hpp"
#include "serveur/http/jeton.hpp"
#include "serveur/http/serveur.hpp"

int main(int argc, char** argv) {
  using namespace zarn;
  const bench::AttenteSignal attente;

  http::OptionsServeur options;
  if (argc > 1) options.fils_reseau = static_cast<unsigned>(std::atoi(argv[1]));
  if (argc > 2) options.fils_bloquants = static_cast<unsigned>(std::atoi(argv[2]));
  auto histoire = std::make_unique<bench::HistoireRoutee>();
  auto serveur = http::ServeurHttp::lier(0, options);
  if (!serveur) {
    std::fprintf(stderr, "Error: %s\n", serveur.error().message().c_str());
    return 1;
  }
  auto jeton = std::make_shared<JetonSession>(JetonSession{generer_jeton(), (*serveur)->port()});
  (*serveur)->servir(std::make_shared<http::Routeur>(std::move(histoire->routeur)), jeton);
  std::printf("%u %s %lld %lld\n", static_cast<unsigned>(jeton->port), jeton->jeton.c_str(),
              static_cast<long long>(histoire->h.manga_id), static_cast<long long>(histoire->h.chapitres[1000]));
  std::fflush(stdout);
  attente.attendre();
  (*serveur)->arreter();
  return 0;
}
