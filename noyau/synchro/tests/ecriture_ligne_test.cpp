// Received column values back into rows: the JSON → SQL table, references by uuid, buried
// parents through cascading and plain keys, waiting reasons, and the statements that write.
#include <gtest/gtest.h>

#include <limits>

#include "kit_test/svg_coupes.hpp"
#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_plantages.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/ecriture_ligne.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"
#include "types/image_svg.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn::synchro {
namespace {

using json::Json;

struct Ecriture : test::BaseSynchro {
  CacheDescriptions cache;
  const DescriptionTable& d(const std::string& table) { return **decrire_table(cache, *c, table); }
  ValeursChangement valeurs(const std::string& table, const std::string& colonnes_json) {
    ColonnesChangement colonnes;
    const json::Json lu = json::lire(colonnes_json).value();
    for (const auto& [k, v] : lu.items()) colonnes.emplace(k, v);
    auto r = valeurs_de_changement(*c, d(table), colonnes);
    if (!r) throw std::runtime_error(r.error().texte);
    return std::move(*r);
  }
};

TEST_F(Ecriture, ValeursJsonEnValeursSql) {
  struct Cas {
    const char* json;
    ValeurSql attendu;
  };
  const Cas cas[] = {
      {"null", std::monostate{}},
      {"true", std::int64_t{1}},
      {"false", std::int64_t{0}},
      {"-42", std::int64_t{-42}},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", 9223372036854775808.0},
      {"18446744073709551615", 18446744073709551615.0},
      {"1.5", 1.5},
      {"1e3", 1000.0},
      {"\"été\"", std::string("été")},
      {"[1,\"a\",{\"b\":null}]", std::string(R"([1,"a",{"b":null}])")},
      {R"({"b64":"AAEC/w=="})", BlobSql{std::string("\x00\x01\x02\xff", 4)}},
      {R"({"b64":""})", BlobSql{}},
  };
  for (const auto& cas_ : cas) {
    // partie.resume takes any value (STRICT only refuses on write).
    auto v = valeurs("partie", std::string(R"({"resume":)") + cas_.json + "}");
    const auto& ligne = std::get<ValeursLigne>(v);
    ASSERT_EQ(ligne.size(), 1u) << cas_.json;
    EXPECT_EQ(ligne[0].first, "resume");
    EXPECT_EQ(ligne[0].second, cas_.attendu) << cas_.json;
  }
}

// A picture that cannot be kept (its base64 does not decode, the cleaner refuses the SVG) becomes
// the empty drawing, its column named: the row still arrives, and the receive goes on.
TEST_F(Ecriture, ImageAbimeeDevientVide) {
  for (const char* b64 :
       {R"({"b64":"AAE"})", R"({"b64":"AB=="})", R"({"b64":"AAB="})", R"({"b64":12})", R"({"b64":"AA AA"})"}) {
    ColonnesChangement colonnes{{"resume", *json::lire(b64)}, {"titre", "Partie"}};
    std::vector<std::string> vides;
    const auto v = valeurs_de_changement(*c, d("partie"), colonnes, &vides);
    ASSERT_TRUE(v) << b64;
    EXPECT_EQ(std::get<ValeursLigne>(*v),
              (ValeursLigne{{"resume", BlobSql{std::string(IMAGE_VIDE)}}, {"titre", std::string("Partie")}}))
        << b64;
    EXPECT_EQ(vides, std::vector<std::string>{"resume"}) << b64;
  }
  // The empty drawing is one the cleaner keeps as it is.
  EXPECT_EQ(assainir_svg(IMAGE_VIDE), std::string(IMAGE_VIDE));
}

// A peer's SVG picture is kept as drawing only; one the cleaner refuses (a mismatched tag an older
// check let in, a namespace declared through an entity) is left empty; other pictures pass as they
// are.
TEST_F(Ecriture, ImagesSvgRecues) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "<svg onload=x>";
  struct Cas {
    const char* nom;
    std::string octets;
    std::string gardes;
    bool vide;
  };
  const Cas cas[] = {
      {"hostile",
       R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><rect width="1"/></svg>)s",
       R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="1"/></svg>)", false},
      {"balise mal fermée", R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)", std::string(IMAGE_VIDE), true},
      {"espace de noms par une entité",
       R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY ns "http://www.w3.org/2000/svg">]>)"
       R"(<svg xmlns="&ns;"><rect width="1"/></svg>)",
       std::string(IMAGE_VIDE), true},
      {"png", png, png, false},
  };
  for (const auto& cas_ : cas) {
    ColonnesChangement colonnes{{"resume", Json{{"b64", base64_standard(cas_.octets)}}}};
    std::vector<std::string> vides;
    const auto v = valeurs_de_changement(*c, d("partie"), colonnes, &vides);
    ASSERT_TRUE(v) << cas_.nom;
    EXPECT_EQ(std::get<BlobSql>(std::get<ValeursLigne>(*v).at(0).second).octets, cas_.gardes) << cas_.nom;
    EXPECT_EQ(vides.size(), cas_.vide ? 1u : 0u) << cas_.nom;
  }
  // A style sheet whose pieces join into an outside address comes without it.
  for (const auto& coupe : zarn::test::svg_references_coupees("http://ailleurs.example")) {
    ColonnesChangement colonnes{{"resume", Json{{"b64", base64_standard(coupe.svg)}}}};
    const auto v = valeurs_de_changement(*c, d("partie"), colonnes, nullptr);
    ASSERT_TRUE(v) << coupe.nom;
    const auto& gardee = std::get<BlobSql>(std::get<ValeursLigne>(*v).at(0).second).octets;
    EXPECT_EQ(gardee.find("ailleurs"), std::string::npos) << coupe.nom << " : " << gardee;
    EXPECT_NE(gardee.find(R"(<rect width="5" height="5"/>)"), std::string::npos) << coupe.nom << " : " << gardee;
  }
}

