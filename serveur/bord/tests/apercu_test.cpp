// The summary of one manga on a real database: the open session and its notebook, the counters
// against the lists they count, and a fixed number of statements.
#include <gtest/gtest.h>

#include "serveur/bord/apercu.hpp"
#include "serveur/bord/tests/bord_outils.hpp"
#include "types/json_direct.hpp"

using namespace zarn;
using namespace zarn::bord;
using test::BaseBord;

namespace {

ApercuManga apercu_de(const BaseBord& b, std::int64_t manga) {
  return BaseBord::valeur(b.faire([&](Connexion& c) { return charger_apercu(c, manga); }));
}

}  // namespace

TEST(Apercu, ProjetVide) {
  BaseBord b;
  const auto m = b.manga("Vide");
  // A questionnaire begun but not finished is no profile.
  b.sql("INSERT INTO manga_profil (manga_id, genre, parcours_fait) VALUES (" + std::to_string(m) + ", 'shonen', 0)");
  EXPECT_EQ(texte_json(apercu_de(b, m)),
            R"({"manga":{"id":1,"titre":"Vide","profil":null},"seance":null,"fiches":[],"reserve":[],)"
            R"("chapitres_histoire":0,"a_ranger":0,"etapes_ecrites":0,"chapitres":0,"a_verifier":0})");
  const auto absent = b.faire([&](Connexion& c) { return charger_apercu(c, m + 1); });
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().genre, Erreur::Genre::Introuvable);
}

TEST(Apercu, SeanceOuverteEtCarnets) {
  BaseBord b;
  const auto m = b.manga("Séances");
  // Ideas left in the notebook of a closed session still wait to be filed.
  b.seance_fermee(m, {"carnet", "carnet", "brouillon"});
  auto a = apercu_de(b, m);
  EXPECT_FALSE(a.seance);
  EXPECT_EQ(a.a_ranger, 2u);

  const auto s = b.seance(m);
  a = apercu_de(b, m);
  ASSERT_TRUE(a.seance);
  EXPECT_EQ(a.seance->seance.id, s);
  EXPECT_TRUE(a.seance->idees.empty());
  EXPECT_TRUE(texte_json(a).find(R"(,"seance":{"seance":{"id":)" + std::to_string(s) + R"(,"manga_id":1,)") !=
              std::string::npos);

  b.note(m, s, "Un sabre qui parle.");
  b.note(m, s, "Une ville sous la mer.");
  a = apercu_de(b, m);
  ASSERT_EQ(a.seance->idees.size(), 2u);
  EXPECT_EQ(a.seance->idees[1].texte, "Une ville sous la mer.");
  EXPECT_EQ(a.a_ranger, 4u);
}

TEST(Apercu, CompteursEtListes) {
  BaseBord b;
  const auto m = b.manga("Compteurs");
  const auto autre = b.manga("Autre");
  b.fiche(m, "Zora", "univers");
  b.fiche(m, "Aki");
  b.fiche(m, "Bao");
  for (const char* t : {"Une", "Deux", "Trois"}) b.idee(m, t, "reserve");
  b.idee(autre, "Pas ici", "reserve");

  // Two answers of one mission count once; blank answers and other missions never.
  b.reponse_campagne(m, "etapes.faiblesse", 0, "Il ment.");
  b.reponse_campagne(m, "etapes.faiblesse", 1, "À tout le monde.");
  b.reponse_campagne(m, "etapes.desir", 0, "   ");
  b.reponse_campagne(m, "etapes.plan", 2, "Voler la clé.");
  b.reponse_campagne(m, "premisse.phrase", 0, "Un sabre qui parle.");
  b.reponse_campagne(autre, "etapes.rythme", 0, "Vite.");

  // Chapters count through their arc's manga.
  const auto arc = b.arc(m, 1);
  b.chapitre(arc, 1);
  b.chapitre(arc, 2);
  b.chapitre(b.arc(autre, 1), 1);

  // Only proposed bible entries wait, facts and contradictions alike.
  b.fait(m, "propose");
  b.fait(m, "propose", "contradiction");
  b.fait(m, "canon");
  b.fait(m, "ecarte", "contradiction");
  b.fait(autre, "propose");

  // The first chapter of the guided path is done once its three steps have an answer.
  for (const char* cle : {"heros.faiblesse", "heros.besoin", "heros.desir"}) b.reponse(m, b.idee(m, cle, "canon"), cle);

  const auto a = apercu_de(b, m);
  std::vector<std::string> noms, reserve;
  for (const auto& f : a.fiches) noms.push_back(f.nom);
  for (const auto& i : a.reserve) reserve.push_back(i.texte);
  EXPECT_EQ(noms, (std::vector<std::string>{"Aki", "Bao", "Zora"}));
  EXPECT_EQ(reserve, (std::vector<std::string>{"Une", "Deux", "Trois"}));
  EXPECT_EQ(a.etapes_ecrites, 2u);
  EXPECT_EQ(a.chapitres, 2u);
  EXPECT_EQ(a.a_verifier, 2u);
  EXPECT_EQ(a.chapitres_histoire, 1u);
  EXPECT_EQ(a.a_ranger, 0u);
}

TEST(Apercu, NombreFixeDeRequetes) {
  BaseBord b;
  // One row of each kind against forty: the newest answers are read only when there are some.
  const auto petit = b.manga("Petit");
  const auto grand = b.manga("Grand");
  for (const auto& [m, n] : {std::pair{petit, 1}, std::pair{grand, 40}}) {
    for (int i = 0; i < n; ++i) {
      b.fiche(m, "Fiche " + std::to_string(i));
      b.idee(m, "Réserve " + std::to_string(i), "reserve");
      b.reponse(m, b.idee(m, "Réponse", "canon"), "monde.prix");
    }
  }
  auto lire = [](std::int64_t m) { return [m](Connexion& c) { return charger_apercu(c, m); }; };
  const auto base = b.requetes(lire(petit));
  EXPECT_GT(base, 0u);
  EXPECT_EQ(b.requetes(lire(grand)), base);
  // An open session adds the read of its notebook, however full.
  const auto s = b.seance(grand);
  for (int i = 0; i < 10; ++i) b.note(grand, s, "Idée " + std::to_string(i));
  EXPECT_EQ(b.requetes(lire(grand)), base + 1);
}
