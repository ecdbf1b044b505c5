// The chapter gap check: its user message and budgets, the strict reading of the model's reply
// with its rule fallbacks and counts, and the route's order of refusals.
#include "serveur/lectures/trous.hpp"

#include <gtest/gtest.h>

#include "serveur/bord/tests/lectures_outils.hpp"
#include "types/json_direct.hpp"

namespace zarn::test {
namespace {

// Lesson groups sit at the chapter number minus one, the same offset lire_chapitre_parcours
// applies, so HISTOIRE at index 3 is chapter 4.
const GroupeLecons& HEROS = GROUPES_LECONS[0];
const GroupeLecons& AUTRES = GROUPES_LECONS[1];
const GroupeLecons& HISTOIRE = GROUPES_LECONS[3];

// Sets only the text and the question index. Without an index the answer is tied to no question,
// and texte_trous then writes its line without the quoted question.
ReponseParcours reponse_de(std::string texte, std::optional<std::uint64_t> question = {}) {
  ReponseParcours r;
  r.idee.texte = std::move(texte);
  r.question = question;
  return r;
}

// Rebuilds the step heading exactly as texte_trous writes it, leading blank line included, so a
// change to that layout has to be made in both places.
std::string entete_etape(const Lecon& l) {
  return "\n[" + std::string(l.cle) + "] " + std::string(l.titre) + "\nRègle : " + std::string(l.principe) + "\n";
}

// Only one step is passed in. The two others have no entry at all and must still get their heading
// and the line saying that the author has not answered yet.
TEST(TexteTrous, ReponsesLesPlusRecentesDAbordEtEtapesSansReponse) {
  const MangaLu m{1, "Trous", std::nullopt};
  EtapeParcours faiblesse;
  faiblesse.cle = "heros.faiblesse";
  // Each answer takes a different path: 1 and 0 name real questions, the second has no question
  // and loses its outer blanks, and 7 lies past the lesson's question list, so its line drops the
  // question. The 1000 letters come out as 399 plus "…", which makes 400 characters.
  faiblesse.reponses = {reponse_de("Il ment", 1), reponse_de("  Il vole  "), reponse_de("hors liste", 7),
                        reponse_de(std::string(1000, 'a'), 0)};
  const std::string attendu =
      "Manga : Trous\n\nChapitre 1 du parcours : Le héros\nMéthode suivie : " + std::string(HEROS.methode) + "\n" +
      entete_etape(HEROS.lecons[0]) +
      "- L'auteur répond à « Qu'est-ce qui ne va pas chez ton héros au début ? » : " + std::string(399, 'a') +
      "…\n- L'auteur répond : hors liste\n- L'auteur répond : Il vole\n" +
      "- L'auteur répond à « Qui souffre de ce défaut, à part lui ? » : Il ment\n" + entete_etape(HEROS.lecons[1]) +
      "(l'auteur n'a pas encore répondu à cette étape)\n" + entete_etape(HEROS.lecons[2]) +
      "(l'auteur n'a pas encore répondu à cette étape)\n";
  EXPECT_EQ(texte_trous(m, HEROS, {faiblesse}), attendu);
}

// The steps are passed in reverse to show that the output follows the lesson order. The short
// answer to histoire.bataille leaves most of its share unused, yet histoire.plan gets no extra
// line from it.
TEST(TexteTrous, BudgetParEtapeSansEmprunt) {
  EtapeParcours plan;
  plan.cle = "histoire.plan";
  // The letter changes with i, so the nine lines expected below all differ (d back to a, then z
  // back to v) and a wrong order or a wrong cut shows.
  for (int i = 0; i < 30; ++i) plan.reponses.push_back(reponse_de(std::string(300, static_cast<char>('a' + i % 26))));
  EtapeParcours bataille;
  bataille.cle = "histoire.bataille";
  bataille.reponses = {reponse_de("court")};
  const auto texte = texte_trous({1, "M", std::nullopt}, HISTOIRE, {bataille, plan});
  // 3000 characters for the step: nine lines of 321, the newest.
  std::string lignes;
  // 9 × 321 = 2889 fits in 3000 while a tenth line would reach 3210, so indices 29 down to 21 stay
  // and the other 21 are only counted.
  for (int i = 29; i >= 21; --i)
    lignes += "- L'auteur répond : " + std::string(300, static_cast<char>('a' + i % 26)) + "\n";
  EXPECT_NE(texte.find(entete_etape(HISTOIRE.lecons[0]) + lignes + "(… et 21 réponse(s) plus ancienne(s))\n" +
                       entete_etape(HISTOIRE.lecons[1]) + "- L'auteur répond : court\n"),
            std::string::npos)
      << texte;
}

// Folds both outcomes into one string, the JSON or "erreur " and the message, so that one table
// can hold accepted and refused replies.
std::string remarques(std::string_view reponse, const GroupeLecons& groupe = HEROS) {
  const auto r = lire_trous_bruts(reponse, groupe);
  if (!r) return "erreur " + r.error().texte;
  return ecrire_remarques(*r);
}

TEST(LireTrousBruts, LectureStricteEtRegles) {
  const std::string desir = "Son désir : " + std::string(HEROS.lecons[2].principe);
  const std::string methode_heros(HEROS.methode), methode_autres(AUTRES.methode);
  struct Cas {
    const char* quoi;
    std::string reponse;
    const GroupeLecons* groupe;
    std::string attendu;
  };
  // The rule is given, so the step "x" is not looked up and regle_de stays null.
  const auto p = [](const std::string& t) { return R"({"etape":"x","texte":")" + t + R"(","regle":"R"})"; };
  std::string six_p, six_q, huit;
  for (int i = 1; i <= 6; ++i) {
    six_p += (i > 1 ? "," : "") + p("p" + std::to_string(i));
    six_q += (i > 1 ? "," : "") + p("q" + std::to_string(i));
  }
  // Six of each kind go in and four of each are expected, points ahead of questions even though
  // the reply lists the questions first.
  for (int i = 1; i <= 4; ++i)
    huit += std::string(i > 1 ? "," : "") + R"({"genre":"point","texte":"p)" + std::to_string(i) +
            R"(","regle":"R","regle_de":null})";
  for (int i = 1; i <= 4; ++i)
    huit += R"(,{"genre":"question","texte":"q)" + std::to_string(i) + R"(","regle":"R","regle_de":null})";
  // A missing list or member is accepted and an unknown member skipped, but a null, a number, an
  // object in place of a list or a repeated list refuses the whole reply. Filling an empty rule
  // needs the exact key of a step of the same chapter: "heros.desir" works under HEROS, but under
  // AUTRES it falls back to the method, as does the title "Son désir".
  const Cas cas[] = {
      {"listes vides", R"( {"questions":[],"points":[]} )", &HEROS, R"({"remarques":[]})"},
      {"objet vide", "{}", &HEROS, R"({"remarques":[]})"},
      {"quatre et quatre, points d'abord", R"({"questions":[)" + six_q + R"(],"points":[)" + six_p + "]}", &HEROS,
       R"({"remarques":[)" + huit + "]}"},
      {"texte blanc sauté", R"({"points":[{"texte":"  "},{"texte":" a ","regle":" r "}]})", &HEROS,
       R"({"remarques":[{"genre":"point","texte":"a","regle":"r","regle_de":null}]})"},
      {"règle de l'étape", R"({"points":[{"etape":" heros.desir ","texte":"a","regle":" "}]})", &HEROS,
       R"({"remarques":[{"genre":"point","texte":"a","regle":")" + desir + R"(","regle_de":"heros.desir"}]})"},
      {"étape d'un autre chapitre", R"({"questions":[{"etape":"heros.desir","texte":"a"}]})", &AUTRES,
       R"({"remarques":[{"genre":"question","texte":"a","regle":")" + methode_autres + R"(","regle_de":"methode"}]})"},
      {"titre au lieu de la clé", R"({"questions":[{"etape":"Son désir","texte":"a"}]})", &HEROS,
       R"({"remarques":[{"genre":"question","texte":"a","regle":")" + methode_heros + R"(","regle_de":"methode"}]})"},
      {"membre inconnu ignoré", R"({"remarques":[{"texte":"a"}],"questions":[{"texte":"q","x":null}]})", &HEROS,
       R"({"remarques":[{"genre":"question","texte":"q","regle":")" + methode_heros + R"(","regle_de":"methode"}]})"},
      {"clôture de code", "```json\n{}\n```", &HEROS, "erreur réponse illisible"},
      {"phrase avant", "Voici : {}", &HEROS, "erreur réponse illisible"},
      {"second document", "{} {}", &HEROS, "erreur réponse illisible"},
      {"étape nulle", R"({"points":[{"etape":null,"texte":"a"}]})", &HEROS, "erreur réponse illisible"},
      {"texte nombre", R"({"points":[{"texte":3}]})", &HEROS, "erreur réponse illisible"},
      {"points deux fois", R"({"points":[],"points":[]})", &HEROS, "erreur réponse illisible"},
      {"points objet", R"({"points":{}})", &HEROS, "erreur réponse illisible"},
  };
  for (const auto& c : cas) EXPECT_EQ(remarques(c.reponse, *c.groupe), c.attendu) << c.quoi;
}

