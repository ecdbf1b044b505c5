// Sheets and ideas, and the small writes that attach ideas, marks and stars to the skeleton.
#include <gtest/gtest.h>

#include "serveur/communs/fiches.hpp"
#include "serveur/personnages/idees_squelette.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;

// Checks the operations on sheets, ideas, stars, marks and places against a database that each
// test seeds for itself. Seeding goes through the fixture's helpers, then the operations run
// inside faire, where results are compared as values or as errors. What was really stored is read
// back afterwards as raw rows, so a call that reports success without writing is caught too. Most
// refusals come from a row of a second manga or from the unknown id 999, because an operation must
// treat a foreign row like an absent one.
TEST(FichesHistoire, ListeAjoutEtLecturesBornees) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  auto autre = b.manga("Autre");
  for (auto [nom, genre] : {std::pair{"zoé", "personnage"},
                            {"Abbaye", "univers"},
                            {"Zoé", "personnage"},
                            {"Alice", "personnage"},
                            {"Zed", "personnage"}})
    b.fiche(m, nom, genre);
  auto etrangere = b.fiche(autre, "Étrangère");
  auto idee = b.idee(autre, "texte d'ailleurs");
  b.faire([&](Connexion& c) {
    std::string noms;
    // Characters come before universe sheets, which is why Abbaye ends the list although it sorts
    // before Alice. Within a genre names are ordered, not insertion order: "zoé" is seeded first
    // yet comes after "Zoé".
    const auto fiches = lister_fiches(c, m).value();
    for (const auto& f : fiches) noms += f.nom + ",";
    EXPECT_EQ(noms, "Alice,Zed,Zoé,zoé,Abbaye,");
    EXPECT_TRUE(lister_fiches(c, 999).value().empty());
    // The sheet exists, but under the other manga, so the answer is the same as for an unknown id.
    EXPECT_EQ(charger_fiche(c, m, etrangere).error(), Erreur::introuvable());
    // Blank name before the manga is read.
    EXPECT_EQ(ajouter_fiche(c, 999, GenreFiche::Personnage, " \u00a0").error(),
              Erreur::refuse("Le nom de la fiche est vide."));
    // Same unknown manga as in the call above, now with a usable name: only here does the manga
    // decide the error.
    EXPECT_EQ(ajouter_fiche(c, 999, GenreFiche::Personnage, "Rin").error(), Erreur::introuvable());
    // The name is stored without its outer spaces and a new sheet starts as a draft. The JSON
    // comparison also fixes the order of the fields.
    auto rin = ajouter_fiche(c, m, GenreFiche::Univers, "  Rin ").value();
    EXPECT_EQ(test::en_json(rin), R"({"id":)" + std::to_string(rin.id) + R"(,"manga_id":)" + std::to_string(m) +
                                      R"(,"genre":"univers","nom":"Rin","statut":"brouillon"})");
    // Reads scoped to the manga.
    EXPECT_EQ(lire_texte_idee(c, m, idee).error(), Erreur::introuvable());
    EXPECT_EQ(lire_texte_idee(c, autre, idee).value(), "texte d'ailleurs");
    EXPECT_EQ(lire_statut_idee(c, m, idee).error(), Erreur::introuvable());
  });
  // The genre picks the path: sheet 7 of manga 3 opens under "fiche" for a universe and under
  // "personnages" for a character.
  EXPECT_EQ(lien_ecran_fiche(3, Fiche{7, 3, GenreFiche::Univers, "x", StatutIdee::Brouillon}), "#/m/3/fiche/7");
  EXPECT_EQ(lien_ecran_fiche(3, Fiche{7, 3, GenreFiche::Personnage, "x", StatutIdee::Brouillon}),
            "#/m/3/personnages/7");
}

