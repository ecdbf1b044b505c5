// Each tool of the executor against the fixture project, with its refusals.
#include <gtest/gtest.h>

#include "serveur/commandes/tests/commandes_outils.hpp"

namespace zarn::test {
namespace {

// Runs each tool on the project of BaseCommandes, whose ids (c1 to c7, a1, a2, rin, kai and so on)
// the expectations refer to.
class Outils : public ::testing::Test, public BaseCommandes {
 protected:
  // "nom | ou | note | lien", or the refusal.
  std::string lancer(std::string_view arguments, agent::EndroitAction vu = {}) const {
    // The JSON is parsed here, and value() throws on malformed text, so a typo in a test is not
    // mistaken for a tool's refusal. The second argument is the place the user is looking at,
    // which some tools use as a default.
    auto r = outil(json::lire(arguments).value(), vu);
    if (!r) return message_erreur(r.error()).message;
    return r->nom + " | " + r->ou.value_or("-") + " | " + r->note.value_or("-") + " | " + r->lien.value_or("-");
  }
  // The level is the path segment as written in the link, for example "chapitre" with c3.
  std::string lien(const char* niveau, std::int64_t id) const {
    return "#/m/" + std::to_string(m) + "/histoire/" + niveau + "/" + std::to_string(id);
  }
  // The first member, left empty here, is the sheet on screen. Tests that look at a sheet write
  // the pair by hand instead.
  agent::EndroitAction sur(NiveauPlace n, std::int64_t id) const { return {std::nullopt, Place{n, id}}; }
};

// Settles how the tool's name is read before any tool runs: which key wins, what a blank does, and
// that case matters.
TEST_F(Outils, ExecuteurNomsEtRefus) {
  EXPECT_EQ(lancer(R"({"titre":"X"})"), "Action sans outil.");
  // A blank "outil" is not skipped in favour of "tool": the fallback serves only when the first
  // key is absent, as with Épilogue below.
  EXPECT_EQ(lancer(R"({"outil":"  ","tool":"creer_partie"})"), "Action sans outil.");
  EXPECT_EQ(lancer(R"({"outil":"Creer_partie"})"), "Je n'ai pas d'outil « Creer_partie ».");
  auto absent = outil(json::Json{{"outil", "inconnu"}}, {}, 9999);
  EXPECT_EQ(refus_de(absent), "Cet élément n'existe pas ou plus.") << "the map is loaded before the name is looked at";
  // The length is in bytes: É takes two in UTF-8, so "Épilogue | " with its separator is twelve.
  EXPECT_EQ(lancer(R"({"tool":"creer_partie","titre":"Épilogue"})").substr(0, 12), "Épilogue | ");
  EXPECT_EQ(lancer(R"({"outil":"creer_partie","tool":"inconnu","nom":"Fin"})").substr(0, 6), "Fin | ");
}

TEST_F(Outils, CreerPartiesArcsChapitres) {
  // Without a title the part gets a default name. The comparison stops before the link, which
  // holds an id not known in advance.
  const auto r = lancer(R"({"outil":"creer_partie","resume":"Après la guerre"})");
  EXPECT_EQ(r.substr(0, 23), "Nouvelle partie | - | -");
  EXPECT_EQ(ligne("SELECT titre, resume FROM partie WHERE manga_id = " + std::to_string(m) + " ORDER BY id DESC"),
            "Nouvelle partie|Après la guerre");
  // Looking at a chapter of part 1: the arc goes into part 1.
  auto arc = lancer(R"({"outil":"creer_arc","titre":"L'exil"})", sur(NiveauPlace::Chapitre, c2));
  // Cuts off the last field, the link to the new arc, for the same reason.
  EXPECT_EQ(arc.substr(0, arc.rfind(" | ")), "L'exil | Partie 1 « L'éveil » | -");
  EXPECT_EQ(lancer(R"({"outil":"creer_arc","titre":"X","partie":"partie 9"})"), "Je ne trouve pas la partie 9.");
  // Looking at chapter 5 (arc 2): the new chapter goes last in arc 2.
  auto ch = lancer(R"({"outil":"creer_chapitre","titre":"Après"})", sur(NiveauPlace::Chapitre, c5));
  EXPECT_EQ(ch.substr(0, ch.rfind(" | ")), "Après | Arc 2 « Le grand tournoi » | -");
  // Counting by arc confirms that the chapter was attached to arc 2, not merely reported there.
  EXPECT_EQ(entier("SELECT COUNT(*) FROM chapitre WHERE arc_id = " + std::to_string(a2)), 3);
  auto ch2 = lancer(R"({"outil":"creer_chapitre","titre":"Fin","arc":"les ruines"})");
  EXPECT_EQ(ch2.substr(0, ch2.rfind(" | ")), "Fin | Arc 4 « Les ruines » | -");
}

TEST_F(Outils, RenommerResumerRetirerDeplacer) {
  // A level word skips the sheets even when a sheet has that name.
  fiche(m, "Chapitre 3");
  // The reply gives the new title first and the former label second, so the user can see what was
  // renamed.
  EXPECT_EQ(lancer(R"({"outil":"renommer","cible":"chapitre 3","titre":"La forge"})"),
            "La forge | Chapitre 3 « Le forgeron » | - | " + lien("chapitre", c3));
  // A name of a sheet and of a title alike: the sheet.
  EXPECT_EQ(lancer(R"({"outil":"renommer","cible":"Forgeron","nouveau":"Le forgeron"})"),
            "Le forgeron | Forgeron | - | #/m/" + std::to_string(m) + "/personnages/" + std::to_string(forgeron));
  EXPECT_EQ(lancer(R"({"outil":"renommer","cible":"chapitre 3"})"), "Il manque le nouveau nom.");
  // Rin exists, but as a sheet. Summaries look only among the story's levels, so the name is not
  // found.
  EXPECT_EQ(lancer(R"({"outil":"resumer","cible":"Rin","resume":"x"})"), "Je ne trouve pas « Rin ».");
  EXPECT_EQ(lancer(R"({"outil":"resumer","cible":"la finale","texte":"Rin gagne."})"),
            "La finale | Chapitre 5 « La finale » | - | " + lien("chapitre", c5));
  EXPECT_EQ(ligne("SELECT resume FROM chapitre WHERE id = " + std::to_string(c5)), "Rin gagne.");

  // A position below 1, given as text, is accepted and puts the chapter first in its new arc.
  EXPECT_EQ(lancer(R"({"outil":"deplacer","cible":"chapitre 7","dans":"arc 1","position":"0"})"),
            "Le duel final | Arc 1 « Le village » | - | " + lien("chapitre", c7));
  // Only the start of the list is compared, so the test fixes who comes first and not the ranks of
  // the others.
  EXPECT_EQ(ids_rangs("SELECT id, rang FROM chapitre WHERE arc_id = " + std::to_string(a1) + " ORDER BY rang, id")
                .substr(0, std::to_string(c7).size()),
            std::to_string(c7));
  // A part ignores its destination; part 2 now comes first, so chapter 2 is the story's fourth.
  EXPECT_EQ(lancer(R"({"outil":"deplacer","cible":"partie 2","dans":"arc 1","position":1})").substr(0, 12),
            "La guerre | ");
  // Two titles match, so the tool picks one and says so in the note. The link leads to the story
  // page because the removed chapter no longer has one.
  EXPECT_EQ(lancer(R"({"outil":"retirer","cible":"le combat"})"),
            "Chapitre 4 « Combat » | - | « le combat » : il y en a 2, j'ai pris « Chapitre 4 « Combat » ». | #/m/" +
                std::to_string(m) + "/histoire");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM chapitre WHERE id = " + std::to_string(c2)), 0);
  EXPECT_EQ(lancer(R"({"outil":"retirer"})"), "Il manque ce qu'il faut retirer.");
}

TEST_F(Outils, MarquesEtEtoiles) {
  EXPECT_EQ(lancer(R"({"outil":"marquer_chapitre","chapitre":"chapitre 1","marque":"en_cours"})"),
            "Chapitre 1 « Le départ » | - | - | " + lien("chapitre", c1));
  EXPECT_EQ(ligne("SELECT marque FROM chapitre WHERE id = " + std::to_string(c1)), "en_cours");
  // Only the exact stored form is a mark. "En cours" is not recognised, and the call clears the
  // mark set just before instead of leaving it.
  lancer(R"({"outil":"marquer_chapitre","chapitre":"chapitre 1","marque":"En cours"})");
  EXPECT_EQ(ligne("SELECT marque FROM chapitre WHERE id = " + std::to_string(c1)), "<NULL>");
  // Two different step keys are accepted. Their displayed names differ, so the check starts at the
  // first separator.
  for (const char* etoile : {"etapes.combat", "histoire.bataille"}) {
    const std::string r =
        lancer(std::string(R"({"outil":"poser_etoile","chapitre":"chapitre 5","etape":")") + etoile + "\"}");
    EXPECT_EQ(r.substr(r.find(" | ")), " | Chapitre 5 « La finale » | - | " + lien("chapitre", c5)) << etoile;
  }
  EXPECT_EQ(ligne("SELECT chapitre_id FROM etoile WHERE etape = 'etapes.combat'"), std::to_string(c5));
  EXPECT_EQ(lancer(R"({"outil":"poser_etoile","chapitre":"chapitre 5","etape":"licorne"})"),
            "Je ne connais pas l'étape « licorne ».");
  EXPECT_EQ(lancer(R"({"outil":"poser_etoile","etape":"etapes.plan"})"), "Il manque le chapitre.");
}

TEST_F(Outils, Relations) {
  const std::string lien_perso = "#/m/" + std::to_string(m) + "/personnages";
  EXPECT_EQ(lancer(R"({"outil":"creer_relation","de":"Rin","vers":"Kai","nature":"rivaux"})"),
            "Rin — Kai | - | - | " + lien_perso);
  // A link counts in both directions: once Rin — Kai exists, the reverse pair is a duplicate.
  EXPECT_EQ(lancer(R"({"outil":"creer_relation","de":"Kai","vers":"Rin"})"), "Kai — Rin : ce lien existe déjà.");
  // Changing never creates: without an existing link the call is refused.
  EXPECT_EQ(lancer(R"({"outil":"changer_relation","de":"Rin","vers":"Forgeron"})"),
            "Rin — Forgeron : il n'y a pas encore de lien entre eux.");
  EXPECT_EQ(lancer(R"({"outil":"changer_relation","de":"Rin","vers":"Kai","nature":"amis"})"),
            "Rin — Kai | - | - | " + lien_perso);
  EXPECT_EQ(ligne("SELECT nature FROM relation WHERE de = " + std::to_string(rin)), "amis");
  EXPECT_EQ(
      lancer(
          R"({"outil":"evolution_relation","de":"Rin","vers":"Kai","chapitre":"chapitre 4","nature":"rivaux","rompue":"true"})"),
      "Rin — Kai | Chapitre 4 « Combat » | - | " + lien_perso);
  // The string "true" does not count as broken, only the JSON boolean does. This is read before
  // the next call adds a second state.
  EXPECT_EQ(ligne("SELECT rompue FROM relation_etat"), "0");
  lancer(R"({"outil":"evolution_relation","de":"Rin","vers":"Kai","chapitre":"chapitre 5","rompue":true})");
  // An evolution needs a description or a break. Chapter 5 passed with the break alone, and this
  // call has neither.
  EXPECT_EQ(lancer(R"({"outil":"evolution_relation","de":"Rin","vers":"Kai","chapitre":"chapitre 6"})"),
            "Dis en quelques mots ce que devient le lien.");
  // Reads the newest state: it is still the broken one from chapter 5, so the refused call stored
  // nothing.
  EXPECT_EQ(ligne("SELECT rompue FROM relation_etat ORDER BY id DESC"), "1");
  EXPECT_EQ(lancer(R"({"outil":"creer_relation","de":"Rin"})"), "Il manque le second personnage.");
  EXPECT_EQ(lancer(R"({"outil":"creer_relation","de":"Zorro","vers":"Kai"})"), "Je ne trouve pas la fiche « Zorro ».");
}

TEST_F(Outils, IdeesFichesMemoireFaits) {
  const std::string mm = std::to_string(m);
  // With no destination the idea goes to the reserve. As soon as it has a place, its status is
  // "brouillon", as the next cases show.
  EXPECT_EQ(lancer(R"({"outil":"noter_idee","texte":"Le marché flotte"})"),
            "Le marché flotte | - | - | #/m/" + mm + "/reserve");
  EXPECT_EQ(ligne("SELECT statut FROM idee ORDER BY id DESC"), "reserve");
  // The word "fiche" stands for the sheet on screen, passed here as rin.
  EXPECT_EQ(lancer(R"({"outil":"noter_idee","texte":"Une cicatrice","dans":"fiche"})", {rin, std::nullopt}),
            "Une cicatrice | Rin | - | #/m/" + mm + "/personnages/" + std::to_string(rin));
  EXPECT_EQ(ligne("SELECT statut, fiche_id FROM idee ORDER BY id DESC"), "brouillon|" + std::to_string(rin));
  EXPECT_EQ(lancer(R"({"outil":"noter_idee","texte":"Pluie","vers":"chapitre 6"})"),
            "Pluie | Chapitre 6 « Retour » | - | " + lien("chapitre", c6));

  const auto proposee = idee(m, "Un dragon de verre", "propose");
  // An idea can be named by its id written as text. This one is still only proposed, so it cannot
  // be filed yet.
  EXPECT_EQ(lancer(R"({"outil":"ranger_idee","idee":")" + std::to_string(proposee) + R"(","vers":"Kai"})"),
            "Garde d'abord cette idée avant de la ranger.");
  // Part of the idea's text is enough to find it, and filing it moves it out of the reserve.
  EXPECT_EQ(lancer(R"({"outil":"ranger_idee","idee":"marché flotte","vers":"Kai"})"),
            "Le marché flotte | Kai | - | #/m/" + mm + "/personnages/" + std::to_string(kai));
  EXPECT_EQ(ligne("SELECT statut FROM idee WHERE texte = 'Le marché flotte'"), "brouillon");
  EXPECT_EQ(lancer(R"({"outil":"ranger_idee","idee":"marché"})"), "Il manque l'endroit où la ranger.");

  EXPECT_EQ(lancer(R"({"outil":"creer_fiche","nom":"RIN"})"), "La fiche « Rin » existe déjà.");
  EXPECT_EQ(lancer(R"({"outil":"creer_fiche","nom":"Port-Cendre","genre":"Lieu"})").substr(0, 14), "Port-Cendre | ");
  // "Lieu" is not stored as such: the sheet's kind becomes "univers".
  EXPECT_EQ(ligne("SELECT genre FROM fiche WHERE nom = 'Port-Cendre'"), "univers");
  EXPECT_EQ(lancer(R"({"outil":"creer_fiche"})"), "Il manque le nom de la fiche.");

  EXPECT_EQ(lancer(R"({"outil":"retenir","texte":"Rin ne tue jamais"})"), "Rin ne tue jamais | - | - | -");
  // The same sentence in capitals, under another key, is recognised as already kept, so the count
  // stays at 1.
  lancer(R"({"outil":"retenir","memo":"RIN NE TUE JAMAIS"})");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM agent_memo"), 1);
  for (int i = 0; i < 40; ++i) lancer(R"({"outil":"retenir","texte":"Décision )" + std::to_string(i) + "\"}");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM agent_memo"), 40);
  // One memo plus forty more would make 41. The count is held at 40 by dropping the oldest, which
  // is this one.
  EXPECT_EQ(entier("SELECT COUNT(*) FROM agent_memo WHERE texte = 'Rin ne tue jamais'"), 0);

  const auto r =
      outil(json::Json{{"outil", "proposer_fait"}, {"texte", "Lune est une île"}, {"source", "[fiche Lune, scène 2]"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->etat, agent::EtatAction::propose);
  // The brackets around the source are removed, and its start, "fiche Lune", is resolved to a kind
  // and an id while the scene stays in the text.
  EXPECT_EQ(ligne("SELECT classe, source, source_genre, source_id, statut FROM fait"),
            "regles|fiche Lune, scène 2|fiche|" + std::to_string(lune) + "|propose");
  // Proposing the same text again adds no second row, even without a source.
  outil(json::Json{{"outil", "proposer_fait"}, {"texte", "Lune est une île"}});
  EXPECT_EQ(entier("SELECT COUNT(*) FROM fait"), 1);
  outil(json::Json{
      {"outil", "proposer_fait"}, {"classe", "personnage"}, {"fait", "Rin a peur"}, {"source", "chapitre 3"}});
  // The singular "personnage" is stored as the plural class, and "chapitre 3" resolves to that
  // chapter's id.
  EXPECT_EQ(ligne("SELECT classe, source_genre, source_id FROM fait ORDER BY id DESC"),
            "personnages|chapitre|" + std::to_string(c3));
  outil(
      json::Json{{"outil", "proposer_fait"}, {"classe", "inconnue"}, {"fait", "Kai boite"}, {"source", "chapitre 0"}});
  // An unknown class falls back to "monde". No chapter 0 exists, so the source is left unresolved,
  // but the fact is still kept.
  EXPECT_EQ(ligne("SELECT classe, source_genre FROM fait ORDER BY id DESC"), "monde|<NULL>");
}

}  // namespace
}  // namespace zarn::test
