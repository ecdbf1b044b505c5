#pragma once
// The marketplace's free models: the ranked list for the model picker, the fall-back list
// of the own account, and the author's choice of text and image model.
#include <string>
#include <string_view>
#include <vector>

#include "serveur/http/reponse.hpp"
#include "serveur/ia/etat_mon_ia.hpp"
#include "serveur/ia/modeles.hpp"

namespace zarn {

std::string famille_modele(std::string_view id);

// Reads the catalogue, refreshes `modeles_secours`, returns the picker list (at most 16).
std::vector<ModeleIa> catalogue_modeles_ia(const EtatMonIa& etat);
// The picker list and the fall-back list computed from one catalogue body (no I/O).
struct CatalogueIa {
  std::vector<ModeleIa> liste;
  std::vector<std::string> secours;
};
CatalogueIa classer_catalogue(const json::Json& corps);

// The outcome code of a choice, nothing on success.
std::optional<std::string_view> choisir_modele_ia(const EtatMonIa& etat, std::string_view modele);
std::optional<std::string_view> choisir_modele_image_ia(const EtatMonIa& etat, std::string_view modele);

}  // namespace zarn
