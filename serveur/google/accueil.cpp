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
  auto nouvelles = etat.donnees;
  nouvelles.accueil_vu = true;
  if (choix == ChoixAccueil::RappelVu) nouvelles.rappel_vu = true;
  // A choice the file cannot keep would come back at the next start: it is not taken.
  if (!enregistrer_google_json(etat, nouvelles)) {
    etat.donnees.erreur = "interne";
    return;
  }
  etat.donnees = std::move(nouvelles);
}

}  // namespace zarn::google
