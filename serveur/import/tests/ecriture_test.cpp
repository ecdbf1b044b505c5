/*
 * Writes hand-made analyses to the fixture's real database through `ecrire_analyse` and reads the
 * tables back as text. The free helpers build one finding each, a test puts them in a
 * `Validation`, and `valider` runs it and gives the counts, which must agree with the rows that
 * `lignes` returns. A `Validation` without `manga_id` makes a new manga, one with it adds to that
 * manga. Image bytes don't travel in the `Validation`: they come from an import session, which
 * lives in a process-wide table and so has to be removed by the test that opened it. For refusals,
 * `comptes` taken before and after shows that nothing was written.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit_test/png.hpp"
#include "serveur/import/ecriture.hpp"
#include "serveur/import/tests/import_outils.hpp"

using namespace zarn;
using namespace zarn::test;
using namespace zarn::manuscrit;

namespace {

// The summary is padded on purpose: rows read back must hold "résumé" without the spaces, so every
// chapter written also checks the trimming.
ChapitreTrouve chapitre(bool garder, std::optional<std::string> arc, std::string titre,
                        std::vector<Scene> scenes = {}) {
  ChapitreTrouve c;
  c.garder = garder;
  c.arc = std::move(arc);
  c.titre = std::move(titre);
  c.resume = "  résumé  ";
  c.scenes = std::move(scenes);
  return c;
}

// `garder` isn't set here, and entities built this way are written. A test that wants one left out
// has to set it to false itself.
Entite entite(std::uint32_t id, GenreEntite sorte, std::string nom) {
  Entite e;
  e.id = id;
  e.sorte = sorte;
  e.nom = std::move(nom);
  return e;
}

// Relations are marked as kept here, and the source passage is what ends up in the `detail`
// column. `debut` is the index of a chapter in the analysis, counted from 0, dropped chapters
// included.
RelationTrouvee relation(std::uint32_t de, std::uint32_t vers, std::string ton, std::string nature = "amis",
                         std::optional<std::uint64_t> debut = std::nullopt) {
  RelationTrouvee r;
  r.garder = true;
  r.de = de;
  r.vers = vers;
  r.ton = std::move(ton);
  r.nature = std::move(nature);
  r.debut = debut;
  r.source.texte = "Ils se battent.";
  return r;
}

struct Import : BaseProjets {
  // The title goes into the SQL text as it is, so an apostrophe in it would have to be doubled by
  // the caller. The highest id is that of the row just inserted, since the fixture adds its manga
  // one after the other.
  std::int64_t manga(const std::string& titre = "Existant") const {
    sql("INSERT INTO manga (titre) VALUES ('" + titre + "')");
    return entier("SELECT MAX(id) FROM manga");
  }
  // The session number matters only to an analysis with images, whose bytes are looked up there.
  // The other tests leave it at 0.
  Resultat<BilanImport> valider(const Validation& v, std::uint64_t session = 0) const {
    return avec_base(base, [&](Connexion& c) { return ecrire_analyse(c, v, session); });
  }
  // Gives one line per row, with columns joined by "|" and a newline after each row, the last
  // included; a query without rows gives "". NULL is spelled "<NULL>", so it can't be mistaken for
  // an empty text.
  std::string lignes(const std::string& requete) const {
    auto r = avec_base(base, [&](Connexion& c) {
      SQLite::Statement st(c, requete);
      std::string s;
      while (st.executeStep()) {
        for (int i = 0; i < st.getColumnCount(); ++i) {
          if (i > 0) s += '|';
          s += st.getColumn(i).isNull() ? std::string("<NULL>") : st.getColumn(i).getString();
        }
        s += '\n';
      }
      return s;
    });
    return r.value();
  }
  // Every row count of the tables a validation writes, to compare before and after.
  std::string comptes() const {
    // The result reads like "manga=1 arc=0 …", so when two of them differ the failure message
    // names the table that changed. A table newly written by a validation has to be added to this
    // list, or a leftover row in it would go unnoticed.
    std::string s;
    for (const char* t : {"manga", "arc", "chapitre", "idee", "idee_place", "fiche", "lore_fiche", "relation", "fait",
                          "lore_evenement", "carte", "lore_image", "pouvoir_systeme"})
      s += std::string(t) + "=" + std::to_string(entier(std::string("SELECT COUNT(*) FROM ") + t)) + " ";
    return s;
  }
};

}  // namespace

// Checks how chapters are spread over arcs and numbered, and how their scenes become ideas placed
// on the chapter.
TEST(EcritureImport, ChapitresArcsEtScenes) {
  Import b;
  const auto m = b.manga();
  // An arc already at rank 1 makes the new ones start at 2. They then follow the order in which
  // the chapters first need them: "Histoire" 2, "Partie" 3, "partie" 4.
  b.sql("INSERT INTO arc (manga_id, rang, titre) VALUES (" + std::to_string(m) + ", 1, 'Ancien')");
  Validation v;
  v.manga_id = m;
  v.titre = "   ";
  // The untitled chapter becomes "Chapitre 2" after its place in the whole analysis, where the
  // dropped one still counts, while its rank in the arc is 1. "Quatre" joins "Partie" although
  // "partie" came in between, and "Cinq", whose arc is blank, goes with the chapters that have
  // none.
  v.analyse.chapitres = {
      chapitre(false, std::nullopt, "Retiré"),
      chapitre(true, std::nullopt, "  ", {{"  Ouverture ", "  Il pleut.  ", 5}, {"", "", 0}}),
      chapitre(true, "Partie", "Deux"),
      chapitre(true, "partie", "Trois"),
      chapitre(true, "Partie", "Quatre"),
      chapitre(true, std::string(" "), "Cinq"),
  };
  auto bilan = b.valider(v);
  ASSERT_TRUE(bilan) << debug_erreur(bilan.error());
  EXPECT_EQ(bilan->manga_id, m);
  EXPECT_EQ(bilan->chapitres, 5u);
  EXPECT_EQ(bilan->scenes, 2u);
  // A blank title falls back on "Histoire"; arcs by exact name, after the existing one.
  EXPECT_EQ(b.lignes("SELECT a.rang, a.titre, c.rang, c.titre, c.resume FROM chapitre c JOIN arc a ON a.id = c.arc_id "
                     "ORDER BY a.rang, c.rang"),
            "2|Histoire|1|Chapitre 2|résumé\n"
            "2|Histoire|2|Cinq|résumé\n"
            "3|Partie|1|Deux|résumé\n"
            "3|Partie|2|Quatre|résumé\n"
            "4|partie|1|Trois|résumé\n");
  // A scene with neither title nor text is still written: "Scène ", an empty title and " — " give
  // "Scène  —" once the end is trimmed.
  EXPECT_EQ(b.lignes("SELECT i.texte, i.origine, i.statut, i.valide_par_auteur, c.titre FROM idee i "
                     "JOIN idee_place p ON p.idee_id = i.id JOIN chapitre c ON c.id = p.chapitre_id ORDER BY i.id"),
            "Scène Ouverture — Il pleut.|auteur|canon|1|Chapitre 2\n"
            "Scène  —|auteur|canon|1|Chapitre 2\n");
}

// Passes every kind of entity through one validation, with relations, facts and events that must
// be dropped for one reason each. The expected rows depend on the ids given to the entities below,
// so changing an id or the order moves several expectations at once.
TEST(EcritureImport, EntitesRelationsFaitsEvenements) {
  Import b;
  const auto m = b.manga();
  // Five sheets already there shift the colours of the new ones. Colours go on from the number of
  // sheets and wrap at 8: the four new sheets get 5, 6, 7, then 0.
  for (int i = 0; i < 5; ++i)
    b.sql("INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (" + std::to_string(m) + ", 'lieu', 'L" +
          std::to_string(i) + "')");
  Validation v;
  v.manga_id = m;
  v.titre = "T";
  v.analyse.chapitres = {chapitre(true, std::nullopt, "Un"), chapitre(false, std::nullopt, "Deux")};
  auto aiko = entite(1, GenreEntite::Personnage, "Aïko");
  // Aliases, description and source passage are put together in one idea attached to the
  // character's sheet, in that order, one per line. The other characters have none of the three
  // and get no idea.
  aiko.alias = {"la Rousse", "Ko"};
  aiko.description = " héroïne ";
  aiko.source.texte = "Aïko entra.";
  auto ren = entite(2, GenreEntite::Personnage, "Ren");
  // Same name as entity 1 but for case, the accented letter included, so it's a repeat and makes
  // no second sheet.
  auto aiko_bis = entite(3, GenreEntite::Personnage, "AÏKO");
  auto kyoto = entite(4, GenreEntite::Lieu, "Kyoto");
  auto lame = entite(5, GenreEntite::Objet, "Lame");
  auto clan = entite(6, GenreEntite::Faction, "Clan");
  auto qi = entite(7, GenreEntite::Terme, "Qi");
  auto souffle = entite(8, GenreEntite::Pouvoir, "Souffle");
  souffle.description = "Brûle.";
  // A character with the same name as the place above. Both are written, one in `fiche` and one in
  // `lore_fiche`, so a name isn't a repeat across these two.
  auto kyoto_perso = entite(9, GenreEntite::Personnage, "Kyoto");
  auto vide = entite(10, GenreEntite::Personnage, "   ");
  auto laissee = entite(11, GenreEntite::Personnage, "Laissée");
  laissee.garder = false;
  auto mei = entite(12, GenreEntite::Personnage, "Mei");
  v.analyse.entites = {aiko, ren, aiko_bis, kyoto, lame, clan, qi, souffle, kyoto_perso, vide, laissee, mei};
  v.analyse.relations = {
      relation(1, 2, "Allie", "", 0),         // kept: bad tone, empty nature
      relation(2, 1, "rival"),                // same pair the other way
      relation(3, 2, "amour"),                // entity 3 was a repeated key
      relation(1, 4, "allie"),                // a place
      relation(1, 11, "allie"),               // not kept
      relation(9, 12, "famille", "sœur", 1),  // a dropped chapter: no start
  };
  // Both ends are kept characters and the pair is new, so `garder` is the only thing that can stop
  // this relation.
  v.analyse.relations.push_back(relation(1, 12, "mentor"));
  v.analyse.relations.back().garder = false;
  FaitTrouve fait;
  fait.garder = true;
  fait.classe = ClasseFait::Regles;
  fait.texte = " On ne ment pas. ";
  // Facts store the file name as their source, not the passage.
  fait.source.fichier = "roman.txt";
  FaitTrouve fait_vide = fait;
  fait_vide.texte = "  ";
  v.analyse.faits = {fait, fait_vide};
  // The three events take three paths: one with a year goes to `lore_evenement`, one without
  // becomes a fact of class "chronologie", and one with a blank title is dropped even though it
  // has a year.
  EvenementTrouve date{true, -500, "en -500", "La chute", 0, {"roman.txt", 0, "Tout tomba."}};
  EvenementTrouve sans_date{true, std::nullopt, " jadis", "Avant", std::nullopt, {"roman.txt", std::nullopt, ""}};
  EvenementTrouve sans_titre{true, 3, "m", " ", std::nullopt, {}};
  v.analyse.evenements = {date, sans_date, sans_titre};

  auto bilan = b.valider(v);
  ASSERT_TRUE(bilan) << debug_erreur(bilan.error());
  // In order: manga, chapters, scenes, characters, world sheets, powers, relations, facts, events,
  // images. The undated event is counted among the 2 events, not among the facts, so `faits` is 1
  // while the `fait` table holds 2 rows.
  EXPECT_EQ(*bilan, (BilanImport{m, 1, 0, 4, 4, 1, 2, 1, 2, 0}));
  EXPECT_EQ(b.lignes("SELECT nom, statut FROM fiche ORDER BY id"), "Aïko|canon\nRen|canon\nKyoto|canon\nMei|canon\n");
  EXPECT_EQ(b.lignes("SELECT f.nom, i.texte FROM idee i JOIN fiche f ON f.id = i.fiche_id"),
            "Aïko|Aussi appelé : la Rousse, Ko.\nhéroïne\n« Aïko entra. »\n");
  // The pattern 'L_' matches names of exactly two characters, which hides L0 to L4 and leaves
  // "Lame" in the result.
  EXPECT_EQ(b.lignes("SELECT genre, nom, couleur FROM lore_fiche WHERE nom NOT LIKE 'L_' ORDER BY id"),
            "lieu|Kyoto|5\nobjet|Lame|6\nfaction|Clan|7\nculture|Qi|0\n");
  // The first relation shows the defaults: an unknown tone gives "neutre" and an empty nature
  // gives "lié à". Tones are matched with their case, as "Allie" isn't taken for "allie". Its
  // start is chapter 0, a real value and not a missing one, hence the 0 under `IS NULL`.
  EXPECT_EQ(b.lignes("SELECT d.nom, v.nom, r.nature, r.ton, r.detail, r.debut IS NULL FROM relation r "
                     "JOIN fiche d ON d.id = r.de JOIN fiche v ON v.id = r.vers ORDER BY r.id"),
            "Aïko|Ren|lié à|neutre|Ils se battent.|0\nKyoto|Mei|sœur|famille|Ils se battent.|1\n");
  // A power makes no sheet: it's a technique inside a system created for the import, with its name
  // and effect held as JSON.
  EXPECT_EQ(b.lignes("SELECT s.nom, json_extract(t.donnees, '$.nom'), json_extract(t.donnees, '$.effet') FROM "
                     "pouvoir_technique t JOIN pouvoir_systeme s ON s.id = "
                     "t.systeme_id"),
            "Pouvoirs de l'histoire|Souffle|Brûle.\n");
  EXPECT_EQ(b.lignes("SELECT classe, texte, source, origine, statut, valide_par_auteur FROM fait ORDER BY id"),
            "regles|On ne ment pas.|roman.txt|auteur|canon|1\nchronologie|jadis — Avant|roman.txt|auteur|canon|1\n");
  EXPECT_EQ(b.lignes("SELECT annee, titre, recit FROM lore_evenement"), "-500|La chute|Tout tomba.\n");

  // A second validation keeping a power makes a second system of the same name.
  Validation deux;
  deux.manga_id = m;
  deux.titre = "T";
  deux.analyse.entites = {souffle};
  ASSERT_TRUE(b.valider(deux));
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM pouvoir_systeme WHERE nom = 'Pouvoirs de l''histoire'"), 2);
}

// An undated event becomes a chronology fact: its marker as found, " — ", its title, the whole
// trimmed at both ends and cut to 1000 characters.
TEST(EcritureImport, FaitDeChronologieSansDate) {
  struct Cas {
    std::string marqueur, titre, attendu;
  };
  // Chosen to cut inside the title: 995 characters and the 3 of " — " make 998, which leaves room
  // for "Av" only. The limit counts characters, since the dash alone takes 3 bytes in UTF-8.
  const std::string x995(995, 'x');
  // In the second case the space after "jadis" is inside the joined text, so it survives and two
  // spaces stand before the dash. The third shows that a no-break space is trimmed as well. In the
  // fifth, 997 and 3 make exactly 1000, so the whole title falls away.
  const std::vector<Cas> cas{
      {"plus tard", "La fuite", "plus tard — La fuite"},
      {"  jadis ", " Avant ", "jadis  — Avant"},
      {"\u00a0\tautrefois", "Le pacte", "autrefois — Le pacte"},
      {x995, "Avant", x995 + " — Av"},
      // Trimmed before the cut: a cut that ends on a space keeps it.
      {std::string(997, 'y'), "Avant", std::string(997, 'y') + " — "},
      {"", "Seul", "— Seul"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.marqueur);
    // A fresh database for each case, because the check below expects the `fait` table to hold a
    // single row.
    Import b;
    Validation v;
    v.manga_id = b.manga();
    v.titre = "T";
    v.analyse.evenements = {
        EvenementTrouve{true, std::nullopt, c.marqueur, c.titre, std::nullopt, {"roman.txt", std::nullopt, ""}}};
    auto bilan = b.valider(v);
    ASSERT_TRUE(bilan) << debug_erreur(bilan.error());
    EXPECT_EQ(b.lignes("SELECT classe, texte FROM fait"), "chronologie|" + c.attendu + "\n");
  }
}

// Images name their file by its index in the session: 0 is the PNG and 1 the SVG, in the order
// they were added.
TEST(EcritureImport, Images) {
  Import b;
  const auto id = creer_session_import();
  ASSERT_TRUE(ajouter_fichier_import(id, "a.png", entete_png(800, 600)));
  ASSERT_TRUE(ajouter_fichier_import(id, "b.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"));
  Validation v;
  v.titre = "Nouveau";
  // Every image built here is kept and 7 high; only the width varies, to reach the case where it's
  // 0.
  const auto image = [](std::uint64_t fichier, std::string nom, GenreImageTrouvee genre,
                        std::optional<std::uint64_t> chapitre, std::uint32_t l) {
    return ImageTrouvee{true, fichier, std::move(nom), genre, chapitre, l, 7, ""};
  };
  // Five of these are written: two maps and three gallery images. The SVG makes no row although
  // its bytes are in the session, and index 9 points at no file; neither makes the validation
  // fail.
  v.analyse.images = {
      image(0, " monde ", GenreImageTrouvee::Carte, std::nullopt, 800),
      image(0, "   ", GenreImageTrouvee::Carte, std::nullopt, 800),  // blank: a default name
      image(0, "p1", GenreImageTrouvee::Planche, 2, 0),
      image(0, "p2", GenreImageTrouvee::Planche, std::nullopt, 5),
      image(0, "c", GenreImageTrouvee::Croquis, 2, 5),
      image(1, "svg", GenreImageTrouvee::Croquis, std::nullopt, 5),
      image(9, "absente", GenreImageTrouvee::Croquis, std::nullopt, 5),
  };
  v.analyse.images.push_back(image(0, "laissée", GenreImageTrouvee::Carte, std::nullopt, 1));
  v.analyse.images.back().garder = false;
  auto bilan = b.valider(v, id);
  ASSERT_TRUE(bilan) << debug_erreur(bilan.error());
  EXPECT_EQ(bilan->images, 5u);
  EXPECT_EQ(b.lignes("SELECT titre FROM manga WHERE id = " + std::to_string(bilan->manga_id)), "Nouveau\n");
  EXPECT_EQ(b.lignes("SELECT nom, genre_image, length(image) FROM carte ORDER BY id"),
            "monde|image/png|29\nCarte|image/png|29\n");
  // A page takes its chapter as a prefix, index 2 read as "Chapitre 3", whereas a sketch with the
  // same chapter keeps its bare name. The width 0 of "p1" is stored as 1.0.
  EXPECT_EQ(b.lignes("SELECT nom, largeur, hauteur, origine FROM lore_image ORDER BY id"),
            "Chapitre 3 — p1|1.0|7.0|import\np2|5.0|7.0|import\nc|5.0|7.0|import\n");
  // The session table outlives this test, so the entry would otherwise take one of its 8 places
  // during the tests that follow.
  retirer_session_import(id);
}

// Any refusal, early or late, leaves every table as it was, the new manga included.
TEST(EcritureImport, RefusSansRienEcrire) {
  Import b;
  const auto m = b.manga();
  // Twelve systems bring this manga to the limit, so the one more that a power needs is refused.
  for (int i = 0; i < 12; ++i)
    b.sql("INSERT INTO pouvoir_systeme (manga_id, nom) VALUES (" + std::to_string(m) + ", 'S" + std::to_string(i) +
          "')");
  // Chapters, a scene, sheets and a fact come along with the power, so that a late refusal has
  // other rows to undo. Without a `manga_id` it also asks for a new manga.
  Validation pleine;
  pleine.titre = "T";
  pleine.analyse.chapitres = {chapitre(true, std::nullopt, "Un", {{"s", "e", 1}})};
  pleine.analyse.entites = {entite(1, GenreEntite::Personnage, "Aïko"), entite(2, GenreEntite::Lieu, "Kyoto"),
                            entite(3, GenreEntite::Pouvoir, "Souffle")};
  pleine.analyse.faits = {FaitTrouve{true, ClasseFait::Monde, "F", {}, false}};
  // Taken once for all cases: a case that left a row behind would make the following ones fail
  // too.
  const auto avant = b.comptes();

  struct Cas {
    std::string nom;
    Validation v;
    Erreur::Genre genre;
    std::string texte;
  };
  Validation introuvable = pleine;
  introuvable.manga_id = 999;
  Validation sans_titre = pleine;
  sans_titre.titre = " \t ";
  Validation douze = pleine;
  douze.manga_id = m;
  Validation trop = pleine;  // a new manga, so a new system, and 201 powers
  trop.analyse.entites.clear();
  for (std::uint32_t i = 1; i <= 201; ++i)
    trop.analyse.entites.push_back(entite(i, GenreEntite::Pouvoir, "P" + std::to_string(i)));
  const std::vector<Cas> cas{
      {"manga absent", introuvable, Erreur::Genre::Introuvable, ""},
      {"titre vide", sans_titre, Erreur::Genre::Refuse, "Le titre est vide."},
      {"douze systèmes", douze, Erreur::Genre::Refuse, "12 systèmes au plus : creuse ceux que tu as (3e loi)."},
      {"201 pouvoirs", trop, Erreur::Genre::Refuse,
       "Ce système a déjà beaucoup de techniques : creuse celles qui existent."},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = b.valider(c.v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().genre, c.genre) << debug_erreur(r.error());
    // An empty text in the table means that only the kind of error is checked.
    if (!c.texte.empty()) {
      EXPECT_EQ(r.error().texte, c.texte);
    }
    EXPECT_EQ(b.comptes(), avant);
  }

  // The first 200 of the 201 powers pass, which places the limit exactly. This comes last because
  // it does write, and the counts would no longer match `avant`.
  Validation cent = trop;
  cent.analyse.entites.resize(200);
  auto r = b.valider(cent);
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(r->pouvoirs, 200u);
}

// Keeping nothing is no refusal: the manga is created with its trimmed title and every count is 0.
TEST(EcritureImport, ToutRetireCreeQuandMemeLeManga) {
  Import b;
  Validation v;
  v.titre = "  Titre  ";
  v.analyse.chapitres = {chapitre(false, std::nullopt, "Un")};
  v.analyse.entites = {entite(1, GenreEntite::Personnage, "A")};
  v.analyse.entites[0].garder = false;
  auto r = b.valider(v);
  ASSERT_TRUE(r);
  // The id is copied from the result itself, as only the zeros matter here.
  EXPECT_EQ(*r, (BilanImport{r->manga_id, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.lignes("SELECT titre FROM manga"), "Titre\n");
  std::string json;
  ecrire_json(json, *r);
  // Compared as text, so the names of the keys and their order are both fixed.
  EXPECT_EQ(json, "{\"manga_id\":" + std::to_string(r->manga_id) +
                      ",\"chapitres\":0,\"scenes\":0,\"personnages\":0,\"fiches_monde\":0,\"pouvoirs\":0,"
                      "\"relations\":0,\"faits\":0,\"evenements\":0,\"images\":0}");
}
