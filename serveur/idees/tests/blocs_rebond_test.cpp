// The rebound's blocks: the strict reader of one block, the compact writer, and the keep rules
// of a whole reply (four blocks, then the last question that is not blank).
#include <gtest/gtest.h>

#include "serveur/idees/blocs_agent.hpp"
#include "serveur/lectures/rebond.hpp"
#include "types/json_direct.hpp"

namespace zarn::test {
namespace {

// Takes one block through the strict reader and back to text, so a case can compare the bytes
// written. An empty optional means that the reader refused the block.
std::optional<std::string> relu(std::string_view texte) {
  // GarderTous leaves repeated members in place. The reader can then see a second type or texte
  // and refuse it; merged earlier, those cases would look like ordinary blocks.
  const auto valeur = json::lire_ordonne(texte, json::Doublons::GarderTous);
  // Text that is not JSON at all throws, so a typing mistake in a case cannot pass for an expected
  // refusal.
  if (!valeur) throw std::runtime_error("JSON de test illisible : " + std::string(texte));
  const auto bloc = lire_bloc_agent(*valeur);
  if (!bloc) return std::nullopt;
  // The rebound answers as a value: both written forms must be the same bytes.
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(*bloc)), texte_json(*bloc)) << texte;
  return texte_json(*bloc);
}

// What the reader tolerates is normalised on writing: members in another order, extra members, and
// arrays read by position. A wrong type, a missing or repeated member, or an array of the wrong
// length makes the whole block unreadable.
TEST(BlocAgent, LectureStricteEtEcritureCompacte) {
  struct Cas {
    const char* quoi;
    const char* lu;
    std::optional<std::string> ecrit;  // none: unreadable
  };
  // Two results are easy to misread. An empty texte is accepted at this level, blank blocks being
  // dropped only when a whole reply is read. A link to node 7 is accepted although there is one
  // node, so the reader checks that the index is a natural number, not that the node exists. A
  // form may be given by number, where 2 comes back as comparaison and 4 is refused.
  const Cas cas[] = {
      {"question et membre en trop", R"({"texte":"Et après ?","autre":1,"type":"question"})",
       R"({"type":"question","texte":"Et après ?"})"},
      {"point : texte puis règle", R"({"regle":"","type":"point_a_regarder","texte":" x "})",
       R"({"type":"point_a_regarder","texte":" x ","regle":""})"},
      {"texte vide lu ici", R"({"type":"reformulation","texte":""})", R"({"type":"reformulation","texte":""})"},
      {"majuscule", R"({"type":"Question","texte":"a"})", std::nullopt},
      {"type nombre", R"({"type":4,"texte":"a"})", std::nullopt},
      {"type absent", R"({"texte":"a"})", std::nullopt},
      {"type deux fois", R"({"type":"piste","type":"piste","texte":"a"})", std::nullopt},
      {"texte deux fois", R"({"type":"piste","texte":"a","texte":"b"})", std::nullopt},
      {"point sans règle", R"({"type":"point_a_regarder","texte":"a"})", std::nullopt},
      {"texte null", R"({"type":"piste","texte":null})", std::nullopt},
      {"texte nombre", R"({"type":"piste","texte":3})", std::nullopt},
      {"tableau d'une piste", R"(["piste","Un pont."])", R"({"type":"piste","texte":"Un pont."})"},
      {"tableau trop long", R"(["piste","Un pont.","x"])", std::nullopt},
      {"tableau trop court", R"(["point_a_regarder","a"])", std::nullopt},
      {"chaîne seule", R"("question")", std::nullopt},
      {"comparaison par position",
       R"({"type":"schema","schema":{"forme":2,"colonnes":[["Avant",["a"]],{"titre":"Après","points":[],"x":0}]}})",
       R"({"type":"schema","schema":{"forme":"comparaison","colonnes":[{"titre":"Avant","points":["a"]},{"titre":"Après","points":[]}]}})"},
      {"forme 4", R"({"type":"schema","schema":{"forme":4,"etapes":[]}})", std::nullopt},
      {"forme en texte inconnue", R"({"type":"schema","schema":{"forme":"cercle","etapes":[]}})", std::nullopt},
      {"liens écrits dans l'ordre",
       R"({"type":"schema","schema":{"liens":[{"nature":"aime","vers":7,"de":0}],"noeuds":["A"],"forme":"liens"}})",
       R"({"type":"schema","schema":{"forme":"liens","noeuds":["A"],"liens":[{"de":0,"vers":7,"nature":"aime"}]}})"},
      {"lien négatif", R"({"type":"schema","schema":{"forme":"liens","noeuds":[],"liens":[[-1,0,"x"]]}})",
       std::nullopt},
      {"lien fractionnaire", R"({"type":"schema","schema":{"forme":"liens","noeuds":[],"liens":[[1.5,0,"x"]]}})",
       std::nullopt},
      {"schéma en tableau", R"(["schema",["avant_apres","seul","entouré"]])",
       R"({"type":"schema","schema":{"forme":"avant_apres","avant":"seul","apres":"entouré"}})"},
      {"étapes", R"({"type":"schema","schema":{"forme":"etapes","etapes":["a","b"]}})",
       R"({"type":"schema","schema":{"forme":"etapes","etapes":["a","b"]}})"},
  };
  // Comparing optionals covers both outcomes: two empty ones are equal, and a block read where a
  // refusal was expected fails with its text shown.
  for (const auto& c : cas) EXPECT_EQ(relu(c.lu), c.ecrit) << c.quoi;
}

