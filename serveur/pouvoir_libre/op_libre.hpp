#pragma once
// One edit of a manga's free-form power tree, as the /libre route reads it from JSON and as the
// agent's tools build it directly. None (an empty optional) means the key asks for nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "types/embleme.hpp"
#include "types/enregistrement.hpp"
#include "types/pouvoir/arbre.hpp"

namespace zarn {

namespace op_libre {

struct Niveaux {
  std::int64_t systeme_id = 0;
  std::vector<std::string> noms{};
};
struct CreerRubrique {
  std::int64_t systeme_id = 0;
  std::optional<std::int64_t> parent_id{};  // none: the top of the tree
  std::string nom{};
  std::string regle{};
};
struct ChangerRubrique {
  std::int64_t id = 0;
  std::optional<std::string> nom{};
  std::optional<std::string> regle{};
  std::optional<Embleme> embleme{};
};
struct EnPouvoir {
  std::int64_t id = 0;  // a rubrique
};
struct EnBranche {
  std::int64_t id = 0;  // a power sheet
};
struct DeplacerFiche {
  std::int64_t id = 0;
  std::optional<std::int64_t> rubrique_id{};
  std::optional<std::uint64_t> position{};  // none: last
};
struct ChampModele {
  std::string nom{};
  GenreChamp sorte = GenreChamp::Texte;
  std::vector<std::string> options{};
};
struct Modele {
  std::int64_t systeme_id = 0;
  std::vector<std::string> niveaux{};
  std::vector<std::pair<std::string, std::string>> branches{};  // name, rule
  std::vector<ChampModele> champs{};
};
struct DeplacerRubrique {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent_id{};
  std::optional<std::uint64_t> position{};
};
struct RetirerRubrique {
  std::int64_t id = 0;
};
struct AjouterChamp {
  std::int64_t systeme_id = 0;
  std::string nom{};
  GenreChamp sorte = GenreChamp::Texte;
  std::vector<std::string> options{};
};
struct ChangerChamp {
  std::int64_t id = 0;
  std::optional<std::string> nom{};
  std::optional<GenreChamp> sorte{};
  std::optional<std::vector<std::string>> options{};
};
struct DeplacerChamp {
  std::int64_t id = 0;
  std::uint64_t position = 0;
};
struct RetirerChamp {
  std::int64_t id = 0;
};
struct CreerFiche {
  std::int64_t systeme_id = 0;
  std::optional<std::int64_t> rubrique_id{};
  std::string nom{};
  std::optional<std::int64_t> fiche_id{};  // the holder
};
struct ChangerFiche {
  std::int64_t id = 0;
  std::optional<std::string> nom{};
  std::optional<std::int64_t> rubrique_id{};
  bool sans_rubrique = false;
  std::optional<std::int64_t> fiche_id{};
  bool sans_utilisateur = false;
  std::optional<std::vector<std::int64_t>> porteurs{};  // an empty list is a value: no holder
  ValeursPouvoir valeurs{};
  std::optional<Embleme> embleme{};
};
struct RetirerFiche {
  std::int64_t id = 0;
};

}  // namespace op_libre

// In the order of the operations' names (OPERATIONS_LIBRES).
using OpLibre =
    std::variant<op_libre::Niveaux, op_libre::CreerRubrique, op_libre::ChangerRubrique, op_libre::EnPouvoir,
                 op_libre::EnBranche, op_libre::DeplacerFiche, op_libre::Modele, op_libre::DeplacerRubrique,
                 op_libre::RetirerRubrique, op_libre::AjouterChamp, op_libre::ChangerChamp, op_libre::DeplacerChamp,
                 op_libre::RetirerChamp, op_libre::CreerFiche, op_libre::ChangerFiche, op_libre::RetirerFiche>;

inline constexpr std::array<std::string_view, 16> OPERATIONS_LIBRES{
    "niveaux",       "creer_rubrique",    "changer_rubrique", "en_pouvoir",    "en_branche",    "deplacer_fiche",
    "modele",        "deplacer_rubrique", "retirer_rubrique", "ajouter_champ", "changer_champ", "deplacer_champ",
    "retirer_champ", "creer_fiche",       "changer_fiche",    "retirer_fiche"};

namespace op_libre {
// Beside the operations, where argument lookup finds it for an OpLibre.
// An object whose "op" (anywhere among its keys) names the operation, the operation's keys
// beside it; or an array of the name then the values in the operation's key order. Read the
// text with Doublons::GarderTous so that a key given twice is refused (in `valeurs` the last
// one wins).
json::Lu lire_valeur(const json::JsonOrdonne& valeur, OpLibre& op);

}  // namespace op_libre

}  // namespace zarn
