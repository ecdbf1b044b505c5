// Each family of catalogue commands against the fixture project, with its refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/tests/commandes_outils.hpp"
#include "types/texte.hpp"

namespace zarn::test {
namespace {

// The test framework builds a new object for each TEST_F, so the BaseCommandes constructor lays
// the story down again before each body runs. Ids are read from its members and never written as
// literals.
class Commandes : public ::testing::Test, public BaseCommandes {
 protected:
  // Runs a command from arguments written as JSON text and flattens the issue with resume, so that
  // a success, a refusal and a question can all be checked by comparing one string.
  std::string lancer(std::string_view nom, std::string_view arguments, agent::EndroitAction vu = {},
                     std::optional<std::string> demande = {}) const {
    return resume(commande(nom, json::lire(arguments).value(), vu, demande));
  }
  std::string mm() const { return std::to_string(m); }
  // Inserts the row directly rather than through the creation command, which leaves the rank to
  // the test. The returned id can serve as a "#id" target.
  std::int64_t symbole(const std::string& nom, std::int64_t rang) const {
    return inserer("INSERT INTO atelier_symbole (manga_id, rang, nom) VALUES (?1, CAST(?2 AS INTEGER), ?3)",
                   {n(m), n(rang), nom});
  }
  // Same direct insertion for a scene. A null chapter stays null through the CAST, which gives a
  // scene attached to no chapter.
  std::int64_t scene(const std::string& titre, std::int64_t rang, std::optional<std::int64_t> chapitre = {}) const {
    return inserer(
        "INSERT INTO scene (manga_id, rang, titre, chapitre_id) VALUES (?1, CAST(?2 AS INTEGER), ?3, "
        "CAST(?4 AS INTEGER))",
        {n(m), n(rang), titre, n(chapitre)});
  }
};

TEST_F(Commandes, Creer) {
  // The existing name is compared without case or accents, so "rín" meets "Rin", and the refusal
  // quotes the name as stored.
  EXPECT_EQ(lancer("creer_personnage", R"({"nom":"rín"})"), "refus: Le personnage « Rin » existe déjà.");
  // "title" is accepted in place of "nom" and the quotes are stripped. The first 12 characters,
  // "fait: Aya | ", stop before the parts that depend on the new row.
  EXPECT_EQ(lancer("creer_personnage", R"({"title":"« Aya »"})").substr(0, 12), "fait: Aya | ");
  EXPECT_EQ(lancer("creer_personnage", R"({})"), "refus: Il manque « nom » pour « Créer un personnage ».");
  EXPECT_EQ(lancer("atelier_creer_symbole", R"({"nom":"La clé"})"),
            "fait: La clé | - | - | #/m/" + mm() + "/atelier/symboles");
  // "titre" is a third accepted key. Ranks start at 0 and a new symbol goes after the existing
  // ones, hence 0 then 1.
  lancer("atelier_creer_symbole", R"({"titre":"Le miroir"})");
  EXPECT_EQ(ids_rangs("SELECT nom, rang FROM atelier_symbole ORDER BY id"), "La clé:0 Le miroir:1");
  const std::string s = lancer("creer_scene", R"({"nom":"La fuite","chapitre":"chapitre 2"})");
  // Cutting at the last " | " removes the link and keeps the name, place and note.
  EXPECT_EQ(s.substr(0, s.rfind(" | ")), "fait: La fuite | Combat | -");
  // Two chapters are titled "Combat", so the text above cannot tell them apart. Only the stored id
  // proves that "chapitre 2" was taken by its number.
  EXPECT_EQ(ligne("SELECT chapitre_id FROM scene WHERE titre = 'La fuite'"), std::to_string(c2));
  // The count is in characters, not bytes: the expected text has 37 characters but 39 bytes in
  // UTF-8, since « and » take two each.
  EXPECT_EQ(premiers_caracteres(lancer("creer_arc", R"({"nom":"L'exil","partie":"la guerre"})"), 37),
            "fait: L'exil | Partie 2 « La guerre »");
  EXPECT_TRUE(lancer("creer_idee", R"({"nom":"Un marché qui flotte"})").starts_with("fait: Un marché qui flotte |"));
  // An idea created with no status given is stored as "reserve". The query needs no filter because
  // this is the only idea in the story.
  EXPECT_EQ(ligne("SELECT statut FROM idee"), "reserve");
  const auto ki = lancer("pouvoir_creer_systeme", R"({"nom":"Ki"})");
  // The link ends with the new row's id, which has to be read back from the table after the
  // creation.
  EXPECT_EQ(ki, "fait: Ki | - | - | #/m/" + std::to_string(m) + "/pouvoir/" + ligne("SELECT id FROM pouvoir_systeme"));
}

TEST_F(Commandes, RenommerEtModifier) {
  // "nouveau" works as well as "nom" for the new name, and the old name is reported in the place
  // column.
  EXPECT_EQ(lancer("renommer_personnage", R"({"cible":"Kai","nouveau":"« Kaito »"})"),
            "fait: Kaito | Kai | - | #/m/" + mm() + "/personnages/" + std::to_string(kai));
  // A name made only of spaces counts as missing, so a rename cannot blank out a title.
  EXPECT_EQ(lancer("renommer_personnage", R"({"cible":"Rin","nom":"  "})"),
            "refus: Il manque « nouveau nom » pour « Renommer un personnage ».");
  EXPECT_EQ(lancer("renommer_chapitre", R"({"nom":"X"})"),
            "refus: Il manque « chapitre » pour « Renommer un chapitre ».");
  // Chapters are numbered through the whole story: arc 1 holds three, so chapter 5 is the second
  // one of arc 2, "La finale".
  EXPECT_EQ(lancer("renommer_chapitre", R"({"cible":"chapitre 5","nom":"Le duel"})").substr(0, 34),
            "fait: Le duel | La finale | - | #/");
  // A revelation has no title column; its text serves as its name.
  const std::int64_t rev = inserer(
      "INSERT INTO atelier_revelation (manga_id, rang, texte) VALUES (?1, 0, 'Rin est la fille du roi')", {n(m)});
  // The target is found by a fragment of the text, and the new name replaces the whole text.
  lancer("atelier_renommer_revelation", R"({"cible":"fille du roi","nom":"Rin est la reine"})");
  EXPECT_EQ(ligne("SELECT texte FROM atelier_revelation WHERE id = " + std::to_string(rev)), "Rin est la reine");

  EXPECT_EQ(lancer("modifier_personnage_role", R"({"cible":"Rin","valeur":"héros"})"),
            "fait: Rin › rôle | - | héros | #/m/" + mm() + "/personnages/" + std::to_string(rin));
  lancer("modifier_personnage_role", R"({"cible":"Kai","valeur":"Héros"})");
  EXPECT_EQ(ids_rangs("SELECT fiche_id, role FROM fiche_coeur ORDER BY fiche_id"),
            std::to_string(rin) + ": " + std::to_string(kai) + ":heros");
  // The manner of speaking lives in atelier_voix, keyed by the sheet's id, and not in fiche_coeur
  // with the role.
  lancer("modifier_personnage_maniere", R"({"cible":"Kai","valeur":"sec"})");
  EXPECT_EQ(ligne("SELECT maniere FROM atelier_voix WHERE fiche_id = " + std::to_string(kai)), "sec");

  const auto sc = scene("La fuite", 0);
  // A number with a space inside is refused as a whole, rather than read as 1 up to the space.
  EXPECT_EQ(lancer("modifier_scene_objectif_mots", R"({"cible":"La fuite","valeur":"1 200"})"),
            "refus: « objectif de mots » doit être un nombre.");
  lancer("modifier_scene_objectif_mots", R"({"cible":"La fuite","valeur":"1200"})");
  // The value arrives as a JSON string, so typeof checks that it is stored as an integer and not
  // as text.
  EXPECT_EQ(ligne("SELECT objectif_mots, typeof(objectif_mots) FROM scene WHERE id = " + std::to_string(sc)),
            "1200|integer");
  lancer("modifier_scene_but", R"({"cible":"La fuite"})");
  EXPECT_EQ(ligne("SELECT but FROM scene WHERE id = " + std::to_string(sc)), "");
}

TEST_F(Commandes, SupprimerEtDupliquer) {
  // The link leads to the list of characters, since the sheet's own page has gone with the row.
  const auto r = lancer("supprimer_personnage", R"({"cible":"Kai"})");
  EXPECT_EQ(r, "fait: Kai | - | - | #/m/" + mm() + "/personnages");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM fiche WHERE id = " + std::to_string(kai)), 0);
  // Chapter 7 is the last of the story, so its removal leaves the numbers of the other chapters as
  // they were.
  EXPECT_EQ(lancer("supprimer_chapitre", R"({"cible":"chapitre 7"})"),
            "fait: Le duel final | - | - | #/m/" + mm() + "/histoire");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM chapitre WHERE id = " + std::to_string(c7)), 0);
  // An empty project gets its own sentence, whatever the target says.
  EXPECT_EQ(lancer("supprimer_idee", R"({"cible":"x"})"), "refus: Il n'y a encore aucun idée dans ce projet.");
  // Another project's row is out of reach, even by number.
  const auto autre = fiche(vide, "Intrus");
  // The number exists, but under the other project, so the command asks a question and deletes
  // nothing; the count after it confirms that the row is still there.
  EXPECT_EQ(
      lancer("supprimer_personnage", json::ecrire(json::Json{{"cible", "#" + std::to_string(autre)}})).substr(0, 15),
      "question: Je ne");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM fiche WHERE id = " + std::to_string(autre)), 1);

  // Rank 3 and a chapter are given on purpose: a copy that fell back to defaults would show
  // different values below.
  const auto sc = scene("La fuite", 3, c1);
  const std::string copie = lancer("dupliquer_scene", R"({"cible":"La fuite"})");
  EXPECT_EQ(copie.substr(0, copie.rfind(" | ")), "fait: La fuite (copie) | La fuite | -");
  // The copy takes the rank, chapter and project of its model, so both scenes share rank 3
  // afterwards.
  EXPECT_EQ(ligne("SELECT rang, chapitre_id, manga_id FROM scene WHERE titre = 'La fuite (copie)'"),
            "3|" + std::to_string(c1) + "|" + mm());
  // The raw string is closed and reopened around the id to build a "#id" target. A given name
  // replaces the " (copie)" suffix.
  lancer("atelier_dupliquer_symbole", R"({"cible":"#)" + std::to_string(symbole("Clé", 0)) + R"(","nom":"Clé bis"})");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM atelier_symbole WHERE nom = 'Clé bis'"), 1);
  (void)sc;
}

TEST_F(Commandes, ListerEtChercher) {
  // 75 rows exceed the 60 labels that the note may hold, so the count in the name and the length
  // of the list can be told apart.
  for (int i = 0; i < 75; ++i) idee(m, "Idée " + std::to_string(i));
  auto liste = resultat(commande("lister_idee", json::Json::object()));
  EXPECT_EQ(liste.nom, "75 idée(s)");
  EXPECT_EQ(liste.etat, agent::EtatAction::info);
  // '\xB7' is the second byte of the middle dot in UTF-8, which is C2 B7. Counting that byte
  // counts the separators as long as no label contains it.
  EXPECT_EQ(std::count(liste.note->begin(), liste.note->end(), '\xB7'), 59);  // 60 labels, 59 middle dots
  scene("Au port", 0, c1);
  scene("La forêt", 1, c2);
  scene("Grande Forêt", 2, c2);
  // "dans" limits the list to one chapter: of the three scenes, the two of chapter 2 come back in
  // the order of their ranks.
  EXPECT_EQ(lancer("lister_scene", R"({"dans":"chapitre 2"})"),
            "fait: 2 scène(s) | - | La forêt · Grande Forêt | #/m/" + mm() + "/histoire");
  EXPECT_EQ(resultat(commande("lister_scene", json::Json::object())).nom, "3 scène(s)");
  // The search reaches inside the title and ignores case, so "forêt" also finds "Grande Forêt".
  EXPECT_EQ(lancer("chercher_scene", R"({"texte":"forêt"})"),
            "fait: « forêt » : 2 scène(s) | - | La forêt · Grande Forêt | #/m/" + mm() + "/histoire");
  // A search made only of little words has nothing left to look for and finds nothing, rather than
  // matching every scene.
  EXPECT_EQ(lancer("chercher_scene", R"({"texte":"le la de"})"),
            "fait: « le la de » : 0 scène(s) | - | (rien) | #/m/" + mm() + "/histoire");
  // An empty list says "(aucun)" where a fruitless search says "(rien)".
  EXPECT_EQ(lancer("atelier_lister_symbole", "{}"), "fait: 0 symbole(s) | - | (aucun) | #/m/" + mm() + "/atelier");
}

TEST_F(Commandes, Deplacer) {
  // Stored ranks start at 0, whereas the position an author gives starts at 1.
  const auto s1 = symbole("Un", 0), s2 = symbole("Deux", 1), s3 = symbole("Trois", 2);
  // Position 1 becomes rank 0, and the two symbols that stood before it move down by one.
  EXPECT_EQ(lancer("atelier_deplacer_symbole", R"({"cible":"Trois","position":"1"})"),
            "fait: Trois | position 1 | - | #/m/" + mm() + "/atelier/symboles");
  EXPECT_EQ(ids_rangs("SELECT nom, rang FROM atelier_symbole ORDER BY rang"), "Trois:0 Un:1 Deux:2");
  // A position below 1 is brought back to the first place, where "Trois" already is, so the order
  // does not change.
  lancer("atelier_deplacer_symbole", R"({"cible":"Trois","position":"0"})");
  EXPECT_EQ(ids_rangs("SELECT nom, rang FROM atelier_symbole ORDER BY rang"), "Trois:0 Un:1 Deux:2");
  // A position past the end is brought back to the last place: with three rows, 99 gives rank 2
  // and the others close up.
  lancer("atelier_deplacer_symbole", R"({"cible":"Trois","position":"99"})");
  EXPECT_EQ(ids_rangs("SELECT nom, rang FROM atelier_symbole ORDER BY rang"), "Un:0 Deux:1 Trois:2");
  EXPECT_EQ(lancer("atelier_deplacer_symbole", R"({"cible":"Un","position":"3e"})"),
            "refus: « position (1 = en premier) » doit être un nombre.");
  const auto sc1 = scene("A", 0), sc2 = scene("B", 1);
  // Without a position the row goes to the end of its list.
  lancer("deplacer_scene", R"({"cible":"A"})");
  EXPECT_EQ(ids_rangs("SELECT titre, rang FROM scene ORDER BY rang"), "B:0 A:1");
  // An arc can change part and position in one command; "partie" names the destination, and the
  // result reports that part.
  const std::string arc = lancer("deplacer_arc", R"({"cible":"Les ruines","partie":"partie 1","position":"1"})");
  EXPECT_EQ(arc.substr(0, arc.rfind(" | ")), "fait: Les ruines | Partie 1 « L'éveil » | -");
  EXPECT_EQ(ligne("SELECT partie_id FROM arc WHERE id = " + std::to_string(a3)), std::to_string(p1));
  (void)s1, (void)s2, (void)s3, (void)sc1, (void)sc2;
}

TEST_F(Commandes, OuvrirRepondreReglerOutil) {
  auto carte = resultat(commande("aller_carte", json::Json::object()));
  EXPECT_EQ(carte.nom, "la carte du monde");
  // A navigation result puts its address in "aller", where the other families give a "lien".
  EXPECT_EQ(carte.aller, "#/m/" + mm() + "/univers/carte");
  EXPECT_EQ(carte.etat, agent::EtatAction::navigation);
  auto rin_ouvert = resultat(commande("ouvrir_personnage", json::Json{{"cible", "rin"}}));
  EXPECT_EQ(rin_ouvert.aller, "#/m/" + mm() + "/personnages/" + std::to_string(rin));
  EXPECT_TRUE(lancer("ouvrir_chapitre", R"({"cible":"chapitre 3"})").starts_with("fait: Le forgeron |"));

  // The 2 at the end of the command's name counts questions from 1, while the stored question
  // counts from 0, which is why the query below looks for question 1.
  const auto reponse = resultat(commande("repondre_etapes_faiblesse_2", json::Json{{"texte", "Rin a peur du noir"}}));
  EXPECT_EQ(reponse.nom, "Rin a peur du noir");
  EXPECT_EQ(reponse.ou, "etapes › faiblesse");
  const std::string prefixe = "#/m/" + mm() + "/histoire/mission/";
  // The next line dereferences the link and cuts it after the prefix, so the test must stop here
  // if either is absent.
  ASSERT_TRUE(reponse.lien && reponse.lien->starts_with(prefixe));
  // stoi reads the digits that follow the prefix and ignores whatever comes after them.
  EXPECT_GT(std::stoi(reponse.lien->substr(prefixe.size())), 0) << "the campaign's first world holds other missions";
  EXPECT_EQ(entier("SELECT COUNT(*) FROM campagne_reponse WHERE mission = 'etapes.faiblesse' AND question = 1"), 1);

  auto theme = resultat(commande("reglage_theme_sombre", json::Json::object()));
  // A setting travels through the same "aller" field as an address, but in the form
  // "reglage:key=value".
  EXPECT_EQ(theme.aller, "reglage:theme=sombre");
  EXPECT_EQ(theme.etat, agent::EtatAction::navigation);

  // rompre_lien hands over to evolution_relation with rompue set to JSON true.
  outil(json::Json{{"outil", "creer_relation"}, {"de", "Rin"}, {"vers", "Kai"}});
  // The relation created just above is needed first, since there must be a bond between the two
  // sheets to break.
  EXPECT_TRUE(
      lancer("rompre_lien", R"({"de":"Rin","vers":"Kai","chapitre":"chapitre 4"})").starts_with("fait: Rin — Kai |"));
  // Breaking the bond is recorded as a state row of the relation, flagged 1 and with the nature
  // "rompu".
  EXPECT_EQ(ligne("SELECT rompue, nature FROM relation_etat"), "1|rompu");
  // The catalogue wins over the tool of the same name.
  EXPECT_EQ(lancer("marquer_chapitre_fini", R"({"chapitre":"chapitre 1"})").substr(0, 14), "fait: Chapitre");
  EXPECT_EQ(ligne("SELECT marque FROM chapitre WHERE id = " + std::to_string(c1)), "fini");
  EXPECT_EQ(lancer("renommer_element", R"({"cible":"Rin","nom":"Kai"})"),
            "fait: Kai | Rin | - | #/m/" + std::to_string(m) + "/personnages/" + std::to_string(rin));
}

}  // namespace
// A row that is gone reads as "none"; a read that fails is an error, never "none": a value of
// the wrong kind (the table swapped for a view) and a table that is gone.
TEST(LecturesDeLignes, UneLectureRateeEstUneErreur) {
  // One reader under test, with the table it reads and a row of the wrong type to serve in that
  // table's place.
  struct Cas {
    const char* table;
    const char* colonnes;                            // the view's row 999, of the wrong kind
    std::function<Resultat<bool>(Connexion&)> lire;  // true when the call said "none"
  };
  const std::vector<Cas> cas{
      {"pouvoir_fiche", "999 AS id, 'trois' AS systeme_id",
       [](Connexion& c) {
         // map changes only a successful result, here an optional into "was it empty"; an error
         // passes through untouched, which is what the later checks rely on.
         return commandes::systeme_de_ligne(c, commandes::TablePouvoir::fiche, 999).map([](auto s) { return !s; });
       }},
      {"pouvoir_rubrique", "999 AS id, 7 AS embleme",
       [](Connexion& c) {
         return commandes::embleme_de_ligne(c, commandes::TablePouvoir::rubrique, 999).map([](auto e) { return !e; });
       }},
      {"fiche", "999 AS id, NULL AS nom",
       [](Connexion& c) { return commandes::nom_fiche(c, 999).map([](const std::string& n) { return n.empty(); }); }},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.table);
    // A new fixture for each case keeps the renamed table and the view from reaching the next one.
    BaseCommandes b;
    // First state: the table is intact and has no row 999, so the reader must succeed and say
    // "none".
    auto absent = b.faire(k.lire);
    ASSERT_TRUE(absent) << debug_erreur(absent.error());
    EXPECT_TRUE(*absent);
    // The table has to give up its name first, because a view cannot take the name of an existing
    // table.
    b.sql(std::string("ALTER TABLE ") + k.table + " RENAME TO cachee");
    b.sql(std::string("CREATE VIEW ") + k.table + " AS SELECT " + k.colonnes);
    // Second state: row 999 exists but holds text for a number, a number for text, or a null for a
    // name.
    auto mal_type = b.faire(k.lire);
    ASSERT_FALSE(mal_type);
    EXPECT_EQ(mal_type.error().genre, Erreur::Genre::Base);
    // Third state: with the view dropped and the table still under its other name, the query has
    // nothing to read from.
    b.sql(std::string("DROP VIEW ") + k.table);
    auto rate = b.faire(k.lire);
    ASSERT_FALSE(rate);
    // Both failures must carry the database kind, so a caller can tell them from a row that does
    // not exist.
    EXPECT_EQ(rate.error().genre, Erreur::Genre::Base);
  }
}

}  // namespace zarn::test
