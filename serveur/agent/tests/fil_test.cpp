// The thread as every agent route answers it: states shown, paging, the exact JSON with its
// nulls, the stored choices, storing an exchange, and starting a new thread.
#include <gtest/gtest.h>

#include "serveur/agent/echange.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/agent/tests/agent_outils.hpp"
#include "serveur/communs/discussions_agent.hpp"

using namespace zarn;
using namespace zarn::agent;
using test::BaseAgent;
using test::lire_json;

namespace {

// Writes the row straight into the table, past the trimming and cutting of garder_discussion, so a
// test gets exactly the text it gave. The default genre "aide" is one the thread shows; PagesDuFil
// passes another to get a row it must leave out.
std::int64_t echange(const BaseAgent& b, std::int64_t manga, const std::string& demande,
                     const std::string& genre = "aide") {
  return b.inserer(
      "INSERT INTO discussion (manga_id, genre, ecran, demande, reponse) VALUES (?1, ?2, 'écran', ?3, 'ok')",
      {BaseAgent::n(manga), genre, demande});
}

// Without a discussion the action stays unattached, the state in which garder_echange_agent
// receives the ids of a batch. The project is fixed to 1. The id returned follows the order of
// insertion, not rang, and JsonDuFil uses that difference.
std::int64_t action_stockee(const BaseAgent& b, std::optional<std::int64_t> discussion, std::int64_t rang,
                            const std::string& etat, std::optional<std::string> supplement = std::nullopt) {
  auto id = b.inserer(
      "INSERT INTO agent_action (manga_id, discussion_id, rang, outil, nom, etat) VALUES (1, ?1, ?2, 'outil', 'nom', "
      "?3)",
      {BaseAgent::n(discussion), BaseAgent::n(rang), etat});
  // The text is pasted between quotes into the SQL, so a supplement holding an apostrophe would
  // break the statement. With no supplement no agent_action_plus row is written at all.
  if (supplement)
    b.sql("INSERT INTO agent_action_plus (action_id, genre) VALUES (" + std::to_string(id) + ", '" + *supplement +
          "')");
  return id;
}

TEST(FilAgent, EtatMontre) {
  struct Cas {
    const char* etat;
    std::optional<std::string_view> supplement;
    EtatAction attendu;
  };
  // The supplement changes the state shown in two pairs only: "propose" with "a_confirmer", and
  // "navigation" with "info". Elsewhere it is ignored, so "fait" with "a_confirmer" stays fait. A
  // state that is unknown or empty is shown as refuse, even with "info" beside it.
  const std::vector<Cas> cas = {
      {"fait", std::nullopt, EtatAction::fait},
      {"fait", "a_confirmer", EtatAction::fait},
      {"annule", "info", EtatAction::annule},
      {"refuse", std::nullopt, EtatAction::refuse},
      {"propose", std::nullopt, EtatAction::propose},
      {"propose", "info", EtatAction::propose},
      {"propose", "a_confirmer", EtatAction::a_confirmer},
      {"navigation", std::nullopt, EtatAction::navigation},
      {"navigation", "a_confirmer", EtatAction::navigation},
      {"navigation", "info", EtatAction::info},
      {"inconnu", std::nullopt, EtatAction::refuse},
      {"", "info", EtatAction::refuse},
  };
  for (const auto& c : cas) EXPECT_EQ(etat_affiche(c.etat, c.supplement), c.attendu) << c.etat;
}

TEST(FilAgent, PagesDuFil) {
  BaseAgent b;
  // The default page holds the 30 newest exchanges, oldest first: of 45, numbers 16 to 45 are
  // shown and 45 - 30 = 15 are counted as older.
  for (int i = 1; i <= 45; ++i) echange(b, b.manga, "demande " + std::to_string(i));
  // These two rows are the newest, but one has another genre and the other belongs to project 2.
  // If either leaked in, the last request would not be "demande 45" and the older count would pass
  // 15.
  echange(b, b.manga, "revue", "bible");
  echange(b, 2, "ailleurs");
  const auto vue = b.ok([&](Connexion& c) { return lire_fil(c, b.manga); });
  ASSERT_EQ(vue.repliques.size(), 30u);
  EXPECT_EQ(vue.repliques.front().demande, "demande 16");
  EXPECT_EQ(vue.repliques.back().demande, "demande 45");
  EXPECT_EQ(vue.plus_anciennes, 15u);
  // lire_repliques takes the page size from its caller and returns the page with the number of
  // older exchanges: 40 shown, 5 left.
  const auto quarante = b.ok([&](Connexion& c) { return lire_repliques(c, b.manga, 40); });
  EXPECT_EQ(quarante.first.size(), 40u);
  EXPECT_EQ(quarante.second, 5u);

  // Exactly one full page is the boundary: 30 exchanges fill it and nothing older may be
  // announced. A second base keeps the 45 rows above out of the count.
  BaseAgent trente;
  for (int i = 1; i <= 30; ++i) echange(trente, trente.manga, "d");
  EXPECT_EQ(trente.ok([&](Connexion& c) { return lire_fil(c, trente.manga); }).plus_anciennes, 0u);
  // A project that does not exist is an error, unlike an existing project without exchanges, which
  // gives an empty thread.
  auto absent = trente.faire([&](Connexion& c) { return lire_fil(c, 99); });
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().genre, Erreur::Genre::Introuvable);
}