TEST(FichesHistoire, LecteursDeLignesEtRepliSurLesTextesInconnus) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  b.faire([&](Connexion& c) {
    // Columns found by name, in any order; unknown texts fall back, by record.
    SQLite::Statement f(c, "SELECT 'Canon' AS statut, 'Personnage' AS genre, 'Rin' AS nom, 4 AS manga_id, 9 AS id");
    ASSERT_TRUE(f.executeStep());
    auto fiche = lire_fiche(f).value();
    // Matching is case-sensitive: 'Personnage' with a capital is not the known word 'personnage',
    // so the genre falls back to Univers.
    EXPECT_EQ(fiche.genre, GenreFiche::Univers);
    EXPECT_EQ(fiche.statut, StatutIdee::Brouillon);
    SQLite::Statement i(c,
                        "SELECT NULL AS fiche_id, NULL AS seance_id, 'Canon' AS statut, 'robot' AS origine, 1 AS id, "
                        "2 AS manga_id, 't' AS texte, '2024-01-01T00:00:00Z' AS cree_le");
    ASSERT_TRUE(i.executeStep());
    auto idee = lire_idee(i).value();
    // The same unknown 'Canon' gives Propose here and Brouillon for a sheet, so the two readers
    // cannot share one default.
    EXPECT_EQ(idee.statut, StatutIdee::Propose);
    EXPECT_EQ(idee.origine, Origine::Agent);
    EXPECT_EQ(test::en_json(idee), R"({"id":1,"manga_id":2,"texte":"t","origine":"agent","statut":"propose",)"
                                   R"("cree_le":"2024-01-01T00:00:00Z","seance_id":null,"fiche_id":null})");
    SQLite::Statement sans_nom(c,
                               "SELECT 'personnage' AS genre, 'canon' AS statut, 1 AS id, 1 AS manga_id, NULL AS nom");
    ASSERT_TRUE(sans_nom.executeStep());
    // The fallback covers unknown words only: a NULL name makes the read fail instead of yielding
    // a sheet without a name.
    EXPECT_EQ(lire_fiche(sans_nom).error().genre, Erreur::Genre::Base);
  });
  (void)m;
}

TEST(IdeesSquelette, EtoilesMarquesEtPlaces) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  auto arc = b.arc(m, 1);
  auto a = b.chapitre(arc, 1), c2 = b.chapitre(arc, 2);
  auto etranger = b.chapitre(b.arc(b.manga("Autre"), 1), 1);
  b.faire([&](Connexion& c) {
    EXPECT_EQ(poser_etoile(c, m, "heros.faiblesse", a).error(), Erreur::refuse("Cette étoile n'existe pas."));
    // From here the star's name is a known one, so the error comes from the manga, then from the
    // chapter.
    EXPECT_EQ(poser_etoile(c, 999, "etapes.plan", a).error(), Erreur::introuvable());
    EXPECT_EQ(poser_etoile(c, m, "etapes.plan", etranger).error(), Erreur::introuvable());
    EXPECT_TRUE(poser_etoile(c, m, "etapes.plan", a));
    EXPECT_TRUE(poser_etoile(c, m, "etapes.plan", c2));
  });
  // The second call moved the star instead of adding one. Reading chapitre_id beside count(*) is
  // meaningful because a single row is expected.
  EXPECT_EQ(b.ligne("SELECT count(*), chapitre_id FROM etoile"), "1|" + std::to_string(c2));
  b.faire([&](Connexion& c) {
    EXPECT_TRUE(poser_etoile(c, m, "etapes.plan", std::nullopt));
    // Removing a star that is already gone still succeeds, so callers need not check first.
    EXPECT_TRUE(poser_etoile(c, m, "etapes.plan", std::nullopt));
    EXPECT_TRUE(marquer_chapitre(c, m, a, EtatChapitre::EnCours));
    EXPECT_EQ(marquer_chapitre(c, m, etranger, EtatChapitre::Fini).error(), Erreur::introuvable());
  });
  EXPECT_EQ(b.ligne("SELECT (SELECT count(*) FROM etoile), marque FROM chapitre WHERE id = " + std::to_string(a)),
            "0|en_cours");
  // An empty mark clears the column to NULL. The lambda returns the operation's result so that
  // ASSERT_TRUE can see a failure.
  ASSERT_TRUE(b.faire([&](Connexion& c) { return marquer_chapitre(c, m, a, std::nullopt); }));
  EXPECT_EQ(b.ligne("SELECT marque FROM chapitre WHERE id = " + std::to_string(a)), "<NULL>");

  // Places: refused for a proposed idea, removed whatever the status, moved by a second placing.
  auto propose = b.idee(m, "proposée", "propose");
  auto gardee = b.idee(m, "gardée", "reserve");
  // Written straight to the table, since placer_idee refuses a proposed idea and could not produce
  // this starting state.
  b.placer(propose, "arc_id", arc);
  b.faire([&](Connexion& c) {
    EXPECT_EQ(placer_idee(c, m, propose, Place{NiveauPlace::Chapitre, a}).error(),
              Erreur::refuse("Garde d'abord cette idée avant de la ranger dans l'histoire."));
    // The value returned is the place after the call, hence nothing after a removal.
    EXPECT_EQ(placer_idee(c, m, propose, std::nullopt).value(), std::nullopt);
    EXPECT_EQ(lire_place_idee(c, m, gardee).value(), std::nullopt);
    EXPECT_EQ(placer_idee(c, m, gardee, Place{NiveauPlace::Arc, arc}).value(), (Place{NiveauPlace::Arc, arc}));
    EXPECT_EQ(placer_idee(c, m, gardee, Place{NiveauPlace::Chapitre, a}).value(), (Place{NiveauPlace::Chapitre, a}));
    // This refused move must leave the previous place intact: the row read after the block still
    // holds chapter a.
    EXPECT_EQ(placer_idee(c, m, gardee, Place{NiveauPlace::Chapitre, etranger}).error(), Erreur::introuvable());
    EXPECT_EQ(lire_place_idee(c, b.manga("Tiers"), gardee).error(), Erreur::introuvable());
  });
  // One row is left: the proposed idea's was removed, and the kept idea's was moved from arc to
  // chapter rather than doubled.
  EXPECT_EQ(b.ligne("SELECT count(*) FROM idee_place"), "1");
  // Moving to another level must also empty the old level's column, otherwise the idea would sit
  // on an arc and a chapter at once.
  EXPECT_EQ(b.ligne("SELECT partie_id, arc_id, chapitre_id FROM idee_place"), "<NULL>|<NULL>|" + std::to_string(a));
}

