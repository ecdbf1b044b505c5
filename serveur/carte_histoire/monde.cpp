/*
 * Builds the story map from separate reads that are joined in memory. Chapters come nested in
 * their arcs, and walking the arcs in order gives the running numbers, the default cursor and the
 * text lines. Idea counts arrive as lists sorted by id, which idees_de searches by halves. The
 * cursor must be settled before any chapter state is worked out, because a state depends on it.
 * The level page reuses these readers one by one, while the JSON writers at the end output the
 * finished map.
 */
#include "serveur/carte_histoire/monde.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "noyau/base/ligne.hpp"
#include "serveur/personnages/idees_squelette.hpp"
#include "serveur/projets/json.hpp"
#include "types/casse.hpp"
#include "types/json_direct.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// One grouped count per level; the column is chosen by the level, never by a caller's text.
// CROSS JOIN keeps SQLite on the placements' partial index, looking each placed idea up by id:
// left to itself it walks every idea of the manga (fifty thousand in a long story) instead.
#define COMPTE_IDEES(colonne)                                             \
  "SELECT ip." colonne                                                    \
  ", COUNT(*) FROM idee_place ip CROSS JOIN idee i ON i.id = ip.idee_id " \
  "WHERE i.manga_id = ?1 AND ip." colonne                                 \
  " IS NOT NULL AND i.statut NOT IN ('propose', 'ecarte') "               \
  "GROUP BY ip." colonne " ORDER BY ip." colonne
// The ORDER BY matters beyond display: idees_de does a binary search on the resulting list and
// would miss entries if it were unsorted.
constexpr const char* SQL_COMPTE_PARTIES = COMPTE_IDEES("partie_id");
constexpr const char* SQL_COMPTE_ARCS = COMPTE_IDEES("arc_id");
constexpr const char* SQL_COMPTE_CHAPITRES = COMPTE_IDEES("chapitre_id");
#undef COMPTE_IDEES
// Applies the same filters as the grouped counts. Keep them alike, or the level page and the map
// could give one chapter different states.
constexpr const char* SQL_COMPTE_CHAPITRE =
    "SELECT COUNT(*) FROM idee_place ip CROSS JOIN idee i ON i.id = ip.idee_id "
    "WHERE ip.chapitre_id = ?2 AND i.manga_id = ?1 AND i.statut NOT IN ('propose', 'ecarte')";

constexpr const char* SQL_CURSEUR = "SELECT chapitre_id FROM curseur WHERE manga_id = ?1";
constexpr const char* SQL_PARTIES = "SELECT id, rang, titre, resume FROM partie WHERE manga_id = ?1 ORDER BY rang, id";
// SQL's trim removes spaces only: a step answered with other blanks counts as found.
constexpr const char* SQL_ETAPES_REPONDUES =
    "SELECT DISTINCT mission FROM campagne_reponse WHERE manga_id = ?1 AND mission LIKE 'etapes.%' "
    "AND trim(texte) <> ''";
constexpr const char* SQL_ETOILES = "SELECT etape, chapitre_id FROM etoile WHERE manga_id = ?1";

constexpr std::size_t RESUME_LIGNE_MAX = 160;

const char* requete_compte(NiveauPlace niveau) {
  switch (niveau) {
    case NiveauPlace::Partie: return SQL_COMPTE_PARTIES;
    case NiveauPlace::Arc: return SQL_COMPTE_ARCS;
    case NiveauPlace::Chapitre: return SQL_COMPTE_CHAPITRES;
  }
  return SQL_COMPTE_CHAPITRES;
}

// Blank characters alone do not make a summary, here and for the cursor, the states and the text
// lines.
bool resume_vide(const std::string& resume) { return retirer_blancs_unicode(resume).empty(); }

Resultat<std::vector<PartieLue>> lire_parties(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_PARTIES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<PartieLue> parties;
  while (st.executeStep()) {
    auto [id, rang, titre, resume] = TRY((lire_ligne<std::int64_t, std::int64_t, std::string, std::string>(st)));
    parties.push_back({id, rang, std::move(titre), std::move(resume)});
  }
  return parties;
}

}  // namespace

