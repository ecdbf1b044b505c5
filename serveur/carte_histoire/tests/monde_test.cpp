// The story map loader on a real database: the chapter state rule and the default cursor as
// tables of cases, numbering across arcs and parts, counts that leave out proposed and discarded
// ideas, the stars from the campaign answers, one golden reply for the key order, and a fixed
// number of statements whatever the size of the story.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kit_test/compteur_requetes.hpp"
#include "serveur/carte_histoire/monde.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;

namespace {

// Throws on a load error, so the test fails with the error's text instead of reading an empty
// result. A test that expects an error calls b.faire directly.
Monde charger(const BaseHistoire& b, std::int64_t manga) {
  auto m = b.faire([&](Connexion& c) { return charger_monde(c, manga); });
  if (!m) throw std::runtime_error(debug_erreur(m.error()));
  return *m;
}

// "etat/idees" of each chapter in story order, joined by spaces.
std::string etats(const Monde& m) {
  // Two chapters, one finished with one idea and one current without any, give "fini/1
  // en_cours/0". States and counts are thus compared in one string, and a failure shows the whole
  // story at once.
  std::string s;
  for (const auto& ch : m.chapitres) {
    if (!s.empty()) s += ' ';
    s += std::string(cle(ch.etat)) + "/" + std::to_string(ch.idees);
  }
  return s;
}

}  // namespace

// The table fixes an order of precedence. A mark decides the state whatever else is there; then
// the current chapter is en_cours; then a chapter with a summary that is not blank, or with a
// counted idea, is fini; the rest are a_venir. Without a stored cursor, the current chapter is the
// first with neither mark nor writing, or the last one when there is none such.
TEST(Monde, EtatDesChapitresEtCurseurParDefaut) {
  struct Cas {
    const char* nom;
    std::array<const char*, 3> marque;  // nullptr: no mark
    std::array<const char*, 3> resume;  // nullptr: empty
    std::array<const char*, 3> idee;    // statut of one idea placed on the chapter, nullptr: none
    std::optional<int> curseur;         // stored cursor, by position
    int courant;                        // expected current chapter, by position
    const char* attendu;
  };
  // Stands for nullptr to keep the columns short. In the cursor column, {} is an empty optional,
  // meaning nothing stored, and must not be confused with 0, the first chapter.
  const char* const _ = nullptr;
  const std::vector<Cas> cas{
      {"rien d'écrit : le premier", {_, _, _}, {_, _, _}, {_, _, _}, {}, 0, "en_cours/0 a_venir/0 a_venir/0"},
      {"un chapitre marqué n'est jamais choisi",
       {"fini", _, _},
       {_, _, _},
       {_, _, _},
       {},
       1,
       "fini/0 en_cours/0 a_venir/0"},
      {"résumé d'espaces : vide", {_, _, _}, {" \t\n", _, _}, {_, _, _}, {}, 0, "en_cours/0 a_venir/0 a_venir/0"},
      {"résumé d'espace insécable : vide",
       {_, _, _},
       {"\u00a0\u3000", _, _},
       {_, _, _},
       {},
       0,
       "en_cours/0 a_venir/0 a_venir/0"},
      {"un résumé : fini", {_, _, _}, {"Il part.", _, _}, {_, _, _}, {}, 1, "fini/0 en_cours/0 a_venir/0"},
      {"idée du carnet comptée", {_, _, _}, {_, _, _}, {"carnet", _, _}, {}, 1, "fini/1 en_cours/0 a_venir/0"},
      {"idée de réserve comptée", {_, _, _}, {_, _, _}, {"reserve", _, _}, {}, 1, "fini/1 en_cours/0 a_venir/0"},
      {"idée canon comptée", {_, _, _}, {_, _, _}, {"canon", _, _}, {}, 1, "fini/1 en_cours/0 a_venir/0"},
      {"idée proposée ignorée", {_, _, _}, {_, _, _}, {"propose", _, _}, {}, 0, "en_cours/0 a_venir/0 a_venir/0"},
      {"idée écartée ignorée", {_, _, _}, {_, _, _}, {"ecarte", _, _}, {}, 0, "en_cours/0 a_venir/0 a_venir/0"},
      {"tout est écrit : le dernier", {_, _, _}, {"a", "b", "c"}, {_, _, _}, {}, 2, "fini/0 fini/0 en_cours/0"},
      {"tout est marqué : le dernier garde sa marque",
       {"a_venir", "fini", "fini"},
       {_, _, _},
       {_, _, _},
       {},
       2,
       "a_venir/0 fini/0 fini/0"},
      {"le curseur posé gagne, même sur un résumé",
       {_, _, _},
       {_, "b", _},
       {_, _, _},
       1,
       1,
       "a_venir/0 en_cours/0 a_venir/0"},
      {"après le curseur, écrit veut dire fini",
       {_, _, _},
       {_, _, "c"},
       {_, "brouillon", _},
       0,
       0,
       "en_cours/0 fini/1 fini/0"},
      {"la marque prime sur le curseur",
       {"a_venir", _, _},
       {_, _, _},
       {_, _, _},
       0,
       0,
       "a_venir/0 a_venir/0 a_venir/0"},
  };
  // A new database for each case keeps the marks, ideas and cursor of one case out of the next,
  // and lets the closing count over the whole curseur table speak for this case alone.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseHistoire b;
    const auto m = b.manga("Essai");
    const auto arc = b.arc(m, 1);
    std::vector<std::int64_t> ch;
    for (int i = 0; i < 3; ++i) {
      // The cases speak of positions 0 to 2, the database of ids: ch turns one into the other,
      // while the rang stored is the position plus one.
      ch.push_back(b.chapitre(arc, i + 1));
      const auto id = std::to_string(ch.back());
      if (c.marque[i]) b.sql("UPDATE chapitre SET marque = '" + std::string(c.marque[i]) + "' WHERE id = " + id);
      // The summary is bound as a parameter, so the tabs, line breaks and wide spaces of the blank
      // cases reach the column unchanged.
      if (c.resume[i]) b.inserer("UPDATE chapitre SET resume = ?1 WHERE id = " + id, {std::string(c.resume[i])});
      // The idea is placed on the chapter itself. A proposed or discarded one is stored too, so
      // those cases show that it is left out by its statut and not because it is missing.
      if (c.idee[i]) b.placer(b.idee(m, "idée", c.idee[i]), "chapitre_id", ch.back());
    }
    // The row is written only for the cases that ask for it; the others leave the choice to the
    // loader.
    if (c.curseur)
      b.sql("INSERT INTO curseur (manga_id, chapitre_id) VALUES (" + std::to_string(m) + ", " +
            std::to_string(ch[static_cast<std::size_t>(*c.curseur)]) + ")");
    const auto monde = charger(b, m);
    EXPECT_EQ(monde.courant, ch[static_cast<std::size_t>(c.courant)]);
    EXPECT_EQ(etats(monde), c.attendu);
    // The default is computed, never stored.
    EXPECT_EQ(b.entier("SELECT count(*) FROM curseur"), c.curseur ? 1 : 0);
  }
}