TEST(IdeesSquelette, NoterUneIdeeIci) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  auto arc = b.arc(m, 1);
  auto fiche_ailleurs = b.fiche(b.manga("Autre"), "Ailleurs");
  auto univers = b.fiche(m, "Ville", "univers");
  b.faire([&](Connexion& c) {
    // The text is checked before the sheet is looked at.
    EXPECT_EQ(noter_idee_ici(c, m, {NiveauPlace::Arc, arc}, "  ", fiche_ailleurs).error(),
              Erreur::refuse("Écris ton idée d'abord."));
    EXPECT_EQ(noter_idee_ici(c, m, {NiveauPlace::Arc, arc}, "x", fiche_ailleurs).error(), Erreur::introuvable());
    // No sheet is given here, so the unknown arc alone causes the error.
    EXPECT_EQ(noter_idee_ici(c, m, {NiveauPlace::Arc, 999}, "x", std::nullopt).error(), Erreur::introuvable());
    auto id = noter_idee_ici(c, m, {NiveauPlace::Arc, arc}, "  Un duel  ", univers).value();
    EXPECT_EQ(lire_place_idee(c, m, id).value(), (Place{NiveauPlace::Arc, arc}));
  });
  // The text is trimmed, and an idea noted by hand starts as the author's own draft, already
  // linked to its sheet.
  EXPECT_EQ(b.ligne("SELECT texte, origine, statut, fiche_id FROM idee"),
            "Un duel|auteur|brouillon|" + std::to_string(univers));
  // A placement that fails takes the new idea with it.
  b.sql("CREATE TRIGGER casse BEFORE INSERT ON idee_place BEGIN SELECT RAISE(ABORT, 'casse'); END");
  // The trigger blocks every insert into idee_place, so the call passes its checks and fails only
  // while writing.
  auto r = b.faire([&](Connexion& c) {
    return noter_idee_ici(c, m, {NiveauPlace::Arc, arc}, "seconde", std::nullopt);
  });
  ASSERT_FALSE(r);
  // Only "Un duel" remains. A count of 2 would mean that "seconde" was kept without a place.
  EXPECT_EQ(b.entier("SELECT count(*) FROM idee"), 1);
  // The trigger's own text, 'casse', does not reach the reader's message.
  EXPECT_EQ(message_erreur_base(r.error()), "Un problème est survenu. Rien n'a été perdu.");
}
