// Scene storage, changes and moves on a real database.
#include "serveur/scenes/scene.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "serveur/scenes/tests/scenes_outils.hpp"

namespace zarn {
namespace {

using test::BaseScenes;

// Runs creation, reading, changing, moving and removal of scenes against a real database that each
// test builds for itself, one per table row in the move test. The fixture writes the starting rows
// with plain SQL, the call under test goes through sur, which runs it on the fixture's base with
// avec_base, and the checks look at the returned value, the tables, or both. Several tests loop
// over a table of cases. In the change test those cases share one scene, so what one row stores is
// the starting point of the next.
template <class F>
auto sur(const BaseScenes& b, F&& f) {
  return avec_base(b.base, std::forward<F>(f));
}

// Returns by value, so each case edits its own copy and the shared body stays intact for the next
// case.
Scene corps_de(const Scene& s) { return s; }

TEST(Scenes, CreationRangTitreChapitre) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto autre = b.manga("Autre");
  const auto ch = b.chapitre(m);
  const auto ch_autre = b.chapitre(autre);

  // The title mixes a plain space, a no-break space and a tab around the word, so trimming has to
  // know more than ASCII blanks.
  auto premiere = sur(b, [&](Connexion& c) { return creer_scene(c, m, {std::nullopt, " \u00a0Ouverture\t"}); });
  ASSERT_TRUE(premiere) << debug_erreur(premiere.error());
  EXPECT_EQ(premiere->rang, 1);
  EXPECT_EQ(premiere->titre, "Ouverture");
  EXPECT_EQ(premiere->chapitre_id, std::nullopt);
  EXPECT_EQ(premiere->objectif_mots, 500u);
  EXPECT_EQ(premiere->charge, 0);
  EXPECT_EQ(premiere->mots, 0u);
  EXPECT_EQ(premiere->texte, "");

  // Puts the highest rank on the older row: ranks are now 7 and 2. The next creation must give 7 +
  // 1 = 8, where counting rows or following the last insert would give 3.
  b.sql("UPDATE scene SET rang = 7");
  b.scene(m, "Deux", 2);
  auto avec_chapitre = sur(b, [&](Connexion& c) { return creer_scene(c, m, {ch, "Huit"}); });
  ASSERT_TRUE(avec_chapitre);
  EXPECT_EQ(avec_chapitre->rang, 8);
  EXPECT_EQ(avec_chapitre->chapitre_id, ch);

  struct Refus {
    std::int64_t manga;
    std::optional<std::int64_t> chapitre;
    std::string titre;
    Erreur erreur;
  };
  // A chapter of another manga and a chapter that doesn't exist get the same introuvable, so the
  // caller can't tell them apart.
  const std::vector<Refus> refus{
      {m, std::nullopt, " \u3000\n", Erreur::refuse("Donne un titre à la scène.")},
      {m, ch_autre, "Ailleurs", Erreur::introuvable()},
      {m, 999, "Nulle part", Erreur::introuvable()},
      {999, std::nullopt, "Sans manga", Erreur::introuvable()},
      {999, std::nullopt, " ", Erreur::introuvable()},  // the manga before the title
  };
  for (const auto& r : refus) {
    const NouvelleScene nouvelle{r.chapitre, r.titre};
    auto e = sur(b, [&](Connexion& c) { return creer_scene(c, r.manga, nouvelle); });
    ASSERT_FALSE(e) << r.titre;
    EXPECT_EQ(e.error(), r.erreur) << r.titre;
  }
  // Ouverture, Deux and Huit: the five refusals inserted nothing.
  EXPECT_EQ(b.entier("SELECT count(*) FROM scene"), 3);
}

TEST(Scenes, RangSuivantSatureALaLimite) {
  BaseScenes b;
  const auto m = b.manga("M");
  // The highest rank is already the largest 64-bit value, so adding 1 would overflow. Creation is
  // expected to stay at that value, and the second pass shows it still does once several scenes
  // share it.
  b.scene(m, "Tout au bout", std::numeric_limits<std::int64_t>::max());
  for (const char* titre : {"Après", "Encore après"}) {
    auto s = sur(b, [&](Connexion& c) { return creer_scene(c, m, {std::nullopt, titre}); });
    ASSERT_TRUE(s) << debug_erreur(s.error());
    EXPECT_EQ(s->rang, std::numeric_limits<std::int64_t>::max());
  }
  // Equal ranks fall back to id order.
  auto liste = sur(b, [&](Connexion& c) { return lister_scenes(c, m); });
  ASSERT_TRUE(liste);
  ASSERT_EQ(liste->size(), 3u);
  EXPECT_EQ((*liste)[1].titre, "Après");
}

TEST(Scenes, LectureStricteDesColonnes) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto id = b.scene(m, "Un", 1, "Deux mots");
  auto s = sur(b, [&](Connexion& c) { return lire_scene(c, m, id); });
  ASSERT_TRUE(s);
  // The fixture's insert gives no word count, so the 2 read here has to follow from the text
  // itself.
  EXPECT_EQ(s->mots, 2u);
  EXPECT_FALSE(sur(b, [&](Connexion& c) { return lire_scene(c, m + 1, id); }));
  // An unknown manga lists as empty, not as an error, unlike reading a single scene under the
  // wrong manga just above.
  auto vide = sur(b, [&](Connexion& c) { return lister_scenes(c, 999); });
  ASSERT_TRUE(vide);
  EXPECT_TRUE(vide->empty());
}

