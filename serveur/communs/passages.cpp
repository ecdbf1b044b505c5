/*
 * Turns a request into a full-text search and its matches into a section of bounded length.
 * mots_de_recherche folds and filters the words, requete_recherche builds the MATCH text, and
 * chercher_passages runs it over the manga. section_passages adds a second search among the cited
 * sheets, describes the hits, weights their ranks, sorts them and writes lines until the bound
 * refuses one. FTS5 gives better matches a lower, negative bm25, so a larger weight moves a
 * passage up and sorting is ascending.
 */
#include "serveur/communs/passages.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "noyau/base/ligne.hpp"
#include "serveur/communs/texte_borne.hpp"
#include "types/casse.hpp"
#include "types/json.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

// Entries are compared byte for byte with words already folded, so they must be written folded
// too: tres, deja, meme. The single letters and qu catch what an elision leaves once the
// apostrophe splits it, as l'arc gives l and arc. Adding a word means raising the array size here
// and in the header.
const std::array<std::string_view, 130> MOTS_VIDES_RECHERCHE{
    "le",     "la",     "les",    "un",    "une",     "des",   "de",       "du",       "et",        "ou",       "est",
    "ce",     "cet",    "cette",  "ces",   "que",     "qui",   "quoi",     "quand",    "comment",   "pourquoi", "il",
    "elle",   "ils",    "elles",  "on",    "je",      "tu",    "nous",     "vous",     "mon",       "ma",       "mes",
    "ton",    "ta",     "tes",    "son",   "sa",      "ses",   "leur",     "leurs",    "dans",      "sur",      "sous",
    "pour",   "par",    "avec",   "sans",  "pas",     "plus",  "moins",    "tres",     "tout",      "tous",     "toute",
    "toutes", "au",     "aux",    "en",    "ne",      "se",    "qu",       "ca",       "cela",      "ceci",     "etre",
    "avoir",  "fait",   "faire",  "peut",  "peux",    "veux",  "veut",     "mais",     "donc",      "car",      "si",
    "alors",  "aussi",  "bien",   "comme", "entre",   "vers",  "chez",     "apres",    "avant",     "encore",   "deja",
    "juste",  "quel",   "quelle", "quels", "quelles", "dont",  "lui",      "eux",      "moi",       "toi",      "meme",
    "autre",  "autres", "ici",    "voila", "sont",    "suis",  "es",       "ai",       "as",        "a",        "y",
    "d",      "l",      "j",      "m",     "n",       "s",     "t",        "c",        "aide",      "aider",    "dis",
    "moi",    "penses", "pense",  "sais",  "savoir",  "manga", "histoire", "coherent", "coherente",
};

