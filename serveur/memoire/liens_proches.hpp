#pragma once
// How the sheets in view stand towards the others: "## Ses liens", each link in its latest state
// in story order, and "## Les personnages proches", a few words on each sheet they are linked to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/requetes_contexte.hpp"
#include "serveur/communs/texte_borne.hpp"

namespace zarn {

struct LienVu {
  std::string nature;
  std::string_view ton;  // the tone's label
  std::int64_t de = 0;
  std::int64_t vers = 0;
  bool rompu = false;
};

// "Alliés", "Rivaux", "Amour", "Famille", "Maître et élève"; "Autre" for neutre and any other text.
std::string_view libelle_ton_lien(std::string_view cle_ton);

// The links touching each given sheet, sheet after sheet, each by link id; a link already listed
// with the same ends and nature is listed once.
Resultat<std::vector<LienVu>> liens_vus(Connexion& c, const std::vector<std::int64_t>& fiches);

// Both sections under the ceiling `plafond`; a close character whose line is kept joins
// `fiches_montrees`.
Resultat<void> sections_liens_proches(Connexion& c, TexteBorne& borne, const FichesParId& fiches,
                                      const ResumesParSujet& resumes, std::unordered_set<std::int64_t>& fiches_montrees,
                                      const std::vector<std::int64_t>& fiches_citees, std::size_t plafond);

}  // namespace zarn
