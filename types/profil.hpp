#pragma once
// Vocabulary of a manga's profile questionnaire: the choice tables, the answers record, its check
// and the readable lines that prompts use. The keys are what the database stores.
#include <array>
#include <cstddef>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct ChoixProfil {
  std::string_view cle;
  std::string_view libelle;
  std::string_view accroche;
};

inline constexpr std::array<ChoixProfil, 5> CHOIX_GENRE{{
    {"shonen", "Shōnen", "Action, combats, se dépasser"},
    {"seinen", "Seinen", "Pour adultes, plus sombre, nuancé"},
    {"shojo", "Shōjo", "Émotions et relations"},
    {"josei", "Josei", "La vie d'adulte, réaliste"},
    {"kodomo", "Kodomo", "Pour les enfants"},
}};

inline constexpr std::array<ChoixProfil, 5> CHOIX_MONDE{{
    {"aujourdhui", "Notre monde", "Ici et maintenant"},
    {"fantasy", "Fantasy", "Magie, royaumes, créatures"},
    {"futur", "Futur", "Science-fiction, machines, espace"},
    {"historique", "Le passé", "Une époque de l'histoire"},
    {"surnaturel", "Monde caché", "Du surnaturel derrière le quotidien"},
}};

inline constexpr std::array<ChoixProfil, 7> CHOIX_THEME{{
    {"reve", "Un rêve", "Atteindre ce qui semble impossible"},
    {"vengeance", "Vengeance", "Faire payer ce qui a été fait"},
    {"survie", "Survie", "Rester en vie, coûte que coûte"},
    {"amitie", "Amitié", "Une équipe, des liens qui tiennent"},
    {"amour", "Amour", "Aimer, et ce que ça change"},
    {"pouvoir", "Pouvoir", "Le gagner, et le prix à payer"},
    {"verite", "La vérité", "Découvrir ce qu'on cache"},
}};

inline constexpr std::array<ChoixProfil, 5> CHOIX_HEROS{{
    {"ado", "Un ado", "Il veut prouver ce qu'il vaut"},
    {"brise", "Un adulte brisé", "Il a perdu quelque chose"},
    {"genie", "Un génie seul", "Brillant, mais à part"},
    {"groupe", "Un groupe", "Plusieurs héros, ensemble"},
    {"anti", "Un anti-héros", "Pas vraiment un gentil"},
}};

inline constexpr std::array<ChoixProfil, 5> CHOIX_TONS{{
    {"epique", "Épique", "Grand, fort, des moments qui marquent"},
    {"sombre", "Sombre", "Dur, inquiétant, sans pitié"},
    {"leger", "Léger", "Drôle, vif, on sourit"},
    {"mysterieux", "Mystérieux", "Des secrets, des questions"},
    {"emouvant", "Émouvant", "Ça serre le cœur"},
}};

inline constexpr std::string_view QUESTION_GENRE = "Pour qui";
inline constexpr std::string_view QUESTION_MONDE = "Le monde";
inline constexpr std::string_view QUESTION_THEME = "Le cœur de l'histoire";
inline constexpr std::string_view QUESTION_HEROS = "Le héros";

inline constexpr std::size_t TONS_MAX = 2;

// One manga's answers. Until valider_profil has passed it may hold any texts.
struct ProfilManga {
  std::optional<std::string> genre;
  std::vector<std::string> tons;
  std::optional<std::string> monde;
  std::optional<std::string> theme;
  std::optional<std::string> heros;
  bool fini = false;

  bool operator==(const ProfilManga&) const = default;
};

// Every key may be missing; null stands for an absent text; other keys are ignored.
tl::expected<ProfilManga, std::string> profil_depuis_json(const json::Json& valeur);
// The six keys, always, in field order; absent texts as null.
void champs_json(EcrivainJson& e, const ProfilManga& profil);

// Cleans the profile in place, then checks it: nothing when acceptable, else the refusal sentence.
std::optional<std::string> valider_profil(ProfilManga& profil);

// The row whose key equals the text byte for byte.
const ChoixProfil* choix_par_cle(std::span<const ChoixProfil> table, std::string_view cle);
// "libellé (accroche en minuscules)".
std::string texte_choix(const ChoixProfil& choix);

// Appends "question : libellé (accroche)" when the key names a row of the table.
void ligne_choix_profil(std::vector<std::string>& lignes, std::string_view question, std::span<const ChoixProfil> table,
                        std::optional<std::string_view> cle);

// The readable text of each known tone key, in order, produced on demand; unknown keys are skipped.
template <std::ranges::viewable_range R>
auto tons_lisibles(R&& tons) {
  return std::views::all(std::forward<R>(tons)) |
         std::views::filter([](const auto& ton) { return choix_par_cle(CHOIX_TONS, ton) != nullptr; }) |
         std::views::transform([](const auto& ton) { return texte_choix(*choix_par_cle(CHOIX_TONS, ton)); });
}

}  // namespace zarn
