// The universe's write operations through their route handlers, on a real database: what they
// store, what they refuse, and the world they answer.
#include <gtest/gtest.h>

#include "noyau/journal.hpp"
#include "serveur/univers/carte_monde.hpp"
#include "serveur/univers/fiches.hpp"
#include "serveur/univers/tests/univers_outils.hpp"

namespace zarn::univers {
namespace {

using json::Json;
using test::attendre_erreur;
using test::BaseUnivers;
using test::corps_json;
using test::lire_json;

// n counts repetitions of the motif, not bytes. The default "é" takes two bytes in UTF-8, so 130
// of them are 260 bytes, and a limit of 120 applied to bytes would leave a different text from one
// applied to characters.
std::string texte_de(std::size_t n, std::string_view motif = "é") {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += motif;
  return s;
}

TEST(Eres, CouleursEtAnnees) {
  BaseUnivers b;
  auto creer = [&](const Json& corps) { return b.post(b.chemin("/eres"), corps); };
  // The nine eras begin in years 0 to 8, so each has a known place in the answered list, which
  // runs by first year. The colours wrap after eight: E0 and E8 both get 0, and the tenth era gets
  // 9 mod 8 = 1.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(creer({{"nom", "E" + std::to_string(i)}, {"debut", i}}).statut, 200);
  auto monde = corps_json(creer({{"nom", "  " + texte_de(130) + " "}, {"debut", -500}, {"fin", -100}}));
  // This refers into monde, so it may only be read until monde is assigned again below.
  const auto& eres = monde["eres"];
  EXPECT_EQ(eres[0]["nom"], texte_de(120));  // the newest begins first; cut by characters
  EXPECT_EQ(eres[0]["couleur"], 1);          // the tenth era
  EXPECT_EQ(eres[0]["fin"], -100);
  EXPECT_EQ(eres[1]["couleur"], 0);
  EXPECT_EQ(eres[9]["couleur"], 0);  // the ninth takes colour 0 again

  // Removing the first does not make its colour up; a change keeps the colour and opens the era.
  const auto premiere = eres[1]["id"].get<std::int64_t>();
  // Nine eras remain after this removal, so the next one gets 9 mod 8 = 1. The colour fits the
  // number of eras present, not the number ever created, and two eras may share one.
  ASSERT_EQ(b.post(b.chemin("/eres/" + std::to_string(premiere) + "/retirer"), Json::object()).statut, 200);
  monde = corps_json(creer({{"nom", "Neuve"}, {"debut", 1000}}));
  EXPECT_EQ(monde["eres"].back()["couleur"], 1);
  const auto neuve = monde["eres"].back()["id"].get<std::int64_t>();
  // The body asks for colour 5 and leaves out fin: the first is ignored and the second comes back
  // as null. A summary made of spaces is stored as an empty text.
  monde = corps_json(b.post(b.chemin("/eres/" + std::to_string(neuve)),
                            {{"nom", "Neuve"}, {"debut", 1000}, {"couleur", 5}, {"resume", "  "}}));
  EXPECT_EQ(monde["eres"].back()["couleur"], 1);
  EXPECT_EQ(monde["eres"].back()["resume"], "");
  EXPECT_TRUE(monde["eres"].back()["fin"].is_null());

  struct Cas {
    const char* nom;
    std::string chemin;
    Json corps;
    int statut;
    const char* message;
  };
  // The era exists, but under the first manga. Reaching it through another manga's path must
  // answer 404, as for an era that does not exist.
  const std::string autre =
      "/api/mangas/" + std::to_string(b.manga("Autre")) + "/univers/eres/" + std::to_string(neuve);
  // The cases fix the order of the checks: the manga is looked up before the name is read, and the
  // name is refused before the years are compared or the era to change is looked up. A null
  // message means that only the status is checked. The last case sends its fields by position in
  // an array, which is accepted as well.
  const Cas cas[] = {
      {"fin égale au début", b.chemin("/eres"), {{"nom", "Un an"}, {"debut", 7}, {"fin", 7}}, 200, nullptr},
      {"fin avant le début",
       b.chemin("/eres"),
       {{"nom", "x"}, {"debut", 7}, {"fin", 6}},
       422,
       "Une ère ne peut pas finir avant de commencer."},
      {"nom blanc d'abord",
       b.chemin("/eres"),
       {{"nom", " \u3000"}, {"debut", 7}, {"fin", 6}},
       422,
       "Donne un nom à cette ère."},
      {"manga absent avant le nom", "/api/mangas/999/univers/eres", {{"nom", ""}, {"debut", 1}}, 404, nullptr},
      {"changement d'ère absente, nom vide",
       b.chemin("/eres/999"),
       {{"nom", ""}, {"debut", 1}},
       422,
       "Donne un nom à cette ère."},
      {"ère d'un autre manga", autre, {{"nom", "x"}, {"debut", 1}}, 404, nullptr},
      {"tableau", b.chemin("/eres"), Json::array({"Tableau", 3, nullptr, "r"}), 200, nullptr},
  };
  for (const auto& c : cas) EXPECT_EQ(b.post(c.chemin, c.corps).statut, c.statut) << c.nom;
  // Only the refused cases are posted a second time. A refusal stores nothing, so the repeat meets
  // the same state and gives the same message.
  for (const auto& c : cas) {
    if (c.message) attendre_erreur(b.post(c.chemin, c.corps), 422, "refuse", c.message);
  }
  EXPECT_EQ(b.post(b.chemin("/eres/" + std::to_string(neuve) + "/retirer"), Json::object()).statut, 200);
  EXPECT_EQ(b.post(b.chemin("/eres/" + std::to_string(neuve) + "/retirer"), Json::object()).statut, 404);
}

TEST(Evenements, ReglesEtFiches) {
  BaseUnivers b;
  const auto port = b.lore("Port");
  // This sheet belongs to another manga; it serves below to show that an event cannot point
  // outside its own manga.
  const auto ailleurs = b.lore("Ailleurs", "lieu", "[]", 0, b.manga("Autre"));
  auto creer = [&](const Json& corps) { return b.post(b.chemin("/evenements"), corps); };
  auto monde = corps_json(creer({{"annee", 200},
                                 {"titre", " " + texte_de(310, "à") + " "},
                                 {"fiche_id", port},
                                 {"fin", 150},
                                 {"recit", "   "},
                                 {"verite", texte_de(4100, "x")}}));
  // This is a copy, not a reference, because monde is reassigned below while the event's id is
  // still needed.
  const auto e = monde["evenements"][0];
  EXPECT_EQ(e["titre"], texte_de(300, "à"));
  EXPECT_EQ(e["fin"], 150);  // stored as given, even before its year
  EXPECT_EQ(e["recit"], "");
  // The text is plain ASCII, so its size in bytes is also its number of characters: 4100 are cut
  // to 4000.
  EXPECT_EQ(e["verite"].get<std::string>().size(), 4000u);
  EXPECT_EQ(creer({{"annee", 0}, {"titre", "Zéro"}}).statut, 200);
  EXPECT_EQ(creer({{"annee", -5}, {"titre", "Avant"}}).statut, 200);
  monde = corps_json(creer({{"annee", 0}, {"titre", "Zéro bis"}}));
  std::vector<std::string> titres;
  for (const auto& ev : monde["evenements"]) titres.push_back(ev["titre"]);
  // Events come by year, and those of the same year in the order they were created: "Zéro" stays
  // before "Zéro bis", and -5 comes before 0.
  EXPECT_EQ(titres, (std::vector<std::string>{"Avant", "Zéro", "Zéro bis", texte_de(300, "à")}));

  const auto id = std::to_string(e["id"].get<std::int64_t>());
  // Both the title and the sheet are wrong here. The answer names the title, so the title is
  // checked before the sheet is looked up.
  attendre_erreur(creer({{"annee", 1}, {"titre", "  "}, {"fiche_id", 999}}), 422, "refuse",
                  "Écris ce qui s'est passé.");
  EXPECT_EQ(creer({{"annee", 1}, {"titre", "x"}, {"fiche_id", ailleurs}}).statut, 404);
  EXPECT_EQ(b.post("/api/mangas/999/univers/evenements", {{"annee", 1}, {"titre", ""}}).statut, 404);
  // Event 999 does not exist, yet the empty title decides the answer. A missing manga, just above,
  // wins over the title instead.
  EXPECT_EQ(b.post(b.chemin("/evenements/999"), {{"annee", 1}, {"titre", ""}}).statut, 422);
  // A change carries the whole event: what it leaves out is emptied.
  monde = corps_json(b.post(b.chemin("/evenements/" + id), {{"annee", 210}, {"titre", "Changé"}}));
  EXPECT_TRUE(monde["evenements"].back()["fiche_id"].is_null());
  EXPECT_EQ(monde["evenements"].back()["verite"], "");
  // Removing its sheet unties the event.
  b.post(b.chemin("/evenements/" + id), {{"annee", 210}, {"titre", "Changé"}, {"fiche_id", port}});
  // The change just before tied the event to the sheet again, since the earlier change had emptied
  // fiche_id. Without it this removal would have nothing to untie.
  monde = corps_json(b.post(b.chemin("/fiches/" + std::to_string(port) + "/retirer"), Json::object()));
  EXPECT_TRUE(monde["evenements"].back()["fiche_id"].is_null());
  EXPECT_EQ(b.post(b.chemin("/evenements/" + id + "/retirer"), Json::object()).statut, 200);
  EXPECT_EQ(b.post(b.chemin("/evenements/" + id + "/retirer"), Json::object()).statut, 404);
}

TEST(Liens, CreationMiseAJourEtRefus) {
  BaseUnivers b;
  const auto a = b.lore("A"), c = b.lore("B");
  const auto ailleurs = b.lore("Ailleurs", "lieu", "[]", 0, b.manga("Autre"));
  auto lier = [&](const Json& corps) { return b.post(b.chemin("/liens"), corps); };
  // This is the first link in a fresh database, so its id is 1; the checks and the removal below
  // rely on that.
  ASSERT_EQ(lier({{"de", a}, {"vers", c}, {"nature", "allie"}, {"debut", 100}, {"fin", 200}}).statut, 200);
  lier({{"de", c}, {"vers", a}, {"nature", "allie"}});
  lier({{"de", a}, {"vers", c}, {"nature", "ennemi"}});
  // The same sheets, direction and nature: one link, its years replaced.
  auto monde = corps_json(lier({{"de", a}, {"vers", c}, {"nature", "allie"}, {"debut", 150}}));
  // Four posts leave three links: the reverse direction and the other nature each make their own,
  // while the last post falls on the first link.
  ASSERT_EQ(monde["liens"].size(), 3u);
  // The id is unchanged, so the link was updated in place. The end year 200 is gone because the
  // last post did not give one.
  EXPECT_EQ(monde["liens"][0]["id"], 1);
  EXPECT_EQ(monde["liens"][0]["debut"], 150);
  EXPECT_TRUE(monde["liens"][0]["fin"].is_null());
  // Unknown natures are all one "autre" link.
  lier({{"de", a}, {"vers", c}, {"nature", "Allie"}});
  // The array gives de, vers and nature by position. "Allie" with a capital and the empty text
  // both fall on the same "autre" link, so the count goes from three to four, not five.
  monde = corps_json(lier(Json::array({a, c, ""})));
  ASSERT_EQ(monde["liens"].size(), 4u);
  EXPECT_EQ(monde["liens"][3]["nature"], "autre");

  attendre_erreur(lier({{"de", a}, {"vers", a}, {"nature", "allie"}}), 422, "refuse",
                  "Une fiche ne se lie pas à elle-même.");
  // The two ends are the same sheet, but it belongs to another manga: the lookup comes before the
  // rule against linking a sheet to itself, so the answer is 404 and not 422.
  EXPECT_EQ(lier({{"de", ailleurs}, {"vers", ailleurs}, {"nature", "allie"}}).statut, 404);
  EXPECT_EQ(lier({{"de", a}, {"vers", ailleurs}, {"nature", "allie"}}).statut, 404);
  attendre_erreur(lier({{"de", a}, {"vers", c}, {"nature", "guerre"}, {"debut", 300}, {"fin", 100}}), 422, "refuse",
                  "La fin du lien vient avant son début.");
  // An end without a beginning is accepted, even a negative one: the two years are compared only
  // when both are given.
  EXPECT_EQ(lier({{"de", a}, {"vers", c}, {"nature", "guerre"}, {"fin", -100}}).statut, 200);

  EXPECT_EQ(b.post(b.chemin("/liens/1/retirer"), Json::object()).statut, 200);
  EXPECT_EQ(b.post(b.chemin("/liens/1/retirer"), Json::object()).statut, 404);
  // Removing one of its sheets removes the link.
  monde = corps_json(b.post(b.chemin("/fiches/" + std::to_string(c) + "/retirer"), Json::object()));
  // Every link left joins a and c, in one direction or the other, so removing c leaves none.
  EXPECT_TRUE(monde["liens"].empty());
}

TEST(Questionnaire, ReponsesEnregistreesEtEffacees) {
  BaseUnivers b;
  auto repondre = [&](const std::string& cle, const std::string& texte) {
    return b.post(b.chemin("/monde"), {{"cle", cle}, {"texte", texte}});
  };
  auto monde = corps_json(repondre("coeur.1", "  Un monde sans soleil.  "));
  EXPECT_EQ(monde["monde"], lire_json(R"({"coeur.1":"Un monde sans soleil."})"));
  repondre("secrets.fini", "oui");
  repondre("coeur.2", texte_de(5000, "a"));
  // The stored text is compared whole. Its keys are sorted, although "secrets.fini" was answered
  // before "coeur.2", and the 5000 characters were cut to 4000 before storage.
  EXPECT_EQ(b.ligne("SELECT reponses FROM lore_monde"),
            R"({"coeur.1":"Un monde sans soleil.","coeur.2":")" + texte_de(4000, "a") + R"(","secrets.fini":"oui"})");
  // An answer that is blank once trimmed removes its key instead of storing an empty text, and the
  // other answers stay.
  monde = corps_json(repondre("coeur.1", " \n "));
  EXPECT_FALSE(monde["monde"].contains("coeur.1"));
  EXPECT_TRUE(monde["monde"].contains("secrets.fini"));
  // Keys are matched exactly: a capital, a leading space or a section name without its number is
  // refused, not corrected.
  for (const char* cle : {"coeur.3", "Coeur.1", " coeur.1", "coeur"})
    attendre_erreur(repondre(cle, "x"), 422, "refuse", "Cette question n'existe pas.");
  EXPECT_EQ(b.post("/api/mangas/999/univers/monde", {{"cle", "nope"}, {"texte", "x"}}).statut, 404);
  // A stored text that is not an object of texts counts as no answers.
  b.sql("UPDATE lore_monde SET reponses = '[1]'");
  // The stored '[1]' is valid JSON but holds no answers by key, so the new answer starts from
  // nothing and replaces it whole.
  monde = corps_json(repondre("terre.1", "Des îles"));
  EXPECT_EQ(monde["monde"], lire_json(R"({"terre.1":"Des îles"})"));
}

TEST(Fiches, CreationEtChangement) {
  BaseUnivers b;
  auto creer = [&](const Json& corps) { return b.post(b.chemin("/fiches"), corps); };
  auto f = corps_json(creer({{"genre", "faction"}, {"nom", " " + texte_de(130) + " "}}));
  // Only the length of the version is checked; it is then erased so that the rest of the sheet can
  // be compared exactly with a literal.
  EXPECT_EQ(f["version"].get<std::string>().size(), 32u);
  f.erase("version");
  EXPECT_EQ(f, lire_json(R"({"id":1,"genre":"faction","nom":")" + texte_de(120) +
                         R"(","resume":"","champs":{},"secret":"","couleur":0})"));
  // A kind that is not recognised becomes "lieu" without an error, and the match is
  // case-sensitive, as "Faction" shows.
  for (const char* genre : {"lieu", "Faction", "ville", ""})
    EXPECT_EQ(corps_json(creer({{"genre", genre}, {"nom", "x"}}))["genre"], "lieu");
  // This is the sixth sheet, after the faction and the four from the loop, and it gets colour 5
  // where the first got 0. The array gives genre and nom by position.
  EXPECT_EQ(corps_json(creer(Json::array({"magie", "Souffle"})))["couleur"], 5);
  attendre_erreur(creer({{"genre", "lieu"}, {"nom", "  "}}), 422, "refuse", "Donne un nom à ta fiche.");
  EXPECT_EQ(b.post("/api/mangas/999/univers/fiches", {{"genre", "lieu"}, {"nom", " "}}).statut, 404);

