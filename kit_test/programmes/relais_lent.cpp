// The slow link as a process, for browser tests: `zarn_relais_lent <port of the service on
// 127.0.0.1> [bytes a second, 2000000 when not given] [--silence]` prints its address on one line
// ("relais lent : http://127.0.0.1:<port>") and relays until SIGTERM, SIGINT or the end of its
// standard input.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string_view>

#include "kit_test/programme_faux.hpp"
#include "kit_test/relais_lent.hpp"

namespace {

template <class T>
bool lire_nombre(std::string_view texte, T& valeur) {
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return erreur == std::errc{} && fin == texte.data() + texte.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t port = 0;
  std::size_t debit = zarn::test::DEUX_MO_PAR_SECONDE;
  bool silence = false;
  if (argc < 2 || !lire_nombre(std::string_view(argv[1]), port) || port == 0) {
    std::cerr << "usage : zarn_relais_lent <port> [octets par seconde] [--silence]\n";
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string_view a(argv[i]);
    if (a == "--silence") {
      silence = true;
    } else if (!lire_nombre(a, debit)) {
      std::cerr << "débit illisible : " << a << "\n";
      return 2;
    }
  }
  const sigset_t arret = zarn::test::bloquer_arret();
  zarn::test::RelaisLent relais(port, debit);
  relais.silence(silence);
  std::cout << "relais lent : " << relais.adresse() << std::endl;
  zarn::test::attendre_arret(arret);
  return 0;
}