TEST(Scenes, Changement) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto autre = b.manga("Autre");
  const auto ch = b.chapitre(m);
  const auto ch_autre = b.chapitre(autre);
  const auto id = b.scene(m, "Avant", 1, "Le texte reste.");
  // Gives both columns values the body doesn't carry, so the first case can show that a field left
  // at its default overwrites the stored one.
  b.sql("UPDATE scene SET parcours = 'p', charge = 1 WHERE id = " + std::to_string(id));

  // The id, text and word count set here must have no effect, while the rank and the trimmed title
  // must be stored.
  Scene base_corps;
  base_corps.id = 12345;  // the path names the scene
  base_corps.rang = 4;
  base_corps.titre = "  Après  ";
  base_corps.texte = "ignoré";
  base_corps.mots = 99;

  struct Cas {
    const char* nom;
    // Edits the copied body before the call; verifier then receives the scene the call returned.
    std::function<void(Scene&)> regler;
    std::function<void(const Scene&)> verifier;
  };
  const std::string a5000(5000, 'a');
  // Each é takes two bytes in UTF-8, so 5000 of them make 10000 bytes and a cut at 4000 characters
  // leaves 8000. A cut counted in bytes would leave half as many.
  const std::string e5000 = [] {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "é";
    return s;
  }();
  const Cas cas[] = {
      {"titre rogné, texte et mots jamais écrits", [](Scene&) {},
       [&](const Scene& s) {
         EXPECT_EQ(s.titre, "Après");
         EXPECT_EQ(s.texte, "Le texte reste.");
         EXPECT_EQ(s.mots, 3u);
         EXPECT_EQ(s.id, id);
         EXPECT_EQ(s.rang, 4);
         EXPECT_EQ(s.parcours, "");  // left out: cleared
         EXPECT_EQ(s.charge, 0);
       }},
      {"textes coupés à 4000 caractères, non rognés",
       [&](Scene& s) {
         s.but = a5000;
         s.conflit = e5000;
         s.plan = "  garde  ";
         // The leading space tells the order of the two steps: trimming first leaves 4000 é, or
         // 8000 bytes, while cutting first would leave 3999 é, or 7998 bytes.
         s.titre = " " + e5000;
       },
       [&](const Scene& s) {
         EXPECT_EQ(s.but, std::string(4000, 'a'));
         EXPECT_EQ(s.conflit.size(), 8000u);
         EXPECT_EQ(s.titre.size(), 8000u);
         EXPECT_EQ(s.plan, "  garde  ");
       }},
      {"objectif borné", [](Scene& s) { s.objectif_mots = 250000; },
       [](const Scene& s) { EXPECT_EQ(s.objectif_mots, 100000u); }},
      {"objectif maximal", [](Scene& s) { s.objectif_mots = 100000; },
       [](const Scene& s) { EXPECT_EQ(s.objectif_mots, 100000u); }},
      {"objectif nul", [](Scene& s) { s.objectif_mots = 0; }, [](const Scene& s) { EXPECT_EQ(s.objectif_mots, 0u); }},
      {"charge 7", [](Scene& s) { s.charge = 7; }, [](const Scene& s) { EXPECT_EQ(s.charge, 1); }},
      {"charge -3", [](Scene& s) { s.charge = -3; }, [](const Scene& s) { EXPECT_EQ(s.charge, -1); }},
      {"charge -128", [](Scene& s) { s.charge = -128; }, [](const Scene& s) { EXPECT_EQ(s.charge, -1); }},
      {"chapitre du manga", [&](Scene& s) { s.chapitre_id = ch; },
       [&](const Scene& s) { EXPECT_EQ(s.chapitre_id, ch); }},
      {"rang négatif", [](Scene& s) { s.rang = -5; }, [](const Scene& s) { EXPECT_EQ(s.rang, -5); }},
  };
  // The first row has to stay first: it is the one that finds parcours and charge still holding
  // the values set by SQL.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Scene corps = corps_de(base_corps);
    c.regler(corps);
    auto r = sur(b, [&](Connexion& cx) { return changer_scene(cx, m, id, corps); });
    ASSERT_TRUE(r) << debug_erreur(r.error());
    c.verifier(*r);
    auto relu = sur(b, [&](Connexion& cx) { return lire_scene(cx, m, id); });
    EXPECT_EQ(relu->titre, r->titre);
  }

  // Refusals leave the scene as it was.
  const std::string avant = b.ligne("SELECT * FROM scene WHERE id = " + std::to_string(id));
  struct Refus {
    std::int64_t manga, scene;
    std::function<void(Scene&)> regler;
    Erreur erreur;
  };
  const Refus refus[] = {
      {m, id, [](Scene& s) { s.titre = " \t "; }, Erreur::refuse("Donne un titre à la scène.")},
      {m, id, [&](Scene& s) { s.chapitre_id = ch_autre; }, Erreur::introuvable()},
      {autre, id, [](Scene&) {}, Erreur::introuvable()},
      {m, id + 100, [](Scene&) {}, Erreur::introuvable()},
  };
  for (const auto& r : refus) {
    Scene corps = corps_de(base_corps);
    r.regler(corps);
    auto e = sur(b, [&](Connexion& cx) { return changer_scene(cx, r.manga, r.scene, corps); });
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), r.erreur);
  }
  // The last accepted case left rank -5 and the refused bodies carry rank 4, so a write that
  // slipped through would show in this whole-row comparison.
  EXPECT_EQ(b.ligne("SELECT * FROM scene WHERE id = " + std::to_string(id)), avant);
}

