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
#include "types/url.hpp"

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
    std::string refus;  // the variable was read and refused: no address, and this reason
  };
  std::vector<Cas> cas{
      {"", "https://nuage.ex///", "https://nuage.ex"},
      {"https://fichier.ex", "https://variable.ex", "https://fichier.ex"},
      // The file's address wins: the variable is not even judged.
      {"https://fichier.ex", "http://exemple.fr", "https://fichier.ex"},
      {{}, "  https://nuage.ex  ", "https://nuage.ex"},
      {{}, "https://a b.ex", {}, "espace ou caractère de contrôle dans l'adresse"},
      {{}, "http://exemple.fr", {}, std::string(zarn::RAISON_HTTP_DISTANT)},
      {"", "ftp://127.0.0.1:9", {}, std::string(zarn::RAISON_SCHEMA)},
      {{},
       "http://127.0.0.1:9000/v1",
       {},
       "une adresse http:// locale s'arrête à son port : ni chemin, ni requête, ni fragment"},
      {{}, "https://nuage.ex%2Fautre.ex", {}, "hôte écrit avec des % : écrivez-le en clair"},
      // An internationalised name is called by its ASCII form, from the file as from the variable.
      {"https://bücher.ex/v1", {}, "https://xn--bcher-kva.ex/v1"},
      {{}, "https://bücher.ex/", "https://xn--bcher-kva.ex"},
      // A file's address the rule refuses is no address: the variable decides.
      {"https://fichier%40autre.ex", "https://variable.ex", "https://variable.ex"},
      {{}, "http://127.0.0.1:9000/", "http://127.0.0.1:9000"},
      {"", "   ", ""},
      {{}, {}, {}},
      {"http://nuage.ex", "https://variable.ex", "https://variable.ex"},
      {"http://nuage.ex", {}, {}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.fichier.value_or("(sans fichier)") + " / " + c.variable.value_or("(absente)"));
    ReglagesCompte compte;
    compte.adresse = c.fichier;
    const auto a = adresse_nuage(compte, c.variable);
    ASSERT_EQ(a.has_value(), c.refus.empty());
    if (a) {
      EXPECT_EQ(*a, c.attendu);
    } else {
      EXPECT_EQ(a.error(), c.refus);
    }
  }
  // A variable that does not read is refused too, unless the file's address wins.
  const zarn::VariableLue illisible = tl::unexpected(zarn::VariableIllisible{"ZARN_NUAGE_ADRESSE"});
  EXPECT_EQ(adresse_nuage(ReglagesCompte{}, illisible), tl::unexpected(std::string(zarn::RAISON_ILLISIBLE)));
  ReglagesCompte avec_fichier;
  avec_fichier.adresse = "https://fichier.ex";
  EXPECT_EQ(adresse_nuage(avec_fichier, illisible), "https://fichier.ex");
}