TEST(Monde, NumerosEtComptesAtraversLesArcsEtLesParties) {
  BaseHistoire b;
  const auto m = b.manga("Essai");
  // Story order: part 1 (arc A1: c1, c2), top-level arc A2 (c3), part 2 (arc A3: c4). The part
  // created last comes first in the order; the arc at rang 2 ties with nothing.
  const auto p2 = b.partie(m, 3, "Après");
  // Parts, arcs and chapters are created back to front, so creation order is the reverse of story
  // order and a loader that sorted by id would fail. A1 and A3 both have rang 1, each inside its
  // own part, while A2 at rang 2 is ranked against the parts at 1 and 3 and falls between them.
  const auto p1 = b.partie(m, 1, "Avant");
  const auto a3 = b.arc(m, 1, p2, "Fin");
  const auto a2 = b.arc(m, 2, std::nullopt, "Retour");
  const auto a1 = b.arc(m, 1, p1, "Départ");
  const auto c4 = b.chapitre(a3, 1, "Le phare");
  const auto c3 = b.chapitre(a2, 1, "L'île");
  const auto c2 = b.chapitre(a1, 2, "La tempête");
  const auto c1 = b.chapitre(a1, 1, "Le port");
  // Counted: on the parts, the arcs and c2; left out: proposed and discarded ideas, and ideas of
  // another manga.
  for (const char* statut : {"brouillon", "propose", "ecarte"}) {
    // Of the three ideas put on each element, only the draft counts: one for p2, one for a1, one
    // for c2.
    b.placer(b.idee(m, "p", statut), "partie_id", p2);
    b.placer(b.idee(m, "a", statut), "arc_id", a1);
    b.placer(b.idee(m, "c", statut), "chapitre_id", c2);
  }
  // A second counted idea on A1 brings it to two, so the test tells a real count from a mere
  // presence.
  b.placer(b.idee(m, "a", "canon"), "arc_id", a1);
  const auto autre = b.manga("Autre");
  // The idea belongs to the other manga but sits on an arc of this one, so counting by place
  // alone, without looking at the idea's manga, would wrongly include it.
  b.placer(b.idee(autre, "x"), "arc_id", a2);

  const auto monde = charger(b, m);
  // Numbers run through the whole story without starting again at an arc or a part: c3, first of
  // its arc, is number 3, and c4 is number 4.
  std::vector<std::int64_t> ordre;
  std::vector<std::uint64_t> numeros;
  for (const auto& ch : monde.chapitres) {
    ordre.push_back(ch.chapitre_id);
    numeros.push_back(ch.numero);
  }
  EXPECT_EQ(ordre, (std::vector<std::int64_t>{c1, c2, c3, c4}));
  EXPECT_EQ(numeros, (std::vector<std::uint64_t>{1, 2, 3, 4}));
  ASSERT_EQ(monde.parties.size(), 2u);
  EXPECT_EQ(monde.parties[0].id, p1);
  // The arcs are listed in story order as well: A2 comes second although it has no part.
  EXPECT_EQ(monde.arcs[1].id, a2);
  // The idea on arc A1 counts for the arc only, not for its chapters or its part; the part and
  // arc lists hold only elements with a counted idea, sorted by id.
  EXPECT_EQ(etats(monde), "en_cours/0 fini/1 a_venir/0 a_venir/0");
  // The size is asserted before the first element is read, so a missing count stops the test
  // instead of reading past an empty list.
  ASSERT_EQ(monde.idees_parties.size(), 1u);
  EXPECT_EQ(monde.idees_parties[0].id, p2);
  EXPECT_EQ(monde.idees_parties[0].idees, 1u);
  ASSERT_EQ(monde.idees_arcs.size(), 1u) << "the other manga's idea on A2 does not count";
  EXPECT_EQ(monde.idees_arcs[0].id, a1);
  EXPECT_EQ(monde.idees_arcs[0].idees, 2u);
}

