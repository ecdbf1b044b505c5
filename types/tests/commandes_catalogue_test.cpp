/*
 * Holds the agent's command catalogue to fixed expectations: names and their order, flags, search
 * words, French and English labels, parameters, actions and the JSON export. The tests read one
 * shared catalogue, mostly through commande(), which finds an entry by name and throws when there
 * is none. Position matters as well as content: entries 0 to 153 are counted by verb, those from
 * 154 on separately, and the export must keep the same order. A command added, renamed or moved
 * has to be matched by the reference list and the totals here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <thread>

#include "types/commandes/catalogue.hpp"
#include "types/commandes/exportation.hpp"
#include "types/tests/fichiers_test.hpp"

namespace zarn {
namespace {

// Linear search by exact name. The reference points into the shared catalogue, so it outlives the
// call and its address can be turned back into an index. Throwing, instead of returning a null,
// makes a mistyped name fail the test with that name in the message, and lets a test assert that a
// command does not exist.
const CommandeAgent& commande(std::string_view nom) {
  const auto cat = catalogue_commandes();
  const auto it = std::find_if(cat.begin(), cat.end(), [&](const CommandeAgent& c) { return c.nom == nom; });
  if (it == cat.end()) throw std::runtime_error("commande absente : " + std::string(nom));
  return *it;
}

// Writes a parameter list as short texts, with "?" after an optional key, so one comparison covers
// keys, order and the required flag: nom required and partie optional give {"nom", "partie?"}.
std::vector<std::string> cles(const std::vector<ParamCommande>& params) {
  std::vector<std::string> r;
  for (const ParamCommande& p : params) r.push_back(p.cle + (p.requis ? "" : "?"));
  return r;
}

TEST(CatalogueCommandes, NomsDansLOrdreDeLaListeDeReference) {
  std::istringstream reference(test::lire_fichier_test("catalogue_commandes.txt"));
  std::vector<std::string> attendus;
  for (std::string ligne; std::getline(reference, ligne);) attendus.push_back(ligne);
  // Fatal on purpose: the loop below indexes attendus by catalogue position, so a shorter list
  // would be read past its end.
  ASSERT_EQ(attendus.size(), NOMBRE_COMMANDES);

  const auto cat = catalogue_commandes();
  ASSERT_EQ(cat.size(), NOMBRE_COMMANDES);
  std::set<std::string> uniques;
  for (std::size_t i = 0; i < cat.size(); ++i) {
    EXPECT_EQ(cat[i].nom, attendus[i]) << "position " << i;
    uniques.insert(cat[i].nom);
  }
  EXPECT_EQ(uniques.size(), NOMBRE_COMMANDES);
  // These two names mark the border between the 154 entries counted by verb and the rest. If it
  // moves, the literal 154 in the next test must move too.
  EXPECT_EQ(cat[153].nom, "chercher_memo");
  EXPECT_EQ(cat[154].nom, "marquer_chapitre_fini");
}

TEST(CatalogueCommandes, DrapeauxEtComptes) {
  std::size_t lecture = 0, destructifs = 0, lecture_manuelles = 0;
  // One counter per action genre, indexed by the enum's value, so a genre with a value of 13 or
  // more would need a larger array.
  std::array<std::size_t, 13> par_genre{};
  const auto cat = catalogue_commandes();
  for (std::size_t i = 0; i < cat.size(); ++i) {
    const CommandeAgent& c = cat[i];
    const GenreAction g = genre_action(c.action);
    if (i < 154) ++par_genre[static_cast<std::size_t>(g)];
    // A bool adds 0 or 1, which makes the sum a count of the flagged commands.
    lecture += c.lecture_seule;
    destructifs += c.destructif;
    if (i >= 154) lecture_manuelles += c.lecture_seule;
    // The flag must be set for deletions and for nothing else, in both directions.
    // supprimer_element is named apart because its action is of another genre although it deletes.
    EXPECT_EQ(c.destructif, g == GenreAction::supprimer || c.nom == "supprimer_element") << c.nom;
    // This holds one way only: listing and searching must be read-only, but commands of other
    // genres may be read-only as well.
    if (g == GenreAction::lister || g == GenreAction::chercher) {
      EXPECT_TRUE(c.lecture_seule) << c.nom;
    }
    if (c.ecran == GenreEcran::aller) {
      EXPECT_TRUE(c.lecture_seule) << c.nom;
    }
    EXPECT_FALSE(c.destructif && c.lecture_seule) << c.nom;
  }
  EXPECT_EQ(lecture, 79u);
  EXPECT_EQ(lecture_manuelles, 39u);
  EXPECT_EQ(destructifs, 21u);
  // The eight figures add up to 154 (17 + 16 + 44 + 20 + 20 + 20 + 7 + 10), so no entry of the
  // first block can belong to a genre beyond these eight. Reading par_genre[v] beside VERBES[v]
  // needs the first genres to stand in the order of VERBES.
  const std::array<std::size_t, 8> verbes{17, 16, 44, 20, 20, 20, 7, 10};
  for (std::size_t v = 0; v < verbes.size(); ++v) EXPECT_EQ(par_genre[v], verbes[v]) << nom_verbe(VERBES[v]);
}

TEST(CatalogueCommandes, RechercheFinitParLeNomEspace) {
  for (const CommandeAgent& c : catalogue_commandes()) {
    std::string espace = c.nom;
    std::replace(espace.begin(), espace.end(), '_', ' ');
    // The space in front requires other search words before the name: creer_partie must end with "
    // creer partie".
    EXPECT_TRUE(c.recherche.ends_with(" " + espace)) << c.nom;
  }
  EXPECT_EQ(commande("creer_partie").recherche,
            std::string(mots_verbe(VerbeCommande::creer)) + " partie parties part creer partie");
  // The words come in a fixed order: those of the verb, of the object, of the field if there is
  // one, then the spaced name.
  EXPECT_EQ(commande("modifier_scene_but").recherche,
            std::string(mots_verbe(VerbeCommande::modifier)) + " scene scenes but objectif veut modifier scene but");
  EXPECT_EQ(commande("ouvrir_element").recherche, "ouvre ouvrir va aller montre open go show element ouvrir element");
}

// The derived sentences read as an author writes them: articles, elisions, contractions and
// plurals in French, articles and plurals in English.
TEST(CatalogueCommandes, LibellesEtExemplesDeriveesTelsQuels) {
  struct Cas {
    std::string_view nom, fr, en, exemple;
  };
  // Labels take the indefinite article and examples the definite one, as in "d'une ère" beside "de
  // l'ère". The rows cover the forms that are easy to break: le contracting to "du chapitre",
  // elision before a vowel in "l'opposant", and fields that are whole phrases, such as "ce qui est
  // dit", which need another preposition.
  const Cas cas[]{
      {"creer_arc", "Créer un arc dans une partie", "Create an arc", "crée un arc Le tournoi"},
      {"creer_scene", "Créer une scène dans un chapitre", "Create a scene", "crée une scène La fuite"},
      {"atelier_lister_lieu_drame", "Lister les lieux", "List the story places", "liste mes lieux"},
      {"lister_fiche_monde", "Lister les fiches", "List the world sheets", "liste mes fiches"},
      {"pouvoir_lister_branche", "Lister les branches", "List the branches", "liste mes branches"},
      {"atelier_lister_echange", "Lister les échanges", "List the exchanges (dialogue)", "liste mes échanges"},
      {"modifier_partie_resume", "Modifier le champ « résumé » d'une partie", "Edit the “summary” field of a part",
       "le résumé de la partie L'exil : …"},
      {"monde_modifier_ere_debut", "Modifier le champ « année de début » d'une ère",
       "Edit the “start year” field of an era", "l'année de début de l'ère L'âge des cendres : …"},
      {"modifier_scene_opposant", "Modifier le champ « opposant » d'une scène", "Edit the “opponent” field of a scene",
       "l'opposant de la scène La fuite : …"},
      {"modifier_chapitre_resume", "Modifier le champ « résumé » d'un chapitre",
       "Edit the “summary” field of a chapter", "le résumé du chapitre Le duel : …"},
      {"modifier_personnage_faiblesse", "Modifier le champ « faiblesse » d'un personnage",
       "Edit the “weakness” field of a character", "la faiblesse du personnage Rin : …"},
      {"modifier_personnage_jamais", "Modifier le champ « ne dirait jamais » d'un personnage",
       "Edit the “would never say” field of a character", "ce que ne dirait jamais le personnage Rin : …"},
      {"atelier_modifier_echange_dit", "Modifier le champ « ce qui est dit » d'un échange",
       "Edit the “what is said” field of an exchange (dialogue)",
       "ce qui est dit dans l'échange La dispute au port : …"},
      {"renommer_personnage", "Renommer un personnage", "Rename a character", "renomme Rin en …"},
      {"supprimer_idee", "Supprimer une idée", "Delete an idea",
       "supprime l'idée Le marché flotte au-dessus de la mer"},
      {"chercher_memo", "Chercher une note par son nom", "Find a memory note by name", "cherche une note …"},
      {"atelier_deplacer_symbole", "Déplacer un symbole", "Move a symbol",
       "déplace le symbole La clé rouillée en premier"},
      {"marquer_chapitre_a_venir", "Marquer un chapitre à venir", "Mark a chapter upcoming",
       "marque le chapitre 3 a venir"},
      {"poser_etape_equilibre", "Poser l'étape « Nouvel équilibre » sur un chapitre",
       "Place the « equilibre » step on a chapter", "l'étape Nouvel équilibre est au chapitre 4"},
      {"monde_repondre_pouvoirs_2", "Parcours du monde : répondre à « pouvoirs », question 2",
       "World path: answer « pouvoirs », question 2", "pour le monde, pouvoirs : …"},
      {"pouvoir_modifier_cout", "Écrire le coût d'un pouvoir", "Set the cost of a power",
       "le coût de Régénération : …"},
      {"projet_modifier_heros", "Changer le héros (profil) du projet", "Set the project's hero (profile)",
       "le héros (profil) du manga : …"},
      {"repondre_reseau_roles_3", "Répondre à « reseau roles », question 3", "Answer « reseau roles », question 3",
       "pour reseau roles : …"},
      {"aller_reglages_ia", "Ouvrir Réglages › IA et coach", "Open Settings › AI and coach",
       "ouvre Réglages › IA et coach"},
      {"ouvrir_pouvoir_precis", "Ouvrir un pouvoir", "Open a power", "ouvre le pouvoir Régénération"},
      {"ouvrir_arc", "Ouvrir un arc", "Open an arc", "ouvre l'arc Le tournoi"},
      {"reglage_mode_direct_oui", "Mode direct : l'agent exécute sans proposer", "Direct mode on",
       "mode direct : l'agent exécute sans proposer"},
  };
  for (const Cas& c : cas) {
    const CommandeAgent& cmd = commande(c.nom);
    EXPECT_EQ(cmd.libelle_fr, c.fr) << c.nom;
    EXPECT_EQ(cmd.libelle_en, c.en) << c.nom;
    EXPECT_EQ(cmd.exemple, c.exemple) << c.nom;
  }
}

TEST(CatalogueCommandes, Parametres) {
  using V = std::vector<std::string>;
  EXPECT_EQ(cles(commande("creer_partie").params), V{"nom"});
  EXPECT_EQ(cles(commande("creer_arc").params), (V{"nom", "partie?"}));
  EXPECT_EQ(cles(commande("pouvoir_creer").params), (V{"nom", "branche?", "porteur?"}));
  EXPECT_EQ(cles(commande("monde_creer_ere").params), (V{"nom", "debut", "fin?"}));
  EXPECT_EQ(cles(commande("deplacer_scene").params), (V{"cible", "chapitre?", "position?"}));
  EXPECT_EQ(cles(commande("lister_chapitre").params), V{"arc?"});
  EXPECT_EQ(cles(commande("relier_personnages").params), (V{"de", "vers", "nature", "ton?", "debut?"}));
  EXPECT_TRUE(commande("etat_projet").params.empty());

  // Index 2 relies on the order checked above: nom, branche, porteur.
  const ParamCommande& porteur = commande("pouvoir_creer").params[2];
  EXPECT_EQ(porteur.sorte.genre, GenreParam::objet);
  EXPECT_EQ(porteur.sorte.objet, 4);
  EXPECT_EQ(porteur.nom_fr, "personnage qui le possède");
  // Parameter 1 of a field edit is the new value, and its kind follows the field: a number for the
  // word goal, long text for the scene's but.
  const ParamCommande& valeur = commande("modifier_scene_objectif_mots").params[1];
  EXPECT_EQ(valeur.sorte.genre, GenreParam::nombre);
  EXPECT_EQ(valeur.nom_fr, "objectif de mots");
  EXPECT_EQ(commande("modifier_scene_but").params[1].sorte.genre, GenreParam::texte_long);
  // The French label elides before the article, never before the bare noun.
  EXPECT_EQ(commande("modifier_scene_but").libelle_fr, "Modifier le champ « but » d'une scène");
  const ParamCommande& sorte = commande("pouvoir_creer_champ").params[2];
  EXPECT_EQ(sorte.sorte.choix, (V{"texte", "liste", "jauge", "nombre", "choix", "stades", "image"}));
  EXPECT_EQ(commande("poser_etape").params[0].sorte.choix.front(), "etapes.faiblesse");
  EXPECT_EQ(commande("poser_etape").params[0].sorte.choix.size(), 7u);
}

TEST(CatalogueCommandes, SortesSansCreationNiRenommage) {
  // Names are gathered in catalogue order, so the comparison fixes that order and also shows that
  // relations have no create or rename command.
  std::vector<std::string> relation;
  for (const CommandeAgent& c : catalogue_commandes()) {
    if (c.nom.ends_with("_relation") || c.nom.starts_with("modifier_relation_")) relation.push_back(c.nom);
  }
  EXPECT_EQ(relation, (std::vector<std::string>{"supprimer_relation", "lister_relation", "chercher_relation",
                                                "modifier_relation_nature", "modifier_relation_detail"}));
  for (const CommandeAgent& c : catalogue_commandes()) {
    EXPECT_NE(c.nom, "creer_fait");
    EXPECT_NE(c.nom, "creer_memo");
    EXPECT_NE(c.nom, "renommer_idee");
    if (c.nom.find("lieu_drame") != std::string::npos) {
      EXPECT_TRUE(c.nom.starts_with("atelier_")) << c.nom;
    }
  }
}

TEST(CatalogueCommandes, Actions) {
  // std::get throws if the command's action is not a tool call, so a changed kind of action fails
  // the test. The lambda returns a copy, which lives long enough for the comparison it stands in.
  const auto outil = [](std::string_view nom) { return std::get<ActionOutil>(commande(nom).action); };
  using Paires = std::vector<std::pair<std::string, std::string>>;
  // fixes holds arguments the command sets by itself, as name and value texts; even true and 2 are
  // written as text.
  EXPECT_EQ(outil("marquer_chapitre_a_venir").fixes, (Paires{{"marque", "a_venir"}}));
  EXPECT_EQ(outil("rompre_lien").outil, "evolution_relation");
  EXPECT_EQ(outil("rompre_lien").fixes, (Paires{{"rompue", "true"}, {"nature", "rompu"}}));
  EXPECT_TRUE(outil("faire_evoluer_lien").fixes.empty());
  EXPECT_EQ(outil("pouvoir_remplir").renommes, (Paires{{"pouvoir", "fiche"}}));
  EXPECT_EQ(outil("pouvoir_modifier_eveil").fixes, (Paires{{"champ", "eveil"}}));
  EXPECT_EQ(outil("monde_repondre_coeur_2").fixes, (Paires{{"etape", "coeur"}, {"question", "2"}}));
  EXPECT_EQ(outil("poser_etape_desir").fixes, (Paires{{"etape", "etapes.desir"}}));
  EXPECT_EQ(outil("proposer_fait").fixes, (Paires{{"source", "demande de l'auteur"}}));

  const auto& reponse = std::get<ActionRepondre>(commande("repondre_premisse_phrase_3").action);
  EXPECT_EQ(reponse.mission, "premisse.phrase");
  // The number in the command name starts at 1 and the stored index at 0, so _3 gives 2. The world
  // path differs: monde_repondre_coeur_2 passes "2" unchanged.
  EXPECT_EQ(reponse.question, 2u);
  EXPECT_EQ(commande("repondre_etapes_plan_1").ecran, GenreEcran::histoire);
  EXPECT_EQ(commande("repondre_moral_monde_1").ecran, GenreEcran::atelier);

  const auto& modifier = std::get<ActionModifier>(commande("monde_modifier_evenement_fin").action);
  EXPECT_EQ(modifier.champ, "fin");
  EXPECT_EQ(modifier.objet, 9);
  // Routes keep their placeholders in the catalogue: {m} and {cible} are still unfilled here.
  EXPECT_EQ(std::get<ActionAller>(commande("aller_frise").action).route, "#/m/{m}/histoire/plan");
  EXPECT_EQ(std::get<ActionAller>(commande("ouvrir_scene").action).route, "{cible}");
  EXPECT_EQ(std::get<ActionOperation>(commande("projet_modifier_monde").action).operation, "profil_monde");
  EXPECT_EQ(std::get<ActionOperation>(commande("pouvoir_convertir_en_branche").action).operation, "en_branche");
  const auto& reglage = std::get<ActionReglage>(commande("reglage_sons_non").action);
  EXPECT_EQ(reglage.reglage, "sons");
  // An off switch is stored as the text "0", not as a bool.
  EXPECT_EQ(reglage.valeur, "0");
}

TEST(CatalogueCommandes, ReponsesDeCampagne) {
  std::size_t n = 0;
  for (const CommandeAgent& c : catalogue_commandes()) n += genre_action(c.action) == GenreAction::repondre;
  // The same 47 as the total of questions over the campaign's missions without a verification: one
  // answer command per question.
  EXPECT_EQ(n, 47u);
  for (std::string_view comptage : {"repondre_reseau_heros_1", "repondre_intrigue_scenes_1"}) {
    EXPECT_THROW(commande(comptage), std::runtime_error) << comptage;
  }
}

TEST(CatalogueCommandes, UneSeuleConstructionPartagee) {
  // Sized before the threads start, so each one writes its own slot without a lock or a
  // reallocation.
  std::vector<const CommandeAgent*> vus(8);
  std::vector<std::thread> fils;
  for (std::size_t i = 0; i < vus.size(); ++i) {
    // i is captured by value because the loop goes on changing it while the thread runs.
    fils.emplace_back([&vus, i] { vus[i] = catalogue_commandes().data(); });
  }
  // All threads must be joined before vus is read; equal addresses then mean that they all saw a
  // single catalogue.
  for (auto& f : fils) f.join();
  for (const CommandeAgent* p : vus) EXPECT_EQ(p, vus.front());
}

TEST(CatalogueCommandes, ExportPourLeFrontal) {
  const json::JsonOrdonne doc = vocabulaire_commandes_json();
  // Fatal, since the loop below indexes the exported array by catalogue position.
  ASSERT_EQ(doc["commandes"].size(), NOMBRE_COMMANDES);
  const auto cat = catalogue_commandes();
  for (std::size_t i = 0; i < cat.size(); ++i) {
    EXPECT_EQ(doc["commandes"][i]["nom"], cat[i].nom);
    EXPECT_EQ(doc["commandes"][i]["action"]["genre"], nom_genre_action(genre_action(cat[i].action)));
  }
  EXPECT_EQ(doc["objets"].size(), NOMBRE_OBJETS);
  EXPECT_EQ(doc["verbes"].size(), NOMBRE_VERBES);
  EXPECT_EQ(doc["ecrans"].size(), NOMBRE_ECRANS);
  EXPECT_EQ(doc["mots_vides"].size(), 40u);
  // A parent is exported by name, and as null for an object that has none.
  EXPECT_EQ(doc["objets"][1]["parent"], "partie");
  EXPECT_TRUE(doc["objets"][0]["parent"].is_null());
  // The distance from the start of the catalogue gives the command's index, which serves for the
  // export because both keep the same order.
  const auto& outil = doc["commandes"][static_cast<std::size_t>(&commande("pouvoir_remplir") - cat.data())]["action"];
  // Comparing the written text also fixes the order of the members and requires the empty fixes
  // list to be written as [] and not left out.
  EXPECT_EQ(json::ecrire(outil),
            R"({"genre":"outil","outil":"pouvoir_remplir","renommes":[["pouvoir","fiche"]],"fixes":[]})");
}

}  // namespace
}  // namespace zarn