// A settings file is read whole only up to its bound: a huge sparse one (a terabyte that takes no
// room on the disk) is read as no file, without reserving its size.
TEST(Config, UnReglageDemesureNEstPasLu) {
  zarn::test::RepertoireTemporaire dossier;
  const auto fichier = dossier.chemin() / "compte.json";
  std::ofstream(fichier) << R"({"adresse":"https://n.ex"})";
  EXPECT_EQ(lire_compte(fichier).adresse, "https://n.ex");
  std::filesystem::resize_file(fichier, std::uintmax_t{1} << 40);
  EXPECT_FALSE(lire_fichier_texte(fichier));
  EXPECT_FALSE(lire_compte(fichier).adresse);
  std::filesystem::resize_file(fichier, TAILLE_MAX_FICHIER_TEXTE);
  EXPECT_TRUE(lire_fichier_texte(fichier));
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

// A service's variables read together: unset or blank gives the service's own address; one
// refused refuses the whole service, never its public address, and each refusal is logged.
TEST(Config, AdresseDeServiceRefuseeCoupeLeService) {
  const char* const A = "ZARN_SPOTIFY_COMPTES_ADRESSE";
  const char* const B = "ZARN_SPOTIFY_API_ADRESSE";
  struct Cas {
    std::optional<std::string> a, b;  // absent: unset
    std::optional<std::vector<std::optional<std::string>>> attendu;
    std::string refusees;             // the refusal's names, when refused
    std::vector<std::string> lignes;  // then logged, one a variable: its name and why
  };
  const std::vector<Cas> cas{
      {{}, {}, std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}, ""},
      {"http://127.0.0.1:5050/", "  https://api.ex/v1 ",
       std::vector<std::optional<std::string>>{"http://127.0.0.1:5050", "https://api.ex/v1"}, ""},
      {"", "/", std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}, ""},
      {"http://example.com:9",
       "http://127.0.0.1:5050",
       std::nullopt,
       A,
       {std::string(A) + " refusée (" + std::string(zarn::RAISON_HTTP_DISTANT) + ") : la suite"}},
      {"http://127.0.0.1:5050",
       "ftp://127.0.0.1:9",
       std::nullopt,
       B,
       {std::string(B) + " refusée (" + std::string(zarn::RAISON_SCHEMA) + ") : la suite"}},
      {"n'importe quoi",
       "https://a b",
       std::nullopt,
       std::string(A) + ", " + B,
       {std::string(A) + " refusée (" + std::string(zarn::RAISON_SCHEMA) + ") : la suite",
        std::string(B) + " refusée (espace ou caractère de contrôle dans l'adresse) : la suite"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.a.value_or("(absente)") + " / " + c.b.value_or("(absente)"));
    for (const auto& [nom, valeur] : {std::pair{A, c.a}, std::pair{B, c.b}})
      if (valeur)
        setenv(nom, valeur->c_str(), 1);
      else
        unsetenv(nom);
    zarn::journal::Capture capture;
    const auto lues = adresses_service({A, B}, "la suite");
    ASSERT_EQ(lues.has_value(), c.attendu.has_value());
    if (lues) {
      EXPECT_EQ(*lues, *c.attendu);
      EXPECT_FALSE(capture.contient("refusée"));
      continue;
    }
    EXPECT_EQ(lues.error().variables, c.refusees);
    EXPECT_EQ(capture.evenements().size(), c.lignes.size());
    for (const auto& ligne : c.lignes) EXPECT_TRUE(capture.contient(ligne)) << ligne;
  }
  // One variable: its address, else the service's own; refused, nothing.
  setenv(A, "", 1);
  EXPECT_EQ(adresse_service(A, "https://public.ex", "la suite"), "https://public.ex");
  setenv(A, "http://127.0.0.1:7000/", 1);
  EXPECT_EQ(adresse_service(A, "https://public.ex", "la suite"), "http://127.0.0.1:7000");
  setenv(A, "http://10.0.0.2:80", 1);
  EXPECT_EQ(adresse_service(A, "https://public.ex", "la suite"), tl::unexpected(AdresseRefusee{A}));
  unsetenv(A);
  unsetenv(B);
}

