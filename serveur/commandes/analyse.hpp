#pragma once
// The local reading of a short typed order ("crée un personnage nommé Rin", "renomme la partie 2
// en L'exil", "donne Régénération à Rin", "ouvre la carte") into agent actions, without any
// model and without the database. An order it does not read is no error: the message then goes
// to the model whole.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types/json.hpp"

namespace zarn::commandes {

struct MotCommande {
  std::string texte;  // as typed
  std::string plie;   // its command form
};

using Mots = std::span<const MotCommande>;

std::vector<MotCommande> mots_commande(std::string_view message);

// Without the leading politeness and filler words.
Mots retirer_politesse(Mots mots);
// A command verb, cut at its first '-'.
bool intention_du_verbe(std::string_view plie);
// The orders of a sentence: cut before "et"/"puis"/"and"/"then" or after a comma, when a
// command verb follows.
std::vector<Mots> couper_ordres(Mots mots);

std::optional<json::Json> analyser_commande(Mots mots, const std::optional<std::string>& nom_precedent);

// Each order of the message read on its own: the actions of those that read, in order, and
// whether every order gave one (and at least one did).
struct OrdresLus {
  std::vector<json::Json> actions;
  bool entiers = false;
};
OrdresLus lire_ordres_un_par_un(std::string_view message);

// Every order of the message read, and at least one action: the actions; otherwise none.
std::optional<std::vector<json::Json>> lire_ordres(std::string_view message);

// Support, shared with the creation readings.
Mots sauter_determinants(Mots mots);
std::string texte_des_mots(Mots mots);
std::string_view sans_elision(std::string_view texte);
inline constexpr std::uint8_t AUCUN_OBJET = 255;
std::uint8_t objet_du_mot(std::string_view typed);
std::string nom_outil_objet(std::string_view verbe, std::uint8_t objet);
std::string plier_ecran(std::string_view texte);
std::optional<std::string_view> ecran_des_mots(std::string_view texte);

// The creation readings of an order: kind, words after the kind word, and the sub-branch flag.
// Several readings travel under `_coupes` on the first one's action.
std::optional<json::Json> lectures_creation(std::uint8_t objet, Mots mots, bool sous_branche);
std::string sans_mot_objet(std::string_view texte);

}  // namespace zarn::commandes
