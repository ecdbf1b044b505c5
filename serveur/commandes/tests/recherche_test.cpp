// The element finder and the argument readers and checks.
#include <gtest/gtest.h>

#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/recherche.hpp"
#include "serveur/commandes/tests/commandes_outils.hpp"

namespace zarn::test {
namespace {

using namespace commandes;

// Turns each search result into one line of text, so that found elements, questions and refusals
// can all be checked with a plain string comparison.
class Recherche : public ::testing::Test, public BaseCommandes {
 protected:
  // Searches the fixture's main manga unless another id is given. The reference sits in the
  // arguments under "cible", the key also passed to trouver_element, because a question builds its
  // choices from those arguments.
  std::string trouver(std::uint8_t objet, std::string_view reference, std::optional<std::int64_t> manga_id = {}) const {
    const json::Json arguments{{"outil", "renommer_personnage"}, {"cible", std::string(reference)}, {"quoi", "x"}};
    return resume(issue(ok([&](Connexion& c) {
      return trouver_element(c, manga_id.value_or(m), objet, reference, {}, arguments, "cible");
    })));
  }
  // A found element is wrapped as a success with its id in the fourth slot, so the expected line
  // ends with the id and proves which row was taken, not just which name. Questions and refusals
  // go through issue_de_recherche, which takes the result by move.
  static agent::IssueAction issue(RechercheElement r) {
    if (auto* e = std::get_if<ElementTrouve>(&r))
      return agent::IssueReussie{{e->nom, {}, e->note, std::to_string(e->id), agent::EtatAction::fait, {}}};
    return issue_de_recherche(std::move(r));
  }
};

TEST_F(Recherche, ParNumeroNomPlieOuRessemblance) {
  const std::string id = std::to_string(forgeron);
  struct Cas {
    std::uint8_t objet;
    std::string reference, attendu;
  };
  // The id is accepted bare or behind one or more "#". Outer spaces, case and a leading "le
  // personnage" do not matter. A partial name such as "forge" is still taken, but the note then
  // tells the author which element was chosen. An unknown "#" id leads to a question listing the
  // characters, while an unknown chapter number is refused outright, as is a search among ideas
  // when the project has none.
  const std::vector<Cas> cas{
      {objet::personnage, "#" + id, "fait: Forgeron | - | - | " + id},
      {objet::personnage, "##" + id, "fait: Forgeron | - | - | " + id},
      {objet::personnage, id, "fait: Forgeron | - | - | " + id},
      {objet::personnage, "  maître D'ARMES ", "fait: Maître d'armes | - | - | " + std::to_string(maitre)},
      {objet::personnage, "le personnage Forgeron", "fait: Forgeron | - | - | " + id},
      {objet::personnage, "forge", "fait: Forgeron | - | « forge » : j'ai pris « Forgeron ». | " + id},
      {objet::personnage, "#99999",
       "question: Je ne trouve pas « #99999 ». Quel personnage ? [Rin] [Kai] [Forgeron] "
       "[Maître d'armes]"},
      {objet::chapitre, "chapitre 3", "fait: Le forgeron | - | - | " + std::to_string(c3)},
      {objet::chapitre, "chapitre 30", "refus: Je ne trouve pas le chapitre 30."},
      {objet::idee, "la mer", "refus: Il n'y a encore aucun idée dans ce projet."},
  };
  for (const auto& x : cas) EXPECT_EQ(trouver(x.objet, x.reference), x.attendu) << x.reference;
}

// With a single character in the project, even a name unlike it is taken, with a note saying so.
// From two candidates on, the finder asks instead.
TEST_F(Recherche, LeSeulEtLesQuestions) {
  const auto seul = fiche(vide, "Rin");
  EXPECT_EQ(trouver(objet::personnage, "Zorro", vide),
            "fait: Rin | - | « Zorro » : j'ai pris « Rin », le seul personnage. | " + std::to_string(seul));
  // These make seven characters with Rin, yet the question offers six: Fay, the last one added, is
  // left out.
  for (const char* nom : {"Aya", "Bo", "Cid", "Dan", "Eli", "Fay"}) fiche(vide, nom);
  EXPECT_EQ(trouver(objet::personnage, "Zorro", vide),
            "question: Je ne trouve pas « Zorro ». Quel personnage ? [Rin] [Aya] [Bo] [Cid] [Dan] [Eli]");
  // The doubled quote is SQL escaping, so the stored name is "La clé d'or". Both symbols contain
  // "clé", so neither can be preferred.
  inserer("INSERT INTO atelier_symbole (manga_id, rang, nom) VALUES (?1, 0, 'La clé d''or')", {n(m)});
  inserer("INSERT INTO atelier_symbole (manga_id, rang, nom) VALUES (?1, 1, 'La clé d''argent')", {n(m)});
  EXPECT_EQ(trouver(objet::symbole, "clé"),
            "question: Plusieurs symboles ressemblent à « clé ». Lequel ? [La clé d'or] [La clé d'argent]");
  // A choice runs the command again with the element's name under the reference key alone.
  auto r = ok([&](Connexion& c) {
    // Here the reference was given under "quoi", another accepted key. The choice must write the
    // chosen name under "cible" and drop "quoi", or the ambiguous "clé" would come back with the
    // next run. The unrelated "garde" is carried over.
    return trouver_element(c, m, objet::symbole, "clé", {}, json::Json{{"outil", "x"}, {"quoi", "clé"}, {"garde", 1}},
                           "cible");
  });
  const auto& q = std::get<QuestionChoix>(r);
  EXPECT_EQ(json::ecrire(q.choix[1].arguments), R"({"cible":"La clé d'argent","garde":1,"outil":"x"})");
}

TEST_F(Recherche, ArgumentsEtSystemeALEcran) {
  EXPECT_EQ(lire_argument(json::Json{{"title", "Feu"}}, "nom"), "Feu");
  // A blank value counts as missing, so the reader goes on to the next accepted key.
  EXPECT_EQ(lire_argument(json::Json{{"nom", "  "}, {"titre", "Feu"}}, "nom"), "Feu");
  // The same key "dans" can stand for a branch or a chapter, depending on which argument the
  // command asks for.
  EXPECT_EQ(lire_argument(json::Json{{"dans", "Eau"}}, "branche"), "Eau");
  EXPECT_EQ(lire_argument(json::Json{{"dans", "Eau"}}, "chapitre"), "Eau");
  // A number is handed back as text.
  EXPECT_EQ(lire_argument(json::Json{{"sorte", 3}}, "sorte"), "3");
  EXPECT_EQ(lire_nom(json::Json{{"nom", " « Kai » "}}), "Kai");
  EXPECT_EQ(lire_nom(json::Json{{"nouveau", "“Kai”"}}), "Kai");
  // French quotes with their no-break spaces, as the interface writes them.
  EXPECT_EQ(lire_nom(json::Json{{"nom", "\u00a0«\u202fKai\u202f»\u00a0"}}), "Kai");
  // Empty quotes give an empty name, which is distinct from the nullopt returned for a value that
  // is not text, such as a boolean.
  EXPECT_EQ(lire_nom(json::Json{{"nom", "\"\""}}), "");
  EXPECT_EQ(lire_nom(json::Json{{"nom", true}}), std::nullopt);
  // Short linking words ("et", "dans", "la") are dropped and the rest is folded, so "forêt"
  // becomes "foret".
  EXPECT_EQ(mots_significatifs("Rin et Kai vont dans la forêt"),
            (std::vector<std::string>{"rin", "kai", "vont", "foret"}));
  // A nullopt entry leaves the caller's own value in place ("titre" stays "Gardé"), an entry with
  // a value is added, and "outil" is set to the command delegated to.
  const json::Json delegue = arguments_delegues(json::Json{{"titre", "Gardé"}, {"x", 1}}, "creer_arc",
                                                {{"titre", std::nullopt}, {"partie", "2"}});
  EXPECT_EQ(json::ecrire(delegue), R"({"outil":"creer_arc","partie":"2","titre":"Gardé","x":1})");
  // The id is read only from the address of a power-system page; the same number on a story page
  // means something else.
  EXPECT_EQ(systeme_a_l_ecran(json::Json{{"_ecran", "#/m/12/pouvoir/3"}}), 3);
  EXPECT_EQ(systeme_a_l_ecran(json::Json{{"_ecran", "#/m/12/histoire/3"}}), std::nullopt);
}

TEST(Arguments, VerificationsDesArgumentsDeclares) {
  const CommandeAgent* objectif = agent::commande_du_catalogue("modifier_scene_objectif_mots");
  const CommandeAgent* fiche_monde = agent::commande_du_catalogue("creer_fiche_monde");
  const CommandeAgent* idee = agent::commande_du_catalogue("modifier_idee_texte");
  ASSERT_TRUE(objectif && fiche_monde);
  struct Cas {
    const CommandeAgent* commande;
    std::string arguments;
    std::optional<std::string> demande;
    std::string attendu;
  };
  const std::string nombre = "« objectif de mots » doit être un nombre.";
  // Built from the catalogue's own label, so rewording the command does not break the expected
  // sentence.
  const std::string manque = "Il manque « scène » pour « " + objectif->libelle_fr + " ».";
  // Numbers may come as JSON numbers or as text with a sign and outer spaces, but a lone "-" or a
  // value of twenty nines, too large for 64 bits, is refused. A reference may be a list or sit
  // under "quoi", though an empty list counts as missing. A closed list of values is compared
  // folded: "Région" passes for "region".
  const std::vector<Cas> cas{
      {objectif, R"({"cible":"x","valeur":"12"})", {}, "ok"},
      {objectif, R"({"cible":"x","valeur":"+12"})", {}, "ok"},
      {objectif, R"({"cible":"x","valeur":" -3 "})", {}, "ok"},
      {objectif, R"({"cible":"x","valeur":12})", {}, "ok"},
      {objectif, R"({"cible":"x","valeur":"douze"})", {}, nombre},
      {objectif, R"({"cible":"x","valeur":"-"})", {}, nombre},
      {objectif, R"({"cible":"x","valeur":"99999999999999999999"})", {}, nombre},
      {objectif, R"({"valeur":"12"})", {}, manque},
      {objectif, R"({"cible":["x"],"valeur":"12"})", {}, "ok"},
      {objectif, R"({"quoi":true,"valeur":"12"})", {}, "ok"},
      {objectif, R"({"cible":[],"valeur":"12"})", {}, manque},
      {fiche_monde, R"({"nom":"Port","genre":"Région"})", {}, "ok"},
      {fiche_monde,
       R"({"nom":"Port","genre":"ville"})",
       {},
       "« genre » : choisis parmi lieu, region, faction, peuple, culture, religion, langue, economie, technologie, "
       "magie, objet, evenement."},
  };
  for (const auto& x : cas) {
    auto refus = verifier_arguments(*x.commande, json::lire(x.arguments).value(), x.demande);
    EXPECT_EQ(refus.value_or("ok"), x.attendu) << x.arguments;
  }
  if (idee) {
    const std::string pas_moi =
        "Je n'écris pas l'histoire à ta place : dis-moi ce texte avec tes mots et je le range tel quel.";
    // Compares the text to be stored with what the author asked for, to keep invented story
    // content out. Of six words, three found in the request are not enough and four are. Texts
    // made only of linking words pass, close word forms count ("maudits" for "maudites"), and
    // without a request the comparison is not made.
    auto garde = [&](std::string valeur, std::optional<std::string> demande) {
      return verifier_arguments(*idee, json::Json{{"cible", "x"}, {"valeur", valeur}}, demande).value_or("ok");
    };
    EXPECT_EQ(garde("Rin trahit Kai pendant la finale", "note que Rin trahit Kai pendant la finale"), "ok");
    EXPECT_EQ(garde("alpha beta gamma delta epsilon zeta", "alpha beta gamma"), pas_moi);
    EXPECT_EQ(garde("alpha beta gamma delta epsilon zeta", "alpha beta gamma delta"), "ok");
    EXPECT_EQ(garde("le la de", "rien à voir"), "ok");
    EXPECT_EQ(garde("forgerons maudits", "les forges maudites"), "ok");
    EXPECT_EQ(garde("n'importe quoi inventé", std::nullopt), "ok");
  }
}

}  // namespace
}  // namespace zarn::test
