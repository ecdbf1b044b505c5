#pragma once
// The read-only queries that the agent's screen context and the summaries of long stories share:
// filed ideas per sheet, stored summaries, a sheet's newest ideas, arcs with their chapter counts
// and an arc's chapter titles. A filed idea is one whose status is brouillon or canon.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/texte_borne.hpp"

namespace zarn {

enum class GenreSujetResume : std::uint8_t { Fiche, Arc };

struct SujetResume {
  GenreSujetResume genre = GenreSujetResume::Fiche;
  std::int64_t id = 0;
  bool operator==(const SujetResume&) const = default;
};

struct ResumeLu {
  SujetResume sujet;
  std::string texte;
  std::string fait_le;
  std::size_t idees = 0;      // the ideas it was made from; a negative stored value reads as 0
  std::int64_t idee_max = 0;  // the highest idea id it took into account
  std::int64_t id = 0;
};

// The summaries by subject; a later row replaces an earlier one of the same subject.
struct ResumesParSujet {
  std::unordered_map<std::int64_t, ResumeLu> fiches;
  std::unordered_map<std::int64_t, ResumeLu> arcs;

  const ResumeLu* de_fiche(std::int64_t id) const;
  const ResumeLu* de_arc(std::int64_t id) const;
};
ResumesParSujet indexer_resumes(std::vector<ResumeLu> resumes);

struct ArcCompte {
  std::string titre;
  std::int64_t id = 0;
  std::size_t chapitres = 0;
};

// The project's sheets by id, pointing into the list they were read in.
using FichesParId = std::unordered_map<std::int64_t, const Fiche*>;
FichesParId indexer_fiches(const std::vector<Fiche>& fiches);

// Sheets without a filed idea are absent.
Resultat<std::unordered_map<std::int64_t, std::size_t>> compter_idees_par_fiche(Connexion& c, std::int64_t manga_id);

// In id order.
Resultat<std::vector<ResumeLu>> lire_resumes(Connexion& c, std::int64_t manga_id);

// The texts of the sheet's filed ideas whose id is above `apres`, newest first, at most `nombre`.
Resultat<std::vector<std::string>> idees_recentes(Connexion& c, std::int64_t fiche_id, std::int64_t apres,
                                                  std::int64_t nombre);

// In story order.
Resultat<std::vector<ArcCompte>> arcs_avec_chapitres(Connexion& c, std::int64_t manga_id);

// One line "- title" per chapter of the arc, until a line would pass `plafond` or the text's own
// limit; the lines already written stay when a read fails.
Resultat<void> titres_chapitres_arc(Connexion& c, std::int64_t arc_id, TexteBorne& borne, std::size_t plafond);

}  // namespace zarn
