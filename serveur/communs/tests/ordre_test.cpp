// The one story order and its readers: ties at the top level, arcs at their part's place, gaps;
// the title rule and the creations of parts, arcs and chapters.
#include <gtest/gtest.h>

#include <functional>

#include "kit_test/compteur_requetes.hpp"
#include "serveur/communs/ordre.hpp"
#include "serveur/personnages/creation.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;

namespace {

// The arcs' titles in story order, each with its chapters' titles: "A1[c1 c2] A2[]".
std::string ordre_lu(const BaseHistoire& b, std::int64_t manga) {
  // A failed read comes back as the error's text, so the comparison in the test fails and shows
  // the cause.
  auto arcs = b.faire([&](Connexion& c) { return lister_arcs_et_chapitres(c, manga); });
  if (!arcs) return debug_erreur(arcs.error());
  std::string s;
  for (const auto& a : *arcs) {
    if (!s.empty()) s += ' ';
    s += a.titre + "[";
    for (std::size_t i = 0; i < a.chapitres.size(); ++i) s += (i ? " " : "") + a.chapitres[i].titre;
    s += "]";
  }
  return s;
}

// Top level only, as level key and id: "arc2 partie1". An arc inside a part does not appear here,
// only its part does.
std::string haut_lu(const BaseHistoire& b, std::int64_t manga) {
  auto haut = b.faire([&](Connexion& c) { return lister_haut(c, manga); });
  std::string s;
  for (const auto& p : *haut) s += (s.empty() ? "" : " ") + std::string(cle(p.niveau)) + std::to_string(p.id);
  return s;
}

}  // namespace

// Each case seeds one manga, then reads it through both listings, which have to agree: the arcs of
// a part appear where the top level places that part.
TEST(OrdreHistoire, CasDOrdre) {
  struct Cas {
    const char* nom;
    std::function<void(const BaseHistoire&, std::int64_t)> semer;
    const char* arcs;
    const char* haut;
  };
  const std::vector<Cas> cas{
      {"vide", [](auto&, auto) {}, "", ""},
      {"arc avant partie à rang égal",
       [](const BaseHistoire& b, std::int64_t m) {
         // The part and the free arc share rang 2. The free arc comes first although the arc
         // inside the part was created earlier, so ids do not settle a tie between an arc and a
         // part.
         auto p = b.partie(m, 2);                                  // partie1
         b.chapitre(b.arc(m, 1, p, "DansP"), 1, "p1");             // arc1
         b.chapitre(b.arc(m, 2, std::nullopt, "Libre"), 1, "l1");  // arc2
       },
       "Libre[l1] DansP[p1]", "arc2 partie1"},
      {"deux parties de même rang : la plus petite id d'abord, avec tous ses arcs",
       [](const BaseHistoire& b, std::int64_t m) {
         // Both parts have rang 3, so the id decides. Arcs are inserted out of order on purpose:
         // A1 and B1 both have rang 1, yet A2 still precedes B1 because a part's arcs stay
         // together.
         auto p1 = b.partie(m, 3);
         auto p2 = b.partie(m, 3);
         b.arc(m, 1, p2, "B1");
         b.arc(m, 2, p1, "A2");
         b.arc(m, 1, p1, "A1");
       },
       "A1[] A2[] B1[]", "partie1 partie2"},
      {"un arc de rang 1 dans une partie de rang 5 reste à la place de la partie",
       [](const BaseHistoire& b, std::int64_t m) {
         // An arc's rang inside a part counts only among that part's arcs. Here the part's 5
         // places "Interne" between 3 and 7; its own rang 1 would have put it first.
         auto p = b.partie(m, 5);
         b.arc(m, 1, p, "Interne");
         b.arc(m, 3, std::nullopt, "Haut3");
         b.arc(m, 7, std::nullopt, "Haut7");
       },
       "Haut3[] Interne[] Haut7[]", "arc2 partie1 arc3"},
      {"trous et rangs égaux : rang puis id",
       [](const BaseHistoire& b, std::int64_t m) {
         // Rangs need not be contiguous or positive: -4 comes before 10. A and B tie at 10 and
         // follow their ids, as do c2a and c2b at 2, ahead of c9.
         auto a = b.arc(m, 10, std::nullopt, "A");
         b.chapitre(a, 9, "c9");
         b.chapitre(a, 2, "c2a");
         b.chapitre(a, 2, "c2b");
         b.arc(m, 10, std::nullopt, "B");
         b.arc(m, -4, std::nullopt, "Négatif");
       },
       "Négatif[] A[c2a c2b c9] B[]", "arc3 arc1 arc2"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // A new base for each case restarts the ids at 1, which is why the expected texts can name
    // "arc2" or "partie1" directly.
    BaseHistoire b;
    auto m = b.manga("Essai");
    c.semer(b, m);
    EXPECT_EQ(ordre_lu(b, m), c.arcs);
    EXPECT_EQ(haut_lu(b, m), c.haut);
  }
}

// The number of statements must not grow with the number of arcs. One chapter query per arc would
// make 1 + 4 = 5 here instead of 2.
TEST(OrdreHistoire, ArcsEtChapitresEnDeuxRequetes) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  for (int i = 0; i < 4; ++i) {
    auto a = b.arc(m, i + 1);
    for (int k = 0; k < 3; ++k) b.chapitre(a, k + 1);
  }
  // A second manga with its own arc and chapter: its rows must not show up in the counts below.
  auto autre = b.manga("Autre");
  b.chapitre(b.arc(autre, 1), 1);
  b.faire([&](Connexion& c) {
    // The counter is created after the seeding, on the connection that does the reading, so only
    // the listing's statements are counted.
    test::CompteurRequetes n(c);
    auto arcs = lister_arcs_et_chapitres(c, m);
    ASSERT_TRUE(arcs);
    EXPECT_EQ(arcs->size(), 4u);
    for (const auto& a : *arcs) EXPECT_EQ(a.chapitres.size(), 3u);
    EXPECT_EQ(n.nombre(), 2u);
  });
}

