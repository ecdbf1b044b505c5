#pragma once
// Stored summaries of long stories: one per sheet or arc at most, written by the model on the
// author's click and read back by the agent as compact memory. The list gives, beside what a
// summary covers, the same count taken now, so the reader can tell how far behind it is.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/requetes_contexte.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct ResumeGarde {
  std::int64_t id = 0;
  SujetResume sujet;
  std::string texte;
  std::uint64_t idees = 0;       // a sheet's filed ideas covered, or an arc's chapters then
  std::uint64_t maintenant = 0;  // the same count now; it may be the smaller
  std::string fait_le;
};

// {"genre":"fiche"|"arc","id"}
void champs_json(EcrivainJson& e, const SujetResume& sujet);
// {"id","sujet","texte","idees","maintenant","fait_le"}
void champs_json(EcrivainJson& e, const ResumeGarde& r);

// Oldest first; Introuvable for a missing project. A fixed number of statements.
Resultat<std::vector<ResumeGarde>> lister_resumes_gardes(Connexion& c, std::int64_t manga_id);

// The model's prose cut to 2500 characters replaces the subject's summary, in one write
// transaction so that a failed insert keeps the old one; the new summary as listed.
Resultat<ResumeGarde> garder_resume(Connexion& c, std::int64_t manga_id, const SujetResume& sujet,
                                    std::string_view prose, std::uint64_t idees, std::int64_t idee_max);

// An id that is not one of the project's summaries removes nothing; the list after it.
Resultat<std::vector<ResumeGarde>> retirer_resume(Connexion& c, std::int64_t manga_id, std::int64_t id);

}  // namespace zarn
