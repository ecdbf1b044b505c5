#pragma once
// A finished HTTP reply, independent of the server library, so that handlers and error
// conversions can be tested without a socket.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zarn {

struct ReponseHttp {
  std::uint16_t statut = 200;
  std::vector<std::pair<std::string, std::string>> entetes;
  std::string corps;

  // First value of a header, compared without regard to ASCII case; empty when absent.
  const std::string* entete(std::string_view nom) const;
  void poser_entete(std::string nom, std::string valeur);
};

// A reply whose body is already JSON text.
ReponseHttp reponse_json_texte(std::string corps, std::uint16_t statut = 200);

}  // namespace zarn
