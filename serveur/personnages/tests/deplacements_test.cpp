// Moves and removals of skeleton elements: every touched scope renumbered 1..n, refusals and
// failures rolled back whole, ideas lifted one level before an element goes.
#include <gtest/gtest.h>

#include <map>

#include "serveur/personnages/deplacements.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;

namespace {

// Top level P1:1 A0:2 P2:3; P1 holds A1, A2; P2 holds A3; A1 holds c1 c2 c3, A2 c4 c5, A0 c6.
struct Squelette {
  // Must stay declared before m, whose initialiser already uses it.
  BaseHistoire b;
  std::int64_t m = b.manga("Essai");
  std::map<std::string, std::int64_t> id;

  Squelette() {
    // Parts and arcs without a part share one numbering at the top level, hence 1, 2, 3 over P1,
    // A0 and P2. Containers are made before what they hold, because each insert needs the id of
    // its parent.
    id["P1"] = b.partie(m, 1, "P1");
    id["A0"] = b.arc(m, 2, std::nullopt, "A0");
    id["P2"] = b.partie(m, 3, "P2");
    id["A1"] = b.arc(m, 1, id["P1"], "A1");
    id["A2"] = b.arc(m, 2, id["P1"], "A2");
    id["A3"] = b.arc(m, 1, id["P2"], "A3");
    // Only the first entry names std::tuple: the list takes its type from it and the bare braces
    // that follow are converted to that type.
    for (auto [c, a, r] : {std::tuple{"c1", "A1", 1},
                           {"c2", "A1", 2},
                           {"c3", "A1", 3},
                           {"c4", "A2", 1},
                           {"c5", "A2", 2},
                           {"c6", "A0", 1}})
      id[c] = b.chapitre(id[a], r, c);
  }

  Place place(const std::string& nom) const {
    // The first letter of a title tells its level, and whatever is neither P nor A counts as a
    // chapter, so titles in this skeleton must keep to that scheme. An unknown title throws in
    // at() instead of adding an entry.
    const NiveauPlace n = nom[0] == 'P'   ? NiveauPlace::Partie
                          : nom[0] == 'A' ? NiveauPlace::Arc
                                          : NiveauPlace::Chapitre;
    return {n, id.at(nom)};
  }

  // Every element with its container and rang, by title.
  std::string etat() const {
    // Three columns, for parts, arcs and chapters, joined by a bar. Sorting by title rather than
    // by rang keeps each element at the same spot in the text, so a move shows only as a changed
    // container or number. An arc of the top level has a dash for its part.
    return b.ligne(
        "SELECT (SELECT group_concat(x, ' ') FROM (SELECT titre || ':' || rang x FROM partie ORDER BY titre)), "
        "(SELECT group_concat(x, ' ') FROM (SELECT a.titre || ':' || COALESCE(p.titre, '-') || ':' || a.rang x "
        "   FROM arc a LEFT JOIN partie p ON p.id = a.partie_id ORDER BY a.titre)), "
        "(SELECT group_concat(x, ' ') FROM (SELECT ch.titre || ':' || a.titre || ':' || ch.rang x "
        "   FROM chapitre ch JOIN arc a ON a.id = ch.arc_id ORDER BY ch.titre))");
  }
};

// The text etat() gives for the untouched skeleton; the tests compare with it to show that nothing
// moved or that a failure was undone.
constexpr const char* INITIAL =
    "P1:1 P2:3|A0:-:2 A1:P1:1 A2:P1:2 A3:P2:1|c1:A1:1 c2:A1:2 c3:A1:3 c4:A2:1 c5:A2:2 c6:A0:1";

}  // namespace

