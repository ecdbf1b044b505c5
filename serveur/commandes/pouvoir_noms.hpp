#pragma once
// The power systems, branches, powers, fields and holders that the agent's power tools name in
// words: an exact folded name first, then the fuzzy pick at 30 or more. Three lookups create
// what they cannot find (a system, a field, a character sheet) and say so in their note.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/json.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn::commandes {

template <class T>
struct PouvoirTrouve {
  T valeur;
  std::optional<std::string> note;
};

// The system under `systeme`/`système`/`system`: without a name the newest one (or a new
// "Système de pouvoir" when creation is allowed), with one the best match (or a new system).
Resultat<PouvoirTrouve<std::int64_t>> trouver_systeme(Connexion& c, std::int64_t manga_id,
                                                      const std::vector<Systeme>& systemes, const json::Json& arguments,
                                                      bool creation);
// Among the branches of one system when `systeme_id` is given, else of the whole project.
Resultat<PouvoirTrouve<const Rubrique*>> trouver_rubrique(const std::vector<Rubrique>& rubriques,
                                                          std::optional<std::int64_t> systeme_id, std::string_view nom);
// By name, then by the name of its first holder, then fuzzy.
Resultat<PouvoirTrouve<const FichePouvoir*>> trouver_pouvoir(const EtatPouvoir& etat, std::string_view nom);
// A field of the system by key or name; created as a text field when allowed.
Resultat<PouvoirTrouve<ChampFiche>> trouver_champ(Connexion& c, const std::vector<ChampFiche>& champs,
                                                  std::int64_t systeme_id, std::string_view nom, bool creation);
// A character sheet; created when nobody matches.
Resultat<PouvoirTrouve<std::int64_t>> trouver_porteur(Connexion& c, std::int64_t manga_id,
                                                      const std::vector<PersoPouvoir>& personnages,
                                                      std::string_view nom);

// The words that mean the top of a tree ("racine", "en haut", "aucune"...), the empty text too.
bool est_racine(std::string_view texte);
NatureSysteme nature_systeme_depuis_mot(std::string_view texte);
// Cut at "›", ">", "," and "/", each piece trimmed; empty pieces stay.
std::vector<std::string> decouper_noms_niveaux(std::string_view texte);
// What a field of that kind stores for the new text: a gauge keeps a whole number from 0 to
// 10, a list or stages field appends a line when asked to, everything else the trimmed text.
std::string valeur_pour_champ(GenreChamp sorte, std::string_view actuelle, std::string_view texte, bool ajouter);
std::string lien_systeme(std::int64_t manga_id, std::int64_t systeme_id);
// Digits with an optional leading "+"; anything else, or an overflow, is none.
std::optional<std::uint64_t> lire_entier_positif(std::string_view texte);
std::optional<std::string> joindre_liste_notes(const std::vector<std::optional<std::string>>& notes);

}  // namespace zarn::commandes
