// The scene routes through the real server on a real database.
#include <regex>

#include <gtest/gtest.h>

#include "serveur/scenes/tests/scenes_outils.hpp"
#include "serveur/scenes/texte.hpp"
#include "types/codes_erreur.hpp"
#include "types/json.hpp"

namespace zarn {
namespace {

using test::lire_json;
using test::ServeurScenes;
using test::type_reponse;

// The reply without its plan's version, which must be there, just before the text's version or last.
std::string sans_version_plan(const std::string& corps) {
  // The comma is part of the pattern, so taking the key out leaves well-formed JSON. The search
  // comes first because regex_replace returns the reply unchanged when nothing matches, and a
  // missing version would go unnoticed.
  static const std::regex version(R"re(,"version_plan":"[0-9a-f]{32}")re");
  EXPECT_TRUE(std::regex_search(corps, version)) << corps;
  return std::regex_replace(corps, version, "");
}

// One story told in order: each step works on the scenes left by the ones before it, and the ids 1
// and 2 rely on a database that starts empty.
TEST(ScenesHttp, CreerLireChangerEcrireDeplacerRetirer) {
  ServeurScenes e;
  const auto m = std::to_string(e.b.manga("M"));
  const std::string base = "/api/mangas/" + m + "/scenes";

  // A manga that exists but has no scene gives an empty array, not a 404.
  auto vide = e.get(base);
  EXPECT_EQ(vide.statut, 200);
  EXPECT_EQ(type_reponse(vide), "application/json");
  EXPECT_EQ(vide.corps, "[]");

  // Blanks around the title, quotes inside it and an unknown key: the title is trimmed, the quotes
  // come back escaped and the key is ignored.
  auto creee = e.post(base, R"({"titre":" L'arrivée \"au\" port ","chapitre_id":null,"autre":1})");
  EXPECT_EQ(creee.statut, 200);
  // Compared as text rather than as parsed JSON, so the order of the keys is checked along with
  // their values.
  EXPECT_EQ(sans_version_plan(creee.corps),
            R"({"id":1,"chapitre_id":null,"rang":1,"titre":"L'arrivée \"au\" port","but":"","conflit":"",)"
            R"("changement":"","parcours":"","opposant":"","plan":"","retournement":"","trame":"","charge":0,)"
            R"("texte":"","objectif_mots":500,"mots":0})");
  // Takes rank 2, one past the first scene, and gives the later move a neighbour to swap with.
  ASSERT_EQ(e.post(base, R"({"titre":"Deux"})").statut, 200);

  // The body is out of bounds on purpose. The id 77, the text and the word count must be ignored,
  // the goal capped from 250000 to 100000, and the charge -9 reduced to -1. The version is the one
  // the creation returned, so the check on the plan passes.
  auto changee = e.post(base + "/1", R"({"id":77,"rang":3,"titre":"Un","but":"b","conflit":"c","changement":"d",)"
                                     R"("trame":"t","texte":"jamais écrit","objectif_mots":250000,"charge":-9,)"
                                     R"("plan":"p\n2","mots":12,"version_plan":)" +
                                         lire_json(creee.corps)["version_plan"].dump() + "}");
  EXPECT_EQ(changee.statut, 200) << changee.corps;
  // The text is still empty, although the body carried one.
  EXPECT_EQ(sans_version_plan(changee.corps),
            R"({"id":1,"chapitre_id":null,"rang":3,"titre":"Un","but":"b","conflit":"c","changement":"d",)"
            R"("parcours":"","opposant":"","plan":"p\n2","retournement":"","trame":"t","charge":-1,"texte":"",)"
            R"("objectif_mots":100000,"mots":0})");

  // Five words: Il, pleut, sur, l’été. and Fin. The tab separates two of them, while the
  // typographic apostrophe does not split l’été.
  auto ecrite = e.post(base + "/1/texte", R"({"texte":"Il pleut sur l’été.\tFin","jour":"2024-01-05"})");
  EXPECT_EQ(ecrite.statut, 200);
  EXPECT_EQ(lire_json(ecrite.corps)["texte"], "Il pleut sur l’été.\tFin");
  EXPECT_EQ(lire_json(ecrite.corps)["mots"], 5);
  EXPECT_EQ(lire_json(e.get(base + "/1").corps)["mots"], 5);
  // The writing screen's reads and saves carry the stored text's version, last.
  const auto lue = lire_json(e.get(base + "/1").corps);
  // Computed here from the text alone, which shows that the version depends on nothing else in the
  // scene.
  EXPECT_EQ(lue["version"], version_texte_scene("Il pleut sur l’été.\tFin"));
  EXPECT_EQ(lire_json(ecrite.corps)["version"], lue["version"]);
  // Checks the position in the raw text, which a parsed object would not show.
  EXPECT_TRUE(e.get(base + "/1").corps.ends_with(R"(","version":")" + lue["version"].get<std::string>() + R"("})"));

  // "Un" stands last, at rank 3 after "Deux" at 2. A sens of -4 moves it one place only, and the
  // renumbering leaves the ranks 1 and 2.
  auto deplacee = e.post(base + "/1/deplacer/-4");
  EXPECT_EQ(deplacee.statut, 200);
  auto liste = lire_json(deplacee.corps);
  ASSERT_EQ(liste.size(), 2u);
  EXPECT_EQ(liste[0]["titre"], "Un");
  EXPECT_EQ(liste[0]["rang"], 1);
  EXPECT_EQ(liste[1]["rang"], 2);
  // The reply to a move is the same bytes as a fresh read of the list.
  EXPECT_EQ(e.get(base).corps, deplacee.corps);

  auto retiree = e.post(base + "/1/retirer");
  EXPECT_EQ(retiree.statut, 200);
  EXPECT_EQ(lire_json(retiree.corps).size(), 1u);
  // The removed scene is gone for the single read as well, not just for the list.
  EXPECT_EQ(e.get(base + "/1").statut, 404);
}

// Two screens on one scene: each saves over the version it read; the second to save is refused
// with 409 "texte_change" and the first one's text stays, the day counted once.
TEST(ScenesHttp, DeuxEcransSurUneScene) {
  ServeurScenes e;
  const auto m = e.b.manga("M");
  const auto s = e.b.scene(m, "S", 1, "Le début.");
  const std::string une = "/api/mangas/" + std::to_string(m) + "/scenes/" + std::to_string(s);
  // Both screens start from this version; it stands for what each of them had on display.
  const std::string version = lire_json(e.get(une).corps)["version"];
  // The body of a save, with the version as a parameter so that the same call can play an
  // up-to-date screen or an old one.
  const auto corps = [&](const std::string& texte, const std::string& v) {
    return json::ecrire(json::Json{{"texte", texte}, {"jour", "2024-01-05"}, {"version", v}});
  };

  auto a = e.post(une + "/texte", corps("Le début. Écrit dans A.", version));
  ASSERT_EQ(a.statut, 200) << a.corps;
  const std::string version_a = lire_json(a.corps)["version"];
  EXPECT_NE(version_a, version);
  // Still the first version, though A's save has replaced the text it names.
  auto b = e.post(une + "/texte", corps("Le début. Écrit dans B.", version));
  EXPECT_EQ(b.statut, 409);
  EXPECT_EQ(type_reponse(b), "application/json");
  // Both sides are parsed, so only the content counts here, not the order of the keys.
  EXPECT_EQ(lire_json(b.corps),
            lire_json(R"({"code":"texte_change","message":")" + std::string(PHRASE_TEXTE_CHANGE) + R"("})"));
  // The code must also be one that types/codes_erreur.hpp recognises.
  EXPECT_TRUE(code_erreur_fixe(lire_json(b.corps)["code"].get<std::string>()));
  // The refused text has left no trace in the table.
  EXPECT_EQ(e.b.ligne("SELECT texte FROM scene"), "Le début. Écrit dans A.");
  // "Le début." has two words and A's text has five, so the day gains 3. B's refused save would
  // have added its own words if it were counted.
  EXPECT_EQ(e.b.entier("SELECT mots FROM ecriture_jour"), 3);
  // B read again, saves over A's version: the author chose to replace it.
  auto relue = lire_json(e.get(une).corps);
  // Reading again gives B the version that A's save returned, which makes the next save
  // acceptable.
  EXPECT_EQ(relue["version"], version_a);
  auto b2 = e.post(une + "/texte", corps("Le début. Écrit dans B, après A.", relue["version"]));
  EXPECT_EQ(b2.statut, 200) << b2.corps;
  EXPECT_EQ(e.b.ligne("SELECT texte FROM scene"), "Le début. Écrit dans B, après A.");
  // A version that is not a text is a malformed body.
  EXPECT_EQ(e.post(une + "/texte", R"({"texte":"x","jour":"2024-01-05","version":null})").statut, 422);
  // A number is refused like the null above: when the key is present, it has to be a string.
  EXPECT_EQ(e.post(une + "/texte", R"({"texte":"x","jour":"2024-01-05","version":7})").statut, 422);
}

// The summary, the titles and the summary forms of the remove and the move: the full list's
// scenes without their texts (the counts kept), in the same order, and the same writes.
TEST(ScenesHttp, SommaireEtTitresSansLesTextes) {
  ServeurScenes e;
  const auto manga = e.b.manga("M");
  const auto m = std::to_string(manga);
  const std::string base = "/api/mangas/" + m + "/scenes";
  // Without scenes, both short forms answer an empty array like the full list.
  EXPECT_EQ(e.get(base + "/sommaire").corps, "[]");
  EXPECT_EQ(e.get(base + "/titres").corps, "[]");
  const auto ch = e.b.chapitre(manga);
  // Created with ranks 2, 1 and 2, so the ids 1, 2, 3 come out in the order 2, 1, 3.
  e.b.scene(manga, "Le \"port\"", 2, "Il pleut sur l’été", ch);
  // A long text of only two words, the run of x and "fin", to tell the count apart from the
  // length.
  const auto deux = e.b.scene(manga, "Avant", 1, std::string(20000, 'x') + " fin");
  e.b.scene(manga, "Égalité", 2, "");

  // Takes its list by value and edits that copy. It builds the expected summary from the full
  // list, so the two forms are held to the same scenes, order and counts.
  const auto sans_textes = [](json::Json liste) {
    for (auto& s : liste) s.erase("texte");
    return liste;
  };
  auto sommaire = e.get(base + "/sommaire");
  ASSERT_EQ(sommaire.statut, 200);
  EXPECT_EQ(type_reponse(sommaire), "application/json");
  // Searches the raw reply, so the word must not appear in any title or field of the scenes above.
  EXPECT_EQ(sommaire.corps.find("texte"), std::string::npos);
  EXPECT_EQ(lire_json(sommaire.corps), sans_textes(lire_json(e.get(base).corps)));
  // The first of the list is "Avant", at rank 1; its two words are counted although its text is
  // not sent.
  EXPECT_EQ(lire_json(sommaire.corps)[0]["mots"], 2);

  // The two scenes at rank 2 follow each other by id, 1 before 3.
  EXPECT_EQ(e.get(base + "/titres").corps, R"([{"id":2,"titre":"Avant"},{"id":1,"titre":"Le \"port\""},)"
                                           R"({"id":3,"titre":"Égalité"}])");

