/*
 * Runs the saving, loading and proposal steps of a manga's world map against a test database.
 * BaseCarte creates a manga and opens the connection for each call: enregistrer returns the map as
 * it was kept, charger reads it back, and stockee shows the raw stored text. The tests separate
 * two outcomes of a save: a broken limit refuses the whole map and writes nothing, while a bad
 * text, id or label size is repaired and the save goes on. The last test follows proposals from
 * their addition to the decision that removes them or moves them into the map.
 */
#include "serveur/carte_monde/stockage.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "serveur/carte_monde/propositions.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::carte_monde {
namespace {

using test::BaseProjets;

struct BaseCarte : BaseProjets {
  std::int64_t m = manga("Les Marées");

  // manga_id 0 stands for the fixture's own manga. The map is taken by value, so the test's copy
  // keeps its values from before the cleaning and can be changed and saved again.
  Resultat<CarteMonde> enregistrer(CarteMonde carte, std::int64_t manga_id = 0) const {
    return avec_base(base, [&](Connexion& c) { return enregistrer_carte_monde(c, manga_id ? manga_id : m, carte); });
  }
  // The result is dereferenced at once, so the load has to succeed. A missing manga or an
  // unreadable map is no failure here: both give a default CarteMonde.
  CarteMonde charger(std::int64_t manga_id = 0) const {
    return *avec_base(base, [&](Connexion& c) { return charger_carte_monde(c, manga_id ? manga_id : m); });
  }
  // The tests read an empty string as "no map stored".
  std::string stockee() const { return ligne("SELECT donnees FROM lore_carte WHERE manga_id = " + std::to_string(m)); }
  std::int64_t inserer(const std::string& sql) const {
    // The parameter hides the inherited sql(), so the statement goes through sql_, which forwards
    // to it.
    sql_(sql);
    return entier("SELECT last_insert_rowid()");
  }
  void sql_(const std::string& s) const { sql(s); }
  // Without a parent the row is a source picture; with one it is a copy, the only kind that can
  // serve as a style.
  std::int64_t image(std::int64_t manga_id, std::optional<std::int64_t> parent = {}) const {
    return inserer(
        "INSERT INTO lore_image (manga_id, genre_image, largeur, hauteur, origine, parent_id, image) "
        "VALUES (" +
        std::to_string(manga_id) + ", 'image/png', 10, 10, 'import', " + (parent ? std::to_string(*parent) : "NULL") +
        ", x'00')");
  }
};

Repere repere(double x, double y) { return {"r", std::nullopt, x, y, SymboleRepere::Interet, {}}; }
// x runs from 0 to 9 and y stays at 1, so the points fit in the default map however many there
// are, and only their number is under test.
Zone zone(std::size_t points) {
  Zone z;
  z.nom = "z";
  for (std::size_t i = 0; i < points; ++i) z.points.push_back({double(i % 10), 1});
  return z;
}

TEST(SauvegardeCarte, LimitesEtCadre) {
  using Changement = std::function<void(CarteMonde&)>;
  struct Cas {
    const char* nom;
    Changement changer;
    bool acceptee;
  };
  // The smallest double above 1000, the default width: a landmark at 1000 exactly is still on the
  // map, this one is not.
  const double juste_apres = std::nextafter(1000.0, 2000.0);
  // Each row changes a default map in one respect, often just at or just past a limit: 300 zones
  // pass, 301 do not. The fewest points depend on the shape: a zone needs 3, a path 2, a terrain
  // 1, and a stroke may have none.
  const Cas cas[] = {
      {"10 par 10", [](CarteMonde& c) { c.largeur = c.hauteur = 10; }, true},
      {"40000 par 40000", [](CarteMonde& c) { c.largeur = c.hauteur = 40000; }, true},
      {"9.99 de large", [](CarteMonde& c) { c.largeur = 9.99; }, false},
      {"40000.5 de haut", [](CarteMonde& c) { c.hauteur = 40000.5; }, false},
      {"largeur NaN", [](CarteMonde& c) { c.largeur = std::nan(""); }, false},
      {"repère au bord", [](CarteMonde& c) { c.reperes.push_back(repere(1000, 0)); }, true},
      {"repère juste dehors", [=](CarteMonde& c) { c.reperes.push_back(repere(juste_apres, 0)); }, false},
      {"repère négatif", [](CarteMonde& c) { c.reperes.push_back(repere(-0.5, 1)); }, false},
      {"300 zones", [](CarteMonde& c) { c.zones.assign(300, zone(3)); }, true},
      {"301 zones", [](CarteMonde& c) { c.zones.assign(301, zone(3)); }, false},
      {"400 étiquettes et 200 notes",
       [](CarteMonde& c) {
         c.etiquettes.assign(400, Etiquette{"e", 1, 1, 2, 0, 0, {}});
         c.notes.assign(200, NoteCarte{"n", 1, 1});
       },
       true},
      {"401 étiquettes et 200 notes",
       [](CarteMonde& c) {
         // One label more than in the accepted row above, with the same 200 notes.
         c.etiquettes.assign(401, Etiquette{"e", 1, 1, 2, 0, 0, {}});
         c.notes.assign(200, NoteCarte{"n", 1, 1});
       },
       false},
      {"801 repères", [](CarteMonde& c) { c.reperes.assign(801, repere(1, 1)); }, false},
      {"3001 tampons",
       [](CarteMonde& c) {
         c.tampons.assign(3001, Tampon{GenreTampon::Arbre, 1, 1, 1});
       },
       false},
      {"41 propositions",
       [](CarteMonde& c) {
         c.propositions.assign(41, Proposition(PropositionStyle{"ia", "", ""}));
       },
       false},
      {"zone de 2 points", [](CarteMonde& c) { c.zones.push_back(zone(2)); }, false},
      {"zone de 2001 points", [](CarteMonde& c) { c.zones.push_back(zone(2001)); }, false},
      {"chemin de 2 points",
       [](CarteMonde& c) {
         c.chemins.push_back({GenreChemin::Route, "", {}, {{0, 0}, {1, 1}}, {}});
       },
       true},
      {"chemin d'un point",
       [](CarteMonde& c) {
         c.chemins.push_back({GenreChemin::Route, "", {}, {{0, 0}}, {}});
       },
       false},
      {"trait sans point", [](CarteMonde& c) { c.traits.push_back({}); }, true},
      {"brouillard de 2 points",
       [](CarteMonde& c) {
         c.brouillard.push_back({{0, 0}, {1, 1}});
       },
       false},
      {"terrain d'un point",
       [](CarteMonde& c) {
         c.terrains.push_back({Biome::Mer, 3, {{1, 1}}});
       },
       true},
      {"terrain sans point",
       [](CarteMonde& c) {
         c.terrains.push_back({Biome::Mer, 3, {}});
       },
       false},
      {"terrain de rayon 0",
       [](CarteMonde& c) {
         c.terrains.push_back({Biome::Mer, 0, {{1, 1}}});
       },
       false},
      {"tampon de taille 0",
       [](CarteMonde& c) {
         // Size 0 refuses the whole map for a stamp, whereas a label of size 0 is brought back to
         // 1 and saved.
         c.tampons.push_back({GenreTampon::Arbre, 1, 1, 0});
       },
       false},
      {"échelle hors du cadre",
       [](CarteMonde& c) {
         // Both ends of the scale must lie on the map: x = 1001 is past the default width of 1000.
         c.echelle = Echelle{{0, 0}, {1001, 0}, 5, "km"};
       },
       false},
      {"proposition de repère hors du cadre",
       [](CarteMonde& c) {
         // A landmark that is only proposed is held to the frame as well.
         c.propositions.push_back(PropositionRepere{repere(1, 701), ""});
       },
       false},
      {"proposition de style",
       [](CarteMonde& c) {
         c.propositions.push_back(PropositionStyle{"x", "", ""});
       },
       true},
  };
  for (const auto& k : cas) {
    // A new database for each row; otherwise a map stored by an accepted row would still be there
    // when a later refusal expects stockee() to be empty.
    BaseCarte b;
    CarteMonde c;
    k.changer(c);
    auto r = b.enregistrer(c);
    EXPECT_EQ(bool(r), k.acceptee) << k.nom;
    if (!r) {
      // All limits share one message, so only the row's name tells which one was broken.
      EXPECT_EQ(r.error(), Erreur::refuse(std::string(REFUS_CADRE))) << k.nom;
      EXPECT_EQ(b.stockee(), "") << k.nom;
    }
  }
}

TEST(SauvegardeCarte, NettoieTextesEtValeurs) {
  BaseCarte b;
  const auto autre = b.manga("Autre");
  const auto fiche =
      b.inserer("INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (" + std::to_string(b.m) + ", 'lieu', 'Port')");
  // A record of another manga: its id exists, but a zone of this manga may not point to it, so it
  // is cleared just like the unknown id 999.
  const auto fiche_autre = b.inserer("INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (" + std::to_string(autre) +
                                     ", 'lieu', 'Ailleurs')");
  CarteMonde c;
  auto z = zone(3);
  // Trimmed and cut: 130 letters between spaces come back as 120.
  z.nom = "  " + std::string(130, 'e') + "  ";
  z.couleur = 9;
  z.fiche_id = fiche_autre;
  c.zones.push_back(z);
  c.reperes.push_back(repere(1, 1));
  // U+3000 is the ideographic space. It is trimmed like a plain one, which leaves an empty name,
  // and the landmark is kept.
  c.reperes[0].nom = " \u3000 ";
  c.reperes[0].fiche_id = fiche;
  c.reperes.push_back(repere(1, 1));
  c.reperes[1].fiche_id = 999;
  // Label sizes are brought into range, 0 to 1 and 7 to 3. An angle that is not a number becomes
  // 0, while 30 is kept.
  c.etiquettes = {{"a", 1, 1, 0, std::nan(""), 0, {}}, {"b", 1, 1, 7, 30, 0, {}}};
  c.notes = {{std::string(4010, 'n'), 1, 1}};
  // A distance of 0 drops the scale as a whole, and the rest of the map is still saved.
  c.echelle = Echelle{{0, 0}, {1, 0}, 0, " lieues marines "};
  // Repeats are removed and the layers come back in a fixed order, whatever order they were given
  // in.
  c.caches = {Calque::Terrain, Calque::Decor, Calque::Terrain, Calque::Brouillard};
  auto r = b.enregistrer(c);
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(r->zones[0].nom, std::string(120, 'e'));
  EXPECT_EQ(r->zones[0].couleur, 1);
  EXPECT_EQ(r->zones[0].fiche_id, std::nullopt);
  EXPECT_EQ(r->reperes[0].nom, "");
  EXPECT_EQ(r->reperes[0].fiche_id, fiche);
  EXPECT_EQ(r->reperes[1].fiche_id, std::nullopt);
  EXPECT_EQ(r->etiquettes[0].taille, 1);
  EXPECT_EQ(r->etiquettes[0].angle, 0);
  EXPECT_EQ(r->etiquettes[1].taille, 3);
  EXPECT_EQ(r->etiquettes[1].angle, 30);
  EXPECT_EQ(r->notes[0].texte.size(), 4000u);
  EXPECT_FALSE(r->echelle);
  EXPECT_EQ(r->caches, (std::vector<Calque>{Calque::Brouillard, Calque::Decor, Calque::Terrain}));
  // The returned map must be the one stored, so a caller can show it without loading it again.
  EXPECT_EQ(b.charger(), *r);
}

TEST(SauvegardeCarte, UneUniteAccentueeEstCoupeeEnCaracteres) {
  BaseCarte b;
  CarteMonde c;
  // é takes two bytes in UTF-8, so a cut counted in bytes would keep fewer letters than expected,
  // or end in half of one.
  c.echelle = Echelle{{0, 0}, {1, 0}, 3, "éééééééééééééé"};
  auto r = b.enregistrer(c);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->echelle->unite, "éééééééééééé");
}