// A star counts as found when at least one answer to its step, in this manga, is not empty once
// spaces are trimmed. Where the star is placed is a separate matter, read from the etoile table.
TEST(Monde, EtoilesTrouveesParLesReponsesDeCampagne) {
  BaseHistoire b;
  const auto m = b.manga("Essai");
  const auto ch = b.chapitre(b.arc(m, 1), 1);
  const auto autre = b.manga("Autre");
  struct Reponse {
    std::int64_t manga;
    const char* mission;
    int question;
    const char* texte;
  };
  // Each row tries one way to be found or missed. The step of the adversary has an empty first
  // question and an answered second, which shows that one answer is enough whatever its number.
  for (const Reponse& r : std::vector<Reponse>{
           {m, "etapes.faiblesse", 0, "Il a peur."},
           {m, "etapes.desir", 0, "   "},              // spaces only: not found
           {m, "etapes.adversaire", 0, ""},            // blank first question,
           {m, "etapes.adversaire", 1, "Le roi."},     // a second one answered
           {m, "etapes.plan", 0, "\t"},                // the database trims spaces only
           {m, "heros.faiblesse", 0, "ancienne clé"},  // not a step of the world
           {autre, "etapes.combat", 0, "ailleurs"},
       })
    b.inserer("INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (?1, ?2, ?3, ?4)",
              {BaseHistoire::n(r.manga), std::string(r.mission), BaseHistoire::n(r.question), std::string(r.texte)});
  // One star is placed on a step that has no answer, the other on a key outside the known steps.
  // The second must leave no trace in the list below.
  b.sql("INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (" + std::to_string(m) + ", 'etapes.revelation', " +
        std::to_string(ch) + "), (" + std::to_string(m) + ", 'etapes.inconnue', " + std::to_string(ch) + ")");

  const auto monde = charger(b, m);
  std::string resume;
  for (const auto& e : monde.etoiles) {
    EXPECT_EQ(e.titre, e.cle);
    // Writes rang, key, "+" or "-" for found, then "@" and the chapter id when the star is placed.
    resume += std::to_string(e.rang) + ":" + e.cle + (e.trouvee ? "+" : "-") +
              (e.chapitre_id ? "@" + std::to_string(*e.chapitre_id) : "") + " ";
  }
  // The seven steps come back in rang order whether or not they have rows. The plan is found
  // because its tab survives the trimming; the combat is not, its answer being in the other manga;
  // the revelation keeps its chapter without being found.
  EXPECT_EQ(resume,
            "1:etapes.faiblesse+ 2:etapes.desir- 3:etapes.adversaire+ 4:etapes.plan+ 5:etapes.combat- "
            "6:etapes.revelation-@" +
                std::to_string(ch) + " 7:etapes.equilibre- ");
}

