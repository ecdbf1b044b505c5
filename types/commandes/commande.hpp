#pragma once
// One command of the agent's catalogue: names, labels, parameters and what running it does.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "types/commandes/objets.hpp"
#include "types/commandes/verbes.hpp"

namespace zarn {

enum class GenreParam : std::uint8_t { texte, texte_long, nombre, objet, choix };

struct SorteParam {
  GenreParam genre = GenreParam::texte;
  std::uint8_t objet = 0;          // kind index, for `objet`
  std::vector<std::string> choix;  // allowed keys, for `choix`
};

struct ParamCommande {
  std::string cle;
  std::string nom_fr;
  std::string nom_en;
  SorteParam sorte;
  bool requis = true;
};

// Verb actions on one object kind (all verbs but `modifier`).
struct ActionObjet {
  VerbeCommande verbe;
  std::uint8_t objet;
};
struct ActionModifier {
  std::string champ;
  std::uint8_t objet;
};
// Route of the interface; may hold "{m}", or be exactly "{cible}".
struct ActionAller {
  std::string route;
};
struct ActionRepondre {
  std::string mission;
  std::uint32_t question;  // counted from 0
};
struct ActionReglage {
  std::string reglage;
  std::string valeur;
};
struct ActionOperation {
  std::string operation;
};
struct ActionOutil {
  std::string outil;
  std::vector<std::pair<std::string, std::string>> renommes;  // (command key, tool key)
  std::vector<std::pair<std::string, std::string>> fixes;     // (tool key, fixed value)
};

using ActionCommande =
    std::variant<ActionObjet, ActionModifier, ActionAller, ActionRepondre, ActionReglage, ActionOperation, ActionOutil>;

// Tag values: the eight verbs 0 to 7, then aller 8, repondre 9, reglage 10, operation 11, outil 12.
enum class GenreAction : std::uint8_t {
  creer = 0,
  renommer,
  modifier,
  supprimer,
  lister,
  chercher,
  dupliquer,
  deplacer,
  aller,
  repondre,
  reglage,
  operation,
  outil,
};
GenreAction genre_action(const ActionCommande& action);
std::string_view nom_genre_action(GenreAction genre);

struct VerbeEtObjet {
  VerbeCommande verbe;
  std::uint8_t objet;
};
// The verb and object kind of a verb action; none for the other actions.
std::optional<VerbeEtObjet> verbe_et_objet(const ActionCommande& action);

struct CommandeAgent {
  std::string nom;
  std::string libelle_fr;
  std::string libelle_en;
  std::vector<ParamCommande> params;
  std::string exemple;
  std::string recherche;
  ActionCommande action;
  bool destructif = false;
  bool lecture_seule = false;
  GenreEcran ecran = GenreEcran::profil;
};

}  // namespace zarn
