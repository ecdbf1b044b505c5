/*
 * Writes the project-wide part of the context into the caller's TexteBorne. The author's answers
 * are read here from the database, while arcs, summaries, sheets and idea counts arrive already
 * loaded. Answers and arcs share one ceiling, with the answers served first; the lines of names
 * instead use what is left of the whole budget. The set of shown sheets must be complete before
 * those names are written.
 */
#include "serveur/memoire/essentiel_arcs.hpp"

#include <algorithm>
#include <array>

#include "noyau/base/ligne.hpp"
#include "types/lecons.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

// The status filter applies before LIMIT 1: when the newest answer's idea has another status, the
// next older answer is taken instead.
constexpr const char* SQL_REPONSE =
    "SELECT i.texte FROM histoire_reponse r JOIN idee i ON i.id = r.idee_id\n"
    "         WHERE r.manga_id = ?1 AND r.etape = ?2 AND i.statut IN ('brouillon', 'canon')\n"
    "         ORDER BY r.id DESC LIMIT 1";

// The order here is the order of the lines in the text, and so decides which answers get room
// first.
constexpr std::array<std::string_view, 6> ETAPES_ESSENTIELLES{
    "heros.faiblesse", "heros.desir", "autres.adversaire", "monde.prix", "histoire.revelation", "histoire.equilibre"};
constexpr std::size_t COUPE_MOT_AUTEUR = 240;
constexpr std::size_t COUPE_RESUME_ARC = 200;
// Room for the closing count, which is added after the names are measured: " (… et 12 autres)"
// takes 17 characters.
constexpr std::size_t MARGE_AUTRES_NOMS = 40;

struct GroupeNoms {
  GenreFiche genre;
  std::string_view libelle;
};
constexpr std::array<GroupeNoms, 2> GROUPES_NOMS{
    {{GenreFiche::Personnage, "Autres personnages"}, {GenreFiche::Univers, "Autres fiches d'univers"}}};

}  // namespace

Resultat<std::vector<MotAuteur>> essentiel_auteur(Connexion& c, std::int64_t manga_id) {
  std::vector<MotAuteur> mots;
  for (const std::string_view etape : ETAPES_ESSENTIELLES) {
    auto& st = c.preparer(SQL_REPONSE);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    st.bind(2, std::string(etape));
    // A step without a usable answer is left out rather than shown empty, so the list may hold
    // fewer entries than there are steps.
    if (!st.executeStep()) continue;
    const auto lecon = lecon_par_cle(etape);
    if (lecon) mots.push_back({lecon->lecon.titre, TRY(lire_ligne_seule<std::string>(st))});
  }
  return mots;
}

Resultat<void> sections_essentiel_et_arcs(Connexion& c, std::int64_t manga_id, TexteBorne& borne,
                                          const std::vector<ArcCompte>& arcs, const ResumesParSujet& resumes,
                                          std::size_t plafond) {
  const auto mots = TRY(essentiel_auteur(c, manga_id));
  if (!mots.empty()) {
    ajouter_ligne_plafonnee(borne, "\n## L'essentiel, dans les mots de l'auteur", plafond);
    // A refused answer does not stop the loop: a shorter one after it may still fit under the
    // ceiling.
    for (const auto& m : mots)
      ajouter_ligne_plafonnee(borne, "- " + std::string(m.titre) + " : " + couper_texte(m.texte, COUPE_MOT_AUTEUR),
                              plafond);
  }
  if (arcs.empty()) return {};
  ajouter_ligne_plafonnee(borne, "\n## Les arcs (" + std::to_string(arcs.size()) + " en tout)", plafond);
  for (const auto& arc : arcs) {
    std::string ligne = "- " + arc.titre + " (" + std::to_string(arc.chapitres) + " chapitres)";
    if (const ResumeLu* r = resumes.de_arc(arc.id)) ligne += " — " + couper_texte(r->texte, COUPE_RESUME_ARC);
    // Unlike the answers, arcs stop at the first refusal, so the list stays an unbroken run from
    // the first arc. The heading has already given the full count.
    if (!ajouter_ligne_plafonnee(borne, ligne, plafond)) break;
  }
  return {};
}

void ligne_autres_noms(TexteBorne& borne, const std::vector<Fiche>& fiches,
                       const std::unordered_map<std::int64_t, std::size_t>& idees_par_fiche,
                       const std::unordered_set<std::int64_t>& fiches_montrees) {
  // A sheet absent from the map has no counted idea and sorts as 0.
  const auto idees = [&](const Fiche* f) {
    const auto it = idees_par_fiche.find(f->id);
    return it == idees_par_fiche.end() ? std::size_t{0} : it->second;
  };
  std::vector<const Fiche*> restantes;
  for (const auto& f : fiches)
    if (!fiches_montrees.contains(f.id)) restantes.push_back(&f);
  // The stable sort keeps the order received among sheets with equal counts, so the same data
  // gives the same line.
  std::stable_sort(restantes.begin(), restantes.end(),
                   [&](const Fiche* a, const Fiche* b) { return idees(a) > idees(b); });

  for (const auto& groupe : GROUPES_NOMS) {
    std::vector<const Fiche*> noms;
    for (const Fiche* f : restantes)
      if (f->genre == groupe.genre) noms.push_back(f);
    if (noms.empty()) continue;
    // The test comes before the subtraction because the type is unsigned: with 30 characters left,
    // the result would wrap to a huge number instead of 0. With 500 left, place is 460.
    const std::size_t place = reste(borne) > MARGE_AUTRES_NOMS ? reste(borne) - MARGE_AUTRES_NOMS : 0;
    std::string ligne = "\n## " + std::string(groupe.libelle) + " (noms seulement) : ";
    std::size_t caracteres = utf8::nombre_caracteres(ligne);
    const std::size_t premier = utf8::nombre_caracteres(noms.front()->nom);
    // A heading without a single name is useless, so the group is dropped, and the next group
    // still gets its try.
    if (caracteres + premier > place) continue;
    ligne += noms.front()->nom;
    caracteres += premier;
    std::size_t montres = 1;
    for (; montres < noms.size(); ++montres) {
      // The 2 stands for the comma and space: a name of three characters costs 5. Lengths are in
      // characters, not bytes, to match the budget.
      const std::size_t ajout = 2 + utf8::nombre_caracteres(noms[montres]->nom);
      if (caracteres + ajout > place) break;
      ligne += ", ";
      ligne += noms[montres]->nom;
      caracteres += ajout;
    }
    if (montres < noms.size()) ligne += " (… et " + std::to_string(noms.size() - montres) + " autres)";
    ajouter_ligne_bornee(borne, ligne);
  }
}

}  // namespace zarn
