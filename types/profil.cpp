#include "types/profil.hpp"

#include <algorithm>

#include "types/casse.hpp"

namespace zarn {

namespace {

using json::Json;

std::optional<std::string> texte_optionnel(const Json& objet, const char* cle, std::string& erreur) {
  auto it = objet.find(cle);
  if (it == objet.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    if (erreur.empty()) erreur = std::string("profil : « ") + cle + " » doit être un texte ou null";
    return std::nullopt;
  }
  return it->get<std::string>();
}

void nettoyer_texte(std::optional<std::string>& champ) {
  if (champ && que_des_blancs(*champ)) champ.reset();
}

std::optional<std::string> refus_choix(const std::optional<std::string>& champ, std::span<const ChoixProfil> table,
                                       std::string_view mots) {
  if (champ && choix_par_cle(table, *champ) == nullptr) return "Choix inconnu pour " + std::string(mots) + ".";
  return std::nullopt;
}

}  // namespace

tl::expected<ProfilManga, std::string> profil_depuis_json(const Json& valeur) {
  if (!valeur.is_object()) return tl::unexpected(std::string("profil : objet JSON attendu"));
  ProfilManga p;
  std::string erreur;
  p.genre = texte_optionnel(valeur, "genre", erreur);
  p.monde = texte_optionnel(valeur, "monde", erreur);
  p.theme = texte_optionnel(valeur, "theme", erreur);
  p.heros = texte_optionnel(valeur, "heros", erreur);
  if (!erreur.empty()) return tl::unexpected(erreur);
  if (auto it = valeur.find("tons"); it != valeur.end()) {
    if (!it->is_array()) return tl::unexpected(std::string("profil : « tons » doit être une liste de textes"));
    for (const auto& ton : *it) {
      if (!ton.is_string()) return tl::unexpected(std::string("profil : « tons » doit être une liste de textes"));
      p.tons.push_back(ton.get<std::string>());
    }
  }
  if (auto it = valeur.find("fini"); it != valeur.end()) {
    if (!it->is_boolean()) return tl::unexpected(std::string("profil : « fini » doit être un booléen"));
    p.fini = it->get<bool>();
  }
  return p;
}

void to_json(json::JsonOrdonne& j, const ProfilManga& p) {
  j = {{"genre", p.genre}, {"tons", p.tons},   {"monde", p.monde},
       {"theme", p.theme}, {"heros", p.heros}, {"fini", p.fini}};
}

std::optional<std::string> valider_profil(ProfilManga& p) {
  nettoyer_texte(p.genre);
  nettoyer_texte(p.monde);
  nettoyer_texte(p.theme);
  nettoyer_texte(p.heros);

  std::vector<std::string> tons;
  for (auto& ton : p.tons) {
    if (que_des_blancs(ton) || std::find(tons.begin(), tons.end(), ton) != tons.end()) continue;
    tons.push_back(std::move(ton));
  }
  p.tons = std::move(tons);

  if (auto r = refus_choix(p.genre, CHOIX_GENRE, "le genre")) return r;
  if (auto r = refus_choix(p.monde, CHOIX_MONDE, "le monde")) return r;
  if (auto r = refus_choix(p.theme, CHOIX_THEME, "le cœur de l'histoire")) return r;
  if (auto r = refus_choix(p.heros, CHOIX_HEROS, "le héros")) return r;
  if (p.tons.size() > TONS_MAX) return std::to_string(TONS_MAX) + " tons au plus.";
  for (const auto& ton : p.tons) {
    if (choix_par_cle(CHOIX_TONS, ton) == nullptr) return std::string("Choix inconnu pour le ton.");
  }
  return std::nullopt;
}

const ChoixProfil* choix_par_cle(std::span<const ChoixProfil> table, std::string_view cle) {
  for (const auto& choix : table) {
    if (choix.cle == cle) return &choix;
  }
  return nullptr;
}

std::string texte_choix(const ChoixProfil& choix) {
  return std::string(choix.libelle) + " (" + minuscules_unicode(choix.accroche) + ")";
}

void ligne_choix_profil(std::vector<std::string>& lignes, std::string_view question, std::span<const ChoixProfil> table,
                        std::optional<std::string_view> cle) {
  if (!cle) return;
  const auto* choix = choix_par_cle(table, *cle);
  if (choix == nullptr) return;
  lignes.push_back(std::string(question) + " : " + texte_choix(*choix));
}

}  // namespace zarn