// The counts must be those of the chapter level, sorted by id. With chapter 1 summarised, chapter
// 2 holding an idea and chapter 3 bare, the walk returns chapter 3; if chapter 3 had a mark and
// were the last, it would be returned through dernier instead.
std::optional<std::int64_t> curseur_par_defaut(const std::vector<ArcLu>& arcs,
                                               const std::vector<CompteIdees>& comptes) {
  std::optional<std::int64_t> dernier;
  for (const auto& a : arcs)
    for (const auto& ch : a.chapitres) {
      if (!ch.marque && resume_vide(ch.resume) && idees_de(comptes, ch.id) == 0) return ch.id;
      dernier = ch.id;
    }
  return dernier;
}

// The order of the tests is the rule: a mark wins over everything, then the cursor wins over
// content. An unmarked chapter with 3 ideas is EnCours while the cursor is on it and Fini once the
// cursor leaves.
EtatChapitre etat_du_chapitre(const ChapitreLu& ch, std::uint64_t idees, std::optional<std::int64_t> courant) {
  if (ch.marque) return *ch.marque;
  // An empty cursor equals no id, so without one this test is simply false.
  if (courant == ch.id) return EtatChapitre::EnCours;
  if (!resume_vide(ch.resume) || idees > 0) return EtatChapitre::Fini;
  return EtatChapitre::AVenir;
}

Resultat<std::optional<std::int64_t>> lire_curseur(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_CURSEUR);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  // No row is a normal answer, not a failure: the caller falls back to the computed chapter.
  if (!st.executeStep()) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(TRY(lire_ligne_seule<std::int64_t>(st)));
}

std::uint64_t compter_idees_chapitre(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id) {
  auto& st = c.preparer(SQL_COMPTE_CHAPITRE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, chapitre_id);
  // A COUNT without GROUP BY yields one row even when nothing matches, so the column can be read
  // without testing the step.
  st.executeStep();
  return static_cast<std::uint64_t>(st.getColumn(0).getInt64());
}

Resultat<std::vector<CompteIdees>> compter_idees_placees(Connexion& c, std::int64_t manga_id, NiveauPlace niveau) {
  auto& st = c.preparer(requete_compte(niveau));
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<CompteIdees> comptes;
  // Elements without a counted idea produce no row; idees_de turns that absence into 0.
  while (st.executeStep()) {
    const auto [id, idees] = TRY((lire_ligne<std::int64_t, std::int64_t>(st)));
    comptes.push_back({id, static_cast<std::uint64_t>(idees)});
  }
  return comptes;
}

std::uint64_t idees_de(const std::vector<CompteIdees>& comptes, std::int64_t id) {
  // lower_bound stops at the first id not below the one sought, hence the equality test. With ids
  // 2, 5 and 9, asking for 6 lands on 9 and gives 0.
  const auto it = std::ranges::lower_bound(comptes, id, {}, &CompteIdees::id);
  return it != comptes.end() && it->id == id ? it->idees : 0;
}

Resultat<std::vector<Etoile>> lire_etoiles(Connexion& c, std::int64_t manga_id) {
  // Answers and placements are gathered separately, since a step can be answered without being
  // placed, or placed without being answered.
  std::set<std::string, std::less<>> repondues;
  {
    auto& st = c.preparer(SQL_ETAPES_REPONDUES);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) repondues.insert(TRY(lire_ligne_seule<std::string>(st)));
  }
  std::unordered_map<std::string, std::int64_t> posees;
  {
    auto& st = c.preparer(SQL_ETOILES);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      auto [etape, chapitre_id] = TRY((lire_ligne<std::string, std::int64_t>(st)));
      posees.emplace(std::move(etape), chapitre_id);
    }
  }
  std::vector<Etoile> etoiles;
  // Driven by the fixed list of steps, not by the rows: a step absent from both tables still gets
  // its entry, and a stored key outside the list is ignored.
  for (std::size_t i = 0; i < ETAPES_ETOILES.size(); ++i) {
    Etoile& e = etoiles.emplace_back();
    e.cle = std::string(ETAPES_ETOILES[i]);
    e.titre = e.cle;
    e.rang = i + 1;
    e.trouvee = repondues.contains(e.cle);
    if (auto it = posees.find(e.cle); it != posees.end()) e.chapitre_id = it->second;
  }
  return etoiles;
}