TEST(OrdreHistoire, PositionsEtComparaison) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  auto p = b.partie(m, 2);
  // The arc has rang 1, but its part stands at rang 2, level with the two free arcs below. Those
  // come first on the tie, so this chapter is the last of the three.
  auto dans_p = b.chapitre(b.arc(m, 1, p), 1);
  // Chapter rang 5 in the earlier arc still precedes rang 1 in the later one: the arc's place is
  // compared before the chapter's rang.
  auto libre = b.chapitre(b.arc(m, 2), 5);
  auto libre_avant = b.chapitre(b.arc(m, 2), 1);  // same rang 2, larger id: after the first arc
  auto autre = b.chapitre(b.arc(b.manga("Autre"), 1), 1);
  b.faire([&](Connexion& c) {
    // Two layers to unwrap: value() for the result of the query, then * for the optional, which is
    // empty when the chapter is not in this manga.
    auto pos = [&](std::int64_t ch) { return *position_chapitre(c, m, ch).value(); };
    EXPECT_TRUE(est_avant(pos(libre), pos(libre_avant)));
    EXPECT_TRUE(est_avant(pos(libre_avant), pos(dans_p)));
    // The comparison is strict: a position is not before itself.
    EXPECT_FALSE(est_avant(pos(dans_p), pos(dans_p)));
    // A chapter of another manga and an unknown id both give an empty position, not an error.
    EXPECT_FALSE(position_chapitre(c, m, autre).value());
    EXPECT_FALSE(position_chapitre(c, m, 999).value());
    // The highest top-level rang is 2, so the next is 3. A manga with nothing at the top level
    // starts at 1, and an unknown id gives the same answer, since existence is not checked here.
    EXPECT_EQ(rang_suivant_haut(c, m).value(), 3);
    EXPECT_EQ(rang_suivant_haut(c, 999).value(), 1);
  });
}

// The lookups work on arcs already loaded, so this test needs no database. The first arc belongs
// to part 4 and the second is free, which is why chapter 110 has an arc but no part.
TEST(OrdreHistoire, RechercheDansLesArcsCharges) {
  std::vector<ArcLu> arcs(2);
  arcs[0].id = 10;
  arcs[0].partie_id = 4;
  arcs[0].chapitres.emplace_back().id = 100;
  arcs[1].id = 11;
  arcs[1].chapitres.emplace_back().id = 110;
  struct Cas {
    NiveauPlace niveau;
    std::int64_t id;
    std::optional<Place> arc, partie;
  };
  const std::vector<Cas> cas{
      {NiveauPlace::Partie, 77, std::nullopt, Place{NiveauPlace::Partie, 77}},  // unchecked
      {NiveauPlace::Arc, 99, Place{NiveauPlace::Arc, 99}, std::nullopt},        // not in the map: no part
      {NiveauPlace::Arc, 10, Place{NiveauPlace::Arc, 10}, Place{NiveauPlace::Partie, 4}},
      {NiveauPlace::Chapitre, 100, Place{NiveauPlace::Arc, 10}, Place{NiveauPlace::Partie, 4}},
      {NiveauPlace::Chapitre, 110, Place{NiveauPlace::Arc, 11}, std::nullopt},
      {NiveauPlace::Chapitre, 5, std::nullopt, std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(cle(c.niveau)) + " " + std::to_string(c.id));
    EXPECT_EQ(arc_du_niveau(arcs, c.niveau, c.id), c.arc);
    EXPECT_EQ(partie_du_niveau(arcs, c.niveau, c.id), c.partie);
  }
}

