// The characters map and a character's card: what each character shows, and a fixed number of
// queries whatever the size of the story.
#include <gtest/gtest.h>

#include "kit_test/compteur_requetes.hpp"
#include "serveur/personnages/cartographie.hpp"
#include "serveur/personnages/personnage.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;

namespace {

// n characters, each with kept and other ideas, path answers, links to the next one with two
// states, a pin on a map; n arcs of two chapters.
std::int64_t semer(const BaseHistoire& b, int n) {
  auto m = b.manga("Essai");
  std::vector<std::int64_t> chapitres, fiches;
  for (int i = 0; i < n; ++i) {
    // Each arc gets its own rang at the top level, and its chapters restart at 1.
    auto a = b.arc(m, i + 1);
    chapitres.push_back(b.chapitre(a, 1));
    chapitres.push_back(b.chapitre(a, 2));
  }
  auto carte = b.inserer("INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, 'Île', 'image/png', x'00')",
                         {BaseHistoire::n(m)});
  for (int i = 0; i < n; ++i) {
    auto f = b.fiche(m, "Perso " + std::to_string(i));
    fiches.push_back(f);
    // Two of these three ideas count for the character, the draft and the canon one; the notebook
    // one does not. All three answer a step, so the loaders have rows to leave out for every
    // character.
    for (const char* statut : {"brouillon", "canon", "carnet"}) {
      auto idee = b.idee(m, std::string("idée ") + statut, statut, f);
      b.reponse(m, idee, "heros.desir");
    }
    b.sql("INSERT INTO epingle (carte_id, x, y, fiche_id) VALUES (" + std::to_string(carte) + ", 0.1, 0.1, " +
          std::to_string(f) + ")");
  }
  // A chain of n characters has n - 1 links, each with two states. The chapters used are the last
  // of the first arc and the first of the second, so index 2 needs at least two arcs; with n = 1
  // the loop does not run.
  for (int i = 0; i + 1 < n; ++i) {
    auto l = b.lien(m, fiches[i], fiches[i + 1]);
    b.etat(l, chapitres[1]);
    b.etat(l, chapitres[2]);
  }
  return m;
}

// Gives the number of queries for the map, then for the card of the first character, on a fresh
// story of n characters.
std::pair<std::size_t, std::size_t> requetes(int n) {
  BaseHistoire b;
  auto m = semer(b, n);
  auto premier = b.entier("SELECT min(id) FROM fiche");
  std::pair<std::size_t, std::size_t> compte;
  b.faire([&](Connexion& c) {
    // The counter starts after the seeding, so that the inserts are not counted.
    test::CompteurRequetes r(c);
    EXPECT_TRUE(charger_cartographie(c, m));
    compte.first = r.nombre();
    // Without this reset the card's figure would also hold the map's queries.
    r.remettre_a_zero();
    EXPECT_TRUE(charger_personnage(c, m, premier));
    compte.second = r.nombre();
  });
  return compte;
}

}  // namespace

// The same figures are expected for 2 and for 25 characters. A loader that ran one query per
// character, link or chapter would pass the first line and fail the second, where there are 50
// chapters and 24 links.
TEST(CartographieHistoire, NombreFixeDeRequetes) {
  // Map: the manga and its profile, counts and hooks, steps, sheets, arcs and chapters, links and
  // states. Card: the sheet, its own links, their states in story order, the sheet, count, page,
  // steps, maps.
  EXPECT_EQ(requetes(2), (std::pair<std::size_t, std::size_t>{9, 8}));
  EXPECT_EQ(requetes(25), (std::pair<std::size_t, std::size_t>{9, 8}));
}

TEST(CartographieHistoire, ContenuDesPersonnages) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  auto vide = b.manga("Vide");
  b.chapitre(b.arc(vide, 1), 1);
  auto rin = b.fiche(m, "Rin");
  auto kai = b.fiche(m, "Kai");
  auto ville = b.fiche(m, "Ville", "univers");
  // Rin: the oldest kept idea is a draft, a newer one canon; steps answered plan then weakness,
  // one step twice, and answers by ideas that do not count.
  auto vieille = b.idee(m, "  la plus ancienne ", "brouillon", rin);
  // Newer than the draft above: the hook must go by age and not prefer the canon status.
  auto canon = b.idee(m, "canon", "canon", rin);
  auto carnet = b.idee(m, "carnet", "carnet", rin);
  auto libre = b.idee(m, "sans fiche", "canon");
  b.reponse(m, canon, "histoire.plan");
  b.reponse(m, vieille, "heros.faiblesse");
  b.reponse(m, canon, "heros.faiblesse");
  b.reponse(m, carnet, "monde.prix");
  b.reponse(m, libre, "monde.regles");
  // None of these four statuses counts, so Kai must show no idea, no hook and no step although
  // four ideas name him.
  for (const char* s : {"carnet", "propose", "reserve", "ecarte"}) b.idee(m, s, s, kai);
  b.idee(m, "pour la ville", "canon", ville);
  b.faire([&](Connexion& c) {
    auto carte = charger_cartographie(c, m).value();
    EXPECT_EQ(json::ecrire(json::JsonOrdonne(carte)), texte_json(carte));  // both forms, same bytes
    // Three sheets exist, but Ville is of the kind univers and stays off the list.
    ASSERT_EQ(carte.personnages.size(), 2u);
    // Kai was created after Rin yet comes first, so the list does not follow the ids.
    const auto& k = carte.personnages[0];
    EXPECT_EQ(k.fiche.nom, "Kai");
    EXPECT_EQ(k.idees, 0u);
    EXPECT_EQ(k.accroche, std::nullopt);
    EXPECT_TRUE(k.etapes.empty());
    const auto& r = carte.personnages[1];
    EXPECT_EQ(r.idees, 2u);
    // The hook is the stored text as it is, with its outer spaces.
    EXPECT_EQ(r.accroche, "  la plus ancienne ");
    // The steps follow the order of the path, not that of the answers, since histoire.plan was
    // answered first. heros.faiblesse, answered by two ideas, appears once, and the answers of the
    // notebook idea and of the idea without a sheet are absent.
    EXPECT_EQ(r.etapes, (std::vector<std::string>{"heros.faiblesse", "histoire.plan"}));
    auto sans = charger_cartographie(c, vide).value();
    EXPECT_TRUE(sans.personnages.empty());
    EXPECT_TRUE(sans.relations.empty());
    EXPECT_EQ(sans.chronologie.size(), 1u);
    EXPECT_EQ(charger_cartographie(c, 999).error(), Erreur::introuvable());
  });
  EXPECT_EQ(rang_etape_parcours("heros.faiblesse"), 1u);
  EXPECT_EQ(rang_etape_parcours("decoupage.rythme"), 15u);
  // A key outside the path has no rang, rather than a default one.
  EXPECT_EQ(rang_etape_parcours("etapes.plan"), std::nullopt);
}