// One rule for every address variable, whatever the host's script: each form is refused by all
// ten alike, for the same reason, the update manifest's included (which keeps a path, a query and
// a fragment, but no user either).
TEST(Config, ChaqueVariableRefuseLesMemesAdresses) {
  const char* const variables[] = {"ZARN_FOURNISSEUR_ADRESSE",  "ZARN_OPENROUTER_ADRESSE",
                                   "ZARN_DICTEE_ADRESSE",       "ZARN_SPOTIFY_COMPTES_ADRESSE",
                                   "ZARN_SPOTIFY_API_ADRESSE",  "ZARN_GOOGLE_COMPTES_ADRESSE",
                                   "ZARN_GOOGLE_JETON_ADRESSE", "ZARN_GOOGLE_API_ADRESSE",
                                   "ZARN_NUAGE_ADRESSE",        VARIABLE_MAJ};
  const std::string caractere = "refusé dans le nom d'hôte (lettres, chiffres, tirets et points seulement)";
  const std::string etiquette_vide =
      "nom d'hôte avec une étiquette vide (un point au début, à la fin ou deux de suite)";
  struct Cas {
    std::string adresse, raison;
  };
  const std::vector<Cas> cas{
      {"https://good.example@evil.example", std::string(zarn::RAISON_IDENTIFIANTS)},
      {"https://good.example!evil.example", "caractère « ! » " + caractere},
      {"https://a$b.example", "caractère « $ » " + caractere},
      {"https://a&b.example", "caractère « & » " + caractere},
      {"https://a'b.example", "caractère « ' » " + caractere},
      {"https://a(b).example", "caractère « ( » " + caractere},
      {"https://a*b.example", "caractère « * » " + caractere},
      {"https://a+b.example", "caractère « + » " + caractere},
      {"https://a,b.example", "caractère « , » " + caractere},
      {"https://a;b.example", "caractère « ; » " + caractere},
      {"https://a=b.example", "caractère « = » " + caractere},
      {"https://a_b.example", "caractère « _ » " + caractere},
      {"https://" + std::string(64, 'a') + ".example", "nom d'hôte avec une étiquette de plus de 63 caractères"},
      {"https://" + std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(62, 'd'),
       "nom d'hôte de plus de 253 caractères"},
      {"https://a..example", etiquette_vide},
      {"https://.example", etiquette_vide},
      {"https://-a.example", "nom d'hôte avec une étiquette qui commence ou finit par un tiret"},
      {"https://xn--a.example",
       "nom d'hôte avec une étiquette xn-- qui n'est la forme ASCII d'aucun nom international"},
      // The same shapes written in another script.
      {"https://-bücher.example", "nom d'hôte international invalide"},
      {"https://bücher..example", "nom d'hôte international invalide"},
      {"https://ü" + std::string(60, 'a') + ".example", "nom d'hôte international invalide"},
  };
  const auto lire = [](const char* variable) -> tl::expected<std::optional<std::string>, std::string> {
    if (variable == std::string_view(VARIABLE_MAJ)) {
      zarn::journal::Capture capture;
      auto a = adresse_maj(zarn::lire_variable_stricte(VARIABLE_MAJ));
      if (a) return *a;
      // Its refusal carries the variable only: the reason is in the log line.
      const std::string debut = std::string(VARIABLE_MAJ) + " refusée (";
      for (const auto& e : capture.evenements()) {
        const auto ligne = e.message;
        if (ligne.starts_with(debut))
          return tl::unexpected(ligne.substr(debut.size(), ligne.rfind(") : ") - debut.size()));
      }
      return tl::unexpected(std::string("(pas de ligne)"));
    }
    if (variable == std::string_view("ZARN_NUAGE_ADRESSE"))
      return adresse_nuage(ReglagesCompte{}, zarn::lire_variable_stricte(variable));
    return lire_adresse_service(variable);
  };
  for (const auto& c : cas)
    for (const char* v : variables) {
      SCOPED_TRACE(std::string(v) + "=" + c.adresse);
      setenv(v, c.adresse.c_str(), 1);
      const auto lue = lire(v);
      unsetenv(v);
      ASSERT_FALSE(lue.has_value()) << lue->value_or("(aucune)");
      EXPECT_EQ(lue.error(), c.raison);
    }
}

TEST(Config, AdressesGoogle) {
  const char* variables[] = {"ZARN_GOOGLE_COMPTES_ADRESSE", "ZARN_GOOGLE_JETON_ADRESSE", "ZARN_GOOGLE_API_ADRESSE"};
  using Cinq = std::array<std::string, 5>;
  struct Cas {
    std::array<const char*, 3> valeurs;  // nullptr: unset
    std::optional<Cinq> attendu;         // authorisation, token, revoke, Drive, upload; nothing: Google off
  };
  const Cas cas[] = {
      {{nullptr, nullptr, nullptr},
       Cinq{"https://accounts.google.com/o/oauth2/v2/auth", "https://oauth2.googleapis.com/token",
            "https://oauth2.googleapis.com/revoke", "https://www.googleapis.com/drive/v3",
            "https://www.googleapis.com/upload/drive/v3"}},
      {{"http://127.0.0.1:7001/", "http://localhost:7002", "https://api.exemple.fr"},
       Cinq{"http://127.0.0.1:7001/o/oauth2/v2/auth", "http://localhost:7002/token", "http://localhost:7002/revoke",
            "https://api.exemple.fr/drive/v3", "https://api.exemple.fr/upload/drive/v3"}},
      // Plain http to another host would carry the tokens in the clear, and Google's own address
      // is not where the author meant them to go: Google stays off.
      {{nullptr, "http://jetons.exemple.fr", nullptr}, std::nullopt},
  };
  for (const auto& c : cas) {
    for (std::size_t i = 0; i < 3; ++i)
      if (c.valeurs[i])
        setenv(variables[i], c.valeurs[i], 1);
      else
        unsetenv(variables[i]);
    zarn::journal::Capture capture;
    const auto a = adresses_google();
    ASSERT_EQ(a.has_value(), c.attendu.has_value());
    if (a) {
      EXPECT_EQ((Cinq{a->autorisation, a->jeton, a->revocation, a->drive, a->envoi}), *c.attendu);
    } else {
      EXPECT_EQ(a.error().variables, "ZARN_GOOGLE_JETON_ADRESSE");
    }
    EXPECT_EQ(capture.contient("ZARN_GOOGLE_JETON_ADRESSE refusée"), !c.attendu.has_value());
  }
  for (const char* v : variables) unsetenv(v);
}
