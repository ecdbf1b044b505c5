/*
 * Reads a manga profile from JSON, writes it back, checks it against the tables of choices and
 * words the chosen entries. profil_depuis_json checks the types of the values; valider_profil then
 * cleans the profile and refuses keys that the tables lack. ligne_choix_profil looks a key up
 * again and adds no line when it finds none, so it also copes with a profile that was not
 * validated.
 */
#include "types/profil.hpp"

#include <algorithm>

#include "types/casse.hpp"
#include "types/json_champs.hpp"

namespace zarn {

namespace {

using json::Json;

// A missing key, null and a refused value give the same empty result; champs.refuser notes the
// refusal, which comes out as an error at champs.fin.
std::optional<std::string> texte_optionnel(json::Champs& champs, const char* cle) {
  const Json* v = champs.facultatif(cle);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) {
    champs.refuser(std::string("« ") + cle + " » doit être un texte ou null");
    return std::nullopt;
  }
  return v->get<std::string>();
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
  if (!valeur.is_object()) return tl::unexpected(std::string("profil : objet JSON attendu"));
  json::Champs champs(valeur);
  ProfilManga p;
  p.genre = texte_optionnel(champs, "genre");
  p.monde = texte_optionnel(champs, "monde");
  p.theme = texte_optionnel(champs, "theme");
  p.heros = texte_optionnel(champs, "heros");
  if (const Json* tons = champs.facultatif("tons")) {
    // The list is checked in full before the first copy, so one element that is not a text refuses
    // the whole list.
    const bool liste =
        tons->is_array() && std::all_of(tons->begin(), tons->end(), [](const Json& t) { return t.is_string(); });
    if (liste)
      for (const auto& ton : *tons) p.tons.push_back(ton.get<std::string>());
    else
      champs.refuser("« tons » doit être une liste de textes");
  }
  if (const Json* fini = champs.facultatif("fini")) {
    if (fini->is_boolean())
      p.fini = fini->get<bool>();
    else
      champs.refuser("« fini » doit être un booléen");
  }
  auto lu = champs.fin(std::move(p));
  if (!lu) return tl::unexpected("profil : " + lu.error());
  return lu;
}

void champs_json(EcrivainJson& e, const ProfilManga& p) {
  e("genre", p.genre);
  e("tons", p.tons);
  e("monde", p.monde);
  e("theme", p.theme);
  e("heros", p.heros);
  e("fini", p.fini);
}

// A returned text is the refusal, and no value means the profile is accepted. The profile is
// cleaned in place first, even when it is then refused; without that a blank text would count as
// an unknown choice.
std::optional<std::string> valider_profil(ProfilManga& p) {
  nettoyer_texte(p.genre);
  nettoyer_texte(p.monde);
  nettoyer_texte(p.theme);
  nettoyer_texte(p.heros);

  std::vector<std::string> tons;
  for (auto& ton : p.tons) {
    // Repeats are compared exactly and the first one keeps its place. This runs before the count,
    // so repeats and blanks do not use up TONS_MAX.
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

// The pointer leads into the table, which must outlive it.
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
  lignes.push_back(std::string(question) + " : " + texte_choix(*choix));
}

}  // namespace zarn