TEST(SauvegardeCarte, ReferencesAuxImagesEtAuFond) {
  BaseCarte b;
  const auto autre = b.manga("Autre");
  const auto source = b.image(b.m);
  const auto copie = b.image(b.m, source);
  const auto source2 = b.image(b.m);
  const auto copie2 = b.image(b.m, source2);
  const auto etrangere = b.image(autre);
  // fond refers to a row of the carte table, whereas image and style refer to rows of lore_image.
  const auto fond = b.inserer("INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (" + std::to_string(b.m) +
                              ", 'vieille', 'image/png', x'00')");
  const auto fond_autre = b.inserer("INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (" +
                                    std::to_string(autre) + ", 'autre', 'image/png', x'00')");
  using O = std::optional<std::int64_t>;
  struct Cas {
    O image, style, fond;
    O image_gardee, style_garde, fond_garde;
  };
  // A bad reference is cleared and the save still succeeds. A style is kept only if it is a copy
  // of the picture kept in image, so losing the picture loses the style too; fond is judged on its
  // own.
  const Cas cas[] = {
      {source, copie, fond, source, copie, fond},
      {copie, copie, {}, {}, {}, {}},        // a copy named as the picture clears both
      {source, copie2, {}, source, {}, {}},  // a copy of another picture
      {{}, copie, {}, {}, {}, {}},           // a style without picture
      {etrangere, {}, fond_autre, {}, {}, {}},
      {source, source2, 12345, source, {}, {}},
  };
  for (const auto& k : cas) {
    CarteMonde c;
    c.image = k.image;
    c.style = k.style;
    c.fond = k.fond;
    auto r = b.enregistrer(c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->image, k.image_gardee);
    EXPECT_EQ(r->style, k.style_garde);
    EXPECT_EQ(r->fond, k.fond_garde);
  }
}

