// Reading the model's reply: every accepted shape against the record it gives, the failures
// that lead to the retry, the rescue of a broken reply, and the choices offered.
#include <gtest/gtest.h>

#include "serveur/agent/lecture_reponse.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

using namespace zarn;
using namespace zarn::agent;
using test::lire_json;

namespace {

// One reply and the record it must give. The defaults stand for a reply without question or
// choices, so most rows leave them out.
struct CasReponse {
  const char* nom;
  std::string texte;
  const char* actions;  // JSON array
  const char* attendu;  // the text read
  std::optional<std::string> question = std::nullopt;
  // Counts the raw choices as read, before assembler_choix drops the unusable ones: [1,2] counts
  // as 2.
  std::size_t choix = 0;
};

// Prose around an object is kept only when the object brings no text of its own: "Voici :" and "et
// voilà" are joined by a space, while "Bon." and "fin" give way to "dedans". In plain text, a line
// that names a tool leaves the text and becomes an action, with or without the ACTION prefix;
// without it, an unknown tool name leaves the line in the text.
TEST(LectureReponse, FormesAcceptees) {
  // The fallbacks differ by key. "tool_calls" is used when "actions" is not a list, but a "choix"
  // that is not a list still hides "choices". The tool name is the first usable string, so
  // "tool":3 stays as a plain field and "name" becomes "outil". Fields beside the name win over
  // the same ones in "arguments", and arguments that do not parse are dropped while the action
  // stays.
  const std::vector<CasReponse> cas = {
      {"objet nu", R"({"actions":[{"outil":"creer_chapitre","titre":"Le tournoi"}],"texte":"✅ Créé."})",
       R"([{"outil":"creer_chapitre","titre":"Le tournoi"}])", "✅ Créé."},
      {"clôture avec langue", "```json\n{\"texte\":\"Salut\"}\n```", "[]", "Salut"},
      {"liste nue", R"([{"tool":"noter_idee","texte":"x"},{"pas":"une action"}])",
       R"([{"outil":"noter_idee","texte":"x"}])", ""},
      {"texte seul", R"({"texte":"  Bonjour  "})", "[]", "Bonjour"},
      {"texte avant reponse", R"({"reponse":"non","texte":"oui"})", "[]", "oui"},
      {"actions pas une liste, tool_calls pris",
       R"({"actions":{"outil":"x"},"tool_calls":[{"function":{"name":"renommer","arguments":"{\"titre\":\"X\"}"}}],"texte":"t"})",
       R"([{"outil":"renommer","titre":"X"}])", "t"},
      {"actions avant tool_calls", R"({"actions":[{"outil":"a"}],"tool_calls":[{"outil":"b"}]})", R"([{"outil":"a"}])",
       ""},
      {"arguments texte illisible", R"({"tool_calls":[{"function":{"name":"renommer","arguments":"{pas json"}}]})",
       R"([{"outil":"renommer"}])", ""},
      {"clés du haut gagnent",
       R"({"actions":[{"outil":"renommer","nom":"haut","arguments":{"nom":"bas","titre":"T"}}]})",
       R"([{"outil":"renommer","nom":"haut","titre":"T"}])", ""},
      {"tool nombre, name texte", R"({"actions":[{"tool":3,"name":"creer_arc"}]})",
       R"([{"outil":"creer_arc","tool":3}])", ""},
      {"objet qui est une action", R"({"outil":"retenir","texte":"Rin a peur"})",
       R"([{"outil":"retenir","texte":"Rin a peur"}])", "Rin a peur"},
      {"prose autour", "Voici :{\"actions\":[{\"outil\":\"creer_arc\"}]}et voilà", R"([{"outil":"creer_arc"}])",
       "Voici : et voilà"},
      {"prose autour avec texte", "Bon. {\"texte\":\"dedans\"} fin", "[]", "dedans"},
      {"accolade dans une chaîne avant l'objet", "Écris \"un {\" puis {\"texte\":\"x\"}", "[]", "x"},
      {"question et choix", R"({"texte":"t","question":"  Lequel ?  ","choix":[1,2],"choices":[3]})", "[]", "t",
       "Lequel ?", 2},
      {"choices sans choix", R"({"texte":"t","question":"  ","choices":[1]})", "[]", "t", std::nullopt, 1},
      {"choix pas une liste", R"({"texte":"t","choix":{},"choices":[1]})", "[]", "t", std::nullopt, 0},
      {"lignes ACTION", "Je crée le chapitre.\nACTION: creer_chapitre {\"titre\":\"Le duel\"}\nVoilà.",
       R"([{"outil":"creer_chapitre","titre":"Le duel"}])", "Je crée le chapitre.\nVoilà."},
      {"ligne à puce et guillemets obliques", "- ACTION: `noter_idee`: {\"idee\":\"x\"}",
       R"([{"outil":"noter_idee","idee":"x"}])", ""},
      {"préfixes répétés", "• ACTION:ACTION:Action :creer_arc({\"titre\":\"A\"})",
       R"([{"outil":"creer_arc","titre":"A"}])", ""},
      {"espaces insécables avant les deux-points", "Action\u00a0: creer_arc {}\nAction\u202f:creer_partie {}",
       R"([{"outil":"creer_arc"},{"outil":"creer_partie"}])", ""},
      {"ligne de commande nue (vue par le modèle brut)", "Je crée.\ncreer_chapitre {\"titre\":\"X\"}",
       R"([{"outil":"creer_chapitre","titre":"X"}])", "Je crée."},
      {"outil inconnu reste dans le texte", "outil_inconnu {\"a\":1}\nFin", "[]", "outil_inconnu {\"a\":1}\nFin"},
      {"texte simple", "Juste une phrase.", "[]", "Juste une phrase."},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = lire_reponse_manager(c.texte);
    // Stops before r is dereferenced, and prints the error that the reply gave.
    ASSERT_TRUE(r) << debug_erreur(r.error());
    // Both sides are compared as parsed values, so spacing and key order in the table do not
    // matter.
    EXPECT_EQ(json::Json(r->actions), lire_json(c.actions));
    EXPECT_EQ(r->texte, c.attendu);
    EXPECT_EQ(r->question, c.question);
    EXPECT_EQ(r->choix.size(), c.choix);
  }
}

