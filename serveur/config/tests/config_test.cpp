#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "kit_test/repertoire.hpp"
#include "kit_test/sqlite_externe.hpp"
#include "noyau/base/base.hpp"
#include "noyau/journal.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/config/fichiers.hpp"

using namespace zarn::config;

namespace {

std::filesystem::path ecrire(const std::filesystem::path& dossier, const std::string& nom, const std::string& texte) {
  auto p = dossier / nom;
  std::ofstream(p, std::ios::binary) << texte;
  return p;
}

}  // namespace

TEST(Config, LectureDeCompteJson) {
  zarn::test::RepertoireTemporaire dossier;
  struct Cas {
    std::string texte;
    std::optional<std::string> adresse, email;
    std::optional<std::int64_t> derniere;
  };
  std::vector<Cas> cas{
      {R"({"adresse":"https://n.ex","email":"a@b.c","derniere_synchro":12})", "https://n.ex", "a@b.c", 12},
      {R"( {"adresse":null,"inconnue":[1]} )", {}, {}, {}},
      {R"([{"adresse":"https://n.ex"}])", {}, {}, {}},
      {R"({"adresse":"https://n.ex"}x)", {}, {}, {}},
      {R"({"adresse":"https://n.ex","adresse":"https://m.ex"})", {}, {}, {}},
      {R"({"adresse":"https://n.ex","derniere_synchro":"12"})", {}, {}, {}},
      {"\xFF{}", {}, {}, {}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    auto r = lire_compte(ecrire(dossier.chemin(), "compte.json", c.texte));
    EXPECT_EQ(r.adresse, c.adresse);
    EXPECT_EQ(r.email, c.email);
    EXPECT_EQ(r.derniere_synchro, c.derniere);
  }
  auto absent = lire_compte(dossier.chemin() / "absent.json");
  EXPECT_FALSE(absent.adresse);
}

// A settings name linked to the database beside it is read as no file at all: the open
// connection keeps SQLite's locks, and another program's read leaves its log in place.
TEST(Config, UnReglageLieALaBaseNEstPasLu) {
  namespace fs = std::filesystem;
  zarn::test::RepertoireTemporaire dossier;
  auto base = zarn::ouvrir_base(dossier.chemin());
  ASSERT_TRUE(base.has_value());
  ASSERT_TRUE(zarn::avec_base(*base, [](zarn::Connexion& c) { c.exec("INSERT INTO manga (titre) VALUES ('Kaze')"); }));
  const auto db = dossier.chemin() / zarn::FICHIER_BASE;
  const fs::path wal = db.string() + "-wal";
  ASSERT_TRUE(fs::exists(wal));
  fs::create_hard_link(db, dossier.chemin() / "compte.json");
  fs::create_hard_link(wal, dossier.chemin() / "google.json");
  EXPECT_FALSE(lire_compte(dossier.chemin() / "compte.json").adresse);
  EXPECT_FALSE(lire_google(dossier.chemin() / "google.json").sub);
  EXPECT_FALSE(lire_fichier_texte(dossier.chemin() / "compte.json"));
  EXPECT_EQ(zarn::test::sqlite_externe(db, "SELECT count(*) FROM manga;"), "1");
  EXPECT_TRUE(fs::exists(wal));
}

TEST(Config, LectureDeGoogleJson) {
  zarn::test::RepertoireTemporaire dossier;
  auto r = lire_google(
      ecrire(dossier.chemin(), "google.json", R"({"sub":"1","email":"x@y.z","derniere_synchro":5,"accueil_vu":true})"));
  EXPECT_EQ(r.sub, "1");
  EXPECT_EQ(r.derniere_synchro, 5);
  EXPECT_TRUE(r.accueil_vu);
  EXPECT_FALSE(r.rappel_vu);
  auto mauvais = lire_google(ecrire(dossier.chemin(), "google.json", R"({"sub":"1","rappel_vu":1})"));
  EXPECT_FALSE(mauvais.sub);
}

TEST(Config, AdresseNuage) {
  struct Cas {
    std::optional<std::string> fichier, variable, attendu;
  };
  std::vector<Cas> cas{
      {"", "https://nuage.ex///", "https://nuage.ex"},
      {"https://fichier.ex", "https://variable.ex", "https://fichier.ex"},
      {{}, "  https://nuage.ex  ", "https://nuage.ex"},
      {{}, "https://a b.ex", {}},
      {{}, "http://exemple.fr", {}},
      {{}, "http://127.0.0.1:9000/", "http://127.0.0.1:9000"},
      {"", "   ", ""},
      {{}, {}, {}},
      {"http://nuage.ex", "https://variable.ex", "https://variable.ex"},
      {"http://nuage.ex", {}, {}},
  };
  for (const auto& c : cas) {
    ReglagesCompte compte;
    compte.adresse = c.fichier;
    EXPECT_EQ(adresse_nuage(compte, c.variable), c.attendu) << c.variable.value_or("(absente)");
  }
}

TEST(Config, ChoixDuClientGoogle) {
  FichierClient env{"env-id", {}, {}}, fichier{"f-id", "f-secret", {}}, vide{}, blanc{"  ", "s", {}};
  auto a = choisir_client_google(env, fichier);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->id, "env-id");
  EXPECT_FALSE(a->secret);  // the environment's identifier comes without the file's secret
  auto b = choisir_client_google(vide, fichier);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->secret, "f-secret");
  EXPECT_FALSE(choisir_client_google(vide, blanc));  // no client is built in
}

TEST(Config, ChoixDuClientSpotify) {
  zarn::test::RepertoireTemporaire dossier;
  struct Cas {
    std::optional<std::string> variable;
    std::optional<std::string> fichier;
    std::optional<std::string> attendu;
  };
  std::string id32 = "0123456789abcdef0123456789abcdef";
  std::vector<Cas> cas{
      {" var-id ", id32, "var-id"},
      {"  ", id32 + "\n", id32},
      {{}, "abcdefghijklmno", {}},
      {{}, "abcdefgh-ijklmnop", {}},
      {{}, std::string(65, 'a'), {}},
      {{}, std::string(64, 'a'), std::string(64, 'a')},
      {{}, {}, {}},
  };
  for (const auto& c : cas) {
    auto chemin = dossier.chemin() / "spotify-client-id.txt";
    std::filesystem::remove(chemin);
    if (c.fichier) ecrire(dossier.chemin(), "spotify-client-id.txt", *c.fichier);
    EXPECT_EQ(choisir_client_spotify(c.variable, chemin), c.attendu) << c.fichier.value_or("(absent)");
  }
}

TEST(Config, AdresseDeServiceRefuseeAvecAvertissement) {
  struct Cas {
    const char* valeur;
    std::optional<std::string> attendu;
    bool averti;
  };
  std::vector<Cas> cas{{"http://127.0.0.1:5050/", "http://127.0.0.1:5050", false},
                       {"https://fournisseur.ex/v1", "https://fournisseur.ex/v1", false},
                       {"http://10.0.0.2:80", {}, true},
                       {"", {}, false}};
  for (const auto& c : cas) {
    setenv("ZARN_FOURNISSEUR_ADRESSE", c.valeur, 1);
    zarn::journal::Capture capture;
    EXPECT_EQ(adresse_service("ZARN_FOURNISSEUR_ADRESSE"), c.attendu) << c.valeur;
    EXPECT_EQ(capture.contient("ZARN_FOURNISSEUR_ADRESSE"), c.averti) << c.valeur;
  }
  unsetenv("ZARN_FOURNISSEUR_ADRESSE");
}

TEST(Config, AdressesGoogle) {
  const char* variables[] = {"ZARN_GOOGLE_COMPTES_ADRESSE", "ZARN_GOOGLE_JETON_ADRESSE", "ZARN_GOOGLE_API_ADRESSE"};
  using Cinq = std::array<std::string, 5>;
  struct Cas {
    std::array<const char*, 3> valeurs;  // nullptr: unset
    Cinq attendu;                        // authorisation, token, revoke, Drive, upload
    bool averti;
  };
  const Cas cas[] = {
      {{nullptr, nullptr, nullptr},
       {"https://accounts.google.com/o/oauth2/v2/auth", "https://oauth2.googleapis.com/token",
        "https://oauth2.googleapis.com/revoke", "https://www.googleapis.com/drive/v3",
        "https://www.googleapis.com/upload/drive/v3"},
       false},
      {{"http://127.0.0.1:7001/", "http://localhost:7002", "https://api.exemple.fr"},
       {"http://127.0.0.1:7001/o/oauth2/v2/auth", "http://localhost:7002/token", "http://localhost:7002/revoke",
        "https://api.exemple.fr/drive/v3", "https://api.exemple.fr/upload/drive/v3"},
       false},
      // Plain http to another host would carry the tokens in the clear: Google's own address stays.
      {{nullptr, "http://jetons.exemple.fr", nullptr},
       {"https://accounts.google.com/o/oauth2/v2/auth", "https://oauth2.googleapis.com/token",
        "https://oauth2.googleapis.com/revoke", "https://www.googleapis.com/drive/v3",
        "https://www.googleapis.com/upload/drive/v3"},
       true},
  };
  for (const auto& c : cas) {
    for (std::size_t i = 0; i < 3; ++i)
      if (c.valeurs[i])
        setenv(variables[i], c.valeurs[i], 1);
      else
        unsetenv(variables[i]);
    zarn::journal::Capture capture;
    const auto a = adresses_google();
    EXPECT_EQ((Cinq{a.autorisation, a.jeton, a.revocation, a.drive, a.envoi}), c.attendu);
    EXPECT_EQ(capture.contient("ZARN_GOOGLE_JETON_ADRESSE"), c.averti);
  }
  for (const char* v : variables) unsetenv(v);
}
