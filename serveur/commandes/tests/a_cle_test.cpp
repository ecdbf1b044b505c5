// The second command executor on the fixture: powers given, taken back, filed and converted,
// emblems (colours checked before they are stored), the project's own commands, and any element
// by its name; then power and world actions through the action runner: proposed, confirmed, undone.
#include <gtest/gtest.h>

#include "serveur/agent/decisions.hpp"
#include "serveur/commandes/a_cle.hpp"
#include "serveur/commandes/outils_agent.hpp"
#include "serveur/commandes/tests/pouvoir_monde_outils.hpp"

namespace zarn::test {
namespace {

// Runs commands on the shared power and world fixture and compares each outcome as one line of
// text, so a single expectation covers state, name, place, note and link.
class CommandesACle : public ::testing::Test, public BasePouvoirMonde {
 protected:
  // The line reads "fait: name | place | note | link" with "-" for a missing part, "refus:
  // sentence", or "question: text [choice] [choice]".
  std::string lancer(std::string_view nom, const std::string& arguments) const {
    return resume(commande(nom, json::lire(arguments).value()));
  }
  std::string fiche_pouvoir(std::int64_t id) const {
    return "#/m/" + std::to_string(m) + "/pouvoir/" + std::to_string(id);
  }
  // A null emblem reads as an empty string, so two elements without one compare equal; tests that
  // compare emblems set one on the parent first.
  std::string embleme(const std::string& table, std::int64_t id) const {
    return ligne("SELECT coalesce(embleme, '') FROM " + table + " WHERE id = " + std::to_string(id));
  }
};

TEST_F(CommandesACle, Pouvoirs) {
  const std::string s = pouvoir(souffle);
  struct Cas {
    std::string commande;
    std::string arguments;
    std::string attendu;
  };
  // The cases run in order on one database and lean on each other: the second gift to Kai is
  // refused because the first took place, and Rin can lose the power only once. Kai's list still
  // shows Rafale after pouvoir_detacher, so detaching does not touch the carriers.
  const std::vector<Cas> cas = {
      {"pouvoir_donner", R"({"pouvoir":"Régénération","personnage":"Kai"})", "fait: Régénération | Kai | - | " + s},
      {"pouvoir_donner", R"({"pouvoir":"Régénération","personnage":"Kai"})", "refus: Kai a déjà « Régénération »."},
      {"pouvoir_reprendre", R"({"pouvoir":"Régénération","personnage":"Rin"})", "fait: Régénération | Rin | - | " + s},
      {"pouvoir_reprendre", R"({"pouvoir":"Régénération","personnage":"Rin"})", "refus: Rin n'a pas « Régénération »."},
      {"pouvoir_ranger", R"({"pouvoir":"Brise","branche":"Nuit"})",
       "refus: « Brise » et « Nuit » ne sont pas dans le même système."},
      {"pouvoir_ranger", R"({"pouvoir":"Régénération","branche":"Vent"})", "fait: Régénération | Vent | - | " + s},
      {"pouvoir_detacher", R"({"pouvoir":"Rafale"})", "fait: Rafale | - | - | " + s},
      {"pouvoirs_de_personnage", R"({"personnage":"Kai"})",
       "fait: Kai : 2 pouvoir(s) | - | Rafale · Régénération | #/m/" + std::to_string(m) + "/personnages/" +
           std::to_string(kai)},
      {"pouvoirs_de_personnage", R"({"personnage":"Forgeron"})",
       "fait: Forgeron : 0 pouvoir(s) | - | (aucun) | #/m/" + std::to_string(m) + "/personnages/" +
           std::to_string(forgeron)},
      {"pouvoir_embleme_couleur", R"({"cible":"vent","couleur":"Bleu"})", "fait: Vent | - | - | " + s},
      {"pouvoir_embleme_couleur", R"({"cible":"Vent","couleur":"#\"><b>"})",
       "refus: Je ne connais pas la couleur « #\"><b> »."},
      {"pouvoir_embleme_couleur", R"({"cible":"Vent","couleur":"#zz0000"})",
       "refus: Je ne connais pas la couleur « #zz0000 »."},
  };
  // Vent starts with a full emblem in #000000, so the colour command has something to change and
  // the sub-branch below has something to inherit.
  sql("UPDATE pouvoir_rubrique SET embleme = '{\"symbole\":\"vent\",\"couleur\":\"#000000\",\"cadre\":\"rond\","
      "\"contour\":\"plein\",\"image\":\"\"}' WHERE id = " +
      std::to_string(vent));
  for (const auto& c : cas) EXPECT_EQ(lancer(c.commande, c.arguments), c.attendu) << c.commande << " " << c.arguments;
  // Rin held the power at first; it was given to Kai, then taken from Rin, which leaves Kai as the
  // one carrier.
  EXPECT_EQ(ligne("SELECT group_concat(fiche_id) FROM pouvoir_porteur WHERE pouvoir_id = " + std::to_string(regen)),
            std::to_string(kai));
  EXPECT_EQ(entier("SELECT rubrique_id FROM pouvoir_fiche WHERE id = " + std::to_string(regen)), vent);
  // "Bleu" was stored as its hex value. The two refused colours ran after it, so finding this
  // value also shows that neither was written.
  EXPECT_EQ(ligne("SELECT json_extract(embleme, '$.couleur') FROM pouvoir_rubrique WHERE id = " + std::to_string(vent)),
            "#2f6fd6");

  // A sub-branch takes its parent's emblem; a power created in it too.
  EXPECT_EQ(lancer("pouvoir_creer_sous_branche", R"({"branche":"Vent","nom":"Bourrasque"})").substr(0, 25),
            "fait: Bourrasque | Vent |");
  const auto bourrasque = entier("SELECT id FROM pouvoir_rubrique WHERE nom = 'Bourrasque'");
  // Vent's emblem was set above and recoloured by a case, so this equality compares real content
  // and not two empty strings.
  EXPECT_EQ(embleme("pouvoir_rubrique", bourrasque), embleme("pouvoir_rubrique", vent));
  // The same command without "nom" is refused with a sentence naming both the missing argument and
  // the command's title.
  EXPECT_EQ(lancer("pouvoir_creer_sous_branche", R"({"branche":"Vent"})"),
            "refus: Il manque « nom » pour « Créer une sous-branche dans une branche ».");

  // Converting both ways keeps the element's name.
  EXPECT_EQ(lancer("pouvoir_convertir_en_branche", R"({"pouvoir":"Brise"})").substr(0, 14), "fait: Brise | ");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM pouvoir_rubrique WHERE nom = 'Brise'"), 1);
  // The first 14 characters stop right after the name, which leaves the place, note and link out
  // of the comparison.
  EXPECT_EQ(lancer("pouvoir_convertir_branche_en_pouvoir", R"({"branche":"Brise"})").substr(0, 14), "fait: Brise | ");
  // One row, not two: had the first conversion left the old power behind, converting back would
  // have added a second Brise.
  EXPECT_EQ(entier("SELECT COUNT(*) FROM pouvoir_fiche WHERE nom = 'Brise'"), 1);
}

// Systems, branches and powers created, renamed and moved by the catalogue's verb commands.
TEST_F(CommandesACle, CommandesDuCataloguePourLesPouvoirs) {
  const std::string s = pouvoir(souffle), o = pouvoir(ombre);
  // The emblem has a symbol but an empty colour; the power created in Vent must take it over as it
  // stands.
  sql("UPDATE pouvoir_rubrique SET embleme = '{\"symbole\":\"vent\",\"couleur\":\"\",\"cadre\":\"rond\","
      "\"contour\":\"plein\",\"image\":\"\"}' WHERE id = " +
      std::to_string(vent));
  struct Cas {
    std::string commande;
    std::string arguments;
    std::string attendu;
  };
  // Order matters here too: the cases that name "Magie noire" come before the one that renames it.
  // An existing system is recognised whatever the case of its letters, an unknown parent branch
  // falls back to the named system, and with two systems and no hint the command asks which one.
  const std::vector<Cas> cas = {
      {"pouvoir_creer_systeme", R"({"nom":"magie NOIRE"})", "refus: Le système « Magie noire » existe déjà."},
      {"pouvoir_creer_branche", R"({"nom":"Brume","dans":"Nulle part","systeme":"Magie noire"})",
       "fait: Brume | Magie noire | - | " + o},
      {"pouvoir_creer_branche", R"({"nom":"Brume"})", "question: Dans quel système ? [Arts du souffle] [Magie noire]"},
      {"pouvoir_creer", R"({"nom":"Souffle vif","branche":"Vent","porteur":"Rin"})",
       "fait: Souffle vif | Vent | À Rin. | " + s},
      {"pouvoir_renommer_systeme", R"({"cible":"Magie noire","nom":")" + std::string(150, 'n') + R"("})",
       "fait: " + std::string(150, 'n') + " | Magie noire | - | " + o},
      {"pouvoir_deplacer_branche", R"({"cible":"Tempête","dans":"En haut"})", "fait: Tempête | - | - | " + s},
      {"pouvoir_deplacer", R"({"cible":"Rafale","position":"1"})", "fait: Rafale | position 1 | - | " + s},
  };
  for (const auto& c : cas) EXPECT_EQ(lancer(c.commande, c.arguments), c.attendu) << c.commande << " " << c.arguments;
  const auto vif = entier("SELECT id FROM pouvoir_fiche WHERE nom = 'Souffle vif'");
  // Creating the power in a branch gave it that branch's emblem, although the arguments mention
  // none.
  EXPECT_EQ(embleme("pouvoir_fiche", vif), embleme("pouvoir_rubrique", vent));
  EXPECT_EQ(ligne("SELECT group_concat(fiche_id) FROM pouvoir_porteur WHERE pouvoir_id = " + std::to_string(vif)),
            std::to_string(rin));
  // The outcome repeats the 150 letters it was given, while the stored name holds 120.
  EXPECT_EQ(ligne("SELECT nom FROM pouvoir_systeme WHERE id = " + std::to_string(ombre)), std::string(120, 'n'));
  // "En haut" is no branch name: it moves the branch to the top level, which is stored as a null
  // parent.
  EXPECT_EQ(entier("SELECT parent_id IS NULL FROM pouvoir_rubrique WHERE id = " + std::to_string(tempete)), 1);
  EXPECT_EQ(entier("SELECT rubrique_id FROM pouvoir_fiche WHERE id = " + std::to_string(rafale)), vent);
  // The inner query sorts by rang so that the names are joined in that order. Position "1" counts
  // from one and puts Rafale ahead of the power created just before.
  EXPECT_EQ(ligne("SELECT group_concat(nom, ',') FROM (SELECT nom FROM pouvoir_fiche WHERE rubrique_id = " +
                  std::to_string(vent) + " ORDER BY rang)"),
            "Rafale,Souffle vif");
}

TEST_F(CommandesACle, EmblemesDesSystemesEtRetrait) {
  // The model's symbol, colour, frame and outline are all filled in, so a copied emblem can be
  // told from a default one.
  sql("UPDATE pouvoir_fiche SET embleme = '{\"symbole\":\"feu\",\"couleur\":\"#d23c2c\",\"cadre\":\"carre\","
      "\"contour\":\"double\",\"image\":\"\"}' WHERE id = " +
      std::to_string(rafale));
  // A system only by its exact name; the copy takes the whole emblem of the model.
  EXPECT_EQ(lancer("pouvoir_embleme_copier", R"({"cible":"Arts du souffle","modele":"Rafale"})"),
            "fait: Arts du souffle | - | - | " + pouvoir(souffle));
  // The state is loaded again from the database, so the checks see what was stored and not what
  // the command answered.
  const auto systeme = ok([&](Connexion& c) { return charger_etat_pouvoir(c, m); }).systemes.front();
  EXPECT_EQ(systeme.embleme.symbole, "feu");
  EXPECT_EQ(systeme.embleme.cadre, CadreEmbleme::Carre);
  // The removal comes after the copy, because it empties the model the copy was taken from.
  EXPECT_EQ(lancer("pouvoir_embleme_retirer", R"({"cible":"Rafale"})"), "fait: Rafale | - | - | " + pouvoir(souffle));
  // A removed emblem loads as the default value. Index 1 is Rafale's place in the loaded list, so
  // the check depends on the fixture's order of powers.
  EXPECT_EQ(ok([&](Connexion& c) { return charger_etat_pouvoir(c, m); }).fiches[1].embleme, Embleme{});
}

TEST_F(CommandesACle, Projet) {
  // For a profile answer, the outcome's name is the new value and its place is the column.
  EXPECT_EQ(lancer("projet_modifier_theme", R"({"valeur":"La mémoire"})"),
            "fait: La mémoire | theme | - | #/m/" + std::to_string(m) + "/profil");
  EXPECT_EQ(ligne("SELECT theme FROM manga_profil WHERE manga_id = " + std::to_string(m)), "La mémoire");
  // A profile key that is not one of the three answers names no column.
  const CommandeAgent* cmd = agent::commande_du_catalogue("projet_modifier_theme");
  ASSERT_TRUE(cmd);
  const json::Json arguments{{"valeur", "x"}};
  const std::optional<std::string> sans_demande;
  const agent::EndroitAction vu;
  // The command and its value are valid, so only the key can cause the refusal. The second key
  // holds the column name theme with more text around it: a key must match whole, and the refusal
  // repeats it unchanged.
  for (std::string_view cle : {"profil_genre", "profil_theme = 'x', titre", "profil"}) {
    const auto issue = ok([&](Connexion& c) -> Resultat<agent::IssueAction> {
      return commandes::executer_commande_a_cle(commandes::Commande{c, m, *cmd, arguments, vu, sans_demande}, cle);
    });
    EXPECT_EQ(resume(issue), "refus: Commande inconnue : " + std::string(cle) + ".");
  }
  // The counts are those of the fixture, so a command that adds elements must not run before this
  // point. The theme set above does not count as an answer of the parcours, which stays at 0.
  const auto etat = resultat(commande("etat_projet", json::Json::object()));
  EXPECT_EQ(etat.note,
            "👤 4 personnage(s) · 🗺 7 chapitre(s) · 🎬 0 scène(s) · 🌍 3 fiche(s) du monde · ⚡ 2 "
            "système(s), "
            "3 pouvoir(s) · 💡 0 idée(s) à ranger · ✍ 0 réponse(s) du parcours\n→ Prochaine étape : la "
            "prémisse (Atelier › Prémisse).");
  // The words are looked up one by one and also inside names: "ombre" finds Valombre and "vent"
  // finds the branch. With several results there is no single link, hence the last "-".
  EXPECT_EQ(lancer("chercher_partout", R"({"texte":"vent et ombre"})"),
            "fait: « vent et ombre » : 2 résultat(s) | - | fiche du monde « Valombre » · branche « Vent » | -");
  // After a renaming the name is the new one and the place holds the old one.
  EXPECT_EQ(lancer("renommer_element", R"({"cible":"Rafale","nom":"Rafale noire"})"),
            "fait: Rafale noire | Rafale | - | " + pouvoir(souffle));
  EXPECT_EQ(lancer("supprimer_element", R"({"cible":"Atlantide"})"),
            "refus: Je ne trouve rien qui s'appelle « Atlantide ».");
}

// Power and world requests through the action runner, with the real tools: a removal waits for
// the author's yes on the element shown, and undo puts every row back.
TEST_F(CommandesACle, ProposerConfirmerDefaire) {
  // The context keeps a pointer to this object, so it must outlive every batch run below.
  const commandes::OutilsCommandes outils;
  agent::ContexteActions ctx;
  ctx.outils = &outils;
  // Runs a whole list as one batch and returns the ids of the recorded actions, in the order of
  // the list.
  const auto lancer_actions = [&](std::vector<std::string> actions) {
    std::vector<json::Json> lues;
    for (const auto& a : actions) lues.push_back(json::lire(a).value());
    return ok([&](Connexion& c) { return agent::executer_actions(c, m, lues, {}, 0, ctx); });
  };
  // Ids are joined to the names, so the final comparison fails if undo recreates a power under
  // another id.
  const auto avant_pouvoir = ligne("SELECT group_concat(id || nom, ',') FROM pouvoir_fiche") + "/" +
                             ligne("SELECT group_concat(nom, ',') FROM pouvoir_rubrique");
  // Each creation feeds the next: Orage must exist before Foudre can be filed in it. The third
  // action describes its target by its holder instead of naming it.
  const auto lot = lancer_actions({R"({"outil":"pouvoir_creer_rubrique","nom":"Orage","dans":"Vent"})",
                                   R"({"outil":"pouvoir_creer_fiche","nom":"Foudre","rubrique":"Orage","qui":"Kai"})",
                                   R"({"outil":"pouvoir_retirer_fiche","fiche":"le pouvoir de Rin"})"});
  ASSERT_EQ(lot.ids.size(), 3u);
  // Creations are carried out at once, while the removal only becomes a proposal.
  EXPECT_EQ(ligne("SELECT group_concat(etat, ',') FROM agent_action ORDER BY id"), "fait,fait,propose");
  // The proposal shows the power the words resolved to, and says how.
  EXPECT_EQ(ligne("SELECT nom || '|' || note FROM agent_action WHERE id = " + std::to_string(lot.ids[2])),
            "Régénération|pouvoir retirer fiche « le pouvoir de Rin » : j'ai pris « Régénération ».");
  // Renamed before the yes: the yes still removes that power, by id.
  sql("UPDATE pouvoir_fiche SET nom = 'Renaissance' WHERE id = " + std::to_string(regen));
  ok([&](Connexion& c) { return agent::trancher_proposition(c, m, lot.ids[2], true, &outils); });
  EXPECT_EQ(entier("SELECT COUNT(*) FROM pouvoir_fiche WHERE id = " + std::to_string(regen)), 0);
  EXPECT_EQ(ligne("SELECT etat FROM agent_action WHERE id = " + std::to_string(lot.ids[2])), "fait");
  // Undone from last to first, because Foudre sits in Orage: taking the branch back first would
  // pull it from under the power.
  for (auto it = lot.ids.rbegin(); it != lot.ids.rend(); ++it)
    ok([&](Connexion& c) { return agent::defaire_action(c, m, *it, false); });
  // The renaming was made directly in the database, not by an action, so undo does not know of it
  // and the test reverts it by hand before comparing.
  sql("UPDATE pouvoir_fiche SET nom = 'Régénération' WHERE id = " + std::to_string(regen));
  EXPECT_EQ(ligne("SELECT group_concat(id || nom, ',') FROM pouvoir_fiche") + "/" +
                ligne("SELECT group_concat(nom, ',') FROM pouvoir_rubrique"),
            avant_pouvoir);

  // The map is one stored text, so comparing it before and after covers every place on it.
  const auto carte_avant = ligne("SELECT donnees FROM lore_carte WHERE manga_id = " + std::to_string(m));
  const auto monde =
      lancer_actions({R"({"outil":"creer_fiche_lore","nom":"Nordheim","genre":"royaume"})",
                      R"({"outil":"lier_lore","de":"Nordheim","vers":"Ordre du Phare","nature":"guerre"})",
                      R"({"outil":"carte_ajouter_lieu","nom":"Nordheim","dans":"Lac"})",
                      R"({"outil":"supprimer_element","cible":"Valombre"})"});
  // Filtering from the batch's first id leaves out the three actions of the earlier batch, which
  // stay recorded after being undone.
  EXPECT_EQ(ligne("SELECT group_concat(etat, ',') FROM agent_action WHERE id >= " + std::to_string(monde.ids[0])),
            "fait,fait,fait,propose");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM lore_lien"), 1);
  EXPECT_NE(ligne("SELECT donnees FROM lore_carte WHERE manga_id = " + std::to_string(m)), carte_avant);
  // The fourth action is the removal of Valombre, the one still waiting for an answer.
  ok([&](Connexion& c) { return agent::trancher_proposition(c, m, monde.ids[3], true, &outils); });
  EXPECT_EQ(entier("SELECT COUNT(*) FROM lore_fiche WHERE id = " + std::to_string(valombre)), 0);
  // Again from last to first: the map place and the link both refer to Nordheim and must go before
  // its sheet does.
  for (auto it = monde.ids.rbegin(); it != monde.ids.rend(); ++it)
    ok([&](Connexion& c) { return agent::defaire_action(c, m, *it, false); });
  // Valombre is back at its old position in id order and Nordheim is gone, so undo covers both a
  // confirmed removal and a creation.
  EXPECT_EQ(ligne("SELECT group_concat(nom, ',') FROM lore_fiche ORDER BY id"), "Val-Brûlé,Valombre,Ordre du Phare");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM lore_lien"), 0);
  // The text must be identical, not merely equivalent: undo leaves no trace of the added place.
  EXPECT_EQ(ligne("SELECT donnees FROM lore_carte WHERE manga_id = " + std::to_string(m)), carte_avant);
}

}  // namespace
}  // namespace zarn::test