TEST(LectureReponse, ReponsesInutilisables) {
  // "réponse vide" means that the JSON was understood but holds neither text nor a usable action;
  // "réponse illisible" means that nothing could be taken from the reply. An object with only
  // unknown keys, like {"a":1}, counts as illisible, while {"texte":"   "} counts as vide.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"", "réponse illisible"},
      {"   \n  ", "réponse illisible"},
      {"{ pas du json", "réponse illisible"},
      {"{\"a\":1} puis rien", "réponse illisible"},
      {R"({"texte":"   "})", "réponse vide"},
      {R"([{"pas":"une action"}])", "réponse vide"},
      {R"({"actions":[],"texte":""})", "réponse vide"},
  };
  for (const auto& [texte, raison] : cas) {
    SCOPED_TRACE(texte);
    auto r = lire_reponse_manager(texte);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Erreur::agent(raison));
  }
}

// Thousands of braces that never close, and strings that never end, read in one pass.
TEST(LectureReponse, AccoladesSansFin) {
  // Each 10-byte repeat opens two braces and closes none, with a stray escaped quote after the
  // second. About 26,000 repeats leave over 52,000 openings to get past before the one real object
  // at the end.
  std::string texte;
  while (texte.size() < 256 * 1024) texte += "{ \"a\" {\\\" ";
  texte += "\n{\"texte\":\"enfin\"}";
  auto trouve = objet_json_dans_texte(texte);
  ASSERT_TRUE(trouve);
  EXPECT_EQ(trouve->first, lire_json(R"({"texte":"enfin"})"));
  EXPECT_FALSE(objet_json_dans_texte(std::string(256 * 1024, '{')));
  // Braces that lead nowhere do not make the reply fail when prose comes first: it is accepted,
  // with no action.
  auto r = lire_reponse_manager("Voilà " + std::string(256 * 1024, '{'));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->actions.empty());
}