TEST(CartographieHistoire, FicheDUnPersonnage) {
  BaseHistoire b;
  auto m = b.manga("Essai");
  auto autre = b.manga("Autre");
  auto rin = b.fiche(m, "Rin");
  auto kai = b.fiche(m, "Kai");
  auto ville = b.fiche(m, "Ville", "univers");
  // Odd numbers are drafts and even ones canon, so all 45 count.
  for (int i = 1; i <= 45; ++i) b.idee(m, "idée " + std::to_string(i), i % 2 ? "brouillon" : "canon", rin);
  b.idee(m, "en réserve", "reserve", rin);
  auto plan = b.idee(m, "le plan", "canon", rin);
  auto faiblesse = b.idee(m, "la peur", "brouillon", rin);
  auto faiblesse2 = b.idee(m, "l'orgueil", "canon", rin);
  b.reponse(m, plan, "histoire.plan");
  b.reponse(m, faiblesse, "heros.faiblesse");
  b.reponse(m, faiblesse2, "heros.faiblesse");
  auto lien = b.lien(m, kai, rin);
  // Touches Kai but not Rin, so it must stay off Rin's card.
  auto lien_ailleurs = b.lien(m, kai, b.fiche(m, "Sora"));
  auto carte = b.inserer("INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, 'Île', 'image/png', x'00')",
                         {BaseHistoire::n(m)});
  auto carte2 =
      b.inserer("INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, 'Île', 'image/png', x'00')",
                {BaseHistoire::n(m)});
  auto etrangere =
      b.inserer("INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, 'Ailleurs', 'image/png', x'00')",
                {BaseHistoire::n(autre)});
  // Rin is pinned three times on one map, once on another of the same name, and once on a map of
  // another manga. The card must still name a single place.
  for (auto k : {carte, carte, carte, carte2, etrangere})
    b.sql("INSERT INTO epingle (carte_id, x, y, fiche_id) VALUES (" + std::to_string(k) + ", 0.5, 0.5, " +
          std::to_string(rin) + ")");
  b.faire([&](Connexion& c) {
    auto v = charger_personnage(c, m, rin).value();
    EXPECT_EQ(json::ecrire(json::JsonOrdonne(v)), texte_json(v));  // both forms, same bytes
    // The 45 numbered ideas and the three that answer steps make 48; the one in reserve is left
    // out.
    EXPECT_EQ(v.idees_total, 48u);
    ASSERT_EQ(v.idees.size(), 30u);
    // The card holds the newest 30 ideas, oldest first: 48 - 30 = 18 are skipped, so the first
    // shown is number 19 and the last is the latest written.
    EXPECT_EQ(v.idees.front().texte, "idée 19");
    EXPECT_EQ(v.idees.back().texte, "l'orgueil");
    ASSERT_EQ(v.etapes.size(), 2u);
    EXPECT_EQ(v.etapes[0].cle, "heros.faiblesse");
    EXPECT_EQ(v.etapes[0].rang, 1u);
    EXPECT_EQ(v.etapes[0].titre, "Sa faiblesse");
    EXPECT_EQ(v.etapes[0].textes, (std::vector<std::string>{"la peur", "l'orgueil"}));
    EXPECT_EQ(v.etapes[1].cle, "histoire.plan");
    // The rang is the step's position in the whole path, not in this list of two.
    EXPECT_EQ(v.etapes[1].rang, 10u);
    ASSERT_EQ(v.liens.size(), 1u);
    EXPECT_EQ(v.liens[0].relation.id, lien);
    EXPECT_EQ(v.liens[0].relation.de, kai);  // stored direction kept
    EXPECT_EQ(v.liens[0].autre.nom, "Kai");
    EXPECT_EQ(v.lieux, (std::vector<std::string>{"Île"}));
    // A sheet that is not a character has no card, even in its own manga.
    EXPECT_EQ(charger_personnage(c, m, ville).error(), Erreur::introuvable());
    EXPECT_EQ(charger_personnage(c, autre, rin).error(), Erreur::introuvable());
    auto k = charger_personnage(c, m, kai).value();
    EXPECT_TRUE(k.idees.empty());
    EXPECT_EQ(k.idees_total, 0u);
    // Both links start from Kai, while Rin's card above finds one of them from its other end.
    EXPECT_EQ(k.liens.size(), 2u);
    EXPECT_TRUE(k.lieux.empty());
  });
  (void)lien_ailleurs;
}
