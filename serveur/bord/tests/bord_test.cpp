// The dashboard on a real database: a new project, the last closed session, the key points, the
// newest ideas, the reserve and the counters, and a fixed number of statements.
#include <gtest/gtest.h>

#include "serveur/bord/bord.hpp"
#include "serveur/bord/tests/bord_outils.hpp"
#include "types/json_direct.hpp"

using namespace zarn;
using namespace zarn::bord;
using test::BaseBord;

namespace {

TableauDeBord bord_de(const BaseBord& b, std::int64_t manga) {
  return BaseBord::valeur(b.faire([&](Connexion& c) { return charger_bord(c, manga); }));
}

}  // namespace

TEST(Bord, NouveauProjet) {
  BaseBord b;
  const auto m = b.manga("Neuf");
  const std::string json = texte_json(bord_de(b, m));
  EXPECT_TRUE(json.starts_with(
      R"({"derniere":null,"prochaine":{"titre":"Lance ta première séance","pourquoi":"Dis tes idées en vrac. Le rangement vient après.","cible":"seance"},)"
      R"("chapitres":[{"numero":1,"titre":"Le héros","ouvert":true,"fait":false,"etapes":[{"rang":1,"titre":"Sa faiblesse","jauge":"vide","ouverte":true},)"
      R"({"rang":2,"titre":"Son besoin","jauge":"vide","ouverte":false},)"))
      << json;
  EXPECT_TRUE(json.ends_with(
      R"("points":[],"questions":[{"rang":1,"etape":"Sa faiblesse","question":"Qu'est-ce qui ne va pas chez ton héros au début ?"}],)"
      R"("recents":[],"reserve":[],"chiffres":{"idees":0,"fiches":0,"seances":0}})"))
      << json;

  const auto t = bord_de(b, m);
  std::vector<std::string> titres;
  std::uint64_t rang = 0;
  for (const auto& ch : t.chapitres) {
    titres.push_back(ch.titre);
    for (const auto& e : ch.etapes) EXPECT_EQ(e.rang, ++rang);
  }
  EXPECT_EQ(titres, (std::vector<std::string>{"Le héros", "Les autres", "Le monde", "L'histoire", "Le découpage"}));
  EXPECT_EQ(rang, 15u);

  const auto absent = b.faire([&](Connexion& c) { return charger_bord(c, m + 1); });
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().genre, Erreur::Genre::Introuvable);
}

TEST(Bord, DerniereSeanceFermee) {
  BaseBord b;
  const auto m = b.manga("Séances");
  b.seance_fermee(m, {"brouillon"}, "2026-02-01");
  b.seance_fermee(m, {"carnet", "propose", "ecarte", "reserve", "canon", "brouillon", "carnet"}, "2026-03-07");
  // An open session is no last session.
  b.note(m, b.seance(m), "Ouverte");
  const auto t = bord_de(b, m);
  ASSERT_TRUE(t.derniere);
  EXPECT_EQ(
      texte_json(*t.derniere),
      R"({"jour":"2026-03-07","idees":7,"lignes":["Idée 1 du 2026-03-07","Idée 2 du 2026-03-07","Idée 3 du 2026-03-07"]})");
  EXPECT_EQ(t.chiffres.seances, 2u);
  // The open notebook comes first among the rules.
  EXPECT_EQ(t.prochaine.titre, "Fais le récap de ta séance");
  EXPECT_EQ(t.prochaine.pourquoi, "1 idée attend d'être rangée.");
}