// Replies built so that trying every "{" up to its "}" costs the square of their length: what
// they hold is still found, or nothing when they hold nothing.
TEST(LectureReponse, ReponsesHostiles) {
  const auto repete = [](std::string_view motif, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += motif;
    return s;
  };
  // Large enough for a quadratic search to be felt, yet small enough for the built replies to stay
  // under the size limit: the longest has 5 bytes per opening and 3 per closing, about 800,000 in
  // all.
  const std::size_t n = 100'000;
  // In the second case each outer level is broken by " x}" before its end, so only the innermost
  // object is valid and must be the one returned. In the fourth, the closing braces all sit inside
  // strings, so the object opened after "Voici" never ends and nothing is found.
  const std::vector<std::tuple<const char*, std::string, std::optional<std::string>>> cas = {
      {"ouvertes sans fin puis un objet", repete(R"({"a":)", n) + R"( {"texte":"enfin"})", R"({"texte":"enfin"})"},
      {"chaque niveau cassé avant sa fin", repete(R"({"a":)", n) + R"({"texte":"au fond"})" + repete(" x}", n),
       R"({"texte":"au fond"})"},
      // The first "{" whose object is not too deep to read (as deep as a document may be).
      {"trop profond, fermé", repete(R"({"a":)", 5000) + "1" + repete("}", 5000),
       repete(R"({"a":)", json::PROFONDEUR_MAX) + "1" + repete("}", json::PROFONDEUR_MAX)},
      {"accolades dans des chaînes", "Voici {" + repete(R"("k":"}",)", n / 2) + " fin", std::nullopt},
      {"rien que des ouvrantes", std::string(n, '{'), std::nullopt},
  };
  for (const auto& [nom, texte, attendu] : cas) {
    SCOPED_TRACE(nom);
    // Guards the cases themselves: a motif made longer could pass the limit, and the case would no
    // longer stand for a reply that gets read.
    ASSERT_LE(texte.size(), TAILLE_REPONSE_MAX);
    const auto trouve = objet_json_dans_texte(texte);
    // Presence is compared first, so that the next step dereferences a result only when there is
    // one.
    ASSERT_EQ(trouve.has_value(), attendu.has_value());
    if (attendu) {
      EXPECT_EQ(trouve->first, lire_json(*attendu));
    }
  }
}

// Past 1 MiB a reply is not read at all; and once the author has left, no search goes on.
TEST(LectureReponse, BorneEtAbandon) {
  // Valid JSON, 12 bytes over the limit because of the wrapping around the x's, so its length is
  // the only reason left for the refusal.
  const std::string longue = R"({"texte":")" + std::string(TAILLE_REPONSE_MAX, 'x') + R"("})";
  auto r = lire_reponse_manager(longue);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), Erreur::agent("réponse illisible"));
  // The rescue accepts a reply of this size where the normal reading refuses it, and the text it
  // gives stays within the limit.
  EXPECT_TRUE(reponse_de_secours(longue).texte.size() <= TAILLE_REPONSE_MAX);

  // The object sits behind a thousand openings. It is first found without an Abandon, which proves
  // that the empty result further down comes from the request to stop and not from the text.
  const std::string cachee = "Voilà { pas ça " + std::string(1000, '{') + R"( puis {"texte":"là"})";
  ASSERT_TRUE(objet_json_dans_texte(cachee));
  Abandon parti;
  // Set before the search starts, so even a search that has just begun must give up.
  parti.demander();
  EXPECT_FALSE(objet_json_dans_texte(cachee, &parti));
  auto abandonnee = lire_reponse_manager(cachee, &parti);
  ASSERT_FALSE(abandonnee);
  // Giving up has its own reason, distinct from an unreadable reply, so a caller can tell the two
  // apart.
  EXPECT_EQ(abandonnee.error(), Erreur::agent("demande abandonnée"));
}

TEST(LectureReponse, Secours) {
  // The text is taken from the broken JSON by its key, with escapes decoded and outer spaces
  // removed; a blank "texte" lets "text" be tried. If no key gives anything, the prose before the
  // first brace is kept, and if there is none either, a fixed sentence is given.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {R"({"actions":[{"outil":"creer_arc","titre":"A"},{"outil":)"
       R"("x","texte":"Ligne\nSuite \"citée\""})",
       "Ligne\nSuite \"citée\""},
      {"```json\n{\"reponse\" :  \"  par reponse \", ", "par reponse"},
      {R"({"texte":"   ","text":"repli"})", "repli"},
      {"Un début de phrase {\"cassé", "Un début de phrase"},
      {"{ cassé",
       "Je n'ai pas réussi à faire ça avec ce modèle gratuit. Redis-le en plus petit, ou choisis un autre "
       "modèle dans Réglages › Mon IA."},
  };
  for (const auto& [texte, attendu] : cas) {
    SCOPED_TRACE(texte);
    const auto r = reponse_de_secours(texte);
    EXPECT_EQ(r.texte, attendu);
    // The first case holds a complete creer_arc action, and it is dropped all the same: a rescued
    // reply gives text and nothing to run.
    EXPECT_TRUE(r.actions.empty());
    EXPECT_TRUE(r.choix.empty());
    EXPECT_FALSE(r.question);
  }
}