// A peer's picture is kept as drawing only, whatever drawing it would cost and whatever ended the
// process of an earlier version: a received row never stops the receive.
TEST_F(Ecriture, ImagesSvgCouteusesOuQuiPlantaientRecues) {
  std::vector<std::pair<std::string, std::string>> cas;
  for (auto& k : zarn::test::svg_couteux()) cas.emplace_back(k.nom, std::move(k.svg));
  for (auto& k : zarn::test::svg_plantages()) cas.emplace_back(k.nom, std::move(k.svg));
  for (const auto& [nom, svg] : cas) {
    SCOPED_TRACE(nom);
    ColonnesChangement colonnes{{"resume", Json{{"b64", base64_standard(svg)}}}};
    std::vector<std::string> vides;
    const auto v = valeurs_de_changement(*c, d("partie"), colonnes, &vides);
    ASSERT_TRUE(v);
    EXPECT_EQ(std::get<BlobSql>(std::get<ValeursLigne>(*v).at(0).second).octets, *assainir_svg(svg));
    EXPECT_TRUE(vides.empty());
    const Json objet = {{"symbole", "feu"}, {"image", "data:image/svg+xml;base64," + base64_standard(svg)}};
    const auto e = valeurs("pouvoir_rubrique", Json{{"embleme", json::ecrire(objet)}}.dump());
    const Embleme recu = lire_embleme_json(std::get<std::string>(std::get<ValeursLigne>(e).at(0).second));
    EXPECT_EQ(recu.symbole, "feu");
    // An emblem's picture is a small one: a larger one goes, the emblem stays.
    const std::string image = "data:image/svg+xml;base64," + base64_standard(*assainir_svg(svg));
    EXPECT_EQ(recu.image, image.size() <= IMAGE_EMBLEME_MAX ? image : "");
  }
}

// A peer's emblem is kept as a save here keeps it: its SVG picture cleaned, in every column that
// holds one and whatever form the text takes; other texts pass as they are.
TEST_F(Ecriture, EmblemesRecusNettoyes) {
  const std::string hostile =
      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><circle r="4"/></svg>)s";
  const std::string svg = "data:image/svg+xml;base64," + base64_standard(hostile);
  const std::string propre = "data:image/svg+xml;base64," + base64_standard(*assainir_svg(hostile));
  const auto texte = [](const ValeursChangement& v) {
    return std::get<std::string>(std::get<ValeursLigne>(v).at(0).second);
  };
  const Json objet = {{"symbole", "feu"}, {"image", svg}};
  const Embleme embleme_propre =
      lire_embleme_json(texte(valeurs("pouvoir_rubrique", Json{{"embleme", json::ecrire(objet)}}.dump())));
  EXPECT_EQ(embleme_propre.image, propre);
  // The array form, received as a JSON array.
  const auto en_tableau =
      valeurs("pouvoir_fiche", Json{{"embleme", Json::array({"feu", "", "rond", "plein", svg})}}.dump());
  EXPECT_EQ(lire_embleme_json(texte(en_tableau)).image, propre);
  const auto systeme = valeurs(
      "pouvoir_systeme", Json{{"donnees", Json{{"id", 1}, {"nom", "Souffle"}, {"embleme", objet}}.dump()}}.dump());
  EXPECT_EQ(lire_systeme_json(texte(systeme)).value().embleme.image, propre);
  // The same text in another column is no emblem.
  EXPECT_EQ(texte(valeurs("partie", Json{{"resume", json::ecrire(objet)}}.dump())), json::ecrire(objet));
}

