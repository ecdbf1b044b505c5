// A model reply that mixes actions that go through with one the runner refuses, end to end: the
// real server, the real tools and a fake model on 127.0.0.1. Every writing tool meets a refused
// action after it and before it, in the same reply: the exchange is stored, the tool's change
// stands, the refused action leaves nothing, and undoing the exchange gives every table back.
#include <gtest/gtest.h>

#include <map>

#include "noyau/base/sql_texte.hpp"
#include "serveur/agent/journal.hpp"
#include "serveur/agent/tests/bout_en_bout.hpp"
#include "serveur/commandes/tests/pouvoir_monde_outils.hpp"

using namespace zarn;
using test::reponse_modele;
using test::ReponseScriptee;

namespace {

// The story, sheets, power systems, lore sheets and map of the tool tests, with one element of
// every other kind the catalogue's commands name: a link between Rin and Kai, an idea in the
// reserve, a scene, an era, an event, the workshop's four lists, a fact and a memo.
struct Projet : test::BasePouvoirMonde {
  Projet() {
    lien(m, rin, kai);
    idee(m, "Un sabre qui parle", "reserve");
    const std::string id = std::to_string(m);
    sql("INSERT INTO scene (manga_id, chapitre_id, rang, titre) VALUES (" + id + ", " + std::to_string(c3) +
        ", 0, 'La forge ardente');"
        "INSERT INTO lore_ere (manga_id, nom, debut) VALUES (" +
        id +
        ", 'L''âge du sel', 50);"
        "INSERT INTO lore_evenement (manga_id, annee, titre) VALUES (" +
        id +
        ", 80, 'La chute de la tour');"
        "INSERT INTO atelier_lieu (manga_id, nom) VALUES (" +
        id +
        ", 'La forge noire');"
        "INSERT INTO atelier_symbole (manga_id, nom) VALUES (" +
        id +
        ", 'La clé rouillée');"
        "INSERT INTO atelier_revelation (manga_id, texte) VALUES (" +
        id +
        ", 'Le maître est le traître');"
        "INSERT INTO atelier_echange (manga_id, titre) VALUES (" +
        id +
        ", 'La dispute au port');"
        "INSERT INTO fait (manga_id, classe, texte, origine, statut) VALUES (" +
        id +
        ", 'personnages', 'Rin a peur du feu', 'auteur', 'canon');"
        "INSERT INTO agent_memo (manga_id, texte) VALUES (" +
        id + ", 'Pas de mort définitive');");
  }
};

using BoutEnBout = test::BoutEnBout<Projet>;

// A system created by the lookup before the tool refuses for want of a field name: the runner
// must take it back.
const json::Json REFUSEE = json::lire(R"({"outil":"pouvoir_ajouter_champ","systeme":"Chants du vide"})").value();
constexpr const char* NOTE_REFUS = "Il manque le nom du champ.";

// Every table the undo journal covers, each as its rows in rowid order.
std::map<std::string, std::string> tables(const Projet& b) {
  return b.ok([&](Connexion& c) -> Resultat<std::map<std::string, std::string>> {
    std::map<std::string, std::string> lues;
    for (const auto& table : TRY(agent::tables_journalisees(c))) {
      SQLite::Statement st(c, "SELECT * FROM " + identifiant_sql(table) + " ORDER BY rowid");
      std::string& texte = lues[table];
      while (st.executeStep()) {
        for (int i = 0; i < st.getColumnCount(); ++i)
          texte += (st.getColumn(i).isNull() ? std::string("<NULL>") : st.getColumn(i).getString()) + "|";
        texte += "\n";
      }
    }
    return lues;
  });
}

// The tables whose rows differ.
std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string noms;
  for (const auto& [table, lignes] : a)
    if (auto it = b.find(table); it == b.end() || it->second != lignes) noms += table + " ";
  return noms;
}

void refuser_le_modele_ensuite(BoutEnBout& e, const json::Json& actions) {
  // The correction the runner's refusal asks for gets no new action.
  e.faux.repondre_suite(
      "POST", test::CHEMIN_MODELE,
      {ReponseScriptee::json(reponse_modele(json::Json{{"actions", actions}, {"texte", "Voilà."}}.dump())),
       ReponseScriptee::json(reponse_modele(R"({"texte":"Je laisse comme ça."})"))});
}

// The last exchange of the view the route answered.
json::Json derniere_replique(const test::ReponseTest& r) {
  const auto vue = json::lire(r.corps).value();
  return vue["repliques"].back();
}

struct Outil {
  std::string nom;
  std::string arguments;
};