// The texts below hold literal ids, which depend on the order of creation: the empty manga must
// come first to be 1, and "Essai" second to be 2. Adding an element before them changes the
// expected reply.
TEST(Monde, MangaVideEtReponseDeReference) {
  BaseHistoire b;
  const auto vide = b.manga("Vide");
  // An empty story still lists the seven stars, and its current chapter is null since there is
  // none to fall back on.
  EXPECT_EQ(texte_json(charger(b, vide)),
            R"({"manga":{"id":1,"titre":"Vide","profil":null},"parties":[],"arcs":[],"chapitres":[],)"
            R"("idees_parties":[],"idees_arcs":[],"courant":null,"etoiles":[)"
            R"({"cle":"etapes.faiblesse","titre":"etapes.faiblesse","rang":1,"trouvee":false,"chapitre_id":null},)"
            R"({"cle":"etapes.desir","titre":"etapes.desir","rang":2,"trouvee":false,"chapitre_id":null},)"
            R"({"cle":"etapes.adversaire","titre":"etapes.adversaire","rang":3,"trouvee":false,"chapitre_id":null},)"
            R"({"cle":"etapes.plan","titre":"etapes.plan","rang":4,"trouvee":false,"chapitre_id":null},)"
            R"({"cle":"etapes.combat","titre":"etapes.combat","rang":5,"trouvee":false,"chapitre_id":null},)"
            R"({"cle":"etapes.revelation","titre":"etapes.revelation","rang":6,"trouvee":false,"chapitre_id":null},)"
            R"({"cle":"etapes.equilibre","titre":"etapes.equilibre","rang":7,"trouvee":false,"chapitre_id":null}]})");

  const auto m = b.manga("Essai");
  const auto p = b.partie(m, 1, "Avant");
  const auto a = b.arc(m, 1, p, "Départ");
  // The quotes in the title check that the writer escapes them in the reply.
  const auto c1 = b.chapitre(a, 1, "Le \"port\"");
  b.chapitre(a, 2, "La tempête");
  b.sql("UPDATE chapitre SET marque = 'fini' WHERE id = " + std::to_string(c1));
  b.placer(b.idee(m, "x"), "arc_id", a);
  b.sql("INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (2, 'etapes.desir', " + std::to_string(c1) + ")");
  // The text is cut just before the stars, whose full form the empty manga has already fixed. If
  // that key were missing, find would give npos, the whole text would be compared and the test
  // would fail.
  const auto json = texte_json(charger(b, m));
  // The first chapter is marked fini, so the second becomes current and the reply ends with 2. The
  // idea on the arc appears in idees_arcs and leaves both chapters at 0.
  EXPECT_EQ(
      json.substr(0, json.find(R"(,"etoiles":)")),
      R"({"manga":{"id":2,"titre":"Essai","profil":null},"parties":[{"id":1,"rang":1,"titre":"Avant","resume":""}],)"
      R"("arcs":[{"id":1,"rang":1,"titre":"Départ","chapitres":[)"
      R"({"id":1,"arc_id":1,"rang":1,"titre":"Le \"port\"","resume":"","marque":"fini"},)"
      R"({"id":2,"arc_id":1,"rang":2,"titre":"La tempête","resume":"","marque":null}],"partie_id":1,"resume":""}],)"
      R"("chapitres":[{"chapitre_id":1,"numero":1,"etat":"fini","idees":0},)"
      R"({"chapitre_id":2,"numero":2,"etat":"en_cours","idees":0}],)"
      R"("idees_parties":[],"idees_arcs":[{"id":1,"idees":1}],"courant":2)");
  // The star sits on chapter 1 but stays not found, as no answer was given.
  EXPECT_NE(json.find(R"({"cle":"etapes.desir","titre":"etapes.desir","rang":2,"trouvee":false,"chapitre_id":1})"),
            std::string::npos);
}