TEST_F(Ecriture, ColonnesInconnuesEtIdentifiantIgnores) {
  // The integer key never travels; a column of a newer schema is left out.
  auto v = valeurs("arc", R"({"id":99,"plus_tard":"x","rang":2,"titre":"Arc"})");
  EXPECT_EQ(std::get<ValeursLigne>(v), (ValeursLigne{{"rang", std::int64_t{2}}, {"titre", std::string("Arc")}}));
  EXPECT_TRUE(std::get<ValeursLigne>(valeurs("arc", R"({"autre":1})")).empty());
  // manga_profil is keyed by its manga: that key is a reference and travels.
  const auto manga = uuid("manga", 1);
  auto profil = valeurs("manga_profil", R"({"manga_id":{"ref":")" + manga + R"("}})");
  EXPECT_EQ(std::get<ValeursLigne>(profil), (ValeursLigne{{"manga_id", std::int64_t{1}}}));
}

TEST_F(Ecriture, ReferencesParUuid) {
  c->exec("INSERT INTO arc (id, manga_id, rang, titre) VALUES (7, 1, 1, 'Un')");
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (5, 1, 'personnage', 'Aki')");
  const auto arc = uuid("arc", 7);
  const auto manga = uuid("manga", 1);
  // A buried arc (cascading key of chapitre) and a buried fiche (plain key of fait's source).
  c->exec(
      "INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, hlc, efface, sale) VALUES "
      "('arc', 'arcefface', NULL, 'h', 1, 0), ('fiche', 'ficheeffacee', NULL, 'h', 1, 0)");
  struct Cas {
    const char* nom;
    std::string table, colonnes;
    ValeursChangement attendu;
  };
  const Cas cas[] = {
      {"parent connu", "chapitre", R"({"arc_id":{"ref":")" + arc + R"("},"rang":1,"titre":"C"})",
       ValeursLigne{{"arc_id", std::int64_t{7}}, {"rang", std::int64_t{1}}, {"titre", std::string("C")}}},
      {"parent enterré par une clé en cascade", "chapitre", R"({"arc_id":{"ref":"arcefface"},"titre":"C"})",
       ParentEfface{}},
      {"parent jamais reçu", "chapitre", R"({"arc_id":{"ref":"inconnu"},"titre":"C"})",
       RaisonAttente{"arc_id : arc pas encore reçu"}},
      // A reference column takes a uuid only: a number would name whatever local row has that id.
      {"ref sans texte", "chapitre", R"({"arc_id":{"ref":5}})", ValeurRefusee{"arc_id : référence attendue"}},
      {"entier brut", "manga_profil", R"({"manga_id":1})", ValeurRefusee{"manga_id : référence attendue"}},
      {"texte brut", "chapitre", R"({"arc_id":")" + arc + R"("})", ValeurRefusee{"arc_id : référence attendue"}},
      {"ref avec une autre clé", "chapitre", R"({"arc_id":{"ref":")" + arc + R"(","b64":""}})",
       ValeurRefusee{"arc_id : référence attendue"}},
      {"image", "chapitre", R"({"arc_id":{"b64":"AAEC"}})", ValeurRefusee{"arc_id : référence attendue"}},
      {"booléen", "chapitre", R"({"arc_id":true})", ValeurRefusee{"arc_id : référence attendue"}},
      {"entier brut pour la source d'un fait vers une fiche", "fait", R"({"source_genre":"fiche","source_id":5})",
       ValeurRefusee{"source_id : référence attendue"}},
      {"null dans une référence", "chapitre", R"({"arc_id":null})", ValeursLigne{{"arc_id", std::monostate{}}}},
      {"source d'un fait sans genre : un nombre", "fait", R"({"source_genre":null,"source_id":12})",
       ValeursLigne{{"source_genre", std::monostate{}}, {"source_id", std::int64_t{12}}}},
      {"objet sur une colonne qui n'est pas une référence", "partie", R"({"resume":{"ref":"x"}})",
       ValeursLigne{{"resume", std::monostate{}}}},
      {"source d'un fait vers une fiche", "fait",
       R"({"manga_id":{"ref":")" + manga + R"("},"source_genre":"fiche","source_id":{"ref":")" + uuid("fiche", 5) +
           R"("}})",
       ValeursLigne{
           {"manga_id", std::int64_t{1}}, {"source_genre", std::string("fiche")}, {"source_id", std::int64_t{5}}}},
      {"source d'un fait enterrée : jamais en cascade", "fait",
       R"({"source_genre":"fiche","source_id":{"ref":"ficheeffacee"}})",
       ValeursLigne{{"source_genre", std::string("fiche")}, {"source_id", std::monostate{}}}},
      {"source d'un fait hors des tables synchronisées", "fait",
       R"({"source_genre":"agent_fil","source_id":{"ref":"x"}})",
       ValeursLigne{{"source_genre", std::string("agent_fil")}, {"source_id", std::monostate{}}}},
  };
  for (const auto& cas_ : cas) {
    auto v = valeurs(cas_.table, cas_.colonnes);
    ASSERT_EQ(v.index(), cas_.attendu.index()) << cas_.nom;
    if (auto* l = std::get_if<ValeursLigne>(&v)) {
      EXPECT_EQ(*l, std::get<ValeursLigne>(cas_.attendu)) << cas_.nom;
    }
    if (auto* r = std::get_if<RaisonAttente>(&v)) {
      EXPECT_EQ(r->texte, std::get<RaisonAttente>(cas_.attendu).texte) << cas_.nom;
    }
    if (auto* r = std::get_if<ValeurRefusee>(&v)) {
      EXPECT_EQ(r->texte, std::get<ValeurRefusee>(cas_.attendu).texte) << cas_.nom;
    }
  }
}

