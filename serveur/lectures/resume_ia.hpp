#pragma once
// The model's summary of one sheet or arc. A sheet's summary is continued: it starts from the
// previous text and the ideas filed after the last one it covered, as many as the budget holds,
// so repeated clicks walk a long sheet batch by batch. An arc's is made afresh from its chapter
// titles and the changes of the links in its chapters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/lectures.hpp"
#include "serveur/etat.hpp"
#include "serveur/idees/resumes.hpp"

namespace zarn {

struct ContexteResume {
  MangaLu manga;
  std::string texte;        // at most 12000 characters
  std::uint64_t idees = 0;  // what the summary will cover
  std::int64_t idee_max = 0;
};

extern const std::string_view TACHE_RESUME;

// The refusals of a sheet without filed ideas and of an arc without chapters: their sentences
// never change.
inline constexpr std::string_view FICHE_VIDE = "fiche_vide";
inline constexpr std::string_view ARC_SANS_CHAPITRE = "arc_sans_chapitre";

// Introuvable for a subject that is not the project's; a sheet without filed ideas (FICHE_VIDE)
// and an arc without chapters (ARC_SANS_CHAPITRE) are refused. Only reads.
Resultat<ContexteResume> contexte_resume(Connexion& c, std::int64_t manga_id, const SujetResume& sujet);

// One line of the arc's context for a link state: chapter, ends, natures, tone, break, detail.
struct ChangementLien {
  std::string chapitre;
  std::string de;
  std::string vers;
  std::string nature_lien;
  std::string nature_etat;
  std::string ton;  // as stored
  std::int64_t rompue = 0;
  std::string detail;
};
std::string ligne_changement_lien(const ChangementLien& l);

std::vector<MessageIa> messages_resume(const ContexteResume& x);

// CleAgent without a chat object, before anything is read. Reads, calls the model with no lock
// held, then replaces the subject's summary. Nothing goes to the discussion history.
Resultat<ResumeGarde> resumer_element(const EtatServeur& etat, std::int64_t manga_id, const SujetResume& sujet,
                                      std::string_view langue);

}  // namespace zarn