namespace {

// Every match is ranked, however many a common prefix has: a cut taken before bm25 loses the
// best of them. `rank` set to bm25(cherche, 4.0, 1.0) ranks the same rows in the same order as
// that function, but the index sorts the matches itself: the project of a match is then read only
// for the rows taken until the limit, not for every match of a common prefix.
constexpr const char* SQL_CHERCHE =
    "SELECT rowid, titre, texte,\n"
    "                snippet(cherche, -1, char(2), char(3), '…', 16),\n"
    "                rank AS rang\n"
    "         FROM cherche WHERE cherche MATCH ?1 AND rank MATCH 'bm25(4.0, 1.0)' AND manga_id = ?2\n"
    "         ORDER BY rank LIMIT ?3";
// The focused search binds the cited sheets as one JSON array, so its text stays constant.
constexpr const char* SQL_CHERCHE_FICHES =
    "SELECT rowid, titre, texte,\n"
    "                    snippet(cherche, -1, char(2), char(3), '…', 16),\n"
    "                    bm25(cherche, 4.0, 1.0) AS rang\n"
    "             FROM cherche WHERE cherche MATCH ?1 AND +rowid IN (\n"
    "                 SELECT id * 16 + 1 FROM idee WHERE fiche_id IN (SELECT value FROM json_each(?3))\n"
    "                 UNION ALL SELECT id * 16 + 3 FROM relation\n"
    "                   WHERE de IN (SELECT value FROM json_each(?3)) OR vers IN (SELECT value FROM json_each(?3))\n"
    "                 UNION ALL SELECT id * 16 + 5 FROM resume WHERE fiche_id IN (SELECT value FROM json_each(?3)))\n"
    "             AND manga_id = ?2 ORDER BY rang LIMIT 15";
constexpr const char* SQL_CURSEUR = "SELECT chapitre_id FROM curseur WHERE manga_id = ?1";

// Matches taken from the whole manga; the search among cited sheets can add 15 more, so at most 55
// are described and weighted.
constexpr std::int64_t LIMITE_GLOBALE = 40;
constexpr std::size_t COUPE_PASSAGE = 300;
constexpr double POIDS_FICHE_CITEE = 1.6;

constexpr std::string_view TITRE_PASSAGES = "## Passages retrouvés dans le manga pour cette demande";
constexpr std::string_view AUCUN_PASSAGE =
    "Aucun passage du manga ne parle de ces mots. Appuie-toi sur le reste de la mémoire ; si elle ne répond pas "
    "non plus, dis à l'auteur que tu ne trouves rien au lieu d'inventer.";
constexpr std::string_view NOTE_PASSAGES =
    "(Cite l'origine entre crochets quand tu t'en sers. « Ce qu'on s'est dit » n'est pas un fait établi.)";

// The index's text columns are not typed: an absent title or text reads as empty.
Resultat<std::vector<ResultatCherche>> lire_hits(SQLite::Statement& st) {
  // The guard is taken here, after the callers have bound their values, so they hand over the
  // statement without one of their own.
  const RemiseAZero raz(st);
  std::vector<ResultatCherche> hits;
  while (st.executeStep()) {
    auto [rowid, titre, texte, extrait, rang] = TRY(lire_ligne<std::int64_t, TexteNul, TexteNul, TexteNul, double>(st));
    hits.push_back(
        {rowid, std::move(titre).value_or(""), std::move(texte).value_or(""), std::move(extrait).value_or(""), rang});
  }
  return hits;
}

// The chapter under the story map's cursor, if the map has one.
Resultat<std::optional<std::int64_t>> chapitre_du_curseur(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_CURSEUR);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::optional<std::int64_t> chapitre;
  if (st.executeStep()) chapitre = TRY(lire_ligne_seule<std::int64_t>(st));
  return chapitre;
}

Resultat<std::optional<std::uint64_t>> position_de_reference(Connexion& c, std::int64_t manga_id, const Regard& regard,
                                                             const OrdreHistoire& ordre) {
  // A place in the regard settles the reference even when the order does not know it; the cursor
  // is tried only when the regard has no place.
  if (regard.place) return position_dans_ordre(ordre, *regard.place);
  if (const auto chapitre = TRY(chapitre_du_curseur(c, manga_id)))
    return position_dans_ordre(ordre, Place{NiveauPlace::Chapitre, *chapitre});
  return std::nullopt;
}

// The weight starts at 1, or 1.6 when the passage touches a cited sheet, and nearness to the
// reference adds up to 0.5: 0.5 at distance 0, 0.25 at 5, 0.1 at 20. A cited sheet far away (1.6)
// thus still outweighs an uncited one right at the reference (1.5). Without a place or a
// reference, nothing is added.
double poids(const PassageDecrit& p, const Regard& regard, const OrdreHistoire& ordre,
             std::optional<std::uint64_t> reference) {
  const bool citee = std::any_of(p.fiches.begin(), p.fiches.end(), [&](std::int64_t f) {
    return std::find(regard.fiches_citees.begin(), regard.fiches_citees.end(), f) != regard.fiches_citees.end();
  });
  double w = citee ? POIDS_FICHE_CITEE : 1.0;
  if (p.place && reference) {
    if (const auto position = position_dans_ordre(ordre, *p.place)) {
      // Both positions become doubles before the subtraction, since unsigned values would wrap
      // when the passage comes before the reference.
      const double d = std::fabs(static_cast<double>(*position) - static_cast<double>(*reference));
      w += 0.5 / (d / 5.0 + 1.0);
    }
  }
  return w;
}

}  // namespace

bool est_mot_vide(std::string_view mot) {
  return std::find(MOTS_VIDES_RECHERCHE.begin(), MOTS_VIDES_RECHERCHE.end(), mot) != MOTS_VIDES_RECHERCHE.end();
}

std::vector<std::string> mots_de_recherche(std::string_view texte) {
  std::vector<std::string> mots = mots_alphanumeriques(plier_mots_cles(texte));
  // A request made only of stop words keeps them all, so that it can still be searched.
  if (!std::all_of(mots.begin(), mots.end(), [](const std::string& m) { return est_mot_vide(m); }))
    std::erase_if(mots, [](const std::string& m) { return est_mot_vide(m); });
  // Runs after the stop words are gone, so "sabre le sabre" leaves one sabre; equal words with
  // another between them both stay. The cap comes last, so stop words that were dropped take none
  // of the ten places.
  mots.erase(std::unique(mots.begin(), mots.end()), mots.end());
  if (mots.size() > MOTS_DE_RECHERCHE_MAX) mots.resize(MOTS_DE_RECHERCHE_MAX);
  return mots;
}

