/*
 * Fills a database with a made-up long manga project for the benchmarks to measure. The core story
 * is written first, in one transaction, and the ids of its rows are returned in story order; the
 * other functions then hang further material on that manga, each in a transaction of its own.
 * Content is chosen by loop index or by a small generator with a fixed seed, so the same
 * parameters produce the same texts and the same distribution. The functions that add summaries
 * and powers need the core story to be there, since they work from its sheets, arcs, characters or
 * chapters.
 */
#include "bench/histoire_longue.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "bench/pouvoirs_longs.hpp"
#include "bench/scenes_longues.hpp"
#include "noyau/base/base.hpp"

namespace zarn::banc {

namespace {

// Status of the i-th idea by its last digit: 10 % notebook, 10 % proposed, 40 % draft, 20 % canon,
// 10 % reserve, 10 % discarded.
constexpr std::array<std::string_view, 10> STATUTS{"carnet",    "propose", "brouillon", "brouillon", "brouillon",
                                                   "brouillon", "canon",   "canon",     "reserve",   "ecarte"};
// Taken in turn by link number. A change of a link starts one tone further on, so link 0 is born
// "allie" and its first change is "rival".
constexpr std::array<std::string_view, 6> TONS{"allie", "rival", "amour", "famille", "mentor", "neutre"};
constexpr std::array<std::string_view, 15> ETAPES{
    "heros.faiblesse",   "heros.besoin",        "heros.desir",        "autres.adversaire", "autres.allie",
    "autres.faux_allie", "monde.regles",        "monde.pouvoirs",     "monde.prix",        "histoire.plan",
    "histoire.bataille", "histoire.revelation", "histoire.equilibre", "decoupage.arcs",    "decoupage.rythme"};
constexpr std::array<std::string_view, 7> ETOILES{"etapes.faiblesse", "etapes.desir",  "etapes.adversaire",
                                                  "etapes.plan",      "etapes.combat", "etapes.revelation",
                                                  "etapes.equilibre"};

std::string_view statut_idee(int i) { return STATUTS[static_cast<std::size_t>(i % 10)]; }

// Six ideas in ten pass, four drafts and two canon; only these can become answers.
bool garde(std::string_view statut) { return statut == "brouillon" || statut == "canon"; }
// Eight ideas in ten pass. The test serves twice: it picks the ideas that may receive a place, and
// it decides whether an idea is signed "auteur" or "agent".
bool placable(std::string_view statut) { return statut != "propose" && statut != "ecarte"; }

// The share of n that falls to slot i of k slots, spread evenly.
int part_de(int n, int i, int k) { return k == 0 ? 0 : n * (i + 1) / k - n * i / k; }

// Words of a story told in the notebook's loose style, drawn in a fixed sequence from the seed.
struct Phrases {
  // The texts of every seed are drawn from this list, so changing a word, the order or the length
  // changes what all the callers generate.
  static constexpr std::string_view MOTS[] = {
      "le",     "vent",  "tourne", "au-dessus", "du",   "port",     "elle",    "hésite", "puis",  "frappe",
      "encore", "la",    "nuit",   "tombe",     "sur",  "les",      "toits",   "Rin",    "court", "vers",
      "l'aube", "grise", "un",     "marchand",  "ment", "à",        "l’homme", "au",     "sabre", "brisé",
      "pluie",  "sous",  "pont",   "silence",   "cri",  "lanterne", "rouge",   "chemin", "perdu", "Été"};
  // The generator's state, moved on by each word: successive calls continue one sequence instead
  // of repeating the same text.
  std::uint32_t graine;

