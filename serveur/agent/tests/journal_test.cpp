// The undo journal on the full migrated schema: what an action changed is reversed exactly, a
// refused action leaves nothing, the replay runs only the writes it may run, the sync triggers see
// an undo as ordinary changes, and an undo that would take the author's later work along is
// refused without changing anything.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "serveur/agent/actions.hpp"
#include "serveur/agent/decisions.hpp"
#include "serveur/agent/echange.hpp"
#include "serveur/agent/journal.hpp"
#include "serveur/agent/tests/agent_outils.hpp"
#include "types/hexa.hpp"
#include "types/texte.hpp"

using namespace zarn;
using namespace zarn::agent;
using test::action;
using test::BaseAgent;

namespace {

// Runs the actions as one exchange and gives the ids of their rows.
std::vector<std::int64_t> lancer(const BaseAgent& b, std::vector<json::Json> actions, bool confirme = true) {
  return b.ok([&](Connexion& c) { return executer_actions(c, b.manga, actions, {}, 0, b.contexte(confirme)); }).ids;
}

Resultat<void> annuler(const BaseAgent& b, std::vector<std::int64_t> ids) {
  return b.faire([&](Connexion& c) { return annuler_actions(c, ids); });
}

std::string chapitres(const BaseAgent& b) {
  return b.ligne(
      "SELECT group_concat(id || ':' || arc_id || ':' || rang || ':' || titre, ', ') FROM (SELECT * FROM chapitre "
      "ORDER BY id)");
}

TEST(JournalAgent, AnnulerUneEcriture) {
  struct Cas {
    const char* nom;
    std::string action;
    std::string apres;
  };
  const std::vector<Cas> cas = {
      {"ajout", R"({"outil":"creer_chapitre","arc":1,"titre":"Le duel"})", "1:1:1:Le port, 2:1:9:Le duel"},
      {"modification", R"({"outil":"renommer","id":1,"titre":"La rade"})", "1:1:1:La rade"},
      {"retrait", R"({"outil":"retirer","cible":"Le port"})", "<NULL>"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseAgent b;
    const std::string avant = chapitres(b);
    const auto ids = lancer(b, {action(c.action)});
    EXPECT_EQ(b.ligne("SELECT etat FROM agent_action"), "fait");
    EXPECT_EQ(chapitres(b), c.apres);
    EXPECT_GT(b.entier("SELECT count(*) FROM agent_annule"), 0);
    ASSERT_TRUE(annuler(b, ids));
    EXPECT_EQ(chapitres(b), avant);
    EXPECT_EQ(b.entier("SELECT count(*) FROM agent_annule"), 0);
  }
}

TEST(JournalAgent, RefusDefaitLesChangementsPartiels) {
  BaseAgent b;
  const std::string avant = chapitres(b);
  lancer(b, {action(R"({"outil":"inserer_puis_refuser"})"), action(R"({"outil":"sql_faux"})"),
             action(R"({"outil":"creer_fiche","nom":"Rin"})")});
  EXPECT_EQ(chapitres(b), avant);
  EXPECT_EQ(b.ligne("SELECT group_concat(etat || '|' || coalesce(note, ''), ' / ') FROM (SELECT * FROM agent_action "
                    "ORDER BY rang)"),
            "refuse|Je refuse après coup. / refuse|Un problème est survenu. Rien n'a été perdu. / fait|");
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_annule WHERE action_id IN (1, 2)"), 0);
  EXPECT_EQ(b.ligne("SELECT nom FROM fiche"), "Rin");
}

// A tool that fails outside SQLite ends the request, but its journal does not stay open: the
// author's next change is nobody's, and what the tool wrote stays undoable from the thread.
TEST(JournalAgent, JournalFermeQuoiQuIlArrive) {
  BaseAgent b;
  auto r = b.faire([&](Connexion& c) {
    return executer_actions(c, b.manga, {action(R"({"outil":"exception"})")}, {}, 0, b.contexte());
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(b.entier("SELECT count(*) FROM temp.zarn_journal"), 0);
  b.sql("UPDATE chapitre SET titre = 'Par l''auteur'");
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_annule WHERE inverse LIKE '%chapitre%'"), 0);
  EXPECT_EQ(b.ligne("SELECT etat FROM agent_action"), "refuse");
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche WHERE nom = 'Fantôme'"), 1);
  ASSERT_TRUE(b.faire([&](Connexion& c) { return defaire_action(c, b.manga, 1, false); }));
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche WHERE nom = 'Fantôme'"), 0);
  EXPECT_EQ(b.ligne("SELECT etat FROM agent_action"), "annule");

  // A row left behind in the journal table is cleared before the next action records anything.
  b.sql("INSERT INTO temp.zarn_journal (action_id) VALUES (1)");
  lancer(b, {action(R"({"outil":"creer_fiche","nom":"Kai"})")});
  EXPECT_EQ(b.ligne("SELECT group_concat(DISTINCT action_id) FROM agent_annule"), "2");
  EXPECT_EQ(b.entier("SELECT count(*) FROM temp.zarn_journal"), 0);
}

// A tool that leaves a statement writing makes the undo of a later refusal fail at its commit: a
// fault of this program, told as one and not as another program's lock. The run stops there, the
// exchange is stored and says what stopped it; the actions after it get no row.
TEST(JournalAgent, EcritureLaisseeEnCoursArreteLesActions) {
  BaseAgent b;
  const VueFil vue = b.ok([&](Connexion& c) -> Resultat<VueFil> {
    const LotActions lot =
        TRY(executer_actions(c, b.manga,
                             {action(R"({"outil":"ecriture_en_cours"})"), action(R"({"outil":"inserer_puis_refuser"})"),
                              action(R"({"outil":"creer_fiche","nom":"Kai"})")},
                             {}, 0, b.contexte()));
    EXPECT_EQ(lot.ids.size(), 2u);
    if (!lot.arret) return Echec(Erreur::interne("le lot devait s'arrêter"));
    EXPECT_FALSE(base_occupee(*lot.arret));
    EXPECT_EQ(message_erreur(*lot.arret).code, "interne");
    return garder_echange_agent(c, b.manga, "Fais tout.", "Histoire", "Tout est fait.", std::nullopt, lot, {});
  });
  ASSERT_EQ(vue.repliques.size(), 1u);
  const std::string interne(message_erreur(Erreur::interne("")).message);
  // The failed commit's rollback takes back everything since the statement was left writing: the
  // sheet it wrote and the later rows. What stays is consistent: the first row, refused.
  ASSERT_EQ(vue.repliques[0].actions.size(), 1u);
  EXPECT_EQ(vue.repliques[0].actions[0].etat, EtatAction::refuse);
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche WHERE nom = 'Reste'"), 0);
  EXPECT_TRUE(vue.repliques[0].reponse.ends_with(interne)) << vue.repliques[0].reponse;
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_action WHERE discussion_id IS NULL"), 0);
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche WHERE nom = 'Kai'"), 0);
}

TEST(JournalAgent, InstructionsForgees) {
  BaseAgent b;
  const auto fichier = b.donnees.chemin() / "vole.sqlite";
  const std::vector<std::string> forgees = {
      "ATTACH DATABASE '" + fichier.string() + "' AS vol",
      "DELETE FROM chapitre WHERE rowid = 1; DROP TABLE manga",
      "PRAGMA foreign_keys = OFF",
      "DROP TABLE idee",
      "CREATE TABLE piege (x)",
      "DELETE FROM agent_action",
      "UPDATE synchro_ligne SET efface = 1",
      "SELECT 1",
      "DELETE FROM chapitre WHERE rowid = (SELECT max(id) FROM chapitre)",
      "UPDATE chapitre SET titre = hex(randomblob(4))",
      "INSERT INTO temp.zarn_journal VALUES (1)",
      "",
  };
  const auto ids = lancer(b, {action(R"({"outil":"creer_fiche","nom":"Rin"})")});
  for (const auto& forgee : forgees) {
    SCOPED_TRACE(forgee);
    // The forged row is the oldest, so the action's genuine reversal runs first and must come back.
    b.sql("DELETE FROM agent_annule WHERE inverse NOT LIKE 'DELETE FROM \"fiche\"%'");
    const auto vraie = b.ligne("SELECT inverse FROM agent_annule");
    b.sql("DELETE FROM agent_annule");
    b.inserer("INSERT INTO agent_annule (action_id, inverse) VALUES (?1, ?2)", {BaseAgent::n(ids[0]), forgee});
    b.inserer("INSERT INTO agent_annule (action_id, inverse) VALUES (?1, ?2)", {BaseAgent::n(ids[0]), vraie});
    auto r = annuler(b, ids);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
    EXPECT_EQ(b.entier("SELECT count(*) FROM fiche WHERE nom = 'Rin'"), 1);
    EXPECT_EQ(b.entier("SELECT count(*) FROM chapitre"), 1);
    EXPECT_EQ(b.entier("SELECT count(*) FROM agent_annule"), 2);
    EXPECT_EQ(b.entier("SELECT count(*) FROM pragma_database_list WHERE name = 'vol'"), 0);
    EXPECT_EQ(b.entier("PRAGMA foreign_keys"), 1);
    EXPECT_FALSE(std::filesystem::exists(fichier));
  }
}

// Undoing a sheet that sync already sent deletes it like the author would: a tombstone to send.
TEST(JournalAgent, AnnulerUneFicheEnvoyee) {
  BaseAgent b;
  const auto ids = lancer(b, {action(R"({"outil":"creer_fiche","nom":"Rin"})")});
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_annule WHERE inverse LIKE '%synchro%'"), 0);
  b.sql("UPDATE synchro_ligne SET sale = 0");
  const auto identite = b.ligne("SELECT uuid FROM synchro_ligne WHERE table_nom = 'fiche'");
  ASSERT_TRUE(annuler(b, ids));
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche"), 0);
  EXPECT_EQ(b.ligne("SELECT uuid, rowid_local, efface, sale FROM synchro_ligne WHERE table_nom = 'fiche'"),
            identite + "|<NULL>|1|1");
}

TEST(JournalAgent, ChangementsDepuisLAction) {
  struct Cas {
    const char* nom;
    std::string action;
    std::string apres_auteur;  // SQL the author runs after the action
  };
  const std::vector<Cas> cas = {
      {"un chapitre où l'auteur a écrit des scènes", R"({"outil":"creer_chapitre","arc":1,"titre":"Le duel"})",
       "INSERT INTO scene (manga_id, chapitre_id, rang, titre) VALUES (1, 2, 0, 'Ma scène')"},
      {"un chapitre renommé par l'auteur", R"({"outil":"creer_chapitre","arc":1,"titre":"Le duel"})",
       "UPDATE chapitre SET titre = 'Mon duel' WHERE id = 2"},
      {"un renommage que l'auteur a repris", R"({"outil":"renommer","id":1,"titre":"La rade"})",
       "UPDATE chapitre SET titre = 'Le quai' WHERE id = 1"},
      {"un retrait dont l'arc a disparu", R"({"outil":"retirer","cible":"Le port"})", "DELETE FROM arc WHERE id = 1"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseAgent b;
    lancer(b, {action(c.action)});
    b.sql(c.apres_auteur);
    const std::string chapitres_avant = chapitres(b);
    const auto scenes = b.entier("SELECT count(*) FROM scene");
    const auto journal = b.entier("SELECT count(*) FROM agent_annule");
    auto r = b.faire([&](Connexion& c2) { return defaire_action(c2, b.manga, 1, false); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Erreur::refuse(std::string(PHRASE_DEPENDANCES)));
    EXPECT_EQ(chapitres(b), chapitres_avant);
    EXPECT_EQ(b.entier("SELECT count(*) FROM scene"), scenes);
    EXPECT_EQ(b.entier("SELECT count(*) FROM agent_annule"), journal);
    EXPECT_EQ(b.ligne("SELECT etat FROM agent_action"), "fait");
  }
}

// A commit that fails for another reason than a broken foreign key (refused here by a hook, as a
// full disk or a damaged file would fail it) is the database's failure, not the author's later
// work; nothing is undone.
TEST(JournalAgent, CommitQuiEchoueAutrement) {
  BaseAgent b;
  const auto ids = lancer(b, {action(R"({"outil":"renommer","id":1,"titre":"La rade"})")});
  const std::string apres = chapitres(b);
  const auto journal = b.entier("SELECT count(*) FROM agent_annule");
  auto r = b.faire([&](Connexion& c) {
    sqlite3_commit_hook(
        c.poignee(), [](void*) { return 1; }, nullptr);
    auto annule = annuler_actions(c, ids);
    sqlite3_commit_hook(c.poignee(), nullptr, nullptr);
    return annule;
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base) << r.error().texte;
  EXPECT_NE(r.error().texte, PHRASE_DEPENDANCES);
  EXPECT_EQ(chapitres(b), apres);
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_annule"), journal);
}

// A removal that detached the author's scenes gives them back their chapter when undone.
TEST(JournalAgent, AnnulerUnRetraitEnCascade) {
  BaseAgent b;
  b.sql("INSERT INTO scene (manga_id, chapitre_id, rang, titre) VALUES (1, 1, 0, 'Sur le quai')");
  b.sql("INSERT INTO curseur (manga_id, chapitre_id) VALUES (1, 1)");
  const auto ids = lancer(b, {action(R"({"outil":"retirer","cible":"Le port"})")});
  EXPECT_EQ(b.ligne("SELECT coalesce(chapitre_id, 'nul') FROM scene"), "nul");
  EXPECT_EQ(b.entier("SELECT count(*) FROM curseur"), 0);
  ASSERT_TRUE(annuler(b, ids));
  EXPECT_EQ(chapitres(b), "1:1:1:Le port");
  EXPECT_EQ(b.ligne("SELECT chapitre_id FROM scene"), "1");
  EXPECT_EQ(b.ligne("SELECT chapitre_id FROM curseur"), "1");
}

// Two actions on one row, undone newest first, give the row back as it was before both.
TEST(JournalAgent, DeuxActionsSurUneLigne) {
  BaseAgent b;
  const auto premiere = lancer(b, {action(R"({"outil":"renommer","id":1,"titre":"A"})")});
  const auto seconde = lancer(b, {action(R"({"outil":"renommer","id":1,"titre":"B"})")});
  EXPECT_FALSE(annuler(b, premiere));
  ASSERT_TRUE(annuler(b, {seconde[0], premiere[0]}));
  EXPECT_EQ(chapitres(b), "1:1:1:Le port");
}

// Every reversal names one row: a statement planted in the journal that changes several (here,
// another project's whole story) is refused, and the undo changes nothing.
TEST(JournalAgent, InverseSurPlusieursLignesRefusee) {
  BaseAgent b;
  const auto arc2 = b.BaseHistoire::arc(2, 1, std::nullopt, "Son arc");
  b.BaseHistoire::chapitre(arc2, 1, "Un");
  b.BaseHistoire::chapitre(arc2, 2, "Deux");
  const auto ids = lancer(b, {action(R"({"outil":"creer_fiche","nom":"Rin"})")});
  const auto avant = b.ligne("SELECT group_concat(id || titre) FROM chapitre");
  b.inserer("INSERT INTO agent_annule (action_id, inverse) VALUES (?1, ?2)",
            {BaseAgent::n(ids[0]), "DELETE FROM chapitre WHERE arc_id = " + std::to_string(arc2)});
  for (const bool tout : {false, true}) {
    auto r = b.faire([&](Connexion& c) { return defaire_action(c, b.manga, ids[0], tout); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
    EXPECT_EQ(b.ligne("SELECT group_concat(id || titre) FROM chapitre"), avant);
    EXPECT_EQ(b.entier("SELECT count(*) FROM fiche WHERE nom = 'Rin'"), 1);
    EXPECT_EQ(b.ligne("SELECT etat FROM agent_action"), "fait");
  }
}

// Whatever bytes a row holds, an undo gives them back exactly: NUL, control characters, quotes
// and a text of a megabyte, written by the author before the action changed them. What an
// action writes itself comes without control characters, and goes again with the undo.
TEST(JournalAgent, TousLesOctetsReviennent) {
  using namespace std::string_literals;
  const std::vector<std::pair<const char*, std::string>> cas = {
      {"NUL", "A\0B"s},
      {"contrôles", "a\x01b\x1b[0m\r\x7f\u0085'\"c\td\ne"s},
      {"NUL au bout", "fin\0"s},
      {"un mégaoctet", std::string(1024 * 1024 - 3, 'x') + "\0é"s},
  };
  for (const auto& [nom, texte] : cas) {
    SCOPED_TRACE(nom);
    BaseAgent b;
    ASSERT_TRUE(b.faire([&](Connexion& c) -> Resultat<void> {
      SQLite::Statement st(c, "UPDATE chapitre SET titre = ?1 WHERE id = 1");
      st.bind(1, texte);
      st.exec();
      return {};
    }));
    const auto octets = [&](const std::string& sql) { return b.ligne("SELECT lower(hex(CAST(" + sql + " AS BLOB)))"); };
    const auto avant = octets("(SELECT titre FROM chapitre WHERE id = 1)");
    ASSERT_EQ(avant, en_hexa(texte));
    // One exchange: a sheet named with the text, then the chapter renamed.
    json::Json fiche = json::Json{{"outil", "creer_fiche"}};
    fiche["nom"] = texte;
    const auto vue = b.ok([&](Connexion& c) -> Resultat<VueFil> {
      auto lot = TRY(executer_actions(c, b.manga, {fiche, action(R"({"outil":"renommer","id":1,"titre":"Neuf"})")}, {},
                                      0, b.contexte(true)));
      return garder_echange_agent(c, b.manga, "demande", "Histoire", "", std::nullopt, lot, {});
    });
    EXPECT_EQ(octets("(SELECT nom FROM fiche)"), en_hexa(sans_controles(texte)));
    const auto premiere = vue.repliques.back().actions.front().id;
    const auto seconde = vue.repliques.back().actions.back().id;
    // The rename alone, then what is left of the exchange.
    ASSERT_TRUE(b.faire([&](Connexion& c) { return defaire_action(c, b.manga, seconde, false); }));
    EXPECT_EQ(octets("(SELECT titre FROM chapitre WHERE id = 1)"), avant);
    EXPECT_EQ(b.entier("SELECT count(*) FROM fiche"), 1);
    ASSERT_TRUE(b.faire([&](Connexion& c) { return defaire_action(c, b.manga, premiere, true); }));
    EXPECT_EQ(b.entier("SELECT count(*) FROM fiche"), 0);
    EXPECT_EQ(octets("(SELECT titre FROM chapitre WHERE id = 1)"), avant);
    EXPECT_EQ(b.entier("SELECT count(*) FROM agent_annule"), 0);
  }
}

}  // namespace