TEST(Bord, PointsRecentsEtReserve) {
  BaseBord b;
  const auto m = b.manga("Points");
  const auto autre = b.manga("Autre");
  const auto kenji = b.fiche(m, "Kenji");
  // Answered out of table order; the newest answer of a step gives its text.
  b.reponse(m, b.idee(m, "Il rêve de voler.", "canon", kenji), "heros.desir");
  b.reponse(m, b.idee(m, "Il a peur du noir.", "brouillon", kenji), "heros.faiblesse");
  b.reponse(m, b.idee(m, "Il ment à tous.", "brouillon", kenji), "heros.faiblesse");
  b.reponse(m, b.idee(m, "Tout redevient calme.", "canon"), "histoire.equilibre");
  for (int i = 1; i <= 5; ++i) b.idee(m, "Réserve " + std::to_string(i), "reserve");
  b.idee(m, "Au carnet", "carnet");
  b.idee(m, "Proposée", "propose");
  b.idee(m, "Écartée", "ecarte");
  b.idee(autre, "D'un autre manga", "brouillon");
  b.fiche(autre, "Ailleurs");

  const auto t = bord_de(b, m);
  EXPECT_EQ(texte_json(t.points), R"([{"etiquette":"La faiblesse du héros","texte":"Il ment à tous.","rang":1},)"
                                  R"({"etiquette":"Ce qu'il veut","texte":"Il rêve de voler.","rang":3},)"
                                  R"({"etiquette":"La fin","texte":"Tout redevient calme.","rang":13}])");
  EXPECT_EQ(texte_json(t.recents), R"([{"texte":"Réserve 5","fiche":null,"fiche_id":null},)"
                                   R"({"texte":"Réserve 4","fiche":null,"fiche_id":null},)"
                                   R"({"texte":"Réserve 3","fiche":null,"fiche_id":null},)"
                                   R"({"texte":"Réserve 2","fiche":null,"fiche_id":null},)"
                                   R"({"texte":"Réserve 1","fiche":null,"fiche_id":null}])");
  EXPECT_EQ(t.reserve, (std::vector<std::string>{"Réserve 5", "Réserve 4", "Réserve 3"}));
  EXPECT_EQ(t.idees_en_reserve, 5u);
  // Ideas: 4 answers + 5 reserve + 1 notebook; proposed and discarded ones and the other manga's never.
  EXPECT_EQ(texte_json(t.chiffres), R"({"idees":10,"fiches":1,"seances":0})");
  // Steps 1 and 3 are answered, so step 2 is the first empty one that is open.
  EXPECT_EQ(t.prochaine.titre, "Mode Histoire : son besoin");
  EXPECT_EQ(texte_json(t.prochaine.cible), R"({"etape":2})");
  std::vector<std::uint64_t> ouvertes;
  for (const auto& q : t.questions) ouvertes.push_back(q.rang);
  EXPECT_EQ(ouvertes, (std::vector<std::uint64_t>{2, 4, 14}));

  // Kept ideas with a sheet show it; the statuses mix, newest first.
  b.idee(m, "Filée", "brouillon", kenji);
  b.idee(m, "Reprise", "carnet");
  b.idee(m, "Établie", "canon");
  const auto recents = bord_de(b, m).recents;
  EXPECT_EQ(texte_json(recents[1]), R"({"texte":"Filée","fiche":"Kenji","fiche_id":)" + std::to_string(kenji) + "}");
  std::vector<std::string> textes;
  for (const auto& r : recents) textes.push_back(r.texte);
  EXPECT_EQ(textes, (std::vector<std::string>{"Établie", "Filée", "Réserve 5", "Réserve 4", "Réserve 3"}));
}

// The statements do not grow with the project: only an open session and a last closed one add
// one each.
TEST(Bord, NombreFixeDeRequetes) {
  BaseBord b;
  // One row of each kind against forty: the newest answers are read only when there are some.
  const auto petit = b.manga("Petit");
  const auto grand = b.manga("Grand");
  for (const auto& [m, n] : {std::pair{petit, 2}, std::pair{grand, 40}}) {
    for (int i = 0; i < n; ++i) {
      const auto f = b.fiche(m, "Fiche " + std::to_string(i));
      b.reponse(m, b.idee(m, "Réponse " + std::to_string(i), "canon", f), i % 2 ? "heros.desir" : "monde.prix");
      b.idee(m, "Réserve " + std::to_string(i), "reserve");
    }
  }
  auto lire = [](std::int64_t m) { return [m](Connexion& c) { return charger_bord(c, m); }; };
  // The connection's kept idea counts are built once, by the first read.
  b.requetes(lire(petit));
  const auto base = b.requetes(lire(petit));
  EXPECT_GT(base, 0u);
  EXPECT_EQ(b.requetes(lire(grand)), base);
  b.seance_fermee(grand, {"brouillon", "brouillon", "brouillon", "brouillon"});
  b.seance_fermee(grand, {"canon"});
  b.note(grand, b.seance(grand), "Au carnet");
  EXPECT_EQ(b.requetes(lire(grand)), base + 2);
}
