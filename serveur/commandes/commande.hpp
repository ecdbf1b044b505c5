#pragma once
// The command executor: one command of the agent's catalogue, its declared arguments checked
// before anything is written, then run by its action (hand over to a tool, create, rename, set a
// field, delete, copy, list, search, move, open a screen, answer a mission, change a setting).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "serveur/commandes/recherche.hpp"
#include "serveur/commandes/resultats.hpp"
#include "types/commandes/commande.hpp"
#include "types/json.hpp"

namespace zarn::commandes {

using IssueCommande = Resultat<agent::IssueAction>;

struct Commande {
  Connexion& c;
  std::int64_t manga_id;
  const CommandeAgent& commande;
  const json::Json& arguments;
  const LieuVu& vu;
  const std::optional<std::string>& demande;  // the author's words, when the action comes from a request
};

IssueCommande executer_creation(Connexion& c, std::int64_t manga_id, const CommandeAgent& commande,
                                const json::Json& arguments, const LieuVu& vu,
                                const std::optional<std::string>& demande);

// The first refusal of the declared arguments, in their order; none when all pass.
std::optional<std::string> verifier_arguments(const CommandeAgent& commande, const json::Json& arguments,
                                              const std::optional<std::string>& demande);
// True when the value is the author's own words: two thirds of its significant words are in
// the message.
bool mots_de_l_auteur(std::string_view valeur, std::string_view message);

// The actions of the command language, by verb.
IssueCommande commande_creer(const Commande& x, std::uint8_t objet);
IssueCommande commande_renommer(const Commande& x, std::uint8_t objet);
IssueCommande commande_modifier(const Commande& x, std::uint8_t objet, std::string_view champ);
IssueCommande commande_supprimer(const Commande& x, std::uint8_t objet);
IssueCommande commande_dupliquer(const Commande& x, std::uint8_t objet);
IssueCommande commande_lister(const Commande& x, std::uint8_t objet);
IssueCommande commande_chercher(const Commande& x, std::uint8_t objet);
IssueCommande commande_deplacer(const Commande& x, std::uint8_t objet);

// Sets one declared field of an element (a character's fields live in its heart and voice rows).
Resultat<void> ecrire_champ(Connexion& c, std::int64_t manga_id, std::uint8_t objet, std::string_view champ,
                            std::int64_t id, std::string_view valeur);

// Shared by the actions.
agent::IssueAction reussie(ResultatAction r);
agent::IssueAction refusee(std::string phrase);
// The tool's outcome as the command's; its refusal as the command's refusal.
IssueCommande deleguer(const Commande& x, const json::Json& arguments);
// What the commands leave to the power-system and world features.
agent::IssueAction pas_encore(const Commande& x);
// The element of the command's target argument; the resolved target when the author confirmed one.
RechercheElement element_cible(const Commande& x, std::uint8_t objet);

// Table and name column of each kind, as constant texts, and the condition that holds a row to
// the project: every write by id adds it, binding the project id to ":manga".
struct TableObjet {
  std::string_view table;
  std::string_view nom;
  std::string_view projet;
};
const TableObjet& table_objet(std::uint8_t objet);

}  // namespace zarn::commandes
