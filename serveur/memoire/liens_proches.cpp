/*
 * Reads the links of the cited sheets, brings each up to its latest state, then writes the links
 * and a short text on the sheets at their other ends. liens_vus does the reading and removes
 * repeats; sections_liens_proches turns ids into names through the caller's map and gathers the
 * close sheets while it writes the links. Both sections share one ceiling, so long links leave
 * less room for the close sheets. The caller's fiches_montrees grows as close sheets are written.
 */
#include "serveur/memoire/liens_proches.hpp"

#include <algorithm>
#include <array>

#include "noyau/base/colonnes.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/ordre.hpp"
#include "types/casse.hpp"
#include "types/enumerations.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// The state at the link's last chapter in story order, packed with U+001F.
constexpr const char* SQL_LIENS =
    "SELECT r.de, r.vers, r.nature, r.ton,\n"
    "                (SELECT e.nature || char(31) || e.ton || char(31) || e.rompue\n"
    "                 FROM relation_etat e\n"
    "                 JOIN chapitre ch ON ch.id = e.chapitre_id\n"
    "                 JOIN arc a ON a.id = ch.arc_id\n"
    "                 LEFT JOIN partie p ON p.id = a.partie_id\n"
    "                 WHERE e.relation_id = r.id\n"
    "                 ORDER BY " POSITION_CHAPITRE_INVERSE
    "\n"
    "                 LIMIT 1)\n"
    "         FROM relation r WHERE r.de = ?1 OR r.vers = ?1 ORDER BY r.id";

// Indexed by the numeric value of Ton, so the labels must stay in the order of its enumerators. An
// unknown key is read as Neutre before the lookup.
constexpr std::array<std::string_view, 6> LIBELLES_TON{"Alliés",  "Rivaux",          "Amour",
                                                       "Famille", "Maître et élève", "Autre"};
constexpr std::size_t COUPE_NATURE = 80;
constexpr std::size_t COUPE_RESUME_PROCHE = 300;
constexpr std::size_t COUPE_IDEE_PROCHE = 160;
// Must stay the same character as char(31) in SQL_LIENS, which joins the three parts.
constexpr char SEPARATEUR_ETAT = '\x1F';

bool contient(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The link's current nature, tone key and break from its latest state, when it has one.
void appliquer_etat(std::string_view etat, LienVu& lien, std::string& ton) {
  // The parts are nature, tone and break: "ennemis", "rivaux" and "1" give that nature, that tone
  // key and a broken link.
  const std::size_t premier = etat.find(SEPARATEUR_ETAT);
  const std::string_view nature = etat.substr(0, premier);
  // A blank nature in the state leaves the one stored on the link itself.
  if (!retirer_blancs_unicode(nature).empty()) lien.nature = std::string(nature);
  if (premier == std::string_view::npos) {
    ton = "neutre";
    return;
  }
  const std::string_view reste = etat.substr(premier + 1);
  const std::size_t second = reste.find(SEPARATEUR_ETAT);
  // Without a second separator, the whole remainder is the tone and the link counts as not broken.
  ton = std::string(reste.substr(0, second));
  lien.rompu = second != std::string_view::npos && reste.substr(second + 1) == "1";
}

Resultat<std::string> texte_proche(Connexion& c, std::int64_t fiche_id, const ResumesParSujet& resumes) {
  // The summary comes first because it covers several ideas in one text; failing that, the newest
  // idea alone is used, and then a fixed phrase, so the line is not left empty after the name.
  if (const ResumeLu* r = resumes.de_fiche(fiche_id)) return couper_texte(r->texte, COUPE_RESUME_PROCHE);
  const auto idees = TRY(idees_recentes(c, fiche_id, 0, 1));
  if (!idees.empty()) return couper_texte(idees.front(), COUPE_IDEE_PROCHE);
  return std::string("(rien d'écrit)");
}

}  // namespace

std::string_view libelle_ton_lien(std::string_view cle_ton) {
  return LIBELLES_TON[static_cast<std::size_t>(lire_ton(cle_ton).value_or(Ton::Neutre))];
}

