/*
 * Writes, lists and removes the rows of the table resume, each tied to one sheet or one arc. A
 * write is a delete followed by an insert, so a subject ends with a single row. Both writing
 * operations finish through lister_resumes_gardes, which sets the counts taken now beside the
 * stored ones. The two champs_json functions give the JSON shape of what that list returns.
 */
#include "serveur/idees/resumes.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr std::size_t RESUME_MAX = 2500;

// One of ?2 and ?3 is NULL, and a comparison with NULL is never true in SQL, so only the other
// column selects. Sheet 7 gives fiche_id = 7 OR arc_id = NULL, which leaves an arc numbered 7
// alone.
constexpr const char* SQL_EFFACER_SUJET = "DELETE FROM resume WHERE manga_id = ?1 AND (fiche_id = ?2 OR arc_id = ?3)";
constexpr const char* SQL_AJOUTER =
    "INSERT INTO resume (manga_id, fiche_id, arc_id, texte, idees, idee_max) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* SQL_RETIRER = "DELETE FROM resume WHERE id = ?1 AND manga_id = ?2";

// The subject as its two columns: the sheet or the arc, the other NULL.
std::optional<std::int64_t> fiche_de(const SujetResume& s) {
  return s.genre == GenreSujetResume::Fiche ? std::optional(s.id) : std::nullopt;
}
std::optional<std::int64_t> arc_de(const SujetResume& s) {
  return s.genre == GenreSujetResume::Arc ? std::optional(s.id) : std::nullopt;
}

}  // namespace

void champs_json(EcrivainJson& e, const SujetResume& sujet) {
  e("genre", std::string_view(sujet.genre == GenreSujetResume::Fiche ? "fiche" : "arc"));
  e("id", sujet.id);
}

void champs_json(EcrivainJson& e, const ResumeGarde& r) {
  e("id", r.id);
  e("sujet", r.sujet);
  e("texte", r.texte);
  e("idees", r.idees);
  e("maintenant", r.maintenant);
  e("fait_le", r.fait_le);
}

Resultat<std::vector<ResumeGarde>> lister_resumes_gardes(Connexion& c, std::int64_t manga_id) {
  // Run for its error alone: it stops a missing project before the counts are read.
  TRY(lire_manga(c, manga_id));
  const auto idees = TRY(compter_idees_par_fiche(c, manga_id));
  std::unordered_map<std::int64_t, std::size_t> chapitres;
  for (const ArcCompte& a : TRY(arcs_avec_chapitres(c, manga_id))) chapitres.emplace(a.id, a.chapitres);
  std::vector<ResumeGarde> liste;
  for (ResumeLu& r : TRY(lire_resumes(c, manga_id))) {
    // A sheet and an arc can bear the same number, so the genre picks the map before the id is
    // looked up. An id absent from its map counts as 0.
    const auto& comptes = r.sujet.genre == GenreSujetResume::Fiche ? idees : chapitres;
    const auto it = comptes.find(r.sujet.id);
    liste.push_back(
        {r.id, r.sujet, std::move(r.texte), r.idees, it == comptes.end() ? 0 : it->second, std::move(r.fait_le)});
  }
  return liste;
}

Resultat<ResumeGarde> garder_resume(Connexion& c, std::int64_t manga_id, const SujetResume& sujet,
                                    std::string_view prose, std::uint64_t idees, std::int64_t idee_max) {
  TransactionEcriture t(c);
  executer_avec(c, SQL_EFFACER_SUJET, manga_id, fiche_de(sujet), arc_de(sujet));
  executer_avec(c, SQL_AJOUTER, manga_id, fiche_de(sujet), arc_de(sujet), couper_texte(prose, RESUME_MAX),
                static_cast<std::int64_t>(idees), idee_max);
  // Read straight after the insert, since a later insert on this connection would replace the
  // value.
  const std::int64_t id = c.getLastInsertRowid();
  // Listing before valider means that an error here leaves the transaction without confirming it.
  auto liste = TRY(lister_resumes_gardes(c, manga_id));
  const auto it = std::ranges::find(liste, id, &ResumeGarde::id);
  if (it == liste.end()) return Echec(Erreur::introuvable());
  t.valider();
  return std::move(*it);
}

Resultat<std::vector<ResumeGarde>> retirer_resume(Connexion& c, std::int64_t manga_id, std::int64_t id) {
  // Matching on manga_id too keeps an id of another project from being removed. The project itself
  // is checked only by the listing that follows.
  executer_avec(c, SQL_RETIRER, id, manga_id);
  return lister_resumes_gardes(c, manga_id);
}

}  // namespace zarn