std::optional<std::string> requete_recherche(std::string_view texte, bool tous_les_mots, bool garder_mots_vides) {
  std::vector<std::string> mots = mots_de_recherche(texte);
  // Removes the stop words that mots_de_recherche kept for want of anything else; such a request
  // then gives no query.
  if (!garder_mots_vides) std::erase_if(mots, [](const std::string& m) { return est_mot_vide(m); });
  if (mots.empty()) return std::nullopt;
  std::string requete;
  for (const auto& mot : mots) {
    if (!requete.empty()) requete += tous_les_mots ? " AND " : " OR ";
    requete += '"';
    requete += mot;
    requete += '"';
    // The star goes after the closing quote, where FTS5 reads it as a prefix mark. With OR, the
    // words sabre and io give "sabre"* OR "io": two characters or fewer must match whole, as so
    // short a prefix would match far too much.
    if (utf8::nombre_caracteres(mot) > 2) requete += '*';
  }
  return requete;
}

Resultat<std::vector<ResultatCherche>> chercher_passages(Connexion& c, std::int64_t manga_id, std::string_view requete,
                                                         std::int64_t limite) {
  auto& st = c.preparer(SQL_CHERCHE);
  lier_valeurs(st, std::string(requete), manga_id, limite);
  return lire_hits(st);
}

Resultat<std::string> section_passages(Connexion& c, std::int64_t manga_id, std::string_view demande,
                                       const Regard& regard, std::size_t limite) {
  // Words are joined by OR, so a passage with only some of them is found and the ranking does the
  // sorting out.
  const auto requete = requete_recherche(demande, false, false);
  if (!requete) return std::string();
  std::vector<ResultatCherche> hits = TRY(chercher_passages(c, manga_id, *requete, LIMITE_GLOBALE));
  if (!regard.fiches_citees.empty()) {
    // This search brings in matches on cited sheets that the global limit may have cut off. It
    // selects rows by rowid, id * 16 plus a number for the kind: idea 7 is row 113, relation 7 row
    // 115, resume 7 row 117.
    auto& st = c.preparer(SQL_CHERCHE_FICHES);
    st.bind(1, *requete);
    st.bind(2, manga_id);
    st.bind(3, json::ecrire(json::Json(regard.fiches_citees)));
    std::unordered_set<std::int64_t> vus;
    for (const auto& h : hits) vus.insert(h.rowid);
    // A row found by both searches is kept once, as the global search gave it.
    for (auto& h : TRY(lire_hits(st)))
      if (vus.insert(h.rowid).second) hits.push_back(std::move(h));
  }

  TexteBorne borne{{}, 0, limite};
  ajouter_ligne_bornee(borne, TITRE_PASSAGES);
  if (hits.empty()) {
    ajouter_ligne_bornee(borne, AUCUN_PASSAGE);
    return std::move(borne.texte);
  }
  ajouter_ligne_bornee(borne, NOTE_PASSAGES);

  // Loaded once for all the hits, and only after the empty case has returned.
  const OrdreHistoire ordre = TRY(charger_ordre_histoire(c, manga_id));
  const auto reference = TRY(position_de_reference(c, manga_id, regard, ordre));
  struct Pese {
    PassageDecrit passage;
    double score;
  };
  std::vector<Pese> passages;
  for (auto& h : hits) {
    auto decrit = TRY(decrire_source(c, manga_id, ordre, std::move(h)));
    // A hit for which decrire_source gives no passage is left out.
    if (!decrit) continue;
    // With negative ranks, -2.0 at weight 1.6 scores -3.2 and passes ahead of -3.0 at weight 1.
    const double score = decrit->rang * poids(*decrit, regard, ordre, reference);
    passages.push_back({std::move(*decrit), score});
  }
  // Stable, so passages of equal score keep the order in which the searches returned them.
  std::stable_sort(passages.begin(), passages.end(), [](const Pese& a, const Pese& b) { return a.score < b.score; });
  for (const auto& p : passages) {
    // Stops at the first line that does not fit instead of trying shorter ones further down, so no
    // passage is shown while a better one is missing.
    if (!ajouter_ligne_bornee(borne, "- [" + p.passage.origine + "] " + couper_texte(p.passage.texte, COUPE_PASSAGE)))
      break;
  }
  return std::move(borne.texte);
}

}  // namespace zarn