TEST(FilAgent, JsonDuFil) {
  BaseAgent b;
  const auto d1 = echange(b, b.manga, "crée");
  // No WHERE is needed while d1 is the only row, so this must run before d2 is inserted. The blank
  // question must come out as null, and the fixed date makes the exact JSON predictable.
  b.sql("UPDATE discussion SET question = '   ', cree_le = '2026-01-01T00:00:00Z'");
  // Rang 1 is stored before rang 0, so the ids run against the ranks. The expected JSON lists id 2
  // first, which shows that actions are ordered by rang.
  action_stockee(b, d1, 1, "propose", "a_confirmer");
  action_stockee(b, d1, 0, "navigation", "info");
  b.sql("UPDATE agent_action SET ou = 'arc 1' WHERE rang = 0");
  // The stored list mixes both accepted forms, an object and a [label, exact, actions] triple. The
  // object has no "exact" and reads as false; both forms come out as full objects.
  b.sql("INSERT INTO agent_choix (discussion_id, choix, pris) VALUES (" + std::to_string(d1) +
        R"(, '[{"libelle":"A","actions":[]},["B",true,[{"outil":"x"}]]]', 1))");
  const auto d2 = echange(b, b.manga, "et puis");
  b.sql("UPDATE discussion SET question = ' Laquelle ? ', cree_le = '2026-01-02T00:00:00Z' WHERE id = " +
        std::to_string(d2));
  // Stored choices that cannot be parsed give an empty list instead of failing the whole thread,
  // and pris, left unset, gives a null choix_pris.
  b.sql("INSERT INTO agent_choix (discussion_id, choix) VALUES (" + std::to_string(d2) + ", 'pas du json')");
  const auto vue = b.ok([&](Connexion& c) { return lire_fil(c, b.manga); });
  // The comparison is on the written text, so the order of the keys and the presence of each null
  // are checked, not just the values.
  EXPECT_EQ(
      json::ecrire(json::JsonOrdonne(vue)),
      R"({"repliques":[)"
      R"({"id":1,"demande":"crée","ecran":"écran","reponse":"ok","reponse_cle":null,"question":null,"actions":[)"
      R"({"id":2,"outil":"outil","nom":"nom","ou":"arc 1","note":null,"lien":null,"etat":"info"},)"
      R"({"id":1,"outil":"outil","nom":"nom","ou":null,"note":null,"lien":null,"etat":"a_confirmer"}],)"
      R"("cree_le":"2026-01-01T00:00:00Z","choix":[{"libelle":"A","exact":false,"actions":[]},)"
      R"({"libelle":"B","exact":true,"actions":[{"outil":"x"}]}],"choix_pris":1},)"
      // garde l'espace ordinaire : the question was written by SQL as it stands.
      R"({"id":2,"demande":"et puis","ecran":"écran","reponse":"ok","reponse_cle":null,"question":" Laquelle ? ","actions":[],)"
      R"("cree_le":"2026-01-02T00:00:00Z","choix":[],"choix_pris":null}],)"
      R"("plus_anciennes":0,"proposes":0,"aller":null})");
  BaseAgent vide;
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(vide.ok([&](Connexion& c) { return lire_fil(c, vide.manga); }))),
            R"({"repliques":[],"plus_anciennes":0,"proposes":0,"aller":null})");
}