TEST_F(Ecriture, InsertionMiseAJourEtEnterrement) {
  c->exec("UPDATE synchro_pause SET actif = 1");
  auto id = ecrire_ligne(
      *c, "arc", std::nullopt,
      ValeursLigne{{"manga_id", std::int64_t{1}}, {"rang", std::int64_t{3}}, {"titre", std::string("Nouvel")}});
  ASSERT_TRUE(id);
  EXPECT_EQ(t("SELECT titre FROM arc WHERE id = " + std::to_string(*id)), "Nouvel");
  // The insert trigger registered it, clean while paused.
  EXPECT_EQ(n("SELECT sale FROM synchro_ligne WHERE table_nom = 'arc' AND rowid_local = " + std::to_string(*id)), 0);
  // The update touches only the columns given.
  ASSERT_EQ(ecrire_ligne(*c, "arc", *id, ValeursLigne{{"titre", std::string("Renommé")}}), *id);
  EXPECT_EQ(t("SELECT titre || '/' || rang FROM arc WHERE id = " + std::to_string(*id)), "Renommé/3");
  // A check constraint comes back as the database's constraint failure.
  auto refus = ecrire_ligne(*c, "arc", *id, ValeursLigne{{"titre", std::string("  ")}});
  ASSERT_FALSE(refus);
  EXPECT_TRUE(echec_contrainte(refus.error()));
  auto autre = ecrire_ligne(*c, "arc", std::nullopt, ValeursLigne{{"n_existe_pas", std::int64_t{1}}});
  ASSERT_FALSE(autre);
  EXPECT_FALSE(echec_contrainte(autre.error()));

  ASSERT_TRUE(enterrer_ligne(*c, "arc", "neuf", "0000000000000005-000000-b"));
  const auto u = uuid("arc", *id);
  ASSERT_TRUE(enterrer_ligne(*c, "arc", u, "0000000000000009-000000-b"));
  auto ligne = [&](const std::string& u) {
    return t(
        "SELECT ifnull(rowid_local, '-') || ':' || hlc || ':' || efface || ':' || sale FROM synchro_ligne "
        "WHERE table_nom = 'arc' AND uuid = '" +
        u + "'");
  };
  EXPECT_EQ(ligne("neuf"), "-:0000000000000005-000000-b:1:0");
  EXPECT_EQ(ligne(u), "-:0000000000000009-000000-b:1:0");
}

}  // namespace
}  // namespace zarn::synchro