// Questions are counted apart from the four other blocks. With pistes 1 to 4, question Q, then
// pistes 5 and 6, the result is 1, 2, 3, 4, Q: the last two exceed the four and Q takes the final
// place. With Q1, P, Q2 the earlier question is dropped and P, Q2 remain.
TEST(LireBlocsRebond, GardeQuatreBlocsPuisLaDerniereQuestion) {
  // Pastes texte between quotes without escaping it, so a case must write JSON escapes itself: "
  // \\n\\t" in the source reaches the parser as the escapes \n and \t, which decode to a newline
  // and a tab.
  const auto t = [](const char* type, const char* texte) {
    return std::string(R"({"type":")") + type + R"(","texte":")" + texte + R"("})";
  };
  // The field attendu is read in two ways: as the JSON of the kept blocks when the reply is
  // accepted, as the message of the error otherwise.
  struct Cas {
    const char* quoi;
    std::string reponse;
    std::string attendu;  // the kept blocks, or the Agent error's text
  };
  const std::string six = "[" + t("reformulation", "1") + "," + t("ce_qui_marche", "2") + "," + t("piste", "3") + "," +
                          t("piste", "4") + "," + t("piste", "5") + "," + t("piste", "6") + "]";
  // A bad block and a bad reply are treated differently. Inside a readable array, the number 1 or
  // a block of type "Piste" is skipped and the rest kept. Around the array only white space is
  // allowed: a code fence, or words before or after, refuses the whole reply. So does a reply in
  // which no block is left, such as one made of blank texts, a no-break space counting as blank.
  const Cas cas[] = {
      {"tableau nu", " \n[" + t("reformulation", " R ") + "]\t", R"([{"type":"reformulation","texte":" R "}])"},
      {"objet blocs", R"({"autre":1,"blocs":[)" + t("piste", "P") + "]}", R"([{"type":"piste","texte":"P"}])"},
      {"six sans question", six,
       "[" + t("reformulation", "1") + "," + t("ce_qui_marche", "2") + "," + t("piste", "3") + "," + t("piste", "4") +
           "]"},
      {"deux questions", "[" + t("question", "Q1") + "," + t("piste", "P") + "," + t("question", "Q2") + "]",
       "[" + t("piste", "P") + "," + t("question", "Q2") + "]"},
      {"la seconde question est blanche", "[" + t("question", "Q1") + "," + t("question", " \\n\\t") + "]",
       "[" + t("question", "Q1") + "]"},
      {"quatre, question, deux de plus",
       "[" + t("piste", "1") + "," + t("piste", "2") + "," + t("piste", "3") + "," + t("piste", "4") + "," +
           t("question", "Q") + "," + t("piste", "5") + "," + t("piste", "6") + "]",
       "[" + t("piste", "1") + "," + t("piste", "2") + "," + t("piste", "3") + "," + t("piste", "4") + "," +
           t("question", "Q") + "]"},
      {"illisible sauté", "[1," + t("Piste", "x") + "," + t("piste", "ok") + "]", "[" + t("piste", "ok") + "]"},
      {"diagramme compté", R"([{"type":"schema","schema":["etapes",["a"]]},)" + t("piste", "2") + "]",
       R"([{"type":"schema","schema":{"forme":"etapes","etapes":["a"]}},)" + t("piste", "2") + "]"},
      {"blancs seulement", "[" + t("piste", "  ") + "," + t("question", "\\u00a0") + "]", "réponse illisible"},
      {"blocs vide", R"({"blocs":[]})", "réponse illisible"},
      {"blocs chaîne", R"({"blocs":"x"})", "réponse illisible"},
      {"sans blocs", R"({"texte":"x"})", "réponse illisible"},
      {"blocs deux fois", R"({"blocs":[],"blocs":[)" + t("piste", "P") + "]}", "réponse illisible"},
      {"clôture de code", "```json\n[" + t("piste", "P") + "]\n```", "réponse illisible"},
      {"prose avant", "Voici : [" + t("piste", "P") + "]", "réponse illisible"},
      {"texte après", "[" + t("piste", "P") + "] merci", "réponse illisible"},
      {"nombre", "3", "réponse illisible"},
  };
  for (const auto& c : cas) {
    const auto r = lire_blocs_rebond(c.reponse);
    // No separate flag says which outcome is expected. If a reply that should fail is accepted,
    // its JSON is compared with "réponse illisible" and the case fails.
    if (r)
      EXPECT_EQ(texte_json(*r), c.attendu) << c.quoi;
    else
      EXPECT_EQ(r.error(), Erreur::agent(c.attendu)) << c.quoi;
  }
}

// The plain text keeps the texte of each block in order. The diagram adds neither a line nor an
// empty one, and the rule "Loi 2" of the point is left out.
TEST(TexteBlocsRebond, TextesSeulsUnParLigne) {
  const auto blocs = lire_blocs_rebond(
      R"([{"type":"reformulation","texte":"Tu veux un duel."},{"type":"point_a_regarder","texte":"Le prix ?","regle":"Loi 2"},
          {"type":"schema","schema":["etapes",["a"]]},{"type":"question","texte":"Qui gagne ?"}])");
  ASSERT_TRUE(blocs);
  EXPECT_EQ(texte_blocs_rebond(*blocs), "Tu veux un duel.\nLe prix ?\nQui gagne ?");
  // A reply made of a diagram alone is valid yet has no text, so the result is an empty string and
  // not an error.
  const auto schemas = lire_blocs_rebond(R"([{"type":"schema","schema":["etapes",["a"]]}])");
  ASSERT_TRUE(schemas);
  EXPECT_EQ(texte_blocs_rebond(*schemas), "");
}

}  // namespace
}  // namespace zarn::test