// A changed rank is stored as given and no neighbour shifts to make room. B takes rank 1 beside A
// and comes after it because its id is higher, while C keeps 3.
TEST(Scenes, RangEgalAUneAutreClasseParId) {
  BaseScenes b;
  const auto m = b.manga("M");
  b.scene(m, "A", 1);
  const auto bb = b.scene(m, "B", 2);
  b.scene(m, "C", 3);
  Scene corps;
  corps.titre = "B";
  corps.rang = 1;
  ASSERT_TRUE(sur(b, [&](Connexion& c) { return changer_scene(c, m, bb, corps); }));
  EXPECT_EQ(b.ordre(m), "A:1,B:1,C:3");
}

TEST(Scenes, Deplacement) {
  struct Cas {
    const char* nom;
    // The order here also fixes the ids, which decide between equal ranks.
    std::vector<std::pair<std::string, std::int64_t>> scenes;  // titre, rang (inserted in this order)
    std::string deplacee;
    std::int64_t sens;
    std::string attendu;  // titre:rang in list order
  };
  // Only the sign of sens counts, and a move swaps the scene with its neighbour and then numbers
  // the list from 1. With A, B and C all at rank 4, the ids give A, B, C; moving C up gives A, C,
  // B at ranks 1, 2, 3. A move past either end writes nothing, so gaps such as 1 and 5 stay,
  // whereas sens 0 closes them without moving anything.
  const Cas cas[] = {
      {"plus tôt à travers un trou", {{"A", 1}, {"B", 3}}, "B", -1, "B:1,A:2"},
      {"plus tard", {{"A", 1}, {"B", 2}, {"C", 3}}, "A", 1, "B:1,A:2,C:3"},
      {"sens 5 comme 1", {{"A", 1}, {"B", 2}, {"C", 3}}, "A", 5, "B:1,A:2,C:3"},
      {"sens -100 comme -1", {{"A", 1}, {"B", 2}, {"C", 3}}, "C", -100, "A:1,C:2,B:3"},
      {"sens 0 renumérote", {{"A", 1}, {"B", 2}, {"C", 7}}, "B", 0, "A:1,B:2,C:3"},
      {"premier vers le haut : rien d'écrit", {{"A", 1}, {"B", 5}}, "A", -1, "A:1,B:5"},
      {"dernier vers le bas : rien d'écrit", {{"A", 2}, {"B", 9}}, "B", 1, "A:2,B:9"},
      {"égalités par id", {{"A", 4}, {"B", 4}, {"C", 4}}, "C", -1, "A:1,C:2,B:3"},
      {"seule scène", {{"A", 3}}, "A", 0, "A:1"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseScenes b;
    const auto m = b.manga("M");
    std::int64_t cible = 0;
    for (const auto& [titre, rang] : c.scenes) {
      const auto id = b.scene(m, titre, rang);
      if (titre == c.deplacee) cible = id;
    }
    auto r = sur(b, [&](Connexion& cx) { return deplacer_scene(cx, m, cible, c.sens); });
    ASSERT_TRUE(r) << debug_erreur(r.error());
    std::string rendu;
    for (const auto& s : *r) rendu += (rendu.empty() ? "" : ",") + s.titre + ":" + std::to_string(s.rang);
    EXPECT_EQ(rendu, c.attendu);
    // The returned list and the stored rows must agree, which a list built in memory alone would
    // not show.
    EXPECT_EQ(b.ordre(m), c.attendu);
  }
}

TEST(Scenes, DeplacementRefuseOuInterrompuNeChangeRien) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto autre = b.manga("Autre");
  b.scene(m, "A", 1);
  const auto sb = b.scene(m, "B", 5);
  b.scene(m, "C", 9);
  const auto etrangere = b.scene(autre, "X", 1);

  // The scene exists, but under the other manga, so it counts as not found here.
  auto e = sur(b, [&](Connexion& c) { return deplacer_scene(c, m, etrangere, -1); });
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), Erreur::introuvable());

  // A failure in the middle of the renumbering undoes the ranks already written.
  b.sql(
      "CREATE TRIGGER panne BEFORE UPDATE OF rang ON scene WHEN NEW.rang = 3 BEGIN SELECT RAISE(ABORT, 'panne'); END");
  // Moving B up aims at B:1, A:2, C:3, so the trigger fires on C's update, the only one that
  // writes rank 3. The error is of the Base kind, unlike the introuvable above.
  auto panne = sur(b, [&](Connexion& c) { return deplacer_scene(c, m, sb, -1); });
  ASSERT_FALSE(panne);
  EXPECT_EQ(panne.error().genre, Erreur::Genre::Base);
  EXPECT_EQ(b.ordre(m), "A:1,B:5,C:9");
  EXPECT_EQ(b.ordre(autre), "X:1");
}

TEST(Scenes, RetraitGardeLesRangs) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto autre = b.manga("Autre");
  const auto a = b.scene(m, "A", 1);
  const auto sb = b.scene(m, "B", 2);
  b.scene(m, "C", 3);
  auto e = sur(b, [&](Connexion& c) { return retirer_scene(c, autre, sb); });
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), Erreur::introuvable());
  auto r = sur(b, [&](Connexion& c) { return retirer_scene(c, m, sb); });
  ASSERT_TRUE(r);
  // Removal leaves the gap at rank 2; nothing is renumbered.
  EXPECT_EQ(b.ordre(m), "A:1,C:3");
  // C was inserted last and is still there, so the highest id is its own.
  const auto c_id = b.entier("SELECT max(id) FROM scene");
  ASSERT_TRUE(sur(b, [&](Connexion& c) { return retirer_scene(c, m, c_id); }));
  // Removal returns the scenes that remain, so taking out the last one succeeds with an empty
  // list.
  auto dernier = sur(b, [&](Connexion& c) { return retirer_scene(c, m, a); });
  ASSERT_TRUE(dernier);
  EXPECT_TRUE(dernier->empty());
}

}  // namespace
}  // namespace zarn