Resultat<Monde> charger_monde(Connexion& c, std::int64_t manga_id) {
  Monde m;
  m.manga = TRY(lire_manga(c, manga_id));
  m.arcs = TRY(lister_arcs_et_chapitres(c, manga_id));
  const auto comptes = TRY(compter_idees_placees(c, manga_id, NiveauPlace::Chapitre));
  m.courant = TRY(lire_curseur(c, manga_id));
  // The default is computed for this map only and not stored, so it moves on as chapters fill up.
  if (!m.courant) m.courant = curseur_par_defaut(m.arcs, comptes);
  // Declared outside the loops so that numbering continues from one arc to the next: after an arc
  // of 3 chapters, the next arc opens with number 4.
  std::uint64_t numero = 0;
  for (const auto& a : m.arcs)
    for (const auto& ch : a.chapitres) {
      const auto idees = idees_de(comptes, ch.id);
      m.chapitres.push_back({ch.id, ++numero, etat_du_chapitre(ch, idees, m.courant), idees});
    }
  m.parties = TRY(lire_parties(c, manga_id));
  m.idees_parties = TRY(compter_idees_placees(c, manga_id, NiveauPlace::Partie));
  m.idees_arcs = TRY(compter_idees_placees(c, manga_id, NiveauPlace::Arc));
  m.etoiles = TRY(lire_etoiles(c, manga_id));
  return m;
}

// The other fields keep their empty defaults. The level page fills the cursor and the stars itself
// afterwards.
Resultat<Monde> charger_squelette(Connexion& c, std::int64_t manga_id) {
  Monde m;
  m.manga = TRY(lire_manga(c, manga_id));
  m.arcs = TRY(lister_arcs_et_chapitres(c, manga_id));
  m.parties = TRY(lire_parties(c, manga_id));
  return m;
}

// Positions count from 0 but the lines show numbers from 1: debut 3 and fin 5 give chapters 4 and
// 5. A fin past the last chapter just yields fewer lines.
std::vector<std::string> lignes_chapitres(const std::vector<ArcLu>& arcs, std::size_t debut, std::size_t fin) {
  std::vector<std::string> lignes;
  std::size_t position = 0;
  for (const auto& a : arcs)
    for (const auto& ch : a.chapitres) {
      if (position >= debut && position < fin) {
        std::string ligne = "- Chapitre " + std::to_string(position + 1) + " : " + ch.titre;
        if (!resume_vide(ch.resume)) ligne += " — " + couper_texte(ch.resume, RESUME_LIGNE_MAX);
        lignes.push_back(std::move(ligne));
      }
      // Advances for chapters outside the range too, otherwise the printed numbers would no longer
      // match the map's.
      ++position;
    }
  return lignes;
}

void champs_json(EcrivainJson& e, const PartieLue& p) {
  e("id", p.id);
  e("rang", p.rang);
  e("titre", p.titre);
  e("resume", p.resume);
}

void champs_json(EcrivainJson& e, const ChapitreMonde& ch) {
  e("chapitre_id", ch.chapitre_id);
  e("numero", ch.numero);
  e("etat", ch.etat);
  e("idees", ch.idees);
}

// Serves both the parts' and the arcs' counts; the enclosing field name tells which level an id
// belongs to.
void champs_json(EcrivainJson& e, const CompteIdees& c) {
  e("id", c.id);
  e("idees", c.idees);
}

void champs_json(EcrivainJson& ecr, const Etoile& e) {
  ecr("cle", e.cle);
  ecr("titre", e.titre);
  ecr("rang", e.rang);
  ecr("trouvee", e.trouvee);
  ecr("chapitre_id", e.chapitre_id);
}

// Written in one pass: it is the reply of every story write, and a long story's map runs to
// hundreds of kilobytes.
void champs_json(EcrivainJson& e, const Monde& m) {
  e("manga", m.manga);
  e("parties", m.parties);
  e("arcs", m.arcs);
  e("chapitres", m.chapitres);
  e("idees_parties", m.idees_parties);
  e("idees_arcs", m.idees_arcs);
  e("courant", m.courant);
  e("etoiles", m.etoiles);
}

}  // namespace zarn