  std::string mots(int nombre) {
    std::string texte;
    for (int m = 0; m < nombre; ++m) {
      // A linear congruential step that relies on unsigned 32-bit wraparound. The word is chosen
      // from the upper half of the state because the low bits of such a generator repeat after a
      // very short cycle.
      graine = graine * 1103515245u + 12345u;
      if (m) texte += ' ';
      texte += MOTS[(graine >> 16) % std::size(MOTS)];
    }
    return texte;
  }
};

constexpr std::array<std::string_view, 8> GENRES_DISCUSSION{"aide",    "rebond",   "recap", "trous",
                                                            "conseil", "portrait", "lien",  "bible"};

// The reset lets the statement run again but keeps its bound values, so callers must bind every
// column that varies, null included. Meant for plain inserts: after an ignored one, the last rowid
// would be that of an older row.
std::int64_t inserer(Connexion& c, SQLite::Statement& st) {
  st.exec();
  st.reset();
  return c.getLastInsertRowid();
}

}  // namespace

// Scales the row counts through pointers into the copy. The number of changes per link is left
// alone, so the changes grow with the links and not with the square of the factor.
ParametresHistoire histoire_a_l_echelle(int facteur) {
  ParametresHistoire p;
  for (int* n : {&p.parties, &p.arcs, &p.chapitres, &p.fiches, &p.idees, &p.placements, &p.liens, &p.reponses,
                 &p.cartes, &p.epingles})
    *n *= facteur;
  return p;
}

// Takes the default story as about 70,000 rows and aims 5 % above the request: 100,000 rows give a
// factor of 1.5, and 10,000 give 0.15. Counts are cut to whole numbers but kept at 1 or more, so
// that a small request still has something of each kind.
ParametresHistoire parametres_pour_lignes(int lignes) {
  const double f = lignes * 1.05 / 70000.0;
  ParametresHistoire p;
  for (int* n : {&p.parties, &p.arcs, &p.chapitres, &p.fiches, &p.idees, &p.placements, &p.liens, &p.reponses,
                 &p.cartes, &p.epingles})
    *n = std::max(1, static_cast<int>(*n * f));
  return p;
}

// Writes parents before children, since each step binds ids returned by earlier ones. Rows are
// picked by their position in the vectors of the result, never by assuming a value for an id, so
// the database may already hold other projects.
Resultat<HistoireLongue> remplir_histoire_longue(Connexion& c, const ParametresHistoire& p) {
  HistoireLongue h;
  TransactionEcriture transaction(c);

  SQLite::Statement manga(c, "INSERT INTO manga (titre) VALUES ('Histoire longue')");
  h.manga_id = inserer(c, manga);

  // The top level: before each part, its share of the top-level arcs; the part's own arcs follow
  // it. Arcs and chapters are collected in story order.
  SQLite::Statement partie(c, "INSERT INTO partie (manga_id, rang, titre, resume) VALUES (?1, ?2, ?3, ?4)");
  SQLite::Statement arc(c, "INSERT INTO arc (manga_id, rang, titre, partie_id) VALUES (?1, ?2, ?3, ?4)");
  // With parts, a fifth of the arcs stay outside them: 52 arcs give 10 at the top level and 42
  // inside parts. Without parts, all are at the top level.
  const int arcs_haut = p.parties == 0 ? p.arcs : p.arcs / 5;
  const int arcs_en_partie = p.arcs - arcs_haut;
  // One counter for top-level arcs and parts together, because they are interleaved in a single
  // order. Arcs inside a part are ranked from 1 again.
  std::int64_t rang_haut = 0;
  // The title carries the arc's number in the whole story, while the rank is only its place among
  // its siblings, so the two differ inside parts.
  auto ajouter_arc = [&](std::int64_t rang, std::optional<std::int64_t> partie_id) {
    arc.bind(1, h.manga_id);
    arc.bind(2, rang);
    arc.bind(3, "Arc " + std::to_string(h.arcs.size() + 1));
    lier(arc, 4, partie_id);
    h.arcs.push_back(inserer(c, arc));
  };
  // A story without parts still needs one turn to place its arcs; the loop then stops before it
  // writes a part.
  const int tours = p.parties == 0 ? 1 : p.parties;
  for (int i = 0; i < tours; ++i) {
    // The shares always add up to the total, as each one is the difference between two successive
    // cut points: 7 arcs over 3 turns give 2, 2 and 3.
    for (int a = 0; a < part_de(arcs_haut, i, tours); ++a) ajouter_arc(++rang_haut, std::nullopt);
    if (p.parties == 0) break;
    partie.bind(1, h.manga_id);
    partie.bind(2, ++rang_haut);
    partie.bind(3, "Partie " + std::to_string(i + 1));
    partie.bind(4, i % 2 == 0 ? "Ce que la partie raconte." : "");
    h.parties.push_back(inserer(c, partie));
    for (int a = 0; a < part_de(arcs_en_partie, i, p.parties); ++a) ajouter_arc(a + 1, h.parties.back());
  }

  SQLite::Statement chapitre(c,
                             "INSERT INTO chapitre (arc_id, rang, titre, resume, marque) VALUES (?1, ?2, ?3, ?4, ?5)");
  const int nombre_arcs = static_cast<int>(h.arcs.size());
  for (int j = 0; j < nombre_arcs; ++j) {
    // The rank restarts at 1 in each arc, whereas n runs through the whole story and decides the
    // title, the summary and the mark. With no arc at all, no chapter is written.
    for (int k = 0; k < part_de(p.chapitres, j, nombre_arcs); ++k) {
      const auto n = h.chapitres.size() + 1;
      chapitre.bind(1, h.arcs[static_cast<std::size_t>(j)]);
      chapitre.bind(2, k + 1);
      chapitre.bind(3, "Chapitre " + std::to_string(n));
      chapitre.bind(4, n % 3 == 0 ? "Il s'y passe quelque chose de décisif pour la suite." : "");
      // One chapter in seventeen is marked. The bind without a value puts null back, or the next
      // chapters would keep the mark.
      if (n % 17 == 0)
        chapitre.bind(5, "fini");
      else
        chapitre.bind(5);
      h.chapitres.push_back(inserer(c, chapitre));
    }
  }

  SQLite::Statement fiche(c, "INSERT INTO fiche (manga_id, genre, nom, statut) VALUES (?1, ?2, ?3, ?4)");
  for (int i = 0; i < p.fiches; ++i) {
    // Sheets 5, 10, 15 and so on are places; the others are also listed as characters, the only
    // sheets that links and pins use.
    const bool univers = i % 5 == 4;
    fiche.bind(1, h.manga_id);
    fiche.bind(2, univers ? "univers" : "personnage");
    fiche.bind(3, (univers ? "Lieu " : "Personnage ") + std::to_string(i + 1));
    fiche.bind(4, i % 7 == 0 ? "canon" : "brouillon");
    h.fiches.push_back(inserer(c, fiche));
    if (!univers) h.personnages.push_back(h.fiches.back());
  }

  // Ideas, then their places and path answers, chosen by index so the fixture stays the same.
  SQLite::Statement idee(c,
                         "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (?1, ?2, ?3, ?4, ?5)");
  std::vector<std::string_view> statuts;
  statuts.reserve(static_cast<std::size_t>(p.idees));
  for (int i = 0; i < p.idees; ++i) {
    auto statut = statut_idee(i);
    // Kept at the same index as the idea's id, so the later loops can test a status without
    // reading the database.
    statuts.push_back(statut);
    idee.bind(1, h.manga_id);
    idee.bind(2, "Idée " + std::to_string(i + 1) + " : une scène, un regard, un secret qui pèse sur la suite.");
    idee.bind(3, placable(statut) ? "auteur" : "agent");
    idee.bind(4, std::string(statut));
    // Every fifth idea has no sheet. These are the same ideas that the next loop places in the
    // story.
    if (i % 5 != 0 && !h.fiches.empty())
      idee.bind(5, h.fiches[static_cast<std::size_t>(i) % h.fiches.size()]);
    else
      idee.bind(5);
    h.idees.push_back(inserer(c, idee));
  }

  SQLite::Statement place(c,
                          "INSERT INTO idee_place (idee_id, partie_id, arc_id, chapitre_id) VALUES (?1, ?2, ?3, ?4)");
  int places = 0;
  // The counter moves only for ideas that pass the first test, and one in four of those is kept.
  // With eight in ten passing, the choice falls on ideas 0, 5, 10, 15: at most a fifth of the
  // ideas get a place, however many are asked for.
  for (std::size_t i = 0, eligibles = 0; i < h.idees.size() && places < p.placements; ++i) {
    if (!placable(statuts[i]) || eligibles++ % 4 != 0) continue;
    const auto j = static_cast<std::size_t>(places);
    place.bind(1, h.idees[i]);
    // All three targets are cleared first, as the statement still holds those of the previous row;
    // then exactly one is set.
    place.bind(2);
    place.bind(3);
    place.bind(4);
    // Out of ten places, seven go to chapters, two to arcs and one to a part; without parts, that
    // one goes to an arc. The multipliers scatter neighbours over the story: with 2,000 chapters,
    // place 1 lands at index 1919 and place 2 at 1838.
    if (j % 10 == 9 && !h.parties.empty())
      place.bind(2, h.parties[j % h.parties.size()]);
    else if (j % 10 >= 7 && !h.arcs.empty())
      place.bind(3, h.arcs[(j * 31) % h.arcs.size()]);
    else if (!h.chapitres.empty())
      place.bind(4, h.chapitres[(j * 7919) % h.chapitres.size()]);
    else
      continue;
    place.exec();
    place.reset();
    ++places;
  }

  // Links born at the start or in the first half of the story, each changing on later chapters.
  SQLite::Statement lien(c,
                         "INSERT INTO relation (manga_id, de, vers, nature, detail, ton, debut) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  SQLite::Statement etat(c,
                         "INSERT INTO relation_etat (relation_id, chapitre_id, nature, detail, ton, rompue) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  const std::size_t np = h.personnages.size();
  const std::size_t nc = h.chapitres.size();
  // Two characters are the minimum, for a link needs two ends and the next lines divide by np - 1.
  for (int i = 0; np >= 2 && i < p.liens; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const std::size_t de = u % np;
    // The offset from de lies between 1 and np - 1, so the sum never comes back to de. With 10
    // characters, link 12 has de 2 and offset 1 + 85 % 9 = 5, hence vers 7. The u / np term shifts
    // the partner on each round of the characters.
    const std::size_t vers = (de + 1 + (u * 7 + u / np) % (np - 1)) % np;  // never de
    std::optional<std::size_t> debut;
    // One link in three exists from the start, without a chapter. For the others the index goes
    // from 0 to nc / 2, valid even with a single chapter.
    if (i % 3 != 0 && nc > 0) debut = (u * 13) % (nc / 2 + 1);
    lien.bind(1, h.manga_id);
    lien.bind(2, h.personnages[de]);
    lien.bind(3, h.personnages[vers]);
    lien.bind(4, i % 2 == 0 ? "frère d'armes" : "rival d'école");
    lien.bind(5, "Ils se sont connus avant le début de l'histoire.");
    lien.bind(6, std::string(TONS[u % TONS.size()]));
    if (debut)
      lien.bind(7, h.chapitres[*debut]);
    else
      lien.bind(7);
    h.liens.push_back(inserer(c, lien));
    // Changes come strictly after the chapter where the link is born, or from the first chapter
    // when it has none. If no chapter remains, the link stays without changes.
    const std::size_t depart = debut ? *debut + 1 : 0;
    if (depart >= nc || p.etats_par_lien <= 0) continue;
    // Spreads the changes over the remaining chapters, with a shift that depends on the link so
    // that they do not all fall together. With 2,000 chapters and 4 changes, the step is 500 and
    // link 6 changes at indexes 6, 506, 1006 and 1506.
    const std::size_t pas = std::max<std::size_t>(1, (nc - depart) / static_cast<std::size_t>(p.etats_par_lien));
    for (int k = 0; k < p.etats_par_lien; ++k) {
      const std::size_t idx = depart + static_cast<std::size_t>(k) * pas + (u % pas);
      // The step is at least 1, so indexes only grow: a link never changes twice in one chapter,
      // and once past the end nothing more can fit.
      if (idx >= nc) break;
      // Only the last planned change can break a link, for one link in four, so no change ever
      // follows a break.
      const bool rompue = k == p.etats_par_lien - 1 && i % 4 == 0;
      etat.bind(1, h.liens.back());
      etat.bind(2, h.chapitres[idx]);
      etat.bind(3, rompue ? "" : "ils s'éloignent");
      etat.bind(4, "Un malentendu les sépare.");
      etat.bind(5, std::string(TONS[(u + static_cast<std::size_t>(k) + 1) % TONS.size()]));
      etat.bind(6, rompue ? 1 : 0);
      etat.exec();
      etat.reset();
    }
  }

  SQLite::Statement reponse(
      c, "INSERT INTO histoire_reponse (manga_id, idee_id, etape, question) VALUES (?1, ?2, ?3, ?4)");
  for (std::size_t i = 0, faites = 0; i < h.idees.size() && faites < static_cast<std::size_t>(p.reponses); ++i) {
    // Leaves out the multiples of five, which are the ideas given a place above, so no idea is
    // both placed and an answer. Five ideas in ten remain, which caps the answers at half the
    // ideas.
    if (!garde(statuts[i]) || i % 5 == 0) continue;
    reponse.bind(1, h.manga_id);
    reponse.bind(2, h.idees[i]);
    // Steps of 4 over 15 entries visit them all before repeating (0, 4, 8, 12, 1 and so on), so
    // even a few answers touch several groups.
    reponse.bind(3, std::string(ETAPES[(faites * 4) % ETAPES.size()]));
    reponse.bind(4, static_cast<int>(faites % 3));
    reponse.exec();
    reponse.reset();
    ++faites;
  }

  // The image is a blob of four bytes, so the maps add rows but almost no weight.
  SQLite::Statement carte(
      c, "INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, ?2, 'image/png', x'89504E47')");
  SQLite::Statement epingle(c, "INSERT INTO epingle (carte_id, x, y, fiche_id) VALUES (?1, 0.5, 0.5, ?2)");
  std::vector<std::int64_t> cartes;
  for (int i = 0; i < p.cartes; ++i) {
    carte.bind(1, h.manga_id);
    carte.bind(2, "Carte " + std::to_string(i + 1));
    cartes.push_back(inserer(c, carte));
  }
  // Pins go round the maps in turn; both guards protect a modulo from an empty list.
  for (int i = 0; !cartes.empty() && np > 0 && i < p.epingles; ++i) {
    const auto u = static_cast<std::size_t>(i);
    epingle.bind(1, cartes[u % cartes.size()]);
    epingle.bind(2, h.personnages[(u * 3) % np]);
    epingle.exec();
    epingle.reset();
  }

  if (nc > 0) {
    // The cursor sits a twentieth of the way in: index 100 out of 2,000 chapters. The division
    // keeps the index valid for any story that has a chapter.
    SQLite::Statement curseur(c, "INSERT INTO curseur (manga_id, chapitre_id) VALUES (?1, ?2)");
    curseur.bind(1, h.manga_id);
    curseur.bind(2, h.chapitres[nc / 20]);
    curseur.exec();
    SQLite::Statement etoile(c, "INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (?1, ?2, ?3)");
    for (std::size_t k = 0; k < ETOILES.size(); ++k) {
      etoile.bind(1, h.manga_id);
      etoile.bind(2, std::string(ETOILES[k]));
      // Spaces the seven stars evenly from the first chapter: 2,000 chapters give indexes 0, 285,
      // 571, 857, 1142, 1428 and 1714. In a story of fewer than seven chapters, several share one.
      etoile.bind(3, h.chapitres[(k * nc) / ETOILES.size()]);
      etoile.exec();
      etoile.reset();
    }
  }

  transaction.valider();
  return h;
}

// One fact in ten is only proposed, and one in three names a source chapter. That source is plain
// text with a number from 1 to 2000, whatever chapters the story really has.
Resultat<void> ajouter_faits(Connexion& c, std::int64_t manga_id, int nombre) {
  static constexpr std::string_view CLASSES[] = {"personnages", "monde", "pouvoirs", "chronologie", "regles"};
  TransactionEcriture transaction(c);
  SQLite::Statement fait(c,
                         "INSERT INTO fait (manga_id, classe, texte, origine, statut, source) "
                         "VALUES (?1, ?2, ?3, 'auteur', ?4, ?5)");
  for (int i = 0; i < nombre; ++i) {
    std::string texte =
        "Fait " + std::to_string(i + 1) + " : la règle tient depuis la guerre, et personne ne la brise.";
    // A rare phrase for searches to find: it appears in facts 501, 1501 and so on, hence twice in
    // 2,000 facts and not at all in 500.
    if (i % 1000 == 500) texte += " La lame d'obsidienne en est la preuve.";
    fait.bind(1, manga_id);
    fait.bind(2, std::string(CLASSES[static_cast<std::size_t>(i) % 5]));
    fait.bind(3, texte);
    fait.bind(4, i % 10 == 9 ? "propose" : "canon");
    fait.bind(5, i % 3 == 0 ? "chapitre " + std::to_string(i % 2000 + 1) : std::string());
    inserer(c, fait);
  }
  transaction.valider();
  return {};
}

// Adds loose notebook ideas, tied to no sheet or session. The fixed seed is local, so the texts do
// not depend on which other functions ran before.
Resultat<void> ajouter_boite_atelier(Connexion& c, std::int64_t manga_id, int nombre) {
  static constexpr std::string_view INDICES[] = {"talisman", "peur", "rival", "piège", "duel", "secret", "ville"};
  TransactionEcriture transaction(c);
  SQLite::Statement idee(c,
                         "INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur) "
                         "VALUES (?1, ?2, 'auteur', 'carnet', 1)");
  Phrases phrases{2024};
  for (int i = 0; i < nombre; ++i) {
    std::string texte = phrases.mots(14);
    // One idea in five ends with a telling word, and the word advances each time: idea 0 gets
    // "talisman", idea 5 "peur", and the list starts again at idea 35.
    if (i % 5 == 0) texte += " " + std::string(INDICES[static_cast<std::size_t>(i / 5) % 7]);
    idee.bind(1, manga_id);
    idee.bind(2, texte);
    inserer(c, idee);
  }
  transaction.valider();
  return {};
}

// Writes the closed sessions, then one open session, which is always the last and exists even when
// no closed one is asked for. Ideas of closed sessions are spread over four sorted statuses; those
// of the open one all stay in the notebook.
Resultat<void> ajouter_seances(Connexion& c, std::int64_t manga_id, int fermees, int idees_par_seance, int carnet) {
  static constexpr std::string_view RANGEES[] = {"brouillon", "canon", "reserve", "ecarte"};
  TransactionEcriture transaction(c);
  SQLite::Statement seance(c, "INSERT INTO seance (manga_id, jour, etat) VALUES (?1, ?2, ?3)");
  SQLite::Statement idee(c,
                         "INSERT INTO idee (manga_id, texte, origine, statut, seance_id, valide_par_auteur) "
                         "VALUES (?1, ?2, 'auteur', ?3, ?4, 1)");
  for (int s = 0; s <= fermees; ++s) {
    const bool ouverte = s == fermees;
    seance.bind(1, manga_id);
    char jour[16];
    // Stopping at day 28 keeps the date valid in every month: session 13 gives 2025-02-14. Dates
    // do not follow the session order, and they repeat after 84 sessions.
    std::snprintf(jour, sizeof jour, "2025-%02d-%02d", s % 12 + 1, s % 28 + 1);
    seance.bind(2, jour);
    seance.bind(3, ouverte ? "ouverte" : "fermee");
    const std::int64_t id = inserer(c, seance);
    const int nombre = ouverte ? carnet : idees_par_seance;
    for (int i = 0; i < nombre; ++i) {
      idee.bind(1, manga_id);
      idee.bind(2, "Idée " + std::to_string(i) + " de la séance " + std::to_string(s) + ", notée en vrac.");
      idee.bind(3, std::string(ouverte ? "carnet" : RANGEES[static_cast<std::size_t>(i) % 4]));
      idee.bind(4, id);
      inserer(c, idee);
    }
  }
  transaction.valider();
  return {};
}

Resultat<void> ajouter_discussions(Connexion& c, std::int64_t manga_id, int nombre, int mots) {
  TransactionEcriture transaction(c);
  SQLite::Statement discussion(c,
                               "INSERT INTO discussion (manga_id, genre, ecran, demande, reponse) "
                               "VALUES (?1, ?2, ?3, ?4, ?5)");
  Phrases phrases{1789};
  for (int i = 0; i < nombre; ++i) {
    std::string reponse = phrases.mots(mots);
    // Shares the words "lame d'obsidienne" with the facts, at another offset, so one search can
    // match both kinds of text.
    if (i % 1000 == 250) reponse += " La lame d'obsidienne a parlé.";
    discussion.bind(1, manga_id);
    discussion.bind(2, std::string(GENRES_DISCUSSION[static_cast<std::size_t>(i) % GENRES_DISCUSSION.size()]));
    discussion.bind(3, "Fiche Personnage " + std::to_string(i % 400 + 1));
    discussion.bind(4, "Que fait-on de la scène " + std::to_string(i + 1) + " ?");
    discussion.bind(5, reponse);
    inserer(c, discussion);
  }
  transaction.valider();
  return {};
}

// Writes one summary for each sheet and each arc the manga already has, so it must run after they
// are inserted; with none, it adds nothing.
Resultat<void> ajouter_resumes(Connexion& c, std::int64_t manga_id, int mots) {
  TransactionEcriture transaction(c);
  Phrases phrases{1871};
  for (const char* colonne : {"fiche_id", "arc_id"}) {
    const std::string table = colonne[0] == 'f' ? "fiche" : "arc";
    SQLite::Statement resume(c,
                             "INSERT INTO resume (manga_id, " + std::string(colonne) + ", texte) VALUES (?1, ?2, ?3)");
    // Read while the other statement inserts into a different table, so the scan never meets its
    // own rows. The order by id fixes which text each element receives.
    SQLite::Statement elements(c, "SELECT id FROM " + table + " WHERE manga_id = ?1 ORDER BY id");
    elements.bind(1, manga_id);
    while (elements.executeStep()) {
      resume.bind(1, manga_id);
      resume.bind(2, elements.getColumn(0).getInt64());
      resume.bind(3, phrases.mots(mots));
      inserer(c, resume);
    }
  }
  transaction.valider();
  return {};
}

// The factor acts on facts and discussions only; the number of summaries follows the sheets and
// arcs present. At factor 1 the discussions alone hold about 1.2 million words.
Resultat<void> ajouter_textes_recherche(Connexion& c, std::int64_t manga_id, int facteur) {
  TRY(ajouter_faits(c, manga_id, 2000 * facteur));
  TRY(ajouter_discussions(c, manga_id, 2500 * facteur, 470));
  return ajouter_resumes(c, manga_id, 300);
}

Resultat<void> ajouter_lore(Connexion& c, std::int64_t manga_id, int fiches) {
  static constexpr std::string_view GENRES[] = {"lieu", "faction", "personnage", "objet", "region", "religion"};
  static constexpr std::string_view NATURES[] = {"allie", "ennemi", "controle", "possede", "commerce", "autre"};
  TransactionEcriture transaction(c);
  SQLite::Statement fiche(c,
                          "INSERT INTO lore_fiche (manga_id, genre, nom, resume, secret) VALUES (?1, ?2, ?3, ?4, ?5)");
  SQLite::Statement lien(c, "INSERT OR IGNORE INTO lore_lien (de, vers, nature) VALUES (?1, ?2, ?3)");
  SQLite::Statement evenement(
      c, "INSERT INTO lore_evenement (manga_id, annee, titre, fiche_id, recit) VALUES (?1, ?2, ?3, ?4, ?5)");
  Phrases phrases{1492};
  std::vector<std::int64_t> ids;
  for (int i = 0; i < fiches; ++i) {
    const auto u = static_cast<std::size_t>(i);
    fiche.bind(1, manga_id);
    fiche.bind(2, std::string(GENRES[u % std::size(GENRES)]));
    // One name in five is a near miss of a story word, one secret in seven is written in the ideas:
    // the consistency hints have something to say.
    fiche.bind(3, (i % 5 == 0 ? "Chapitra " : "Terre de " + phrases.mots(1) + " ") + std::to_string(i + 1));
    fiche.bind(4, phrases.mots(30));
    // The repeated sentence copies the end of the idea text written by remplir_histoire_longue; if
    // one changes, the other must follow for the secret to be found in the ideas.
    fiche.bind(5, i % 7 == 0 ? std::string("Un regard, un secret qui pèse sur la suite.") : phrases.mots(8));
    ids.push_back(inserer(c, fiche));
  }
  // Each sheet points to the one before it, so links never form a loop. Every tenth has another
  // nature, which cuts the "dans" chain into runs of nine links: link 10 is "ennemi", link 20
  // "controle".
  for (std::size_t i = 1; i < ids.size(); ++i) {
    lien.bind(1, ids[i]);
    lien.bind(2, ids[i - 1]);
    lien.bind(3, i % 10 == 0 ? std::string(NATURES[(i / 10) % std::size(NATURES)]) : std::string("dans"));
    lien.exec();
    lien.reset();
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    evenement.bind(1, manga_id);
    // 37 shares no factor with 1000, so the first 1,000 events all have different years, in
    // scattered order: 0, 37, 74, and 36 for event 28.
    evenement.bind(2, static_cast<std::int64_t>((i * 37) % 1000));
    evenement.bind(3, "Événement " + std::to_string(i + 1));
    evenement.bind(4, ids[i]);
    evenement.bind(5, phrases.mots(20));
    evenement.exec();
    evenement.reset();
  }
  transaction.valider();
  return {};
}

// Scales how many items there are, and the words of the scenes along with their number. The length
// of a discussion or a summary and the ideas per session keep their defaults.
ParametresComplement complement_a_l_echelle(int facteur) {
  ParametresComplement p;
  for (int* n :
       {&p.faits, &p.discussions, &p.boite, &p.seances, &p.scenes, &p.lore, &p.systemes, &p.utilisateurs, &p.arbre})
    *n *= facteur;
  p.mots_scenes *= facteur;
  return p;
}

// Expects the result of remplir_histoire_longue on the same database. Each step commits by itself,
// so a failure midway leaves the earlier additions in place.
Resultat<void> completer_projet(Connexion& c, const HistoireLongue& h, const ParametresComplement& p) {
  TRY(ajouter_faits(c, h.manga_id, p.faits));
  TRY(ajouter_discussions(c, h.manga_id, p.discussions, p.mots_discussion));
  TRY(ajouter_resumes(c, h.manga_id, p.mots_resume));
  TRY(ajouter_boite_atelier(c, h.manga_id, p.boite));
  TRY(ajouter_seances(c, h.manga_id, p.seances, p.idees_par_seance, p.carnet));
  if (p.scenes > 0) bench::ajouter_scenes_longues(c, h.manga_id, p.scenes, p.mots_scenes);
  TRY(ajouter_lore(c, h.manga_id, p.lore));
  // Powers are attached to characters and chapters, so a story lacking either goes without them.
  if (p.systemes > 0 && !h.personnages.empty() && !h.chapitres.empty()) {
    bench::ParametresPouvoirs pouvoirs;
    pouvoirs.systemes = p.systemes;
    pouvoirs.utilisateurs = p.utilisateurs;
    pouvoirs.arbre = p.arbre;
    bench::ajouter_pouvoirs_longs(c, h, pouvoirs);
  }
  return {};
}

}  // namespace zarn::banc