  auto changer = [&](std::int64_t id, const Json& corps) {
    return b.post(b.chemin("/fiches/" + std::to_string(id)), b.avec_version_fiche(id, corps));
  };
  // Sheet 1 is a faction, and each answer here meets a different rule: "but" is trimmed, "relief"
  // is not a question of that kind and is dropped, "chef" is blank and is dropped, and "faille" is
  // cut to 4000 characters.
  const Json changement = {
      {"nom", "Ordre"},
      {"resume", " R "},
      {"champs", {{"but", " Tenir "}, {"relief", "hors du genre"}, {"chef", "  "}, {"faille", texte_de(4100, "z")}}},
      {"secret", "S"},
      {"couleur", 9}};
  f = corps_json(changer(1, changement));
  EXPECT_EQ(f["champs"], lire_json(R"({"but":"Tenir","faille":")" + texte_de(4000, "z") + R"("})"));
  // A colour out of range is wrapped, not refused: 9 mod 8 = 1, and below 255 mod 8 = 7.
  EXPECT_EQ(f["couleur"], 1);
  EXPECT_EQ(f["resume"], "R");
  // The column is read as well as the answer, to show that the dropped answers were not stored and
  // merely hidden on reading.
  EXPECT_EQ(b.ligne("SELECT reponses FROM lore_fiche WHERE id = 1"),
            R"({"but":"Tenir","faille":")" + texte_de(4000, "z") + R"("})");
  // Leaving an answer out erases it.
  auto sans = changement;
  sans["champs"] = Json::object();
  sans["couleur"] = 255;
  f = corps_json(changer(1, sans));
  EXPECT_EQ(f["champs"], Json::object());
  EXPECT_EQ(f["couleur"], 7);
  // A legacy row of an unknown kind keeps only the place's answers on its first change.
  const auto vieille = b.lore("Vieille", "Ville", R"(["Grise"])");
  f = corps_json(changer(vieille, {{"nom", "Vieille"},
                                   {"resume", ""},
                                   {"champs", {{"apparence", "Grise"}, {"but", "x"}}},
                                   {"secret", ""},
                                   {"couleur", 0}}));
  EXPECT_EQ(f["champs"], lire_json(R"({"apparence":"Grise"})"));
  EXPECT_EQ(f["genre"], "lieu");

