// The update check against the fake update host.
#include <gtest/gtest.h>

#include "noyau/journal.hpp"
#include "serveur/mise_a_jour/tests/outils.hpp"
#include "serveur/mise_a_jour/verification.hpp"

namespace zarn::maj {
namespace {

using essai::manifeste;
using essai::moteur;

// Checks the update check against a fake host, using engines without a platform, so no signature
// is asked for and nothing can be installed. A test publishes manifests or sets up a failure, runs
// either the whole check or the read of a single manifest, then examines the returned state, the
// announcements kept in the engine and the requests the host received. The table tests build a new
// host and engine for each case, so neither counts nor announcements carry over. This first test
// has no address at all, which ends the check with configuree false and no failure.
TEST(Verification, SansAdresseRienNEstDemande) {
  auto maj = moteur(std::nullopt, std::nullopt);
  const auto e = verifier_mises_a_jour(*maj);
  EXPECT_EQ(e.actuelle, "0.1.6");
  EXPECT_FALSE(e.configuree);
  EXPECT_FALSE(e.echec);
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(e)),
            R"({"actuelle":"0.1.6","configuree":false,"nouvelle":null,"echec":false,"installable":false,)"
            R"("prete":false,"paquet":null,"passage_release":false,"adresse_refusee":null})");
}

TEST(Verification, VersionPlusRecenteAnnoncee) {
  test::FauxHoteMaj hote;
  hote.publier("/version.json",
               manifeste("0.2.0", "null", R"(,"apk":"https://a.ex/z.apk","sha256":")" + std::string(64, 'b') + "\""));
  auto maj = moteur(hote.manifeste(), std::nullopt);
  const auto e = verifier_mises_a_jour(*maj);
  EXPECT_TRUE(e.configuree);
  EXPECT_FALSE(e.echec);
  ASSERT_TRUE(e.nouvelle);
  EXPECT_EQ(e.nouvelle->version, "0.2.0");
  EXPECT_EQ(e.nouvelle->notes, "Du neuf");
  EXPECT_EQ(e.nouvelle->lien, "https://zarn.example/telecharger");
  EXPECT_FALSE(e.installable) << "no platform: nothing to install here";
  // The engine keeps the same announcement as the one returned, for later calls that don't run a
  // check.
  EXPECT_EQ(maj->annonce_nouvelle.copie(), e.nouvelle);
  // Without a platform nothing is signed and no test manifest is fetched.
  EXPECT_EQ(hote.demandes("/version.json.sig"), 0u);
  const auto requetes = hote.serveur().requetes();
  // One request in total: with the channel left off, the test manifest isn't asked for either.
  ASSERT_EQ(requetes.size(), 1u);
  ASSERT_TRUE(requetes[0].entete("user-agent"));
  EXPECT_EQ(*requetes[0].entete("user-agent"), "Zarn/0.1.6");
}

// Only the version decides whether there is something new: 0.1.6 against a running 0.1.6 gives no
// nouvelle, even with package 9 in the manifest.
TEST(Verification, MemeVersionAvecUnPaquetPlusRecentNEstPasNouvelle) {
  test::FauxHoteMaj hote;
  const std::string p = R"({"numero":9,"apk_min":"0.1.0","zip":"https://h.ex/9.zip","sha256":")" +
                        std::string(64, 'c') + R"(","sig":"c2ln"})";
  hote.publier("/version.json", manifeste("0.1.6", p));
  auto maj = moteur(hote.manifeste(), std::nullopt);
  const auto e = verifier_mises_a_jour(*maj);
  EXPECT_FALSE(e.nouvelle);
  EXPECT_FALSE(e.paquet) << "no store without a platform";
  // The last announcement is kept whatever its version, while annonce_nouvelle is filled only by
  // one newer than the running version.
  EXPECT_TRUE(maj->derniere_annonce.copie());
  EXPECT_FALSE(maj->annonce_nouvelle.copie());
}

