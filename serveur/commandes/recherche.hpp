#pragma once
// The element a command names: "#12", an exact name, a fuzzy name or a place of the story,
// of the kind the command expects. Gives one element, a question with at most six choices
// (each the command's arguments rewritten for that element), or a refusal sentence.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "serveur/commandes/resultats.hpp"
#include "types/json.hpp"

namespace zarn::commandes {

struct ElementTrouve {
  std::string nom;
  std::optional<std::string> note;
  std::int64_t id = 0;
};

struct ChoixPropose {
  std::string libelle;
  json::Json arguments;
};

struct QuestionChoix {
  std::string message;
  std::vector<ChoixPropose> choix;
};

struct RefusElement {
  std::string phrase;
};

using RechercheElement = std::variant<ElementTrouve, QuestionChoix, RefusElement>;

inline constexpr std::size_t CHOIX_MAX = 6;

RechercheElement trouver_element(Connexion& c, std::int64_t manga_id, std::uint8_t objet, std::string_view reference,
                                 const LieuVu& vu, const json::Json& arguments, std::string_view cle_reference);

// The element named by one argument; "Dis-moi quel {} ?" without it.
RechercheElement trouver_element_argument(Connexion& c, std::int64_t manga_id, std::uint8_t objet,
                                          const json::Json& arguments, std::string_view cle, const LieuVu& vu);

// The label of the first element whose folded label is the folded name.
Resultat<std::optional<std::string>> trouver_element_exact(Connexion& c, std::int64_t manga_id, std::uint8_t objet,
                                                           std::string_view nom);

// The character the argument names; created (with a note) when the project has none at all.
// None when the argument is absent.
std::optional<RechercheElement> trouver_ou_creer_personnage(Connexion& c, std::int64_t manga_id,
                                                            const json::Json& arguments, std::string_view cle,
                                                            const LieuVu& vu);

// The power system a command is about: the argument, the one on screen, the only one, or a question.
RechercheElement choisir_systeme(Connexion& c, std::int64_t manga_id, const json::Json& arguments, const LieuVu& vu,
                                 std::optional<std::int64_t> systeme_ecran);
// The system of the screen route under `_ecran` ("#/m/12/pouvoir/3" gives 3).
std::optional<std::int64_t> systeme_a_l_ecran(const json::Json& arguments);

// "À {nom}." then " {complement}" when there is one.
std::string phrase_attribution(std::string_view nom, const std::optional<std::string>& complement);

// A lookup that did not find, as the outcome of a command.
agent::IssueAction issue_de_recherche(RechercheElement r);

}  // namespace zarn::commandes
