// Places named in words and the fuzzy score, on the fixture story.
#include <gtest/gtest.h>

#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/ressemblance.hpp"
#include "serveur/commandes/tests/commandes_outils.hpp"
#include "types/texte.hpp"

namespace zarn::test {
namespace {

using commandes::designer_endroit;

// One phrase with its context. The hint is the level the caller expects, and the place is what the
// author has on screen; either may be absent.
struct Designation {
  std::string phrase;
  std::optional<NiveauPlace> indice;
  std::optional<Place> vu;  // filled by the test from the fixture's ids
  std::string attendu;      // the element's label and note, or the refusal
};

class Endroits : public ::testing::Test, public BaseCommandes {
 protected:
  // The base classes are built before this member, so the story is already in the database when it
  // is loaded. It is a single load, and rows a test adds later are not in it.
  Monde monde = ok([&](Connexion& c) { return charger_monde(c, m); });

  // Gives the label of the place found, followed by " / " and the note when a choice was made
  // among several, or the refusal's sentence.
  std::string designer(const std::string& phrase, std::optional<NiveauPlace> indice, std::optional<Place> vu) const {
    auto d = designer_endroit(monde, phrase, indice, vu);
    if (!d) return message_erreur(d.error()).message;
    return commandes::libelle_niveau(monde, d->place.niveau, d->place.id) + (d->note ? " / " + *d->note : "");
  }
};

// A number alone counts through the whole story, but inside its container when one is named:
// "chapitre 2 de l'arc 2" is chapter 5. Without a hint the first level word wins, so "arc 2
// chapitre 1" is the arc; with a chapter hint it is chapter 4. "ici" climbs from the place on
// screen to the hinted level.
TEST_F(Endroits, DesigneParRangTitreOuRegard) {
  const auto P = NiveauPlace::Partie;
  const auto A = NiveauPlace::Arc;
  const auto C = NiveauPlace::Chapitre;
  // The refusals matter as much as the finds: a level word alone names nothing even with a chapter
  // on screen, a part does not satisfy a chapter hint, and "ici" buried in a longer phrase is not
  // taken for the place on screen. An ambiguous title takes the first in story order and says so
  // in the note.
  const std::vector<Designation> cas{
      {"chapitre 3", {}, {}, "Chapitre 3 « Le forgeron »"},
      {"le troisième chapitre", {}, {}, "Chapitre 3 « Le forgeron »"},
      {"3e chapitre", {}, {}, "Chapitre 3 « Le forgeron »"},
      {"ch 12eme", {}, {}, "Je ne trouve pas le chapitre 12."},
      {"le dernier chapitre de la partie 1", {}, {}, "Chapitre 5 « La finale »"},
      {"chapitre 2 de l'arc 2", {}, {}, "Chapitre 5 « La finale »"},
      {"arc 2 chapitre 1", {}, {}, "Arc 2 « Le grand tournoi »"},
      {"arc 2 chapitre 1", C, {}, "Chapitre 4 « Combat »"},
      {"le premier arc de la partie 2", {}, {}, "Arc 3 « Les ruines »"},
      {"chapitre 40", {}, {}, "Je ne trouve pas le chapitre 40."},
      {"le combat",
       {},
       {},
       "Chapitre 2 « Combat » / « le combat » : il y en a 2, j'ai pris « Chapitre 2 « Combat » »."},
      {"tournoi", {}, {}, "Arc 2 « Le grand tournoi »"},
      {"la guerre", P, {}, "Partie 2 « La guerre »"},
      {"ici", A, Place{C, c7}, "Arc 3 « Les ruines »"},
      {"ici", P, Place{C, c7}, "Partie 2 « La guerre »"},
      {"ce chapitre", {}, Place{A, a2}, "Arc 2 « Le grand tournoi »"},
      {"", C, Place{C, c6}, "Chapitre 6 « Retour »"},
      {"ici", {}, {}, "Je ne trouve pas « ici »."},
      {"chapitre", {}, Place{C, c1}, "Je ne trouve pas « chapitre »."},
      {"partie 2", C, {}, "Je ne trouve pas « partie 2 »."},
      {"ici dans ce chapitre du tournoi", {}, Place{C, c1}, "Je ne trouve pas « ici dans ce chapitre du tournoi »."},
      {"  le duel  ", C, {}, "Chapitre 7 « Le duel final »"},
  };
  for (const auto& x : cas) EXPECT_EQ(designer(x.phrase, x.indice, x.vu), x.attendu) << x.phrase;
}

TEST_F(Endroits, UneHistoireSansChapitreLeDit) {
  // The second project has no parts, arcs or chapters, so "le dernier" has nothing to count from
  // and gets a sentence of its own.
  const Monde sans = ok([&](Connexion& c) { return charger_monde(c, vide); });
  auto d = designer_endroit(sans, "le dernier chapitre", {}, {});
  ASSERT_FALSE(d);
  EXPECT_EQ(message_erreur(d.error()).message, "Il n'y a pas encore de chapitre.");
}

TEST_F(Endroits, UneIdeeVaSurUneFicheAvantUnTitre) {
  // "Forgeron" is a sheet and the title of chapter 3: without a level word the sheet wins.
  std::vector<Fiche> fiches = ok([&](Connexion& c) { return lister_fiches(c, m); });
  // The result is a variant: either a sheet or a place in the story.
  auto r = commandes::resoudre_endroit(monde, fiches, "le forgeron", {});
  ASSERT_TRUE(r);
  // std::get throws on the wrong alternative, so the kind is asserted before the sheet is read.
  ASSERT_TRUE(std::holds_alternative<commandes::FicheTrouvee>(*r));
  EXPECT_EQ(std::get<commandes::FicheTrouvee>(*r).fiche.id, forgeron);
  // The level word "chapitre" takes the sheets out of the running, and the same name now leads to
  // chapter 3.
  auto chapitre = commandes::resoudre_endroit(monde, fiches, "le chapitre du forgeron", {});
  ASSERT_TRUE(chapitre);
  EXPECT_EQ(std::get<commandes::EndroitDesigne>(*chapitre).place, (Place{NiveauPlace::Chapitre, c3}));
  // "la fiche" names the sheet on screen when no sheet is called so.
  auto ecran = commandes::resoudre_endroit(monde, fiches, "la fiche", agent::EndroitAction{lune, {}});
  ASSERT_TRUE(ecran);
  EXPECT_EQ(std::get<commandes::FicheTrouvee>(*ecran).fiche.id, lune);
}

// Equal names score 100 and containment 80, even inside a word, as "ami" in "Gamin". Otherwise the
// scores follow 60 times the share of request words found: one of two gives 30, one of three gives
// 20. Articles and level words are removed first, so "le chapitre" and "arc" have nothing left to
// compare and score 0.
TEST(Ressemblance, ScoresDesExemples) {
  struct Cas {
    std::string requete, candidat;
    int score;
  };
  const std::vector<Cas> cas{
      {"tournoi", "Le grand tournoi", 80},
      {"forgeron", "Forgeron", 100},
      {"le vieux maitre", "Maître d'armes", 30},
      {"vieux maitre forge", "Maître d'armes", 20},
      {"ami", "Gamin des rues", 80},
      {"ami duel", "Amitié brisée", 0},
      {"le chapitre", "Chapitre 1", 0},
      {"duel", "", 0},
      {"combats finaux", "Combat final", 30},
      {"arc", "Arc", 0},
  };
  // The request is folded and stripped here, while the candidate is passed as written, so the
  // score has to fold that side itself.
  for (const auto& x : cas)
    EXPECT_EQ(commandes::score_ressemblance(commandes::mots_sans_vides(plier_texte(x.requete)), x.candidat), x.score)
        << x.requete << " / " << x.candidat;
}

TEST(Ressemblance, LePremierDesEgauxAvecUneNoteEtLeSeuil) {
  const std::vector<commandes::Candidat> fiches{
      {1, "Maître d'armes"}, {2, "Maître des clés"}, {3, "Vieux sage"}, {4, "Maître"}};
  auto choisi = commandes::choisir_meilleur("  vieux maitre ", fiches);
  ASSERT_TRUE(choisi);
  EXPECT_EQ(choisi->id, 4);  // "maitre" is contained in "vieux maitre": 80
  // Without the exact "Maître", each remaining candidate shares one word of two and scores 30, so
  // the first in the list wins and the note counts all three.
  const std::vector<commandes::Candidat> egaux{{1, "Maître d'armes"}, {2, "Maître des clés"}, {3, "Vieux sage"}};
  choisi = commandes::choisir_meilleur("vieux maitre", egaux);
  ASSERT_TRUE(choisi);
  EXPECT_EQ(choisi->id, 1);
  EXPECT_EQ(choisi->note, "« vieux maitre » : il y en a 3, j'ai pris « Maître d'armes ».");
  // The best score here is 20, which is refused, while 30 was accepted above: the threshold lies
  // between them.
  EXPECT_FALSE(commandes::choisir_meilleur("vieux maitre forge", egaux));
  EXPECT_FALSE(commandes::choisir_meilleur("rien", std::vector<commandes::Candidat>{}));
}

class Idees : public ::testing::Test, public BaseCommandes {};

// A reference made of a number, with or without signs before it, is looked up by id; other words
// are matched against the text.
TEST_F(Idees, ParNumeroOuParTexte) {
  const auto i = idee(m, "Le marché flotte sur la mer", "reserve");
  // A discarded idea is not found by its words, although "tour de verre" is in its text.
  const auto ecartee = idee(m, "Une tour de verre", "ecarte");
  // This near-exact text belongs to the other project, so finding it would show that the search
  // had left its own.
  idee(vide, "Le marché flotte", "reserve");
  const auto id = std::to_string(i);
  struct Cas {
    std::string reference, attendu;
  };
  // A lone "#" holds no number and is searched as text, while a number with no row behind it gets
  // the "n°" sentence.
  const std::vector<Cas> cas{
      {"#" + id, id},
      {id, id},
      {"№" + id, id},
      {"##" + id, id},
      {"marché flotte", id},
      {"#", "Je ne trouve pas l'idée « # »."},
      {"#99999", "Je ne trouve pas l'idée n° 99999."},
      {"tour de verre", "Je ne trouve pas l'idée « tour de verre »."},
  };
  (void)ecartee;
  for (const auto& x : cas) {
    auto r = faire([&](Connexion& c) { return commandes::trouver_idee(c, m, x.reference); });
    EXPECT_EQ(r ? std::to_string(*r) : message_erreur(r.error()).message, x.attendu) << x.reference;
  }
}

}  // namespace
}  // namespace zarn::test