TEST(Verification, CanalDEssai) {
  const auto paquet = [](int n) {
    return R"({"numero":)" + std::to_string(n) + R"(,"apk_min":"0.1.0","zip":"https://h.ex/z","sha256":")" +
           std::string(64, 'd') + R"(","sig":"c2ln"})";
  };
  // The test manifest is told apart by its build profile.
  const auto essai = [](const std::string& version, const std::string& p = "null") {
    return manifeste(version, p, R"(,"signature":"debug")");
  };
  // Which manifest the check should settle on; Aucune means that neither could be read.
  enum Choix { Stable, Essai, Aucune };
  struct Cas {
    std::string nom;
    std::optional<std::string> stable, test;  // absent: 404
    bool canal;
    std::string chemin;
    Choix choix;
  };
  // A pre-release ranks below its final version, so 0.3.0-rc.1 beats 0.2.0 but loses to 0.3.0. At
  // equal versions the package number decides: 5 against 4 picks the test manifest, and a tie of 4
  // against 4 stays with the stable one. The last case has a newer test manifest that is never
  // looked for, because its address can't be derived from /stable.json.
  const std::vector<Cas> cas{
      {"essai plus récent", manifeste("0.2.0"), essai("0.3.0-rc.1"), true, "/version.json", Essai},
      {"stable plus récent", manifeste("0.3.0"), essai("0.3.0-rc.1"), true, "/version.json", Stable},
      {"canal coupé", manifeste("0.2.0"), essai("0.3.0"), false, "/version.json", Stable},
      {"même version, paquet 5 contre 4", manifeste("0.2.0", paquet(4)), essai("0.2.0", paquet(5)), true,
       "/version.json", Essai},
      {"même version, paquet 4 contre 4", manifeste("0.2.0", paquet(4)), essai("0.2.0", paquet(4)), true,
       "/version.json", Stable},
      {"stable en panne", std::nullopt, essai("0.3.0"), true, "/version.json", Essai},
      {"les deux en panne", std::nullopt, std::nullopt, true, "/version.json", Aucune},
      {"autre nom que version.json", manifeste("0.2.0"), essai("0.3.0"), true, "/stable.json", Stable},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::FauxHoteMaj hote;
    if (c.stable) hote.publier(c.chemin, *c.stable);
    if (c.test) hote.publier("/version-essai.json", *c.test);
    auto maj = moteur(hote.adresse() + c.chemin, std::nullopt);
    maj->essai.store(c.canal);
    // In place before the check runs, so that it sees the lines logged during it.
    journal::Capture capture;
    const auto e = verifier_mises_a_jour(*maj);
    EXPECT_EQ(e.echec, c.choix == Aucune);
    EXPECT_EQ(capture.contient("vérification de mise à jour impossible : réponse en erreur"), c.choix == Aucune)
        << "only a failure with no manifest at all is logged";
    // The test manifest is asked for even when the stable one failed; the two conditions are the
    // channel and the file name, not the outcome of the first fetch.
    EXPECT_EQ(hote.demandes("/version-essai.json"), c.canal && c.chemin == "/version.json" ? 1u : 0u);
    const auto derniere = maj->derniere_annonce.copie();
    EXPECT_EQ(derniere.has_value(), c.choix != Aucune);
    if (derniere) {
      // The signature field appears only in the manifests built by the essai helper, so its
      // presence tells which of the two was kept.
      EXPECT_EQ(derniere->signature.has_value(), c.choix == Essai);
    }
  }
}

TEST(Verification, LimitesDeTailleEtPannes) {
  // The body is valid JSON padded with spaces up to the size.
  const auto de_taille = [](std::size_t n) {
    std::string m = manifeste("0.2.0");
    // The size asked for must not be below the manifest's own length: the subtraction is unsigned
    // and would wrap round to a huge count.
    m.append(n - m.size(), ' ');
    return m;
  };
  struct Cas {
    std::string nom;
    std::string corps;
    test::PanneHote panne;
    std::string attendu;  // "" : read
  };
  // The cap is inclusive: 65536 bytes pass and 65537 don't, whether the length is announced or has
  // to be counted as the body arrives. An announced 70000 is refused on the header alone, though
  // the real body is small. An announced 5000 is under the cap, so the read starts and then breaks
  // off when the body ends early. The last case is valid JSON, refused for its http link.
  const std::vector<Cas> cas{
      {"65536 octets", de_taille(65536), {}, ""},
      {"65537 octets", de_taille(65537), {}, "fichier trop gros"},
      {"65536 sans longueur", de_taille(65536), {.sans_longueur = true}, ""},
      {"65537 sans longueur", de_taille(65537), {.sans_longueur = true}, "fichier trop gros"},
      {"longueur annoncée trop grande", manifeste("0.2.0"), {.longueur = 70000}, "fichier trop gros"},
      {"corps coupé", manifeste("0.2.0"), {.longueur = 5000}, "lecture coupée"},
      {"statut 500", manifeste("0.2.0"), {.statut = 500}, "réponse en erreur"},
      {"redirection non suivie",
       manifeste("0.2.0"),
       {.redirection = "https://ailleurs.example/v.json"},
       "réponse en erreur"},
      {"JSON cassé", "{", {}, "fichier illisible"},
      {"lien http", R"({"version":"0.2.0","lien":"http://zarn.example/p"})", {}, "fichier incomplet"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::FauxHoteMaj hote;
    hote.publier("/version.json", c.corps);
    hote.panne("/version.json", c.panne);
    auto maj = moteur(hote.manifeste(), std::nullopt);
    // Called directly because the whole check reduces the failure text to the echec flag.
    const auto r = verifier_manifeste(*maj, hote.manifeste());
    EXPECT_EQ(r ? std::string() : r.error(), c.attendu);
  }
}

TEST(Verification, PasDeReponse) {
  std::string adresse;
  {
    // The host lives only in this inner scope, so by the time its address is used nothing answers
    // there.
    test::FauxHoteMaj ferme;
    adresse = ferme.manifeste();
  }
  auto maj = moteur(adresse, std::nullopt);
  EXPECT_EQ(verifier_manifeste(*maj, adresse).error(), "pas de réponse");
}

}  // namespace
}  // namespace zarn::maj
