#pragma once
// The story bible as the agent and the bible screen read it: the facts of a project, the link
// to the element each comes from, and the canon facts written as one bounded context section.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct Fait {
  std::int64_t id = 0;
  ClasseFait classe = ClasseFait::Monde;
  GenreFait genre = GenreFait::Fait;
  std::string texte;
  Origine origine = Origine::Agent;
  StatutFait statut = StatutFait::Propose;
  std::string source;
  std::optional<std::string> aller;  // interface link to the element the fact comes from
  std::string cree_le;
};

struct FaitsBible {
  std::vector<Fait> faits;     // canon, by id
  std::vector<Fait> proposes;  // every other fact read (set-aside ones are never read), by id
};

// "Personnages", "Monde", "Pouvoirs", "Chronologie" or "Règles".
std::string_view libelle_classe_fait(ClasseFait classe);

// The bible screen's form: the source's genre and id only as the `aller` link. Written in one
// pass for the bible's replies: a long story's facts run to megabytes.
void champs_json(EcrivainJson& e, const Fait& fait);
void champs_json(EcrivainJson& e, const FaitsBible& bible);

// Introuvable when the project does not exist.
Resultat<FaitsBible> lire_faits(Connexion& c, std::int64_t manga_id);

// "#/m/{m}/histoire/{partie|arc|chapitre}/{id}" or "#/m/{m}/fiche/{id}"; nothing for an idea,
// another kind, or a missing half.
std::optional<std::string> lien_source_fait(std::int64_t manga_id, std::optional<std::string_view> source_genre,
                                            std::optional<std::int64_t> source_id);

// The canon facts (contradictions left out) by class, each line within `limite` characters all
// told; empty when there is nothing to show. Lines that do not fit end in a count line.
Resultat<std::string> section_bible(Connexion& c, std::int64_t manga_id, std::size_t limite);

}  // namespace zarn
