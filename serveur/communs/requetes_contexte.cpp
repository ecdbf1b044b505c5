/*
 * Reads what a story's context is built from, namely summaries, idea counts, recent ideas, arcs
 * and chapter titles, and indexes some of it by id. Each query function takes a prepared statement
 * from the connection, binds its parameters, steps through the rows and returns at the first
 * column that cannot be read. The RemiseAZero declared right after the statement resets it on
 * every way out, early returns included. The two indexing functions run no SQL and work on lists
 * that were loaded beforehand.
 */
#include "serveur/communs/requetes_contexte.hpp"

#include <algorithm>

#include "noyau/base/colonnes.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/ordre.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_COMPTES =
    "SELECT fiche_id, COUNT(*) FROM idee\n"
    "         WHERE manga_id = ?1 AND fiche_id IS NOT NULL AND statut IN ('brouillon', 'canon')\n"
    "         GROUP BY fiche_id";
constexpr const char* SQL_RESUMES =
    "SELECT id, fiche_id, arc_id, texte, idees, idee_max, fait_le FROM resume\n"
    "         WHERE manga_id = ?1 ORDER BY id";
// "Newest" means the highest id, not a date. With ?2 = 40 and ideas 38, 41 and 45, the texts come
// out as 45 then 41.
constexpr const char* SQL_IDEES_RECENTES =
    "SELECT texte FROM idee\n"
    "         WHERE fiche_id = ?1 AND statut IN ('brouillon', 'canon') AND id > ?2\n"
    "         ORDER BY id DESC LIMIT ?3";
// The left join keeps an arc without chapters, and COUNT(ch.id) skips its NULL, so it counts 0
// where COUNT(*) would say 1. No column of partie is selected; it is there for the sort.
constexpr const char* SQL_ARCS =
    "SELECT a.id, a.titre, COUNT(ch.id) FROM arc a\n"
    "         LEFT JOIN chapitre ch ON ch.arc_id = a.id\n"
    "         LEFT JOIN partie p ON p.id = a.partie_id\n"
    "         WHERE a.manga_id = ?1 GROUP BY a.id ORDER BY " ORDRE_ARCS;
constexpr const char* SQL_TITRES = "SELECT titre FROM chapitre WHERE arc_id = ?1 ORDER BY rang, id";

constexpr std::size_t COUPE_TITRE_CHAPITRE = 120;

// A plain cast would turn -1 into the largest size_t, so negative counts become 0.
std::size_t compte_positif(std::int64_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

}  // namespace

const ResumeLu* ResumesParSujet::de_fiche(std::int64_t id) const {
  const auto it = fiches.find(id);
  return it == fiches.end() ? nullptr : &it->second;
}

const ResumeLu* ResumesParSujet::de_arc(std::int64_t id) const {
  const auto it = arcs.find(id);
  return it == arcs.end() ? nullptr : &it->second;
}

FichesParId indexer_fiches(const std::vector<Fiche>& fiches) {
  FichesParId index;
  // The index holds addresses of the vector's elements: the vector must outlive it and must not
  // grow or be reordered meanwhile.
  for (const auto& f : fiches) index.emplace(f.id, &f);
  return index;
}

ResumesParSujet indexer_resumes(std::vector<ResumeLu> resumes) {
  ResumesParSujet index;
  for (auto& r : resumes) {
    // Sheets and arcs number their ids separately, so sheet 3 and arc 3 need two tables to keep
    // from overwriting each other.
    auto& table = r.sujet.genre == GenreSujetResume::Fiche ? index.fiches : index.arcs;
    table.insert_or_assign(r.sujet.id, std::move(r));
  }
  return index;
}

Resultat<std::unordered_map<std::int64_t, std::size_t>> compter_idees_par_fiche(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_COMPTES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<std::pair<std::int64_t, std::size_t>> lignes;
  while (st.executeStep()) {
    const auto [fiche, nombre] = TRY(lire_ligne<std::int64_t, std::int64_t>(st));
    lignes.emplace_back(fiche, compte_positif(nombre));
  }
  return std::unordered_map<std::int64_t, std::size_t>(lignes.begin(), lignes.end());
}

Resultat<std::vector<ResumeLu>> lire_resumes(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_RESUMES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<ResumeLu> resumes;
  while (st.executeStep()) {
    ResumeLu r;
    r.id = TRY(entier_colonne(st.getColumn("id")));
    const auto fiche = TRY(entier_ou_nul_colonne(st.getColumn("fiche_id")));
    const auto arc = TRY(entier_ou_nul_colonne(st.getColumn("arc_id")));
    // fiche_id wins when both columns are set; a row with neither becomes a summary of arc 0.
    r.sujet =
        fiche ? SujetResume{GenreSujetResume::Fiche, *fiche} : SujetResume{GenreSujetResume::Arc, arc.value_or(0)};
    r.texte = TRY(texte_colonne(st.getColumn("texte")));
    r.idees = compte_positif(TRY(entier_colonne(st.getColumn("idees"))));
    r.idee_max = TRY(entier_colonne(st.getColumn("idee_max")));
    r.fait_le = TRY(texte_colonne(st.getColumn("fait_le")));
    resumes.push_back(std::move(r));
  }
  return resumes;
}

Resultat<std::vector<std::string>> idees_recentes(Connexion& c, std::int64_t fiche_id, std::int64_t apres,
                                                  std::int64_t nombre) {
  auto& st = c.preparer(SQL_IDEES_RECENTES);
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  st.bind(2, apres);
  st.bind(3, nombre);
  std::vector<std::string> textes;
  while (st.executeStep()) textes.push_back(TRY(lire_ligne_seule<std::string>(st)));
  return textes;
}

Resultat<std::vector<ArcCompte>> arcs_avec_chapitres(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_ARCS);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<ArcCompte> arcs;
  while (st.executeStep()) {
    auto [id, titre, chapitres] = TRY(lire_ligne<std::int64_t, std::string, std::int64_t>(st));
    ArcCompte a;
    a.id = id;
    a.titre = std::move(titre);
    a.chapitres = compte_positif(chapitres);
    arcs.push_back(std::move(a));
  }
  return arcs;
}

Resultat<void> titres_chapitres_arc(Connexion& c, std::int64_t arc_id, TexteBorne& borne, std::size_t plafond) {
  // All titles are read before the first one is written, so a failed read returns with none of
  // this arc's titles in borne, and the statement is reset before the writing starts.
  std::vector<std::string> titres;
  {
    auto& st = c.preparer(SQL_TITRES);
    const RemiseAZero raz(st);
    st.bind(1, arc_id);
    while (st.executeStep()) titres.push_back(TRY(lire_ligne_seule<std::string>(st)));
  }
  for (const auto& titre : titres) {
    // Stops at the first line that does not fit; a shorter title further on is not tried, so the
    // list is the start of the arc without gaps.
    if (!ajouter_ligne_plafonnee(borne, "- " + couper_texte(titre, COUPE_TITRE_CHAPITRE), plafond)) break;
  }
  return {};
}

}  // namespace zarn
