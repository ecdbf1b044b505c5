/*
 * Checks the second reading of an analysis by a language model, with a scripted chat object in
 * place of the model. It follows the path in order: the instruction, the list of entities sent,
 * the reading of the answer, then `relire_analyse`, which applies corrections, fusions and
 * additions and reports each change as a line of text. An answer that can't be read leaves the
 * analysis as it was, while a failed call comes back as an error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serveur/ia/tests/discussion_scriptee.hpp"
#include "serveur/import/relecture.hpp"

using namespace zarn;
using namespace zarn::manuscrit;

namespace {

// Starts with a low confidence and a doubt, so that a correction shows: it raises the first and
// clears the second. The passage holds the name, which makes each line of the list recognisable.
Entite entite(std::uint32_t id, std::string nom, GenreEntite sorte = GenreEntite::Personnage,
              std::uint64_t occurrences = 1) {
  Entite e;
  e.id = id;
  e.nom = std::move(nom);
  e.sorte = sorte;
  e.occurrences = occurrences;
  e.confiance = 35;
  e.doute = "genre_incertain";
  e.source.texte = "passage de " + e.nom;
  return e;
}

RelationTrouvee relation(std::uint32_t de, std::uint32_t vers, std::uint64_t fois) {
  RelationTrouvee r;
  r.de = de;
  r.vers = vers;
  r.fois = fois;
  return r;
}

// Three relations among entities 1, 2 and 3, chosen so that merging 2 into 1 makes one pair double
// and turns another into a relation of an entity with itself. Ren alone has a high confidence, 92,
// to show that a correction doesn't lower it.
Analyse cinq() {
  Analyse a;
  a.titre = "T";
  a.entites = {entite(1, "Aïko"), entite(2, "Ko"), entite(3, "Ren"), entite(4, "Kyoto"), entite(5, "Lame")};
  a.entites[0].alias = {"La Rousse"};
  a.entites[2].confiance = 92;
  a.relations = {relation(1, 3, 2), relation(2, 3, 3), relation(1, 2, 4)};
  return a;
}

}  // namespace

// The answer the instruction shows the model is one its reader takes.
TEST(RelectureImport, Consigne) {
  const auto r = lire_reponse_ia_import(CONSIGNE_RELECTURE_IMPORT);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->corrections.size(), 1u);
  EXPECT_EQ(r->corrections[0].sorte, "lieu");
  ASSERT_EQ(r->fusions.size(), 1u);
  EXPECT_EQ(r->fusions[0].absorbe, 2u);
  ASSERT_EQ(r->ajouts.size(), 1u);
  EXPECT_EQ(r->ajouts[0].sorte, "lieu");
}

TEST(RelectureImport, ListeDesEntites) {
  EXPECT_EQ(lister_entites_ia(Analyse{}), "");
  Analyse a;
  // All 300 start with one occurrence. The two raised to 9 come first, and equal counts keep the
  // order of the analysis, hence 150 before 300.
  for (std::uint32_t i = 1; i <= 300; ++i) a.entites.push_back(entite(i, "E" + std::to_string(i)));
  a.entites[299].occurrences = 9;
  a.entites[149].occurrences = 9;
  a.entites[0].sorte = GenreEntite::Lieu;
  const std::string texte = lister_entites_ia(a);
  EXPECT_TRUE(
      texte.starts_with("- id 150 | E150 | personnage | « passage de E150 »\n"
                        "- id 300 | E300 | personnage | « passage de E300 »\n"
                        "- id 1 | E1 | lieu | « passage de E1 »\n"))
      << texte.substr(0, 200);
  // The list stops at 120 entities: the two frequent ones, then 1 to 118.
  EXPECT_EQ(std::count(texte.begin(), texte.end(), '\n'), 120);
  EXPECT_TRUE(texte.ends_with("- id 118 | E118 | personnage | « passage de E118 »\n"));
}

TEST(RelectureImport, LectureDeLaReponse) {
  struct Cas {
    std::string texte;
    bool lisible;
    std::size_t corrections = 0, fusions = 0, ajouts = 0;
  };
  // The JSON is taken from the first "{" to the last "}", so words around it do no harm but a
  // stray "}" after it spoils the whole. Absent lists count as empty and unknown keys are passed
  // over. A repeated key, a missing field or a wrong type makes the entire answer unreadable, not
  // just the entry. 4294967296 is 2^32, one more than a 32-bit id can hold.
  const std::vector<Cas> cas{
      {R"(Voici : {"corrections":[{"id":1,"sorte":"lieu"}],"fusions":[],"ajouts":[]} Bonne lecture.)", true, 1},
      {R"({"fusions":[{"garde":1,"absorbe":2,"pourquoi":"x"}],"autre":3})", true, 0, 1},
      {R"({"ajouts":[{"nom":"A","sorte":"lieu"}]})", true, 0, 0, 1},
      {"pas de JSON du tout", false},
      {"} avant {", false},
      {R"({"fusions":[]} puis } encore)", false},
      {R"({"fusions":[],"fusions":[]})", false},
      {R"({"fusions":[{"garde":1,"garde":2,"absorbe":3}]})", false},
      {R"({"fusions":[{"garde":1}]})", false},
      {R"({"corrections":[{"id":"1","sorte":"lieu"}]})", false},
      {R"({"corrections":[{"id":-1,"sorte":"lieu"}]})", false},
      {R"({"corrections":[{"id":1.5,"sorte":"lieu"}]})", false},
      {R"({"corrections":[{"id":4294967296,"sorte":"lieu"}]})", false},
      {R"({"ajouts":[{"nom":3,"sorte":"lieu"}]})", false},
      {R"({"ajouts":{"nom":"A"}})", false},
      {"[1,2]", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    auto r = lire_reponse_ia_import(c.texte);
    ASSERT_EQ(r.has_value(), c.lisible);
    // An unreadable answer has no lists to count.
    if (!r) continue;
    EXPECT_EQ(r->corrections.size(), c.corrections);
    EXPECT_EQ(r->fusions.size(), c.fusions);
    EXPECT_EQ(r->ajouts.size(), c.ajouts);
  }
}

TEST(RelectureImport, CorrectionsFusionsAjouts) {
  auto modele = std::make_shared<test::DiscussionScriptee>();
  std::string ajouts;
  // Of the twelve additions, "ren" is already an entity but for case, the empty name is dropped,
  // and N4 has a kind written with a capital. N10 and N11 are well formed but come after the tenth
  // entry and have no effect.
  for (int i = 0; i < 12; ++i) {
    const std::string nom = i == 0   ? "  Shin  "
                            : i == 1 ? "ren"
                            : i == 2 ? "la rousse"
                            : i == 3 ? ""
                                     : "N" + std::to_string(i);
    const std::string sorte = i == 4 ? "Lieu" : "objet";
    ajouts += std::string(i ? "," : "") + R"({"nom":")" + nom + R"(","sorte":")" + sorte + R"(","description":")" +
              (i == 0 ? "  " + std::string(1000, 'd') + " " : "") + "\"}";
  }
  // Most entries must do nothing: a kind that's already right, "Objet" and " objet" (kinds are
  // matched exactly), the unknown id 99, a merge of 5 after it has gone into 1, and a merge of 2
  // with itself.
  modele->repondre(
      R"(Bien sûr ! {"corrections":[{"id":4,"sorte":"lieu"},{"id":3,"sorte":"personnage"},)"
      R"({"id":5,"sorte":"Objet"},{"id":5,"sorte":" objet"},{"id":99,"sorte":"lieu"},{"id":3,"sorte":"faction"}],)"
      R"("fusions":[{"garde":1,"absorbe":5},{"garde":3,"absorbe":5},{"garde":2,"absorbe":2},{"garde":1,"absorbe":2}],)"
      R"("ajouts":[)" +
      ajouts + "]})");
  auto r = relire_analyse(modele, cinq(), "en");
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(r->changements, (std::vector<std::string>{
                                "Kyoto : personnage → lieu",
                                "Ren : personnage → faction",
                                "Lame + Aïko",
                                "Ko + Aïko",
                                "+ Shin (objet)",
                                "+ la rousse (objet)",  // only an alias of Aïko
                                "+ N5 (objet)",
                                "+ N6 (objet)",
                                "+ N7 (objet)",
                                "+ N8 (objet)",
                                "+ N9 (objet)",
                            }));
  const auto& e = r->analyse.entites;
  ASSERT_EQ(e.size(), 10u);
  EXPECT_EQ(e[0].nom, "Aïko");
  // The name of each absorbed entity joins the aliases, in the order of the merges, and the
  // occurrences add up: 1 + 1 + 1.
  EXPECT_EQ(e[0].alias, (std::vector<std::string>{"La Rousse", "Lame", "Ko"}));
  EXPECT_EQ(e[0].occurrences, 3u);
  EXPECT_TRUE(e[0].par_ia);
  EXPECT_EQ(e[1].nom, "Ren");
  EXPECT_EQ(e[1].sorte, GenreEntite::Faction);
  EXPECT_EQ(e[1].confiance, 92);
  EXPECT_FALSE(e[1].doute);
  // Kyoto went from 35 to 80, the floor a correction gives; Ren stays at 92 above it.
  EXPECT_EQ(e[2].confiance, 80);
  // The first addition takes the id after the highest left once 5 was merged away.
  EXPECT_EQ(e[3].id, 5u);
  EXPECT_EQ(e[3].nom, "Shin");
  // Trimmed first, then cut from 1000 characters to 400.
  EXPECT_EQ(e[3].description, std::string(400, 'd'));
  EXPECT_EQ(e[3].confiance, 60);
  // An addition isn't kept by default: the author has to choose it.
  EXPECT_FALSE(e[3].garder);
  EXPECT_TRUE(e[3].par_ia);
  // Ids 5 to 11 for the seven additions, without gaps for the refused ones.
  EXPECT_EQ(e[9].id, 11u);
  EXPECT_EQ(e[9].nom, "N9");
  // With 2 merged into 1, the pairs 1–3 and 2–3 become one, seen 2 + 3 = 5 times, and 1–2
  // disappears as it would link Aïko to herself.
  ASSERT_EQ(r->analyse.relations.size(), 1u);
  EXPECT_EQ(r->analyse.relations[0].de, 1u);
  EXPECT_EQ(r->analyse.relations[0].vers, 3u);
  EXPECT_EQ(r->analyse.relations[0].fois, 5u);

  const auto appels = modele->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  EXPECT_EQ(appels[0].langue, "en");
  ASSERT_EQ(appels[0].messages.size(), 2u);
  EXPECT_EQ(appels[0].messages[0], (MessageIa{"system", std::string(CONSIGNE_RELECTURE_IMPORT)}));
  EXPECT_EQ(appels[0].messages[1].role, "user");
}

TEST(RelectureImport, ReponseInutilisableEtEchecs) {
  auto modele = std::make_shared<test::DiscussionScriptee>();
  // The scripted object replays its outcomes in the order they're queued, so each must be set
  // before the call that uses it.
  modele->repondre("Je ne sais pas.");
  auto r = relire_analyse(modele, cinq(), "fr");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->analyse, cinq());
  EXPECT_TRUE(r->changements.empty());

  modele->echouer(Erreur::quota_atteint());
  EXPECT_EQ(relire_analyse(modele, cinq(), "fr").error().genre, Erreur::Genre::QuotaAtteint);
  // Without a chat object the error is the one for a missing key, not an unchanged analysis.
  EXPECT_EQ(relire_analyse(nullptr, cinq(), "fr").error().genre, Erreur::Genre::CleAgent);
}