// The example object in the prompt has to pass the same reader as the model's answer. It holds one
// question and one point, hence 2.
TEST(TacheTrous, LaFormeDemandeeEstLue) {
  const auto r = lire_trous_bruts(forme_demandee(TACHE_TROUS), HEROS);
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_EQ(r->size(), 2u);
}

struct Trous : BaseLectures {
  std::int64_t m = manga("Trous");
  // The number is text so that a value such as "deux" can be sent; a manga_id of 0 means the
  // fixture's own project.
  std::string chemin(const std::string& numero, std::int64_t manga_id = 0) const {
    return "/api/mangas/" + std::to_string(manga_id ? manga_id : m) + "/histoire/chapitres/" + numero + "/trous";
  }
  void repondre_a(const std::string& etape, const std::string& texte, const std::string& statut = "brouillon") const {
    reponse(m, idee(m, texte, statut), etape);
  }
};

TEST(RouteTrous, RefusDansLOrdre) {
  Trous b;
  struct Cas {
    const char* quoi;
    std::string chemin;
    bool avec_ia;
    int statut;
  };
  b.repondre_a("heros.faiblesse", "rangée ailleurs", "reserve");  // not an answer any more
  b.repondre_a("autres.allie", "Kael");
  // Chapter 1 has only an idea in "reserve", so it counts as unanswered. Its row without a model
  // expects 422 and not 503, which pins the check of the answers ahead of the check of the model.
  const Cas cas[] = {
      {"chapitre 0", b.chemin("0"), true, 404},
      {"chapitre 6", b.chemin("6"), true, 404},
      {"manga absent", b.chemin("1", 999), true, 404},
      {"sans réponse, avec modèle", b.chemin("1"), true, 422},
      {"sans réponse, sans modèle", b.chemin("1"), false, 422},
      {"avec réponse, sans modèle", b.chemin("2"), false, 503},
  };
  for (const auto& c : cas) EXPECT_EQ(b.poster(c.chemin, c.avec_ia).statut, c.statut) << c.quoi;
  EXPECT_EQ(corps_json(b.poster(b.chemin("1")))["code"], RIEN_A_RELIRE);
  EXPECT_EQ(corps_json(b.poster(b.chemin("1")))["message"],
            "Je n'ai encore rien à relire ici. Réponds d'abord à une question de ce chapitre.");
  // Neither value reads as an unsigned number, so the URL itself is refused with 400, whereas 0
  // and 6 parse and end in 404.
  for (const char* numero : {"-1", "deux"}) {
    const auto r = b.poster(b.chemin(numero));
    EXPECT_EQ(r.statut, 400) << numero;
    EXPECT_TRUE(r.corps.starts_with("Invalid URL")) << r.corps;
  }
  // No refusal above may cost a model call or leave a discussion row.
  EXPECT_TRUE(b.ia->appels().empty());
  EXPECT_EQ(b.discussions(), 0);
}