  const auto autre = b.lore("Autre", "lieu", "[]", 0, b.manga("Autre"));
  auto vide = changement;
  vide["nom"] = "";
  // The sheet belongs to another manga and the name is empty: here the lookup comes first, unlike
  // the change of an era or an event, where the empty name is refused first.
  EXPECT_EQ(changer(autre, vide).statut, 404);
  attendre_erreur(changer(1, vide), 422, "refuse", "Donne un nom à ta fiche.");
}

// Removal: links go, events and workshop places lose the sheet, the map keeps every item with
// a null pointer; all of it or none.
TEST(Fiches, RetraitDansLaCarte) {
  BaseUnivers b;
  const auto port = b.lore("Port"), nord = b.lore("Nord", "region");
  // The two links run in opposite directions, so the sheet to remove is once the source and once
  // the target; both must go.
  b.lien_lore(port, nord, "dans");
  b.lien_lore(nord, port, "allie");
  b.sql("INSERT INTO atelier_lieu (manga_id, nom, lore_id) VALUES (" + std::to_string(b.m) + ", 'Quai', " +
        std::to_string(port) + ")");
  const std::string p = std::to_string(port), n = std::to_string(nord);
  // The stored map names the removed sheet from two identical zones, a path, a marker and the
  // marker inside a proposal. The third zone names the other sheet and must keep its pointer.
  b.carte_stockee(R"({"zones":[{"nom":"Z","fiche_id":)" + p +
                  R"(,"points":[[0,0],[5,0],[5,5]]},{"nom":"Z","fiche_id":)" + p +
                  R"(,"points":[[0,0],[5,0],[5,5]]},{"nom":"Z","fiche_id":)" + n +
                  R"(,"points":[[0,0],[5,0],[5,5]]}],)"
                  R"("chemins":[{"fiche_id":)" +
                  p + R"(,"points":[[0,0],[1,1]]}],"reperes":[{"nom":"R","fiche_id":)" + p +
                  R"(,"x":1,"y":1}],"propositions":[{"sorte":"repere","repere":{"nom":"R","fiche_id":)" + p +
                  R"(,"x":2,"y":2},"pourquoi":"ici"}]})");
  auto monde = corps_json(b.post(b.chemin("/fiches/" + p + "/retirer"), Json::object()));
  // This check is fatal because the zones are read by index below. The two zones that lose their
  // pointer are identical, and neither may be dropped as a duplicate.
  ASSERT_EQ(monde["carte"]["zones"].size(), 3u) << json::ecrire(monde["carte"]);
  EXPECT_EQ(monde["fiches"].size(), 1u);
  EXPECT_TRUE(monde["liens"].empty());
  const auto& carte = monde["carte"];
  EXPECT_TRUE(carte["zones"][0]["fiche_id"].is_null());
  EXPECT_TRUE(carte["zones"][1]["fiche_id"].is_null());
  EXPECT_EQ(carte["zones"][2]["fiche_id"], nord);
  EXPECT_TRUE(carte["chemins"][0]["fiche_id"].is_null());
  EXPECT_TRUE(carte["reperes"][0]["fiche_id"].is_null());
  EXPECT_TRUE(carte["propositions"][0]["repere"]["fiche_id"].is_null());
  EXPECT_EQ(b.ligne("SELECT lore_id FROM atelier_lieu"), "<NULL>");
  EXPECT_EQ(b.post(b.chemin("/fiches/" + p + "/retirer"), Json::object()).statut, 404);

  // A manga without a stored map gets the empty map stored.
  const auto m2 = b.manga("Sans carte");
  const auto seule = b.lore("Seule", "lieu", "[]", 0, m2);
  ASSERT_EQ(b.post("/api/mangas/" + std::to_string(m2) + "/univers/fiches/" + std::to_string(seule) + "/retirer",
                   Json::object())
                .statut,
            200);
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_carte WHERE manga_id = " + std::to_string(m2)), 1);
}

TEST(Fiches, RetraitAnnuleSiLaCarteNePeutEtreEcrite) {
  BaseUnivers b;
  const auto port = b.lore("Port");
  // The second sheet is created inside the call, which is why two sheets are expected at the end.
  b.lien_lore(port, b.lore("Nord"), "dans");
  b.carte_stockee(R"({"reperes":[{"nom":"R","fiche_id":)" + std::to_string(port) + R"(,"x":1,"y":1}]})");
  // The map write fails after the delete: nothing of the removal stays.
  b.sql("CREATE TRIGGER panne BEFORE UPDATE ON lore_carte BEGIN SELECT RAISE(ABORT, 'panne'); END");
  // RAISE(ABORT) in SQLite undoes only the statement that fired the trigger. The sheet and the
  // link come back only because the delete and the map write share one transaction that is rolled
  // back.
  EXPECT_EQ(b.post(b.chemin("/fiches/" + std::to_string(port) + "/retirer"), Json::object()).statut, 500);
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_fiche"), 2);
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_lien"), 1);
}

TEST(Fiches, RetraitImbriqueDansLaTransactionDeLAppelant) {
  BaseUnivers b;
  const auto port = b.lore("Port");
  auto r = b.faire([&](Connexion& c) -> Resultat<void> {
    // The caller's transaction is already open when the removal runs, so the removal must take
    // part in it and must not commit by itself.
    TransactionEcriture appelant(c);
    TRY(retirer_fiche_lore(c, b.m, port));
    // The same connection sees the sheet gone before anything is committed, which proves that the
    // removal did run before being undone.
    EXPECT_EQ(c.execAndGet("SELECT count(*) FROM lore_fiche").getInt(), 0);
    return {};  // the caller gives up: its whole transaction goes, the removal with it
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_fiche"), 1);
}

TEST(Fiches, CarteIlliseJamaisEcraseeParLeServeur) {
  BaseUnivers b;
  const auto port = b.lore("Port");
  // The text is valid JSON, but its width is a word instead of a number, so it cannot be read as a
  // map.
  const std::string illisible = R"({"largeur":"large"})";
  b.carte_stockee(illisible);
  journal::Capture journal;
  ASSERT_EQ(b.post(b.chemin("/fiches/" + std::to_string(port) + "/retirer"), Json::object()).statut, 200);
  // The comparison is on the stored text itself, so even a rewrite with the same meaning would
  // fail.
  EXPECT_EQ(b.carte_texte(), illisible);
  EXPECT_TRUE(journal.contient("carte du monde illisible laissée telle quelle"));
  EXPECT_EQ(b.post(b.chemin("/style"), {{"image", nullptr}}).statut, 200);
  EXPECT_EQ(b.carte_texte(), illisible);
  // No proposal can be found in a map that cannot be read, so accepting one answers 404.
  EXPECT_EQ(b.post(b.chemin("/carte/propositions/0/oui"), Json::object()).statut, 404);
  EXPECT_EQ(b.carte_texte(), illisible);
  // An imported picture is kept, but the map does not take it.
  b.faire([&](Connexion& c) {
    return importer_image_lore(c, b.m, {"", 100, 100, "", ""},
                               ImagePreparee{"image/png", std::string("\x89PNG\r\n\x1A\n", 8)});
  });
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_image"), 1);
  EXPECT_EQ(b.carte_texte(), illisible);
  // The picture imported above is the first in this database, hence id 1. Removing it would
  // normally touch the map, which must still be left alone.
  b.faire([&](Connexion& c) { return retirer_image_lore(c, b.m, 1); });
  EXPECT_EQ(b.carte_texte(), illisible);
  // Only the author's own save replaces it.
  ASSERT_EQ(b.post(b.chemin_carte(), Json::object()).statut, 200);
  EXPECT_NE(b.carte_texte(), illisible);
}

TEST(Fiches, LieuTrouveOuCree) {
  BaseUnivers b;
  const auto forge = b.lore("La Forge ");
  auto trouver = [&](const std::string& nom) {
    return *b.faire([&](Connexion& c) { return trouver_ou_creer_lieu(c, b.m, nom); });
  };
  // The stored name ends with a space and has capitals; the search ignores both and returns the
  // existing sheet.
  EXPECT_EQ(trouver("la forge"), forge);
  const auto foret = b.lore("forêt");
  EXPECT_NE(trouver("FORÊT"), foret);  // SQLite folds only A to Z
  // The three places are the forge, "forêt" and the new "FORÊT"; finding the forge added none.
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_fiche WHERE genre = 'lieu'"), 3);
  // A place created this way starts with an empty array as its answers and colour 0, though it is
  // the third sheet.
  EXPECT_EQ(b.ligne("SELECT reponses, couleur FROM lore_fiche WHERE nom = 'FORÊT'"), "[]|0");
}

}  // namespace
}  // namespace zarn::univers
