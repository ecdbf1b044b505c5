#pragma once
// The read side of ideas that many features share: whole idea rows under one of a few fixed
// conditions, every idea of a project, and the sheet with its filed ideas. Lists run oldest
// first; the paged lists (page.hpp) run newest first.
#include <cstdint>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

// The conditions idees_ou knows, each a constant SQL text over one bound value: never text
// from a caller.
enum class IdeesOu : std::uint8_t {
  CarnetDeSeance,  // ?1 a session: its notebook
  ReserveDuManga,  // ?1 a project: its reserve
  RangeesDeFiche,  // ?1 a sheet: its kept ideas
};

// Ascending id; does not check that what the value names exists.
Resultat<std::vector<Idee>> idees_ou(Connexion& c, IdeesOu condition, std::int64_t valeur);
// Every idea of the project, whatever its status, ascending id.
Resultat<std::vector<Idee>> idees_du_manga(Connexion& c, std::int64_t manga_id);
// The rows of a statement over the idea columns, its parameters bound, in row order.
Resultat<std::vector<Idee>> collecter_idees(SQLite::Statement& st);

struct FicheEtIdees {
  Fiche fiche;
  std::vector<Idee> idees;
};
// {"fiche","idees"}
void champs_json(EcrivainJson& e, const FicheEtIdees& f);

// The project checked first (Introuvable), then its sheets by genre and name.
Resultat<std::vector<Fiche>> fiches_du_manga(Connexion& c, std::int64_t manga_id);
// Introuvable unless the sheet is this project's.
Resultat<FicheEtIdees> fiche_et_idees(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);

}  // namespace zarn