// Each case moves one element in a fresh skeleton and compares the whole state, so an element
// renumbered by mistake in an unrelated scope also fails the test.
TEST(DeplacementsHistoire, CasDeDeplacement) {
  struct Cas {
    const char* nom;
    const char* quoi;
    const char* dans;  // "" for none
    std::uint64_t index;
    const char* attendu;
  };
  // The index is a place in the target list once the moved element has been taken out, and one
  // past the end means last. For A2 at index 1 of the top level, P1 A0 P2 becomes P1 A2 A0 P2,
  // numbered 1 to 4. For A0 into P2 at index 0, P2 holds A0 then A3, and the top level closes its
  // gap, so P2 goes from 3 to 2.
  const std::vector<Cas> cas{
      {"chapitre 2 de 3 en tête de son arc", "c2", "", 0,
       "P1:1 P2:3|A0:-:2 A1:P1:1 A2:P1:2 A3:P2:1|c1:A1:2 c2:A1:1 c3:A1:3 c4:A2:1 c5:A2:2 c6:A0:1"},
      {"chapitre vers un autre arc, index au-delà de la fin", "c2", "A2", 99,
       "P1:1 P2:3|A0:-:2 A1:P1:1 A2:P1:2 A3:P2:1|c1:A1:1 c2:A2:3 c3:A1:2 c4:A2:1 c5:A2:2 c6:A0:1"},
      {"chapitre en tête d'un autre arc", "c3", "A0", 0,
       "P1:1 P2:3|A0:-:2 A1:P1:1 A2:P1:2 A3:P2:1|c1:A1:1 c2:A1:2 c3:A0:1 c4:A2:1 c5:A2:2 c6:A0:2"},
      {"arc sorti de sa partie vers le haut", "A2", "", 1,
       "P1:1 P2:4|A0:-:3 A1:P1:1 A2:-:2 A3:P2:1|c1:A1:1 c2:A1:2 c3:A1:3 c4:A2:1 c5:A2:2 c6:A0:1"},
      {"arc du haut vers une partie", "A0", "P2", 0,
       "P1:1 P2:2|A0:P2:1 A1:P1:1 A2:P1:2 A3:P2:2|c1:A1:1 c2:A1:2 c3:A1:3 c4:A2:1 c5:A2:2 c6:A0:1"},
      {"arc d'une partie vers une autre", "A1", "P2", 5,
       "P1:1 P2:3|A0:-:2 A1:P2:2 A2:P1:1 A3:P2:1|c1:A1:1 c2:A1:2 c3:A1:3 c4:A2:1 c5:A2:2 c6:A0:1"},
      {"arc dans sa propre partie", "A2", "P1", 0,
       "P1:1 P2:3|A0:-:2 A1:P1:2 A2:P1:1 A3:P2:1|c1:A1:1 c2:A1:2 c3:A1:3 c4:A2:1 c5:A2:2 c6:A0:1"},
      {"partie en tête du haut", "P2", "", 0,
       "P1:2 P2:1|A0:-:3 A1:P1:1 A2:P1:2 A3:P2:1|c1:A1:1 c2:A1:2 c3:A1:3 c4:A2:1 c5:A2:2 c6:A0:1"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Squelette s;
    // Guards the seeding itself: a wrong start would make the expected texts below meaningless.
    ASSERT_EQ(s.etat(), INITIAL);
    Deplacement d{s.place(c.quoi), std::nullopt, c.index};
    // With no container named, a chapter stays in its own arc, whereas an arc goes to the top
    // level. Putting an arc at another rang of its part therefore means naming that part, as the
    // case of A2 in P1 does.
    if (*c.dans) d.dans = s.place(c.dans);
    auto r = s.b.faire([&](Connexion& cx) { return deplacer_element(cx, s.m, d); });
    ASSERT_TRUE(r) << debug_erreur(r.error());
    EXPECT_EQ(s.etat(), c.attendu);
  }
}

TEST(DeplacementsHistoire, RefusSansRienChanger) {
  struct Cas {
    const char* nom;
    std::string quoi;
    std::string dans;
    Erreur attendue;
  };
  // The last case is wrong twice, a chapter sent into a part that belongs to another manga.
  // Introuvable is expected, so belonging to the manga is checked before the kind of container.
  const std::vector<Cas> cas{
      {"chapitre dans une partie", "c1", "P1", Erreur::refuse("Un chapitre se range dans un arc.")},
      {"chapitre dans un chapitre", "c1", "c4", Erreur::refuse("Un chapitre se range dans un arc.")},
      {"arc dans un arc", "A1", "A2", Erreur::refuse("Un arc se range dans une partie, ou dans aucune.")},
      {"arc dans un chapitre", "A1", "c6", Erreur::refuse("Un arc se range dans une partie, ou dans aucune.")},
      {"partie dans une partie", "P1", "P2", Erreur::refuse("Une partie ne se range pas dans un autre élément.")},
      {"élément d'un autre manga", "autre", "", Erreur::introuvable()},
      {"contenant d'un autre manga et de la mauvaise sorte", "c1", "autre", Erreur::introuvable()},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Squelette s;
    // Made for every case, even those that do not use it, and before the state is read.
    const Place etrangere{NiveauPlace::Partie, s.b.partie(s.b.manga("Autre"), 1, "Z")};
    // INITIAL cannot serve here, as etat() reads the whole base and now includes the foreign part
    // Z.
    const std::string avant = s.etat();
    Deplacement d{c.quoi == "autre" ? etrangere : s.place(c.quoi), std::nullopt, 0};
    if (c.dans == "autre")
      d.dans = etrangere;
    else if (!c.dans.empty())
      d.dans = s.place(c.dans);
    auto r = s.b.faire([&](Connexion& cx) { return deplacer_element(cx, s.m, d); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.attendue);
    EXPECT_EQ(s.etat(), avant);
  }
}

TEST(DeplacementsHistoire, EchecEnCoursDeRenumerotationToutAnnule) {
  Squelette s;
  // The second scope of the move (the former part's arcs) fails after the target was rewritten.
  s.b.sql("CREATE TRIGGER casse BEFORE UPDATE OF rang ON arc WHEN NEW.id = " + std::to_string(s.id["A2"]) +
          " BEGIN SELECT RAISE(ABORT, 'casse'); END");
  // A1 goes to the head of P2, whose list becomes A1 A3. P1 then keeps only A2, which must pass
  // from 2 to 1, and that update sets off the trigger.
  auto r = s.b.faire([&](Connexion& c) { return deplacer_element(c, s.m, {s.place("A1"), s.place("P2"), 0}); });
  ASSERT_FALSE(r);
  // A failure of the base itself, told apart from a refusal of the move.
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
  // The new numbers of P2 were already written when the trigger fired, so this holds only if the
  // whole move is one transaction.
  EXPECT_EQ(s.etat(), INITIAL);
}

TEST(DeplacementsHistoire, RetirerUnePartieGlisseSesArcsASaPlace) {
  Squelette s;
  auto idee = s.b.idee(s.m, "sur P1");
  s.b.placer(idee, "partie_id", s.id["P1"]);
  auto r = s.b.faire([&](Connexion& c) { return retirer_partie(c, s.m, s.id["P1"]); });
  ASSERT_TRUE(r);
  // The arcs of P1 take its place in their own order, and the rest of the top level shifts: P1 A0
  // P2 becomes A1 A2 A0 P2, numbered 1 to 4. Chapters keep their arcs and rangs.
  EXPECT_EQ(s.etat(), "P2:4|A0:-:3 A1:-:1 A2:-:2 A3:P2:1|c1:A1:1 c2:A1:2 c3:A1:3 c4:A2:1 c5:A2:2 c6:A0:1");
  // The idea stays, without a place.
  EXPECT_EQ(s.b.entier("SELECT count(*) FROM idee_place"), 0);
  EXPECT_EQ(s.b.entier("SELECT count(*) FROM idee WHERE id = " + std::to_string(idee)), 1);
}

TEST(DeplacementsHistoire, RetraitsRemontentLesIdeesDUnNiveau) {
  struct Cas {
    const char* nom;
    const char* retire;
    std::vector<std::pair<const char*, const char*>> places;  // column, element
    const char* apres;  // "partie_id:P1 ..." of the ideas in id order, "-" for none
  };
  // Two ideas are there as witnesses, the one on c1 in the first case and the one on c4 in the
  // second: they sit on elements that stay and must not be moved along with the others.
  const std::vector<Cas> cas{
      {"chapitre : ses idées vont sur son arc",
       "c2",
       {{"chapitre_id", "c2"}, {"chapitre_id", "c1"}},
       "arc_id:A1 chapitre_id:c1"},
      {"arc d'une partie : idées de l'arc et de ses chapitres sur la partie",
       "A1",
       {{"arc_id", "A1"}, {"chapitre_id", "c3"}, {"chapitre_id", "c4"}},
       "partie_id:P1 partie_id:P1 chapitre_id:c4"},
      {"arc du haut : ses idées perdent leur place", "A0", {{"arc_id", "A0"}, {"chapitre_id", "c6"}}, "- -"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Squelette s;
    std::vector<std::int64_t> idees;
    for (auto [colonne, element] : c.places) {
      idees.push_back(s.b.idee(s.m, "idée"));
      s.b.placer(idees.back(), colonne, s.id[element]);
    }
    // The level inside the Place selects the kind of removal, so one call serves chapters and arcs
    // alike.
    auto r = s.b.faire([&](Connexion& cx) { return retirer_niveau(cx, s.m, s.place(c.retire)); });
    ASSERT_TRUE(r) << debug_erreur(r.error());
    std::string apres;
    for (auto idee : idees) {
      // Reads whichever of the three columns is set and names the element by its title. An idea
      // without a place has no row, which comes back as an empty text and is shown as a dash.
      std::string l = s.b.ligne(
          "SELECT CASE WHEN partie_id IS NOT NULL THEN 'partie_id:' || (SELECT titre FROM partie WHERE id = partie_id) "
          "WHEN arc_id IS NOT NULL THEN 'arc_id:' || (SELECT titre FROM arc WHERE id = arc_id) "
          "ELSE 'chapitre_id:' || (SELECT titre FROM chapitre WHERE id = chapitre_id) END "
          "FROM idee_place WHERE idee_id = " +
          std::to_string(idee));
      apres += (apres.empty() ? "" : " ") + (l.empty() ? std::string("-") : l);
    }
    EXPECT_EQ(apres, c.apres);
    // Losing its place must never delete an idea, and these are the only ones in the base.
    EXPECT_EQ(s.b.entier("SELECT count(*) FROM idee"), static_cast<std::int64_t>(idees.size()));
  }
}

TEST(DeplacementsHistoire, RetraitDuChapitreEtSesCascades) {
  Squelette s;
  auto f1 = s.b.fiche(s.m, "Rin");
  auto f2 = s.b.fiche(s.m, "Kai");
  // The link is born at the chapter to be removed and has one state there and one at the next
  // chapter, so that both effects can be seen on the same link.
  auto lien = s.b.lien(s.m, f1, f2, s.id["c2"]);
  s.b.etat(lien, s.id["c2"]);
  s.b.etat(lien, s.id["c3"]);
  s.b.sql("INSERT INTO curseur (manga_id, chapitre_id) VALUES (" + std::to_string(s.m) + ", " +
          std::to_string(s.id["c2"]) + ")");
  s.b.sql("INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (" + std::to_string(s.m) + ", 'etapes.plan', " +
          std::to_string(s.id["c2"]) + ")");
  ASSERT_TRUE(s.b.faire([&](Connexion& c) { return retirer_chapitre(c, s.m, s.id["c2"]); }));
  // The link outlives its birth chapter and now holds from the start.
  EXPECT_EQ(s.b.ligne("SELECT debut FROM relation"), "<NULL>");
  // Only the state at c3 is left.
  EXPECT_EQ(s.b.entier("SELECT count(*) FROM relation_etat"), 1);
  EXPECT_EQ(s.b.entier("SELECT count(*) FROM curseur"), 0);
  EXPECT_EQ(s.b.entier("SELECT count(*) FROM etoile"), 0);
  // No renumbering: the gap stays.
  EXPECT_EQ(
      s.b.ids_rangs("SELECT titre, rang FROM chapitre WHERE arc_id = " + std::to_string(s.id["A1"]) + " ORDER BY rang"),
      "c1:1 c3:3");
}

TEST(DeplacementsHistoire, RetraitQuiEchoueLaisseLesIdeesEnPlace) {
  Squelette s;
  auto idee = s.b.idee(s.m, "sur c1");
  s.b.placer(idee, "chapitre_id", s.id["c1"]);
  // The trigger blocks the deletion, which comes after the ideas have been moved up.
  s.b.sql("CREATE TRIGGER garde BEFORE DELETE ON chapitre BEGIN SELECT RAISE(ABORT, 'non'); END");
  auto r = s.b.faire([&](Connexion& c) { return retirer_chapitre(c, s.m, s.id["c1"]); });
  ASSERT_FALSE(r);
  // The idea is back on c1 and not on its arc: moving the ideas and deleting the chapter succeed
  // or fail together.
  EXPECT_EQ(s.b.ligne("SELECT arc_id, chapitre_id FROM idee_place"), "<NULL>|" + std::to_string(s.id["c1"]));
}

TEST(DeplacementsHistoire, RetraitsHorsDuManga) {
  Squelette s;
  auto autre = s.b.manga("Autre");
  auto arc = s.b.arc(autre, 1);
  auto ch = s.b.chapitre(arc, 1);
  auto partie = s.b.partie(autre, 2);
  s.b.faire([&](Connexion& c) {
    // These elements exist, but in another manga, and get the same answer as the id 999 below,
    // which does not exist at all.
    EXPECT_EQ(retirer_arc(c, s.m, arc).error(), Erreur::introuvable());
    EXPECT_EQ(retirer_chapitre(c, s.m, ch).error(), Erreur::introuvable());
    EXPECT_EQ(retirer_partie(c, s.m, partie).error(), Erreur::introuvable());
    EXPECT_EQ(retirer_niveau(c, s.m, {NiveauPlace::Chapitre, 999}).error(), Erreur::introuvable());
  });
  // The six chapters of the skeleton and the one of the other manga are all still there.
  EXPECT_EQ(s.b.entier("SELECT count(*) FROM chapitre"), 7);
}

TEST(DeplacementsHistoire, PlacerDansListe) {
  struct Cas {
    std::vector<int> liste;
    int element;
    std::uint64_t index;
    std::vector<int> attendu;
  };
  // An element already in the list is taken out first, every copy of it: {2, 1, 2} without 2 is
  // {1}, and index 1 then gives {1, 2}. An absent element is simply inserted, and an index past
  // the end appends, even to an empty list.
  const std::vector<Cas> cas{
      {{1, 2, 3}, 2, 0, {2, 1, 3}},
      {{1, 2, 3}, 1, 99, {2, 3, 1}},
      {{1, 2, 3}, 4, 1, {1, 4, 2, 3}},
      {{2, 1, 2}, 2, 1, {1, 2}},
      {{}, 7, 5, {7}},
  };
  // Taken by copy because placer_dans_liste changes the list in place and the cases are const.
  for (auto c : cas) {
    placer_dans_liste(c.liste, c.element, c.index);
    EXPECT_EQ(c.liste, c.attendu);
  }
}