TEST(LectureReponse, Relance) {
  const std::vector<MessageIa> avant = {{"system", "s"}, {"user", "u"}};
  // The retry is the earlier conversation, then the failed reply as the assistant's message, then
  // the correction as the user's.
  const auto relance = messages_de_relance(avant, "  " + std::string(5000, 'x'), "corrige");
  ASSERT_EQ(relance.size(), 4u);
  EXPECT_EQ(relance[0], avant[0]);
  EXPECT_EQ(relance[2].role, "assistant");
  // The failed reply is trimmed, then cut to 4000 characters with the ellipsis included: 5000 x's
  // become 3999 and "…".
  EXPECT_EQ(relance[2].content, std::string(3999, 'x') + "…");
  EXPECT_EQ(relance[3], (MessageIa{"user", "corrige"}));
  // The list passed in keeps its two messages; the retry is built as a new one.
  EXPECT_EQ(avant.size(), 2u);
}

// The text must be a JSON array, whose elements may be of different types.
std::vector<json::Json> choix_bruts(std::string_view texte) { return lire_json(texte).get<std::vector<json::Json>>(); }

// Puts a "*" after the label of an exact choice, so that one list of strings checks labels, order
// and the exact flag together.
std::vector<std::string> libelles(const std::vector<ChoixAgent>& choix) {
  std::vector<std::string> l;
  for (const auto& c : choix) l.push_back(c.libelle + (c.exact ? "*" : ""));
  return l;
}

TEST(LectureReponse, ChoixOfferts) {
  // Seven of the ten entries are usable. The label comes from "libelle", "label", "texte" or
  // "nom", a blank one giving way to the next, and the number 4 becomes "4". The last three are
  // dropped: an empty action list, an action without a tool, and an entry that is not an object.
  const auto sept = choix_bruts(
      R"([{"libelle":"a","actions":[{"outil":"x"}]},{"label":"b","actions":[{"tool":"x"}]},)"
      R"({"texte":"c","exact":true,"actions":[{"outil":"x"}]},{"nom":4,"actions":[{"outil":"x"}]},)"
      R"({"libelle":"  ","label":"e","actions":[{"outil":"x"}]},{"actions":[{"outil":"x"}]},{"libelle":"g","actions":[{"outil":"x"}]},)"
      R"({"libelle":"sans action","actions":[]},{"libelle":"illisible","actions":[{"pas":1}]},"texte"])");
  struct Cas {
    const char* nom;
    // Missing and empty give the same result: the model's own exact choice is then kept.
    std::optional<std::vector<json::Json>> locales;
    bool direct;
    std::vector<std::string> attendu;
  };
  const std::vector<json::Json> locales = {lire_json(R"({"outil":"creer_arc","titre":"A"})")};
  // The exact choice c moves to the front and the others keep their order, so a, b, 4 and e fill
  // the five places; the entry without a label and g fall off. With local actions, their own exact
  // choice takes the first place and c is removed, not moved down.
  const std::vector<Cas> cas = {
      {"l'exact devant, cinq au plus", std::nullopt, false, {"c*", "a", "b", "4", "e"}},
      {"direct : les exacts seuls", std::nullopt, true, {"c*"}},
      {"actions locales en tête, l'exact du modèle retiré",
       locales,
       false,
       {std::string(LIBELLE_EXACT) + "*", "a", "b", "4", "e"}},
      {"actions locales et direct", locales, true, {std::string(LIBELLE_EXACT) + "*"}},
      {"liste locale vide", std::vector<json::Json>{}, true, {"c*"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(libelles(assembler_choix(sept, c.locales, c.direct)), c.attendu);
  }
  // The exact choice carries the local actions as they were given, not those of the model's entry
  // it replaces.
  EXPECT_EQ(assembler_choix(sept, locales, true).front().actions, locales);
  // A choice with actions but no label is kept and shown as "…". It is tried alone because among
  // the seven it falls beyond the fifth place.
  EXPECT_EQ(libelles(assembler_choix(choix_bruts(R"([{"actions":[{"outil":"x"}]}])"), std::nullopt, false)),
            std::vector<std::string>{"…"});
}

}  // namespace
