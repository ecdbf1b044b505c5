#pragma once
// The codes of the API's error replies whose sentence never changes: the interface says each in
// the author's language (its text "erreur.<code>"), the reply's French sentence being the
// fallback. "refuse" is not one of them: it carries the sentence the refusal itself wrote.
#include <array>
#include <string_view>

namespace zarn {

inline constexpr std::array<std::string_view, 21> CODES_ERREUR_FIXES{
    "introuvable",        "quota_atteint",     "cle_agent",       "agent_muet", "interne",           "base_occupee",
    "disque_plein",       "zarn_abime",        "zarn_recent",     "session",    "origine_refusee",   "texte_change",
    "image_non_dessinee", "rien_a_relire",     "personnage_vide", "fiche_vide", "arc_sans_chapitre", "carnet_vide",
    "seance_pas_ouverte", "dessin_interrompu", "change_ailleurs"};

constexpr bool code_erreur_fixe(std::string_view code) {
  for (auto c : CODES_ERREUR_FIXES)
    if (c == code) return true;
  return false;
}

}  // namespace zarn
