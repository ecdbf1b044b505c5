#include "serveur/google/accueil.hpp"

namespace zarn::google {

namespace {

std::optional<ChoixAccueil> choix_du_mot(const std::string& mot) {
  if (mot == "plus_tard") return ChoixAccueil::PlusTard;
  if (mot == "rappel_vu") return ChoixAccueil::RappelVu;
  return std::nullopt;
}

}  // namespace

std::optional<ChoixAccueil> lire_choix_accueil(const json::Json& corps) {
  if (corps.is_string()) return choix_du_mot(corps.get<std::string>());
  if (corps.is_object() && corps.size() == 1 && corps.begin().value().is_null())
    return choix_du_mot(corps.begin().key());
  return std::nullopt;
}

void choisir_accueil(EtatGoogle& etat, ChoixAccueil choix) {
  std::lock_guard l(etat.verrou);
  etat.donnees.accueil_vu = true;
  if (choix == ChoixAccueil::RappelVu) etat.donnees.rappel_vu = true;
  enregistrer_google_json(etat, etat.donnees);
}

}  // namespace zarn::google
