#pragma once
// The work session: the author's daily workspace for one manga, open until it is filed, across
// restarts and days. At most one is open per manga; its notebook is its ideas still in status
// carnet, in creation order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class EtatSeance : std::uint8_t { Ouverte, Fermee };
template <>
struct TableCles<EtatSeance> {
  static constexpr std::string_view nom = "etat_seance";
  static constexpr std::array<std::string_view, 2> cles{"ouverte", "fermee"};
};

struct Seance {
  std::int64_t id = 0;
  std::int64_t manga_id = 0;
  std::string jour;  // the local day of its opening, AAAA-MM-JJ
  EtatSeance etat = EtatSeance::Ouverte;
};

// {"id","manga_id","jour","etat"}
void champs_json(EcrivainJson& e, const Seance& seance);

// The open session with its notebook.
struct SeanceEtCarnet {
  Seance seance;
  std::vector<Idee> idees;
};
// {"seance","idees"}
void champs_json(EcrivainJson& e, const SeanceEtCarnet& ouverte);

// A session that is not the manga's open one: a sentence that never changes, with its own code.
inline constexpr std::string_view SEANCE_PAS_OUVERTE = "Cette séance n'est pas ouverte pour ce manga.";
inline constexpr std::string_view CODE_SEANCE_PAS_OUVERTE = "seance_pas_ouverte";

Resultat<std::optional<Seance>> lire_seance_ouverte(Connexion& c, std::int64_t manga_id);
// The guard of every route that names a session: the session when it is the manga's open one,
// else the refusal SEANCE_PAS_OUVERTE (a missing manga included: it is not looked up).
Resultat<Seance> exiger_seance_ouverte(Connexion& c, std::int64_t manga_id, std::int64_t seance_id);
// Resumes the open session whatever its day, or opens one; with its notebook.
Resultat<SeanceEtCarnet> ouvrir_seance(Connexion& c, std::int64_t manga_id);
// A new idea of the author (or a kept lead of the agent) in the notebook, its text stored as
// received; the blank test comes before the guard.
Resultat<Idee> ajouter_idee_carnet(Connexion& c, std::int64_t manga_id, std::int64_t seance_id, std::string_view texte);
Resultat<Idee> garder_piste(Connexion& c, std::int64_t manga_id, std::int64_t seance_id, std::string_view texte);

}  // namespace zarn