// The database holds no manga, so 42 cannot exist. The loader must report it as an error, not as
// an empty map.
TEST(Monde, MangaInconnu) {
  BaseHistoire b;
  auto m = b.faire([](Connexion& c) { return charger_monde(c, 42); });
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), Erreur::introuvable());
}

// Guards against a query run once per part, arc or chapter, whose cost would grow with the story.
TEST(Monde, NombreDeRequetesFixe) {
  // The same statements for one chapter and for a story with parts, placed ideas and stars.
  BaseHistoire b;
  const auto petit = b.manga("Petit");
  b.chapitre(b.arc(petit, 1), 1);
  const auto grand = b.manga("Grand");
  // Three parts of three arcs of four chapters make 36 chapters, with one idea on each part, arc
  // and chapter, 48 in all, against a single chapter and no idea in the small story.
  for (int p = 0; p < 3; ++p) {
    const auto partie = b.partie(grand, p + 1);
    for (int a = 0; a < 3; ++a) {
      const auto arc = b.arc(grand, a + 1, partie);
      b.placer(b.idee(grand, "a"), "arc_id", arc);
      for (int k = 0; k < 4; ++k) b.placer(b.idee(grand, "c"), "chapitre_id", b.chapitre(arc, k + 1));
    }
    b.placer(b.idee(grand, "p"), "partie_id", partie);
  }
  // The ids are literal: the big story is the second manga, and chapter 1 is the small one's, so 5
  // and 9 fall in the big one.
  b.sql("INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (2, 'etapes.plan', 5), (2, 'etapes.desir', 9)");
  auto compter = [&](std::int64_t manga) {
    auto r = b.faire([&](Connexion& c) -> Resultat<std::vector<std::string>> {
      // The counter is created inside the call, on the connection the loader uses and after the
      // story is stored, so the statements that built it are not counted.
      test::CompteurRequetes compteur(c);
      TRY(charger_monde(c, manga));
      return compteur.textes();
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  };
  const auto pour_petit = compter(petit);
  const auto pour_grand = compter(grand);
  // Comparing the texts, not just their number, also catches a statement that changes with the
  // content, and a failure shows which one differs.
  EXPECT_EQ(pour_petit, pour_grand);
  // The manga and its profile, the arcs and the chapters, then the seven of the map.
  EXPECT_EQ(pour_grand.size(), 11u) << testing::PrintToString(pour_grand);
}

// Needs no database: the arcs are built by hand. The bounds are positions from 0 over the chapters
// of all the arcs, the end excluded, and the number shown is the position plus one.
TEST(Monde, LignesDesChapitres) {
  ArcLu a1, a2;
  // The second summary is blank, so its line must stop after the title, without a dash.
  a1.chapitres = {{1, 1, 1, "Le port", "", {}}, {2, 1, 2, "La tempête", " \n", {}}};
  // 200 letters are past the limit: the line keeps 159 and adds the ellipsis, 160 characters in
  // all.
  const std::string long_resume(200, 'r');
  a2.chapitres = {{3, 2, 1, "L'île", "  Ils arrivent.  ", {}}, {4, 2, 2, "Le phare", long_resume, {}}};
  // The empty arc in the middle must neither take a number nor break the count: position 2 is the
  // first chapter of the third arc.
  const std::vector<ArcLu> arcs{a1, ArcLu{}, a2};
  struct Cas {
    std::size_t debut, fin;
    std::vector<std::string> attendu;
  };
  // An end of 10 stops at the fourth and last chapter, equal bounds give nothing, and a start of
  // 5, past the end, gives an empty list rather than an error.
  const std::vector<Cas> cas{
      {0, 2, {"- Chapitre 1 : Le port", "- Chapitre 2 : La tempête"}},
      {2, 3, {"- Chapitre 3 : L'île — Ils arrivent."}},
      {3, 10, {"- Chapitre 4 : Le phare — " + std::string(159, 'r') + "…"}},
      {1, 1, {}},
      {5, 9, {}},
  };
  for (const auto& c : cas) EXPECT_EQ(lignes_chapitres(arcs, c.debut, c.fin), c.attendu) << c.debut << ".." << c.fin;
}