TEST(FilAgent, ChoixStockes) {
  struct Cas {
    const char* texte;
    bool lisible;
    // Stays 0 for unreadable texts, where the loop does not look at it.
    std::size_t nombre = 0;
  };
  // In the object form "actions" must be a list while "exact" may be missing and extra keys are
  // ignored; a repeated key makes the text unreadable. The array form needs exactly three
  // elements. One bad choice rejects the whole list, but what the actions contain is not checked
  // here: 1, "x" and null pass.
  const std::vector<Cas> cas = {
      {R"([{"libelle":"A","actions":[]}])", true, 1},
      {R"([{"libelle":"A","exact":true,"actions":[1,"x",null],"autre":0}])", true, 1},
      {R"([["A",false,[]],{"libelle":"B","actions":[]}])", true, 2},
      {R"([])", true, 0},
      {R"([{"libelle":"A"}])", false},
      {R"([{"libelle":"A","actions":{}}])", false},
      {R"([{"libelle":"A","libelle":"B","actions":[]}])", false},
      {R"([["A",[]]])", false},
      {R"([["A",false,[],4]])", false},
      {R"({"libelle":"A","actions":[]})", false},
      {R"(pas du json)", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    auto lu = lire_choix(c.texte);
    EXPECT_EQ(lu.has_value(), c.lisible);
    if (lu) {
      EXPECT_EQ(lu->size(), c.nombre);
    }
  }
  // The action is given with "outil" before "b" and written with "b" first, since its keys come
  // out sorted; "exact" is written even when false.
  const std::vector<ChoixAgent> choix = {{"Oui", true, {lire_json(R"({"outil":"x","b":1})")}}, {"Non", false, {}}};
  EXPECT_EQ(
      ecrire_choix(choix),
      R"([{"libelle":"Oui","exact":true,"actions":[{"b":1,"outil":"x"}]},{"libelle":"Non","exact":false,"actions":[]}])");
  EXPECT_EQ(lire_choix(ecrire_choix(choix)), choix);
}

TEST(FilAgent, GarderDiscussion) {
  BaseAgent b;
  std::string demande;
  // "é" takes two bytes in UTF-8, so 4500 of them make 9000 bytes. A limit counted in bytes would
  // keep fewer than the 4000 characters expected below.
  for (int i = 0; i < 4500; ++i) demande += "é";
  const auto id = b.ok([&](Connexion& c) {
    return garder_discussion(c, b.manga, "aide", "  " + std::string(200, 'e'), demande, "  réponse  ");
  });
  // SQLite counts characters from 1, so substr(ecran, 119) gives the last two of 120. The ellipsis
  // is part of the limit: 119 characters and "…" for the screen, 3999 and "…" for the request.
  EXPECT_EQ(b.ligne("SELECT length(ecran), substr(ecran, 119), length(demande), substr(demande, 3999), reponse FROM "
                    "discussion WHERE id = " +
                    std::to_string(id)),
            "120|e…|4000|é…|réponse");
  auto vide = b.faire([&](Connexion& c) { return garder_discussion(c, b.manga, "aide", "", "d", " \n "); });
  ASSERT_FALSE(vide);
  EXPECT_EQ(vide.error(), Erreur::refuse("réponse vide"));
  // Still the single row of the first call: the refused one stored nothing.
  EXPECT_EQ(b.entier("SELECT count(*) FROM discussion"), 1);
}

TEST(FilAgent, GarderEchange) {
  BaseAgent b;
  const auto a1 = action_stockee(b, std::nullopt, 0, "propose");
  const auto a2 = action_stockee(b, std::nullopt, 1, "propose");
  const auto a3 = action_stockee(b, std::nullopt, 2, "propose", "a_confirmer");
  LotActions lot;
  lot.ids = {a1, a2, a3};
  lot.question = "De la lot ?";
  lot.aller = "#/m/1/histoire";
  lot.choix = {{"outil", false, {lire_json(R"({"outil":"x"})")}}};
  const auto vue = b.ok([&](Connexion& c) {
    // The reply is empty and no question is passed, so both must come from the batch; the screen
    // has two lines, of which one is kept.
    return garder_echange_agent(c, b.manga, "  demande  ", "Histoire\r\nsuite", "", std::nullopt, lot,
                                {{"modèle", false, {lire_json(R"({"outil":"y"})")}}});
  });
  // Only a1 and a2 count as proposed; a3 waits for a confirmation and is left out.
  EXPECT_EQ(vue.proposes, 2u);
  EXPECT_EQ(vue.aller, "#/m/1/histoire");
  ASSERT_EQ(vue.repliques.size(), 1u);
  const auto& r = vue.repliques[0];
  EXPECT_EQ(r.demande, "demande");
  EXPECT_EQ(r.ecran, "Histoire");
  EXPECT_EQ(r.reponse, "⚠️ À confirmer : c'est une suppression.");
  EXPECT_EQ(r.question, "De la lot ?");
  EXPECT_EQ(r.actions.size(), 3u);
  // Choices from the tools and from the model are joined, the tools' first.
  ASSERT_EQ(r.choix.size(), 2u);
  EXPECT_EQ(r.choix[0].libelle, "outil");
  EXPECT_EQ(r.choix[1].libelle, "modèle");

  // With neither reply nor actions the stored reply becomes "…", where garder_discussion would
  // refuse a blank one. The batch has no question, so the one passed is kept.
  const auto seul = b.ok([&](Connexion& c) {
    return garder_echange_agent(c, b.manga, "x", "", "  ", std::string("Ma question"), LotActions{}, {});
  });
  EXPECT_EQ(seul.repliques.back().reponse, "…");
  EXPECT_EQ(seul.repliques.back().question, "Ma question");
  EXPECT_EQ(seul.proposes, 0u);
  // The second exchange offers no choices and so adds no agent_choix row; the one counted belongs
  // to the first.
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_choix"), 1);
}

TEST(FilAgent, PremiereLigne) {
  // The line ends at "\n", and a "\r" before it or at the very end goes too, as do outer spaces.
  // 120 characters pass whole; 200 become 119 and "…", 120 in total.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"un\ndeux", "un"},
      {"un\r\ndeux", "un"},
      {"", ""},
      {"  seul  ", "seul"},
      {"fin\r", "fin"},
      {std::string(120, 'a'), std::string(120, 'a')},
      {std::string(200, 'a'), std::string(119, 'a') + "…"},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(premiere_ligne(texte), attendu) << texte;
}

TEST(FilAgent, NouveauFil) {
  BaseAgent b;
  // Starting anew before anything was said stores 0 as the marker.
  auto vide = b.ok([&](Connexion& c) { return nouveau_fil(c, b.manga); });
  EXPECT_EQ(b.entier("SELECT depuis FROM agent_fil WHERE manga_id = 1"), 0);
  for (int i = 0; i < 3; ++i) echange(b, b.manga, "vieux");
  // This row belongs to project 2 and gets the highest id of the table. The marker for project 1
  // must equal it, so it is taken over all discussions, not over the project's own.
  const auto autre = echange(b, 2, "ailleurs", "conseil");
  const auto vue = b.ok([&](Connexion& c) { return nouveau_fil(c, b.manga); });
  EXPECT_TRUE(vue.repliques.empty());
  EXPECT_EQ(vue.plus_anciennes, 0u);
  EXPECT_EQ(b.entier("SELECT depuis FROM agent_fil WHERE manga_id = 1"), autre);
  // Repeating the call with nothing new leaves the marker where it was.
  b.ok([&](Connexion& c) { return nouveau_fil(c, b.manga); });
  EXPECT_EQ(b.entier("SELECT depuis FROM agent_fil WHERE manga_id = 1"), autre);
  echange(b, b.manga, "neuf");
  const auto suite = b.ok([&](Connexion& c) { return lire_fil(c, b.manga); });
  ASSERT_EQ(suite.repliques.size(), 1u);
  EXPECT_EQ(suite.repliques[0].demande, "neuf");
  // The old exchanges are hidden, not deleted: three old rows and the new one remain.
  EXPECT_EQ(b.entier("SELECT count(*) FROM discussion WHERE manga_id = 1"), 4);
  auto absent = b.faire([&](Connexion& c) { return nouveau_fil(c, 99); });
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().genre, Erreur::Genre::Introuvable);
  // Three calls for project 1 share one row, and the failed call for project 99 left none.
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_fil"), 1);
  (void)vide;
}

}  // namespace