TEST(OrdreHistoire, RegleDuTitre) {
  // "é" takes two bytes in UTF-8, so 160 of them make 320 bytes. A limit counted in bytes would
  // cut this title in half.
  std::string accents;
  for (int i = 0; i < 160; ++i) accents += "é";
  struct Cas {
    const char* nom;
    std::string titre;
    std::optional<std::size_t> max;
    Resultat<std::string> attendu;
  };
  // The blank case mixes tab, no-break space and ideographic space, all of which are trimmed.
  // Trimming comes before the cut and is not repeated: 159 letters, a space and "b" are cut at 160
  // and keep the final space.
  const std::vector<Cas> cas{
      {"blanc", " \t\u00a0\u3000", TITRE_MAX, Echec(Erreur::refuse("Donne un titre à cet arc."))},
      {"vide sans limite", "", std::nullopt, Echec(Erreur::refuse("Donne un titre à cet arc."))},
      {"rogné", "  Le départ\t", TITRE_MAX, std::string("Le départ")},
      {"200 caractères coupés à 160", std::string(200, 'x'), TITRE_MAX, std::string(160, 'x')},
      {"160 lettres accentuées gardées", accents, TITRE_MAX, accents},
      {"161 lettres accentuées", accents + "é", TITRE_MAX, accents},
      {"une espace en 160e position reste", std::string(159, 'a') + " b", TITRE_MAX, std::string(159, 'a') + " "},
      {"sans limite : 400 caractères gardés", std::string(400, 'y'), std::nullopt, std::string(400, 'y')},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(titre_valide(c.titre, CET_ARC, c.max), c.attendu);
  }
}

TEST(OrdreHistoire, CreationsEtOrdreDesControles) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  // A part that exists but belongs to another manga, to check that an arc cannot be attached
  // across mangas.
  auto autre_partie = b.partie(b.manga("Autre"), 1);
  b.faire([&](Connexion& c) {
    // Manga first, then the title, then the element.
    EXPECT_EQ(ajouter_partie(c, 999, " ").error(), Erreur::introuvable());
    // Both the title and the part are wrong here, and the title is reported. With a valid title,
    // the next call reports the part as not found.
    EXPECT_EQ(ajouter_arc(c, m, autre_partie, "").error(), Erreur::refuse("Donne un titre à cet arc."));
    EXPECT_EQ(ajouter_arc(c, m, autre_partie, "A").error(), Erreur::introuvable());
    EXPECT_EQ(ajouter_chapitre_au_bout(c, m, {std::nullopt, " "}).error(),
              Erreur::refuse("Donne un titre à ce chapitre."));
    EXPECT_EQ(ajouter_partie(c, m, "\n").error(), Erreur::refuse("Donne un titre à cette partie."));

    // A chapter in a manga without arcs makes "Premier arc" after every part.
    auto p = ajouter_partie(c, m, "P").value();
    auto ch = ajouter_chapitre_au_bout(c, m, {std::nullopt, "Un"}).value();
    auto pos = position_chapitre(c, m, ch).value();
    ASSERT_TRUE(pos);
    EXPECT_FALSE(pos->dans_partie);
    // The part "P" took rang 1 at the top level, so the arc made for this chapter gets 2.
    EXPECT_EQ(pos->rang_haut, 2);
    EXPECT_EQ(pos->rang_chapitre, 1);
    // A new arc inside the part is last of the part; the next chapter goes to the last arc of the
    // story, even empty, while an earlier arc holds chapters.
    auto dans_p = ajouter_arc(c, m, p, "Dans P").value();
    auto vide = ajouter_arc(c, m, std::nullopt, "Vide").value();
    auto ch2 = ajouter_chapitre_au_bout(c, m, {std::nullopt, "Deux"}).value();
    // "Vide" has rang 3 at the top level and is the last arc, although "Premier arc" already holds
    // a chapter.
    EXPECT_EQ(position_chapitre(c, m, ch2).value()->arc_id, vide);
    // An arc given explicitly is used as is, even when it is not the last of the story.
    auto ch3 = ajouter_chapitre_au_bout(c, m, {dans_p, "Trois"}).value();
    EXPECT_EQ(position_chapitre(c, m, ch3).value()->arc_id, dans_p);
  });
  // Top-level rangs are P 1, "Premier arc" 2 and "Vide" 3, so the arc inside P comes first
  // although it was created after "Premier arc".
  EXPECT_EQ(ordre_lu(b, m), "Dans P[Trois] Premier arc[Un] Vide[Deux]");
  EXPECT_EQ(b.entier("SELECT count(*) FROM partie WHERE titre = 'P'"), 1);
}

TEST(OrdreHistoire, PremierArcNeResteQuAvecSonChapitre) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  // A chapter insert that fails after "Premier arc" was made takes the arc with it.
  b.sql("CREATE TRIGGER refus_chapitre BEFORE INSERT ON chapitre BEGIN SELECT RAISE(ABORT, 'refusé'); END");
  // No arc is given and the manga has none, so "Premier arc" has to be inserted before the chapter
  // that the trigger rejects.
  auto r = b.faire([&](Connexion& c) { return ajouter_chapitre_au_bout(c, m, {std::nullopt, "Un"}); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
  // Zero arcs shows that the two inserts stand or fall together; otherwise a failed call would
  // leave an empty "Premier arc" behind.
  EXPECT_EQ(b.entier("SELECT count(*) FROM arc"), 0);
}
