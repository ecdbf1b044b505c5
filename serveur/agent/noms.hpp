#pragma once
// Names for a new sheet: the small model reads the text to file and proposes up to five names
// that no sheet of the project bears yet. Nothing is written.
#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/base/lectures.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/etat.hpp"
#include "types/json.hpp"

namespace zarn::agent {

struct DemandeNoms {
  std::string texte;
  GenreFiche genre = GenreFiche::Personnage;
  std::string lieu;
};

tl::expected<DemandeNoms, std::string> demande_noms_depuis_json(const json::Json& corps);

extern const std::string_view TACHE_NOMS;

// The user message: profile, kind, where the author is, the names taken (within 6000
// characters, the others counted) and the text.
std::string texte_demande_noms(const MangaLu& manga, const std::vector<Fiche>& fiches, const DemandeNoms& demande);

// One JSON value (a fence allowed, nothing else around it): an array of names, or {"noms": [...]}.
// Up to five trimmed names of at most 6 words and 60 characters, none already a sheet's name
// (ignoring case), each once. Agent "réponse illisible" or "aucun nom nouveau" otherwise.
Resultat<std::vector<std::string>> lire_noms_proposes(std::string_view reponse, const std::vector<Fiche>& fiches);

Resultat<std::vector<std::string>> proposer_noms(const EtatServeur& etat, std::int64_t manga_id,
                                                 const DemandeNoms& demande);

}  // namespace zarn::agent