TEST(SauvegardeCarte, MangaAbsentEtCarteIllisible) {
  BaseCarte b;
  auto r = b.enregistrer(CarteMonde{}, 4242);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), Erreur::introuvable());
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_carte"), 0);
  EXPECT_EQ(b.charger(4242), CarteMonde{});

  // Inserted directly, since a save could not produce a repeated key. The reader refuses this
  // text, and loading answers with a default map instead of an error.
  b.sql("INSERT INTO lore_carte (manga_id, donnees) VALUES (" + std::to_string(b.m) +
        ", '{\"largeur\":1,\"largeur\":2}')");
  EXPECT_EQ(b.charger(), CarteMonde{});
}

TEST(SauvegardeCarte, UnRefusLaisseLaCarteIntacte) {
  BaseCarte b;
  CarteMonde c;
  c.reperes.push_back(repere(10, 10));
  ASSERT_TRUE(b.enregistrer(c));
  const auto avant = b.stockee();
  // x = 5000 is off the map. The first landmark is still valid, but a refusal covers the whole
  // map, so the earlier text must remain as it was.
  c.reperes.push_back(repere(5000, 10));
  EXPECT_FALSE(b.enregistrer(c));
  EXPECT_EQ(b.stockee(), avant);
}

TEST(SauvegardeCarte, LEcritureRefuseUneValeurNonFinie) {
  BaseCarte b;
  CarteMonde c;
  c.tampons.push_back({GenreTampon::Arbre, std::numeric_limits<double>::infinity(), 1, 1});
  // ecrire_carte_monde is called directly because enregistrer would refuse the infinite x at the
  // frame check first. JSON has no form for infinity, so the write itself fails, as an internal
  // error and not as a refusal.
  auto r = avec_base(b.base, [&](Connexion& cx) { return ecrire_carte_monde(cx, b.m, c); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Interne);
  EXPECT_EQ(b.stockee(), "");
}

TEST(PropositionsCarte, AjoutEtDecision) {
  BaseCarte b;
  auto ajouter = [&](Proposition p) {
    return avec_base(b.base, [&](Connexion& c) { return ajouter_proposition(c, b.m, p); });
  };
  auto decider = [&](std::uint64_t rang, std::string_view d) {
    return avec_base(b.base, [&](Connexion& c) { return decider_proposition_carte(c, b.m, rang, d); });
  };
  // The list holds 40 proposals. The 41st addition succeeds by dropping the oldest, "0", whereas
  // saving a map that already has 41 is refused.
  for (int i = 0; i < 41; ++i) ASSERT_TRUE(ajouter(PropositionStyle{std::to_string(i), "", ""}));
  auto c = b.charger();
  ASSERT_EQ(c.propositions.size(), 40u);
  EXPECT_EQ(std::get<PropositionStyle>(c.propositions.front()).style, "1");
  EXPECT_EQ(std::get<PropositionStyle>(c.propositions.back()).style, "40");

  // Past the end: nothing changes.
  EXPECT_EQ(decider(40, "oui").error(), Erreur::introuvable());
  // A style accepted only leaves the list.
  ASSERT_TRUE(decider(0, "oui"));
  c = b.charger();
  EXPECT_EQ(c.propositions.size(), 39u);
  EXPECT_EQ(std::get<PropositionStyle>(c.propositions.front()).style, "2");
  EXPECT_FALSE(c.style);

  // Each decision shifts the rest down by one, so deciding rank 0 again and again empties the
  // list.
  for (int i = 0; i < 39; ++i) ASSERT_TRUE(decider(0, "non"));
  ASSERT_TRUE(ajouter(PropositionRepere{repere(3, 4), "ici"}));
  PropositionEtiquette baie;
  baie.etiquette = {"Baie", 5, 6, 2, 0, 0, {}};
  ASSERT_TRUE(ajouter(baie));
  // The landmark is at rank 0 and the label at rank 1, so each new style lands at rank 2. It has
  // to leave the list each time, or the next round would decide the wrong one.
  for (std::string_view refus : {"OUI", "Oui", "yes"}) {
    ASSERT_TRUE(ajouter(PropositionStyle{"x", "", ""}));
    ASSERT_TRUE(decider(2, refus));
  }
  // The higher rank goes first: deciding rank 0 before it would move the label down to 0.
  ASSERT_TRUE(decider(1, "oui"));
  ASSERT_TRUE(decider(0, "oui"));
  c = b.charger();
  EXPECT_TRUE(c.propositions.empty());
  ASSERT_EQ(c.reperes.size(), 1u);
  EXPECT_EQ(c.reperes[0].x, 3);
  ASSERT_EQ(c.etiquettes.size(), 1u);
  EXPECT_EQ(c.etiquettes[0].texte, "Baie");

  // An accepted landmark that breaks a limit fails, and the proposal stays.
  c.reperes.assign(800, repere(1, 1));
  ASSERT_TRUE(b.enregistrer(c));
  ASSERT_TRUE(ajouter(PropositionRepere{repere(3, 4), ""}));
  EXPECT_EQ(decider(0, "oui").error(), Erreur::refuse(std::string(REFUS_CADRE)));
  EXPECT_EQ(b.charger().propositions.size(), 1u);
  // One outside the map cannot even be added.
  EXPECT_FALSE(ajouter(PropositionRepere{repere(3, 4000), ""}));
}

}  // namespace
}  // namespace zarn::carte_monde