TEST(RouteTrous, MessagesRemarquesEtHistorique) {
  Trous b;
  b.repondre_a("autres.allie", "Kael aide Rin");
  // The point comes without a rule and gets its lesson's, with the key in regle_de; the question
  // brings its own rule, so its regle_de stays null although its step is named.
  b.ia->repondre(R"({"points":[{"etape":"autres.allie","texte":"Kael ne dit jamais non."}],
                     "questions":[{"etape":"autres.adversaire","texte":"Qui s'oppose à Rin ?","regle":"L'adversaire"}]})");
  const auto r = b.poster(b.chemin("2"));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"({"remarques":[{"genre":"point","texte":"Kael ne dit jamais non.","regle":"L'allié : )" +
                         std::string(AUTRES.lecons[1].principe) +
                         R"(","regle_de":"autres.allie"},{"genre":"question","texte":"Qui s'oppose à Rin ?",)"
                         R"("regle":"L'adversaire","regle_de":null}]})");
  const auto appels = b.ia->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  EXPECT_TRUE(appels[0].messages[0].content.ends_with(TACHE_TROUS));
  // The expected user message is rebuilt from a fresh read, which works because the route leaves
  // the answers as they were. The next check looks for the answer itself, so an empty chapter
  // could not pass unnoticed.
  const auto x = b.valeur(b.faire([&](Connexion& c) { return lire_chapitre_parcours(c, b.m, 2); }));
  EXPECT_EQ(appels[0].messages[1], (MessageIa{"user", texte_trous(x.manga, AUTRES, x.etapes)}));
  EXPECT_NE(appels[0].messages[1].content.find("\n- L'auteur répond : Kael aide Rin\n"), std::string::npos);
  EXPECT_EQ(b.derniere_discussion(),
            "trous|Mode Histoire, chapitre 2|Cherche les trous|- Kael ne dit jamais non.\n- Qui s'oppose à Rin ?");

  // Nothing retained: 200 and no row; an unreadable reply or a model failure: its error, no row.
  const auto avant = b.discussions();
  // The only remark has a blank text and is dropped, which leaves an empty list.
  b.ia->repondre(R"({"questions":[{"texte":" "}]})");
  EXPECT_EQ(b.poster(b.chemin("2")).corps, R"({"remarques":[]})");
  // The object in a code fence is read; a reply of the wrong form is not.
  b.ia->repondre("Voici :\n```json\n{}\n```");
  EXPECT_EQ(b.poster(b.chemin("2")).corps, R"({"remarques":[]})");
  b.ia->repondre(R"({"points":{}})");
  EXPECT_EQ(code_erreur(b.poster(b.chemin("2"))), "agent_muet");
  // An error raised by the chat object goes through to the reply with its own status, the same 503
  // as when there is no model.
  b.ia->echouer(Erreur::cle_agent());
  EXPECT_EQ(b.poster(b.chemin("2")).statut, 503);
  EXPECT_EQ(b.discussions(), avant);
}

}  // namespace
}  // namespace zarn::test
