// The action runner: rows and ranks, the cap per exchange, proposals for destructive actions
// with their target fixed when proposed, the outcomes written on the rows, and the summary text.
#include <gtest/gtest.h>

#include "serveur/agent/actions.hpp"
#include "serveur/agent/decisions.hpp"
#include "serveur/agent/tests/agent_outils.hpp"
#include "serveur/outils_agent/arguments.hpp"

using namespace zarn;
using namespace zarn::agent;
using test::action;
using test::BaseAgent;

namespace {

// Runs a batch and unwraps the result, so a database error fails the test while a refused action
// does not. `confirme` goes into the context and lets a removal run without waiting for a yes.
LotActions lancer(const BaseAgent& b, std::vector<json::Json> actions, std::size_t premier_rang = 0,
                  bool confirme = false, std::string ecran = {}) {
  return b.ok([&](Connexion& c) {
    return executer_actions(c, b.manga, actions, {}, premier_rang, b.contexte(confirme, std::move(ecran)));
  });
}

// Flattens the rows in id order, fields split by "|" and rows by " / ". The coalesce calls matter:
// in SQL a NULL makes the whole concatenation NULL, and group_concat would then silently skip that
// row.
std::string rangees(const BaseAgent& b) {
  return b.ligne(
      "SELECT group_concat(rang || '|' || outil || '|' || nom || '|' || coalesce(ou, '-') || '|' || coalesce(note, "
      "'-') || '|' || "
      "coalesce(lien, '-') || '|' || etat, ' / ') FROM (SELECT * FROM agent_action ORDER BY id)");
}

// Keys are tried in the order given. A null or an object passes the turn to the next key, but a
// blank text ends the search: "   " gives nothing even though "titre" holds "Kai". Numbers come
// back as text, and a root that is not an object gives nothing.
TEST(ActionsAgent, ArgumentTexte) {
  struct Cas {
    const char* action;
    std::optional<std::string> attendu;
  };
  const std::vector<Cas> cas = {
      {R"({"nom":"  Rin  ","titre":"Kai"})", "Rin"},
      {R"({"nom":"   ","titre":"Kai"})", std::nullopt},
      {R"({"nom":7,"titre":"Kai"})", "7"},
      {R"({"nom":2.5})", "2.5"},
      {R"({"nom":null,"titre":"Kai"})", "Kai"},
      {R"({"nom":true,"titre":["x"],"autre":"y"})", std::nullopt},
      {R"({"nom":{},"titre":" Kai "})", "Kai"},
      {R"({})", std::nullopt},
      {R"(["nom"])", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(argument_texte(action(c.action), {"nom", "titre"}), c.attendu) << c.action;
}

TEST(ActionsAgent, RangsEtPlafond) {
  BaseAgent b;
  std::vector<json::Json> cinq(5, action(R"({"outil":"creer_fiche","nom":"Rin"})"));
  // Ranks stop at 39: five actions starting at rank 38 leave room for two, and the other three are
  // neither run nor stored, hence two sheets. Starting at 40 leaves room for none.
  EXPECT_EQ(lancer(b, cinq, 38).ids.size(), 2u);
  EXPECT_EQ(b.ligne("SELECT group_concat(rang) FROM agent_action"), "38,39");
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche"), 2);
  EXPECT_TRUE(lancer(b, cinq, 40).ids.empty());
  std::vector<json::Json> cinquante(50, action(R"({"outil":"lister"})"));
  EXPECT_EQ(lancer(b, cinquante).ids.size(), ACTIONS_PAR_ECHANGE);
  // The 2 rows from the first batch, 0 from the second and 40 from the third.
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_action"), 42);
}

// One batch of eight actions with differing outcomes. Each gets its row at its own rank, and a
// refusal does not stop the actions after it. The tool's name is also read from "tool" or
// "action", as ranks 2 and 3 show.
TEST(ActionsAgent, Issues) {
  BaseAgent b;
  const auto lot =
      lancer(b,
             {action(R"({"titre":"sans nom"})"), action(R"({"outil":"chapitre_nouveau"})"),
              action(R"({"tool":"demander"})"), action(R"({"action":"aller"})"), action(R"({"outil":"lister"})"),
              action(R"({"outil":"proposer"})"), action(R"({"outil":"creer_chapitre","arc":1,"titre":"Duel"})"),
              action(R"({"outil":"creer_chapitre","arc":99,"titre":"Perdu"})")},
             0, false, "#/m/1/histoire");
  EXPECT_EQ(lot.ids.size(), 8u);
  // Question, destination and choices are gathered on the batch itself, beside the rows, for the
  // caller to pass on.
  EXPECT_EQ(lot.question, "Lequel ?");
  EXPECT_EQ(lot.aller, "#/m/1/histoire");
  ASSERT_EQ(lot.choix.size(), 2u);
  EXPECT_EQ(lot.choix[1].libelle, "Le second");
  EXPECT_FALSE(lot.choix[1].exact);
  EXPECT_EQ(lot.choix[1].actions, std::vector<json::Json>{action(R"({"outil":"aller","vers":"2"})")});
  // With no tool name there is nothing to label the row with, so `nom` holds the action's JSON,
  // with the request's screen added under "_ecran".
  EXPECT_EQ(b.ligne("SELECT nom || ' ~ ' || note FROM agent_action WHERE rang = 0"),
            R"({"_ecran":"#/m/1/histoire","titre":"sans nom"} ~ Action sans outil.)");
  // Only the start and the final period are checked, so the suggested commands may change with the
  // catalogue. Underscores in the unknown name are shown as spaces.
  const auto note_inconnu = b.ligne("SELECT note FROM agent_action WHERE rang = 1");
  EXPECT_TRUE(note_inconnu.starts_with("Je n'ai pas de commande « chapitre nouveau ». Les plus proches : "))
      << note_inconnu;
  EXPECT_TRUE(note_inconnu.ends_with(".")) << note_inconnu;
  EXPECT_EQ(b.ligne("SELECT etat || '|' || note FROM agent_action WHERE rang = 2"), "refuse|Lequel ?");
  EXPECT_EQ(b.ligne("SELECT etat || '|' || lien FROM agent_action WHERE rang = 3"), "navigation|#/m/1/histoire");
  // A listing has the same state as a move to a screen; only the "info" row in agent_action_plus
  // tells them apart.
  EXPECT_EQ(b.ligne("SELECT a.etat || '|' || p.genre FROM agent_action a JOIN agent_action_plus p ON p.action_id = "
                    "a.id WHERE rang = 4"),
            "navigation|info");
  EXPECT_EQ(b.ligne("SELECT etat FROM agent_action WHERE rang = 5"), "propose");
  // A catalogue command: its label, with the element's name, on a refusal; its screen as link.
  EXPECT_EQ(b.ligne("SELECT etat FROM agent_action WHERE rang = 6"), "fait");
  // The command fails for arc 99, but its row stays, with the general error text as note. The
  // count that follows checks that no half-made chapter is left behind.
  EXPECT_EQ(b.ligne("SELECT etat || '|' || nom || '|' || lien || '|' || note FROM agent_action WHERE rang = 7"),
            "refuse|" + std::string(commande_du_catalogue("creer_chapitre")->libelle_fr) +
                " « Perdu »|#/m/1/histoire|Un problème est survenu. Rien n'a été perdu.");
  EXPECT_EQ(b.entier("SELECT count(*) FROM chapitre WHERE titre = 'Perdu'"), 0);
}

TEST(ActionsAgent, SansOutils) {
  BaseAgent b;
  const auto lot = b.ok([&](Connexion& c) {
    // A default context carries no tools. "creer_fiche" is then looked up in the catalogue alone,
    // is unknown there, and is refused with a row instead of being run.
    ContexteActions ctx;
    return executer_actions(c, b.manga, {action(R"({"outil":"creer_fiche","nom":"Rin"})")}, {}, 0, ctx);
  });
  EXPECT_EQ(lot.ids.size(), 1u);
  EXPECT_EQ(b.ligne("SELECT etat FROM agent_action"), "refuse");
  EXPECT_TRUE(b.ligne("SELECT note FROM agent_action").starts_with("Je n'ai pas de commande « creer fiche »"));
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche"), 0);
}

// A removal waits for a yes on the element named now, whatever the words designate later.
TEST(ActionsAgent, PropositionSurUneCibleFixe) {
  BaseAgent b;
  // The action brings its own "_cible" with id 999. It must be ignored: the stored proposal below
  // holds id 1, found from the words "Le port".
  const auto lot =
      lancer(b, {action(R"({"outil":"retirer","cible":"Le port","_cible":{"genre":"chapitre","id":999}})")}, 0, false,
             "#/m/1/histoire/chapitre/1");
  EXPECT_EQ(rangees(b), "0|retirer|Le port|chapitre|retirer|-|propose");
  // The pending action is stored whole, with the screen and the resolved target, so that a later
  // yes needs neither the original request nor a new search by name.
  EXPECT_EQ(test::lire_json(b.ligne("SELECT donnees FROM agent_action_plus WHERE genre = 'a_confirmer'")),
            action(R"({"outil":"retirer","cible":"Le port","_ecran":"#/m/1/histoire/chapitre/1",)"
                   R"("_cible":{"genre":"chapitre","id":1,"libelle":"Le port"}})"));
  EXPECT_EQ(b.entier("SELECT count(*) FROM chapitre"), 1);

  // The author renames it and makes another "Le port": the yes removes the one shown.
  b.sql("UPDATE chapitre SET titre = 'La rade' WHERE id = 1");
  b.BaseHistoire::chapitre(b.arc, 2, "Le port");
  // The yes follows the stored id 1, now titled "La rade", and not the words, which now designate
  // chapter 2. The pending row in agent_action_plus goes with the answer.
  b.ok([&](Connexion& c) { return trancher_proposition(c, b.manga, lot.ids[0], true, &b.outils); });
  EXPECT_EQ(b.ligne("SELECT group_concat(titre) FROM chapitre"), "Le port");
  EXPECT_EQ(b.ligne("SELECT id FROM chapitre"), "2");
  EXPECT_EQ(b.ligne("SELECT etat FROM agent_action"), "fait");
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_action_plus"), 0);

  // Gone before the yes: refused, nothing else removed.
  const auto autre = lancer(b, {action(R"({"outil":"retirer","cible":"Le port"})")});
  // This proposal is fixed on chapter 2. A new chapter with the same title has another id, so the
  // yes finds its target gone and must not fall back on the name.
  b.sql("DELETE FROM chapitre");
  b.BaseHistoire::chapitre(b.arc, 3, "Le port");
  b.ok([&](Connexion& c) { return trancher_proposition(c, b.manga, autre.ids[0], true, &b.outils); });
  EXPECT_EQ(b.ligne("SELECT etat || '|' || note FROM agent_action WHERE id = " + std::to_string(autre.ids[0])),
            "refuse|Cet élément n'existe plus.");
  EXPECT_EQ(b.entier("SELECT count(*) FROM chapitre"), 1);

  // Words that name nothing: refused at once, nothing to confirm.
  const auto rien = lancer(b, {action(R"({"outil":"retirer","cible":"Nulle part"})")});
  EXPECT_EQ(b.ligne("SELECT etat || '|' || note FROM agent_action WHERE id = " + std::to_string(rien.ids[0])),
            "refuse|Je ne trouve pas « Nulle part ».");
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_action_plus"), 0);
}

// A catalogue command flagged `destructif` waits for a yes just as the "retirer" tool does, but
// its row shows the command's label as note and its screen as link, where "retirer" leaves the
// link empty.
TEST(ActionsAgent, DestructifsDuCatalogue) {
  BaseAgent b;
  lancer(b, {action(R"({"outil":"supprimer_chapitre","cible":"Le port"})")});
  const auto* commande = commande_du_catalogue("supprimer_chapitre");
  ASSERT_TRUE(commande && commande->destructif);
  EXPECT_EQ(rangees(b), "0|supprimer_chapitre|Le port|chapitre|" + commande->libelle_fr + "|" +
                            lien_ecran(b.manga, commande->ecran) + "|propose");
  // With `confirme` set, the removal runs at once and its row goes straight to "fait", with no
  // proposal in between.
  lancer(b, {action(R"({"outil":"retirer","cible":"Le port"})")}, 0, true);
  EXPECT_EQ(b.entier("SELECT count(*) FROM chapitre"), 0);
  EXPECT_EQ(b.ligne("SELECT etat FROM agent_action WHERE id = 2"), "fait");
}

TEST(ActionsAgent, Bilan) {
  BaseAgent b;
  // Inserts rows directly, so that states can be combined freely without finding actions that
  // produce them. `plus` adds the companion row that separates a removal to confirm from a plain
  // proposal, and a listing from a move.
  auto rangee = [&](const std::string& etat, std::optional<std::string> note = std::nullopt,
                    std::optional<std::string> plus = std::nullopt) {
    auto id = b.inserer("INSERT INTO agent_action (manga_id, rang, outil, etat, note) VALUES (1, 0, 'x', ?1, ?2)",
                        {etat, note});
    if (plus)
      b.sql("INSERT INTO agent_action_plus (action_id, genre) VALUES (" + std::to_string(id) + ", '" + *plus + "')");
    return id;
  };
  const auto fait = rangee("fait"), refus_a = rangee("refuse", "Non."), refus_b = rangee("refuse", "Jamais."),
             refus_vide = rangee("refuse"), nav = rangee("navigation"), info = rangee("navigation", {}, "info"),
             conf = rangee("propose", {}, "a_confirmer"), propose = rangee("propose");
  struct Cas {
    std::vector<std::int64_t> ids;
    std::string attendu;
  };
  // A removal to confirm outranks the rest: {conf, refus_a} does not even mention "Non.". Next
  // come refusals, their notes joined in order and preceded by "Fait en partie" if something was
  // done. Navigation shows only when nothing else happened, a plain proposal counts as done, and
  // an empty list reads as done.
  const std::vector<Cas> cas = {
      {{}, "✅ Fait."},
      {{fait, refus_a, refus_b}, "✅ Fait en partie. ⚠️ Non. Jamais."},
      {{refus_a, refus_b}, "⚠️ Non. Jamais."},
      {{refus_vide}, "⚠️ "},
      {{nav}, "👀 Voilà."},
      {{info, nav}, "👀 Voilà."},
      {{nav, fait}, "✅ Fait."},
      {{conf, refus_a}, "⚠️ À confirmer : c'est une suppression."},
      {{propose}, "✅ Fait."},
  };
  for (const auto& c : cas) EXPECT_EQ(b.ok([&](Connexion& cx) { return bilan_actions(cx, c.ids); }), c.attendu);
}

// The fragment is not always the enumerator's name: `seance` leads to "idees" and `fiche` to
// "univers". `reglages` carries no project id, and `aller` falls back to the project's root.
TEST(ActionsAgent, LienEcran) {
  const std::vector<std::pair<GenreEcran, std::string>> cas = {
      {GenreEcran::profil, "#/m/7/profil"},           {GenreEcran::seance, "#/m/7/idees"},
      {GenreEcran::histoire, "#/m/7/histoire"},       {GenreEcran::atelier, "#/m/7/atelier"},
      {GenreEcran::personnages, "#/m/7/personnages"}, {GenreEcran::fiche, "#/m/7/univers"},
      {GenreEcran::pouvoir, "#/m/7/pouvoir"},         {GenreEcran::bible, "#/m/7/bible"},
      {GenreEcran::reglages, "#/reglages"},           {GenreEcran::aller, "#/m/7"},
  };
  for (const auto& [ecran, lien] : cas) EXPECT_EQ(lien_ecran(7, ecran), lien);
}

}  // namespace

namespace {

// What reaches a tool: texts without control characters at any depth, and the request's screen
// rather than one the action names.
class OutilTemoin final : public OutilsAgent {
 public:
  // Mutable because the interface's methods are const, yet the witness has to record what it is
  // given.
  mutable std::vector<json::Json> recues;
  Resultat<IssueAction> executer_creation(Connexion&, std::int64_t, const CommandeAgent&, const json::Json& action,
                                          const EndroitAction&, const std::optional<std::string>&) const override {
    recues.push_back(action);
    return IssueAction(IssueReussie{{"ok", {}, {}, {}, EtatAction::fait, {}}});
  }
  Resultat<IssueAction> executer_outil(Connexion& c, std::int64_t manga_id, const json::Json& action,
                                       const EndroitAction& e) const override {
    // Both ways in end in the same recorder. The command passed is a filler that the recorder
    // ignores, but it must exist in the catalogue, since the pointer is dereferenced.
    return executer_creation(c, manga_id, *commande_du_catalogue("creer_personnage"), action, e, std::nullopt);
  }
  // Refuses every target, so this witness does not suit tests in which a removal has to find its
  // element.
  Resultat<IssueCible> resoudre_cible(Connexion&, std::int64_t, const CommandeAgent*, const json::Json&,
                                      const EndroitAction&) const override {
    return IssueCible(IssueRefus{"non"});
  }
};

TEST(ActionsAgent, CeQueLesOutilsRecoivent) {
  using namespace std::string_literals;
  BaseAgent b;
  OutilTemoin temoin;
  ContexteActions contexte;
  contexte.outils = &temoin;
  contexte.ecran = "#/m/1/pouvoir/3";
  json::Json brute = json::Json::object();
  brute["outil"] = "noter";
  // The `s` suffix keeps the text beyond the embedded NUL; a plain literal would stop at "A". NUL,
  // escape, carriage return and U+0085 are dropped, while tab and newline stay. Only the escape
  // character itself goes, so "[1m" remains as ordinary text.
  brute["nom"] = "A\0B\x1b[1m\r\u0085C\tD\nE"s;
  // Cleaning reaches object keys as well as values: "k\x01" must arrive as "k".
  brute["liste"] = json::Json::array({"x\x07y", json::Json{{"k\x01", "v\x7f"}}});
  brute["_ecran"] = "#/m/2/pouvoir/9";
  // An action may not choose its own target id, so this key has to be gone when the tool is
  // called.
  brute["_cible"] = json::Json{{"genre", "chapitre"}, {"id", 9}};
  b.ok([&](Connexion& c) { return executer_actions(c, b.manga, {brute}, {}, 0, contexte); });
  ASSERT_EQ(temoin.recues.size(), 1u);
  const json::Json& recue = temoin.recues[0];
  EXPECT_EQ(recue["nom"], "AB[1mC\tD\nE");
  EXPECT_EQ(recue["liste"], (json::Json::array({"xy", json::Json{{"k", "v"}}})));
  EXPECT_EQ(recue["_ecran"], "#/m/1/pouvoir/3");
  EXPECT_FALSE(recue.contains("_cible"));
}

// Direct mode is switched on by the author's own command only: from the model, a local order or
// a choice, that action is dropped before any row is written.
TEST(ActionsAgent, ModeDirectDeLAuteurSeulement) {
  struct Cas {
    std::string commande;
    bool de_l_auteur;
    std::int64_t lignes;
  };
  // Only switching direct mode on is reserved: switching it off, or changing another setting, goes
  // through without the author's flag.
  const std::vector<Cas> cas = {
      {"reglage_mode_direct_oui", false, 0},
      {"reglage_mode_direct_oui", true, 1},
      {"reglage_mode_direct_non", false, 1},
      {"reglage_theme_sombre", false, 1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.commande + (c.de_l_auteur ? " par l'auteur" : ""));
    // A fresh base for each case, so that the row count below covers that case alone.
    BaseAgent b;
    OutilTemoin temoin;
    ContexteActions contexte;
    contexte.outils = &temoin;
    contexte.de_l_auteur = c.de_l_auteur;
    const auto lot = b.ok([&](Connexion& cx) {
      return executer_actions(cx, b.manga, {json::Json{{"outil", c.commande}}}, {}, 0, contexte);
    });
    // A dropped action gives no id and no row, unlike a refused one, which keeps a row with its
    // note.
    EXPECT_EQ(static_cast<std::int64_t>(lot.ids.size()), c.lignes);
    EXPECT_EQ(b.entier("SELECT count(*) FROM agent_action"), c.lignes);
  }
}

}  // namespace
