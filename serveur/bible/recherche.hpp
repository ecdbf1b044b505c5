#pragma once
// The author's search over the whole project: the strict pass (every word), the loose pass (any
// word) only when the strict one finds nothing, each hit described with its place and the
// route that opens it, and the time the search took.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct PassageTrouve {
  std::string genre;  // fait, fiche, reponse, idee, partie, arc, chapitre, lien, evolution, resume, repere, discussion
  std::string origine;
  std::string extrait;  // matches between U+0002 and U+0003
  std::string aller;
  std::optional<std::string> cible;
};

struct ResultatsRecherche {
  std::vector<PassageTrouve> trouves;  // best first
  double ms = 0;
};

void champs_json(EcrivainJson& e, const PassageTrouve& p);
void champs_json(EcrivainJson& e, const ResultatsRecherche& r);

inline constexpr std::int64_t PASSAGES_TROUVES_MAX = 60;

// Introuvable for a missing project, even with an empty text.
Resultat<ResultatsRecherche> chercher_dans_manga(Connexion& c, std::int64_t manga_id, std::string_view texte);

}  // namespace zarn