Resultat<std::vector<LienVu>> liens_vus(Connexion& c, const std::vector<std::int64_t>& fiches) {
  std::vector<LienVu> liens;
  for (const std::int64_t fiche : fiches) {
    auto& st = c.preparer(SQL_LIENS);
    const RemiseAZero raz(st);
    st.bind(1, fiche);
    while (st.executeStep()) {
      auto [de, vers, nature, ton, etat] =
          TRY(lire_ligne<std::int64_t, std::int64_t, std::string, std::string, TexteNul>(st));
      LienVu lien;
      lien.de = de;
      lien.vers = vers;
      lien.nature = std::move(nature);
      // A link with no state has a null here and keeps its own nature and tone. This must run
      // before the label and the duplicate test, which both use the updated values.
      if (etat) appliquer_etat(*etat, lien, ton);
      // The label is a view into the constant table, so it stays valid once the local key is gone.
      lien.ton = libelle_ton_lien(ton);
      // A link between two cited sheets comes back once for each end: with sheets 3 and 7 both
      // cited, the link from 3 to 7 is read twice and kept once.
      const bool deja = std::any_of(liens.begin(), liens.end(), [&](const LienVu& l) {
        return l.de == lien.de && l.vers == lien.vers && l.nature == lien.nature;
      });
      if (!deja) liens.push_back(std::move(lien));
    }
  }
  return liens;
}

Resultat<void> sections_liens_proches(Connexion& c, TexteBorne& borne, const FichesParId& fiches,
                                      const ResumesParSujet& resumes, std::unordered_set<std::int64_t>& fiches_montrees,
                                      const std::vector<std::int64_t>& fiches_citees, std::size_t plafond) {
  const auto liens = TRY(liens_vus(c, fiches_citees));
  if (liens.empty()) return {};

  ajouter_ligne_plafonnee(borne, "\n## Ses liens", plafond);
  std::size_t laisses = 0;
  std::vector<std::int64_t> proches;
  for (const auto& lien : liens) {
    const auto de = fiches.find(lien.de);
    const auto vers = fiches.find(lien.vers);
    // Both ends need a name from the map; a link missing one is skipped and does not enter the
    // count of links left out.
    if (de == fiches.end() || vers == fiches.end()) continue;
    std::string ligne = "- " + de->second->nom + " → " + vers->second->nom +
                        " : " + couper_texte(lien.nature, COUPE_NATURE) + " (" + std::string(lien.ton) +
                        (lien.rompu ? ", rompu depuis" : "") + ")";
    // A refused link is counted and the loop goes on, since a shorter line may still fit and the
    // other ends must still be gathered.
    if (!ajouter_ligne_plafonnee(borne, ligne, plafond)) ++laisses;
    // Both ends are tested because a cited sheet can be on either side. A close sheet is noted
    // even when its link's line was refused, and only once however many links lead to it.
    for (const std::int64_t bout : {lien.de, lien.vers})
      if (!contient(fiches_citees, bout) && !contient(proches, bout)) proches.push_back(bout);
  }
  // Goes by the overall budget, so the count can still appear once the ceiling has refused a link.
  if (laisses > 0) ajouter_ligne_bornee(borne, "(… et " + std::to_string(laisses) + " autre(s) lien(s))");

  if (proches.empty()) return {};
  ajouter_ligne_plafonnee(borne, "\n## Les personnages proches", plafond);
  for (const std::int64_t id : proches) {
    const auto fiche = fiches.find(id);
    if (fiche == fiches.end()) continue;
    const std::string texte = TRY(texte_proche(c, id, resumes));
    // Marked only if the line was kept; otherwise the sheet stays available to the list of names
    // that follows.
    if (ajouter_ligne_plafonnee(borne, "- " + fiche->second->nom + " : " + texte, plafond)) fiches_montrees.insert(id);
  }
  return {};
}

}  // namespace zarn