  // From the order 2, 1, 3 this gives 1, 2, 3, with "Avant" in the middle. The full list is then
  // read to show that the move was written, not merely answered.
  auto deplacee = e.post(base + "/sommaire/" + std::to_string(deux) + "/deplacer/1");
  ASSERT_EQ(deplacee.statut, 200) << deplacee.corps;
  EXPECT_EQ(lire_json(deplacee.corps), sans_textes(lire_json(e.get(base).corps)));
  EXPECT_EQ(lire_json(deplacee.corps)[1]["titre"], "Avant");
  auto retiree = e.post(base + "/sommaire/" + std::to_string(deux) + "/retirer");
  ASSERT_EQ(retiree.statut, 200);
  // The same comparison after the removal: the reply must match what is left in the table.
  EXPECT_EQ(lire_json(retiree.corps), sans_textes(lire_json(e.get(base).corps)));
  EXPECT_EQ(lire_json(retiree.corps).size(), 2u);

  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  // Runs after the removal on purpose: the scene named by deux existed and no longer does, while
  // manga 99 was never created.
  const std::vector<test::CasRefus> cas{
      {"sommaire d'un projet inconnu", "GET", "/api/mangas/99/scenes/sommaire", "", 404, introuvable},
      {"titres d'un projet inconnu", "GET", "/api/mangas/99/scenes/titres", "", 404, introuvable},
      {"retrait d'une scène partie", "POST", base + "/sommaire/" + std::to_string(deux) + "/retirer", "", 404,
       introuvable},
      {"déplacement d'une scène partie", "POST", base + "/sommaire/" + std::to_string(deux) + "/deplacer/1", "", 404,
       introuvable},
  };
  test::verifier_refus(e, cas);
}

TEST(ScenesHttp, Refus) {
  ServeurScenes e;
  const auto m = e.b.manga("M");
  // The only scene of the database, whose title and text the last checks compare.
  const auto s = e.b.scene(m, "S", 1, "texte gardé");
  const std::string base = "/api/mangas/" + std::to_string(m) + "/scenes";
  const std::string une = base + "/" + std::to_string(s);
  // Carries the other required keys but no version_plan, so that sending it unchanged is a refusal
  // of its own, further down.
  const std::string corps_complet =
      R"({"id":1,"rang":1,"titre":"T","but":"","conflit":"","changement":"","trame":"","texte":"","objectif_mots":1})";
  // A case gives its label, the method, the path, the body, then the expected status and message.
  // Bodies that cannot be read and blank titles give 422, absent things 404, and path segments
  // that are not integers 400.
  const std::vector<test::CasRefus> cas{
      {"liste d'un manga absent", "GET", "/api/mangas/99/scenes", "", 404, "Cet élément n'existe pas ou plus."},
      {"création sans manga", "POST", "/api/mangas/99/scenes", R"({"titre":"x"})", 404,
       "Cet élément n'existe pas ou plus."},
      {"titre blanc", "POST", base, R"({"titre":"  "})", 422, "Donne un titre à la scène."},
      {"chapitre inconnu", "POST", base, R"({"titre":"x","chapitre_id":5})", 404, "Cet élément n'existe pas ou plus."},
      {"titre manquant", "POST", base, R"({"chapitre_id":null})", 422, "Failed to deserialize the JSON body"},
      {"titre nul", "POST", base, R"({"titre":null})", 422, "Failed to deserialize the JSON body"},
      {"scène d'un autre manga", "GET", "/api/mangas/" + std::to_string(m + 1) + "/scenes/" + std::to_string(s), "",
       404, "Cet élément n'existe pas ou plus."},
      {"changement sans texte", "POST", une,
       R"({"id":1,"rang":1,"titre":"T","but":"","conflit":"","changement":"","trame":"","objectif_mots":1})", 422,
       "Failed to deserialize the JSON body"},
      {"objectif négatif", "POST", une,
       R"({"id":1,"rang":1,"titre":"T","but":"","conflit":"","changement":"","trame":"",)"
       R"("texte":"","objectif_mots":-1})",
       422, "Failed to deserialize the JSON body"},
      {"charge hors de 8 bits", "POST", une, corps_complet.substr(0, corps_complet.size() - 1) + R"(,"charge":128})",
       422, "Failed to deserialize the JSON body"},
      {"rang fractionnaire", "POST", une,
       R"({"id":1,"rang":1.5,"titre":"T","but":"","conflit":"","changement":"",)"
       R"("trame":"","texte":"","objectif_mots":1})",
       422, "Failed to deserialize the JSON body"},
      {"titre blanc au changement", "POST", une,
       R"({"id":1,"rang":1,"titre":" ","but":"","conflit":"","changement":"",)"
       R"("trame":"","texte":"","objectif_mots":1,"version_plan":"v"})",
       422, "Donne un titre à la scène."},
      {"changement sans la version du plan lu", "POST", une, corps_complet, 422, "Failed to deserialize the JSON body"},
      {"jour illisible avant la scène", "POST", base + "/999/texte", R"({"texte":"a","jour":"hier"})", 422,
       "Le jour doit s'écrire AAAA-MM-JJ."},
      {"texte sans jour", "POST", une + "/texte", R"({"texte":"a"})", 422, "Failed to deserialize the JSON body"},
      {"retrait d'une scène absente", "POST", base + "/999/retirer", "", 404, "Cet élément n'existe pas ou plus."},
      {"déplacement d'une scène absente", "POST", base + "/999/deplacer/1", "", 404,
       "Cet élément n'existe pas ou plus."},
      {"sens non entier", "POST", une + "/deplacer/haut", "", 400, "Invalid URL"},
      {"identifiant non entier", "GET", base + "/un", "", 400, "Invalid URL"},
  };
  test::verifier_refus(e, cas);
  // After the whole table the scene must be as it was created: a refusal that had written
  // something would show here.
  EXPECT_EQ(e.b.ligne("SELECT titre || '|' || texte FROM scene"), "S|texte gardé");
  // No refused creation has left a row behind.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM scene"), 1);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// Two lists show a scene's plan: the newer one's change is saved, the older one's over the same
// plan is refused (409) with nothing written (a move made elsewhere is not undone either), and the
// agent's change, naming no version, goes.
TEST(ScenesHttp, UnOngletPlusAncienNEcrasePasLePlan) {
  // Both changes come from one reading of the scene, which is how two open lists end up holding
  // the same version.
  ServeurScenes e;
  const auto m = e.b.manga("M");
  const auto s = e.b.scene(m, "S", 1, "texte gardé");
  const std::string une = "/api/mangas/" + std::to_string(m) + "/scenes/" + std::to_string(s);
  // Kept as read and never refreshed, so the version it holds goes out of date with the first
  // successful change.
  const auto lue = lire_json(e.get(une).corps);
  // Sends the reply back as the body with one field replaced; j is a copy, so lue keeps its
  // version for the second call.
  auto changee = [&](const std::string& but) {
    auto j = lue;
    j["but"] = but;
    return e.post(une, json::ecrire(j));
  };
  // This save alters the plan, and with it the version stored for the scene.
  ASSERT_EQ(changee("Trouver la clé").statut, 200);
  const auto refus = changee("Fuir");
  EXPECT_EQ(refus.statut, 409) << refus.corps;
  // Another code than the "texte_change" of a refused text, so a screen can tell which of its
  // saves was refused.
  EXPECT_EQ(lire_json(refus.corps)["code"], "change_ailleurs");
  // The first change stands, and the text was touched by neither.
  EXPECT_EQ(e.b.ligne("SELECT but || '|' || texte FROM scene"), "Trouver la clé|texte gardé");
  Scene agent = *avec_base(e.b.base, [&](Connexion& c) { return lire_scene(c, m, s); });
  agent.but = "Fuir";
  // Called without the last argument, so version_plan is nullopt and no comparison is made.
  ASSERT_TRUE(avec_base(e.b.base, [&](Connexion& c) { return changer_scene(c, m, s, agent); }));
  // The value refused from the old screen is accepted here: what decided was the version, not the
  // content.
  EXPECT_EQ(e.b.ligne("SELECT but FROM scene"), "Fuir");
}

}  // namespace
}  // namespace zarn