// Every tool of the executor that writes (all but the navigation), with arguments it carries out
// on this project. A name the catalogue also has runs as that command, with its arguments; a
// removal waits for the author's yes.
const std::vector<Outil> OUTILS = {
    {"creer_partie", R"({"nom":"Le retour"})"},
    {"creer_arc", R"({"nom":"L'exil","partie":"La guerre"})"},
    {"creer_chapitre", R"({"nom":"La fuite","arc":"Les ruines"})"},
    {"renommer", R"({"cible":"Le départ","titre":"L'aube"})"},
    {"resumer", R"({"cible":"La finale","resume":"Rin gagne de justesse."})"},
    {"retirer", R"({"cible":"Retour"})"},
    {"deplacer", R"({"cible":"La finale","dans":"Le village"})"},
    {"marquer_chapitre", R"({"chapitre":"Le forgeron","marque":"fini"})"},
    {"poser_etoile", R"({"etoile":"etapes.combat","chapitre":"La finale"})"},
    {"creer_relation", R"({"de":"Forgeron","vers":"Maître d'armes","nature":"maître et élève"})"},
    {"changer_relation", R"({"de":"Rin","vers":"Kai","nature":"rivaux"})"},
    {"evolution_relation", R"({"de":"Rin","vers":"Kai","chapitre":"La finale","nature":"ennemis"})"},
    {"noter_idee", R"({"texte":"Une forge qui chante"})"},
    {"ranger_idee", R"({"idee":"Un sabre qui parle","vers":"Rin"})"},
    {"creer_fiche", R"({"nom":"Mira"})"},
    {"retenir", R"({"texte":"Rin ne tue jamais."})"},
    {"proposer_fait", R"({"texte":"Rin est gauchère.","classe":"personnages"})"},
    {"pouvoir_creer_systeme", R"({"nom":"Chants"})"},
    {"pouvoir_niveaux", R"({"systeme":"Arts du souffle","noms":"École › Style"})"},
    {"pouvoir_creer_rubrique", R"({"nom":"Feu","systeme":"Arts du souffle"})"},
    {"pouvoir_changer_rubrique", R"({"rubrique":"Vent","regle":"Souffle court."})"},
    {"pouvoir_deplacer_rubrique", R"({"rubrique":"Tempête","dans":"racine"})"},
    {"pouvoir_retirer_rubrique", R"({"rubrique":"Nuit"})"},
    {"pouvoir_ajouter_champ", R"({"systeme":"Arts du souffle","nom":"Durée"})"},
    {"pouvoir_retirer_champ", R"({"systeme":"Arts du souffle","champ":"Paliers"})"},
    {"pouvoir_creer_fiche", R"({"nom":"Écho","systeme":"Arts du souffle","qui":"Kai"})"},
    {"pouvoir_changer_fiche", R"({"pouvoir":"Brise","nom":"Brise légère"})"},
    {"pouvoir_retirer_fiche", R"({"pouvoir":"Brise"})"},
    {"pouvoir_remplir", R"({"pouvoir":"Rafale","champ":"Niveau","valeur":"7/10"})"},
    {"pouvoir_proposer", R"({"texte":"Chaque souffle coûte une année.","systeme":"Arts du souffle","sorte":"cout"})"},
    {"creer_fiche_lore", R"({"nom":"Forêt d'Ambre","genre":"lieu"})"},
    {"remplir_fiche_lore", R"({"fiche":"Val-Brûlé","question":"relief","texte":"Des collines de cendre."})"},
    {"dater_lore", R"({"titre":"La chute du Phare","annee":"120","fiche":"Ordre du Phare"})"},
    {"lier_lore", R"({"de":"Ordre du Phare","vers":"Val-Brûlé","nature":"dirige"})"},
    {"creer_ere", R"({"nom":"L'âge des cendres","debut":"100"})"},
    {"repondre_monde", R"({"etape":"climat","texte":"Un hiver sans fin."})"},
    {"proposer_style", R"({"style":"parchemin"})"},
    {"proposer_etiquette", R"({"texte":"Mer d'argent"})"},
    {"proposer_repere", R"({"nom":"Tour de guet"})"},
    {"carte_ajouter_lieu", R"({"nom":"Fort-Clair"})"},
    {"carte_relier", R"({"de":"Port-Sombre","vers":"Lac"})"},
    {"carte_renommer", R"({"ancien":"Port-Sombre","nouveau":"Port-Clair"})"},
};

// The author's words for the request: every text the action carries, so that a command that only
// files the author's own words finds them there.
// The words are quoted after a question, so that the request is never read as a command line.
std::string demande_pour(const json::Json& action) {
  std::string mots = "Peux-tu t'en charger ?";
  for (const auto& [cle, valeur] : action.items())
    if (cle != "outil" && valeur.is_string()) mots += " « " + valeur.get<std::string>() + " »";
  return mots;
}

// One reply holding the action and the refused one, in either order: the exchange is stored with
// both rows, the refused action leaves nothing, what the action did stands (a removal once the
// author said yes), and undoing the exchange gives back every table as it was.
void melanger(BoutEnBout& e, const std::map<std::string, std::string>& avant, const json::Json& action,
              bool refusee_d_abord) {
  const json::Json actions =
      refusee_d_abord ? json::Json::array({REFUSEE, action}) : json::Json::array({action, REFUSEE});
  refuser_le_modele_ensuite(e, actions);
  const std::string message = demande_pour(action);
  const auto r = e.demander(message);
  ASSERT_EQ(r.statut, 200) << r.corps;

  const json::Json replique = derniere_replique(r);
  EXPECT_EQ(replique["demande"], message);
  ASSERT_EQ(replique["actions"].size(), 2u) << replique.dump();
  const json::Json& menee = replique["actions"][refusee_d_abord ? 1 : 0];
  const json::Json& refus = replique["actions"][refusee_d_abord ? 0 : 1];
  EXPECT_EQ(menee["outil"], action["outil"]);
  EXPECT_EQ(refus["etat"], "refuse");
  EXPECT_EQ(refus["note"], NOTE_REFUS);
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM pouvoir_systeme WHERE nom = 'Chants du vide'"), 0);
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM agent_annule WHERE action_id = " + refus["id"].dump()), 0);

  const std::string id = menee["id"].dump();
  if (menee["etat"] == "a_confirmer") {
    EXPECT_EQ(differences(avant, tables(e.b)), "");
    const auto oui = e.poster("/api/mangas/1/agent/actions/" + id + "/confirmer");
    ASSERT_EQ(oui.statut, 200) << oui.corps;
    EXPECT_EQ(e.b.ligne("SELECT etat || '|' || COALESCE(note, '') FROM agent_action WHERE id = " + id), "fait|");
  } else {
    EXPECT_TRUE(menee["etat"] == "fait" || menee["etat"] == "propose") << menee.dump();
  }
  EXPECT_NE(differences(avant, tables(e.b)), "");

  const auto annule = e.poster("/api/mangas/1/agent/actions/" + id + "/annuler-tout");
  ASSERT_EQ(annule.statut, 200) << annule.corps;
  EXPECT_EQ(differences(avant, tables(e.b)), "");
}

// One project for all: each case ends with every table as it was.
TEST(ActionsMelees, ChaqueOutilAvecUneActionRefusee) {
  BoutEnBout e;
  ASSERT_EQ(e.b.m, 1);
  const auto avant = tables(e.b);
  for (const Outil& o : OUTILS) {
    json::Json action = json::lire(o.arguments).value();
    action["outil"] = o.nom;
    for (const bool refusee_d_abord : {false, true}) {
      SCOPED_TRACE(o.nom + (refusee_d_abord ? " après le refus" : " avant le refus"));
      melanger(e, avant, action, refusee_d_abord);
    }
  }
}

// A link made, then changed at a chapter, then a refusal: both changes stand, the answer says what
// went through, and the thread keeps the exchange that undoes them.
TEST(ActionsMelees, UnLienFaitPuisChangePuisUnRefus) {
  BoutEnBout e;
  const auto avant = tables(e.b);
  refuser_le_modele_ensuite(
      e, json::lire(R"([{"outil":"creer_relation","de":"Forgeron","vers":"Maître d'armes","nature":"élève"},
                        {"outil":"evolution_relation","de":"Forgeron","vers":"Maître d'armes","chapitre":"La finale",
                         "nature":"rivaux"},
                        {"outil":"renommer","cible":"zzz","titre":"Rien"}])")
             .value());
  const auto r = e.demander("Lie le forgeron et son maître.");
  ASSERT_EQ(r.statut, 200) << r.corps;
  const json::Json replique = derniere_replique(r);
  std::string etats;
  for (const auto& a : replique["actions"]) etats += a["etat"].get<std::string>() + " ";
  EXPECT_EQ(etats, "fait fait refuse ");
  EXPECT_EQ(e.b.ligne("SELECT r.nature, s.nature FROM relation r JOIN relation_etat s ON s.relation_id = r.id "
                      "JOIN fiche f ON f.id = r.de WHERE f.nom = 'Forgeron'"),
            "élève|rivaux");
  EXPECT_EQ(replique["reponse"], "Voilà.");
  const auto annule = e.poster("/api/mangas/1/agent/actions/" + replique["actions"][0]["id"].dump() + "/annuler-tout");
  ASSERT_EQ(annule.statut, 200) << annule.corps;
  EXPECT_EQ(differences(avant, tables(e.b)), "");
}

}  // namespace
