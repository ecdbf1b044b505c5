// The engine with a test platform (two temporary folders and a recording launcher): signed
// manifests, interface packages and their life in the registry, the installer.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "noyau/journal.hpp"
#include "serveur/interface/statique.hpp"
#include "serveur/mise_a_jour/demandes.hpp"
#include "serveur/mise_a_jour/installeur.hpp"
#include "serveur/mise_a_jour/paquet.hpp"
#include "serveur/mise_a_jour/taches.hpp"
#include "serveur/mise_a_jour/tests/outils.hpp"
#include "serveur/mise_a_jour/verification.hpp"

namespace zarn::maj {
namespace {

using essai::archive_interface;
using essai::manifeste;
using essai::moteur;
using essai::paquet_json;
using essai::PlateformeEssai;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike here.
std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Copies the registry under the store's lock, so a test compares a snapshot that later engine work
// cannot change. The engine must have been given a platform, since the store is dereferenced
// unchecked.
Registre registre(const MiseAJour& m) {
  std::lock_guard v(m.verrou_magasin);
  return m.magasin->registre;
}

// With the error code, a missing folder gives an empty list instead of an exception. Names are
// sorted as text because directory order is unspecified, so "10" would come before "2".
std::vector<std::string> paquets(const PlateformeEssai& p) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(p.magasin() / "paquets", ec)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// A host announcing package n of `archive`, the manifest signed.
void annoncer(test::FauxHoteMaj& hote, std::uint32_t n, const std::string& archive,
              const std::string& version = "0.1.6", const std::string& en_plus = "") {
  // The archive's name comes from its number, so tests can count downloads of package 1 by asking
  // for /1.zip.
  const std::string nom = std::to_string(n) + ".zip";
  hote.publier("/" + nom, archive);
  hote.publier_signe("/version.json", manifeste(version, paquet_json(hote, n, nom, archive), en_plus));
}

// Package n announced and installed by one run; the store is then as the next start finds it.
void installer_un_paquet(test::FauxHoteMaj& hote, const PlateformeEssai& p, std::uint32_t n) {
  annoncer(hote, n, archive_interface());
  auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
  // The check comes first because installing works from the announcement that the check leaves in
  // the engine.
  verifier_mises_a_jour(*maj);
  ASSERT_TRUE(installer_paquet_annonce(*maj));
}

TEST(Plateforme, PaquetSigneInstalleServiApresRedemarrageEtConfirme) {
  test::FauxHoteMaj hote;
  PlateformeEssai p;
  annoncer(hote, 1, archive_interface("<!doctype html>paquet 1"));
  {
    // The inner block drops this engine before the next one opens the same folders, which is what
    // makes the second one a restart.
    auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
    const auto e = verifier_mises_a_jour(*maj);
    ASSERT_FALSE(e.echec);
    ASSERT_TRUE(e.paquet);
    EXPECT_EQ(e.paquet->numero, 1u);
    EXPECT_FALSE(e.paquet->pret);
    EXPECT_TRUE(installer_paquet_annonce(*maj));
    // Installing only sets prochain. The running interface is left alone until a new engine starts
    // and turns prochain into actif.
    EXPECT_EQ(registre(*maj).prochain, 1u);
    EXPECT_EQ(registre(*maj).notes.at(1), "Nouvelle interface");
    EXPECT_FALSE(dossier_interface_active(*maj)) << "a new package waits for the next start";
    EXPECT_TRUE(verifier_mises_a_jour(*maj).paquet->pret);
    // Asked again, the waiting package is fetched again and refused, and the answer stays true.
    EXPECT_TRUE(installer_paquet_annonce(*maj));
    // One fetch for the first installation and one for the repeat: the engine does not skip the
    // download of a package that is already waiting.
    EXPECT_EQ(hote.demandes("/1.zip"), 2u);
  }
  EXPECT_EQ(paquets(p), std::vector<std::string>{"1"});

  // The watchdog's delay cut to nothing: it judges at once, after the confirmation below.
  auto maj = moteur(hote.manifeste(), p.plateforme(), &hote, "0.1.6", std::chrono::milliseconds(0));
  auto r = registre(*maj);
  // The restart moved 1 from prochain to actif and put it on trial. The start that activates a
  // package is not counted, hence zero launches.
  EXPECT_EQ(r.actif, 1u);
  EXPECT_TRUE(r.essai);
  EXPECT_EQ(r.lancements, 0u);
  EXPECT_FALSE(r.prochain);
  const auto dossier = dossier_interface_active(*maj);
  ASSERT_TRUE(dossier);
  // The list of built-in files is empty, so the bodies below can come from nowhere but the
  // package's folder.
  const std::span<const FichierIntegre> rien;
  struct Cas {
    std::string adresse, corps, cache;
  };
  // Paths that climb out, name a drive or contain dot segments get the package's index page with
  // status 200, never a file from outside. The long immutable cache goes to the hashed asset,
  // while the page itself is revalidated.
  for (const Cas& c : std::vector<Cas>{
           {"/", "<!doctype html>paquet 1", "no-cache"},
           {"/assets/app-0123456789abcdef.js", "console.log(1)", "public, max-age=31536000, immutable"},
           {"/../zarn.sqlite", "<!doctype html>paquet 1", "no-cache"},
           {"/C:/x", "<!doctype html>paquet 1", "no-cache"},
           {"/./index.html", "<!doctype html>paquet 1", "no-cache"},
           {"/assets/../index.html", "<!doctype html>paquet 1", "no-cache"},
       }) {
    SCOPED_TRACE(c.adresse);
    const auto rep = servir_statique(rien, "GET", c.adresse, {}, {}, dossier);
    EXPECT_EQ(rep.statut, 200);
    EXPECT_EQ(rep.corps, c.corps);
    // Fatal on purpose: the next line dereferences the header.
    ASSERT_TRUE(rep.entete("Cache-Control"));
    EXPECT_EQ(*rep.entete("Cache-Control"), c.cache);
  }

  // On trial the news waits; once the interface says it started, it is news until read.
  EXPECT_FALSE(lire_nouveautes(*maj).quoi_de_neuf);
  // Confirmation ends the trial and writes the registry. Until then lire_nouveautes stays silent,
  // so a package that may still be rolled back is not presented as news.
  confirmer_paquet(*maj);
  r = registre(*maj);
  EXPECT_FALSE(r.essai);
  EXPECT_EQ(lire_registre(p.magasin() / "registre.json"), r) << "the registry is written";
  const auto n = lire_nouveautes(*maj);
  ASSERT_TRUE(n.quoi_de_neuf);
  EXPECT_EQ(n.quoi_de_neuf->paquet, 1u);
  EXPECT_EQ(n.quoi_de_neuf->notes, "Nouvelle interface");
  marquer_nouveautes_vues(*maj);
  // Reading the news records the package number in vu, and the same package is then no longer
  // reported.
  EXPECT_EQ(registre(*maj).vu, 1u);
  EXPECT_FALSE(lire_nouveautes(*maj).quoi_de_neuf);
  EXPECT_FALSE(surveiller_paquet(*maj)) << "confirmed in time: the watchdog leaves it";
}

TEST(Plateforme, RetourEnArriereQuandLInterfaceNeConfirmePas) {
  test::FauxHoteMaj hote;
  PlateformeEssai p;
  // Leaves 7 as prochain on disk; the engine created next activates it on trial.
  installer_un_paquet(hote, p, 7);
  // The watchdog, its delay cut to nothing: the package never said it was ready.
  auto maj = moteur(hote.manifeste(), p.plateforme(), &hote, "0.1.6", std::chrono::milliseconds(0));
  ASSERT_TRUE(dossier_interface_active(*maj));
  // The capture has to exist before the watchdog runs, or the log line it checks for would be
  // missed.
  journal::Capture capture;
  // Called directly with a zero delay, so the verdict is in before the checks below. True means
  // that a rollback took place.
  EXPECT_TRUE(surveiller_paquet(*maj));
  EXPECT_TRUE(capture.contient("l'interface du paquet n'a pas démarré : retour à la précédente"));
  const auto r = registre(*maj);
  // No package was active before 7, so the rollback leaves actif empty and the built-in interface
  // is used.
  EXPECT_FALSE(r.actif);
  EXPECT_FALSE(r.essai);
  EXPECT_TRUE(r.retour);
  EXPECT_EQ(r.refuses, std::vector<std::uint32_t>{7});
  EXPECT_TRUE(paquets(p).empty()) << "the refused package's folder is removed";
  EXPECT_FALSE(dossier_interface_active(*maj)) << "the built-in interface again";
  EXPECT_EQ(lire_registre(p.magasin() / "registre.json"), r);
  EXPECT_TRUE(lire_nouveautes(*maj).retour);
  // A refused number is never offered again.
  EXPECT_FALSE(verifier_mises_a_jour(*maj).paquet);
  EXPECT_FALSE(installer_paquet_annonce(*maj));
}

// Rollback by counting starts, with no confirmation in between. Package 3 is activated at the
// first start with lancements 0, the second start raises it to 1 and still serves 3, and the third
// finds 1 and refuses it.
TEST(Plateforme, SecondDemarrageEnEssaiRevientEnArriere) {
  test::FauxHoteMaj hote;
  PlateformeEssai p;
  installer_un_paquet(hote, p, 3);
  // The returned engine is dropped at the end of the statement, so this start is over before the
  // next one begins.
  moteur(hote.manifeste(), p.plateforme(), &hote);  // activates 3 on trial
  {
    auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
    EXPECT_EQ(registre(*maj).lancements, 1u);
    EXPECT_EQ(registre(*maj).actif, 3u);
  }
  auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
  EXPECT_FALSE(registre(*maj).actif);
  EXPECT_EQ(registre(*maj).refuses, std::vector<std::uint32_t>{3});
}

// Each row alters one aspect of an otherwise valid package 5 and names the expected refusal, an
// empty text meaning accepted. The accepted rows sit at or inside the limits, so a check that is
// too strict fails as well.
TEST(Plateforme, PaquetsRefusesLaissentLeMagasinIntact) {
  std::vector<std::pair<std::string, std::string>> mille;
  for (int i = 0; i < 2000; ++i) mille.emplace_back("f" + std::to_string(i), "");
  // Replaces the first entry instead of adding one, so the archive holds exactly 2000 files
  // including the required index.html. The copy below gets one more and crosses the limit.
  mille.front() = {"index.html", "page"};
  auto trop = mille;
  trop.emplace_back("f-de-trop", "");
  struct Cas {
    std::string nom;
    std::string archive;
    std::string attendu;
    // Runs once package 5 and its manifest text exist but before the manifest is signed, so it can
    // change either the host or the text.
    std::function<void(test::FauxHoteMaj&, std::string&)> alterer = {};
  };
  const std::vector<Cas> cas{
      {"2000 entrées", test::zip_brut(mille), ""},
      {"2001 entrées", test::zip_brut(trop), "trop de fichiers"},
      {"../x", test::zip_brut({{"index.html", "p"}, {"../x", "x"}}), "chemin interdit"},
      {"/x", test::zip_brut({{"index.html", "p"}, {"/x", "x"}}), "chemin interdit"},
      {"C:\\x", test::zip_brut({{"index.html", "p"}, {"C:\\x", "x"}}), "chemin interdit"},
      {"a\\..\\..\\x", test::zip_brut({{"index.html", "p"}, {"a\\..\\..\\x", "x"}}), "chemin interdit"},
      {"./x", test::zip_brut({{"index.html", "p"}, {"./x", "x"}}), "chemin interdit"},
      {"index.html dans un dossier", test::zip_brut({{"site/index.html", "p"}}), "paquet sans index.html"},
      {"pas un zip", "ceci n'est pas une archive", "zip illisible"},
      {"chiffré", test::zip_entrees({{"index.html", "p", true, true}}), "zip illisible"},
      {"dossiers implicites", test::zip_brut({{"index.html", "p"}, {"a/b/c.txt", "c"}}), ""},
      {"signature d'autres octets", archive_interface(), "signature fausse",
       [](test::FauxHoteMaj& h, std::string& m) {
         // The searched text, "sig":" with its quotes, is 7 characters long, so i is the first
         // character of the signature and the replacement stops before the closing quote. The new
         // signature is genuine but covers other bytes, while the digest still matches.
         const auto i = m.find(R"("sig":")") + 7;
         m.replace(i, m.find('"', i) - i, h.signer("autre chose"));
       }},
      {"un octet de différence", archive_interface(), "empreinte fausse",
       [](test::FauxHoteMaj& h, std::string&) { h.publier("/5.zip", archive_interface() + "x"); }},
      {"longueur annoncée au-delà de 40 Mio", archive_interface(), "paquet trop gros",
       [](test::FauxHoteMaj& h, std::string&) { h.panne("/5.zip", {.longueur = TAILLE_MAX_ARCHIVE + 1}); }},
      {"longueur annoncée de 40 Mio pile", archive_interface(), "lecture coupée",
       [](test::FauxHoteMaj& h, std::string&) { h.panne("/5.zip", {.longueur = TAILLE_MAX_ARCHIVE}); }},
      {"41 943 041 octets sans longueur", archive_interface(), "paquet trop gros",
       [](test::FauxHoteMaj& h, std::string&) {
         // One byte over the limit of 41 943 040, served with no announced length. The excess can
         // be noticed only while the body is being read, unlike in the row that announces too
         // great a length.
         h.publier("/5.zip", std::string(TAILLE_MAX_ARCHIVE + 1, 'z'));
         h.panne("/5.zip", {.sans_longueur = true});
       }},
      {"redirection http", archive_interface(), "réponse en erreur",
       [](test::FauxHoteMaj& h, std::string&) { h.panne("/5.zip", {.redirection = h.adresse() + "/ailleurs.zip"}); }},
      {"redirection https suivie", archive_interface(), "pas de réponse",
       [](test::FauxHoteMaj& h, std::string&) {
         // The https address points at the port of the plain http host, so the connection fails
         // after the redirect is followed. The different message separates this from the http
         // redirect, which is refused.
         h.panne("/5.zip", {.redirection = "https://127.0.0.1:" + std::to_string(h.serveur().port()) + "/5.zip"});
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::FauxHoteMaj hote;
    PlateformeEssai p;
    // Package 2 is the waiting one already; 5 comes on top of it.
    annoncer(hote, 2, archive_interface("<!doctype html>deux"));
    auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
    verifier_mises_a_jour(*maj);
    ASSERT_TRUE(installer_paquet_annonce(*maj));
    // Memory and file are both recorded, since a refused package must change neither the engine's
    // registry nor the bytes on disk.
    const auto avant = registre(*maj);
    const auto fichier_avant = lire(p.magasin() / "registre.json");

    hote.publier("/5.zip", c.archive);
    // Starts from a true description of the archive; alterer then spoils one aspect. Signing comes
    // last, so the manifest itself is accepted and the refusal concerns the package.
    std::string m = manifeste("0.1.6", paquet_json(hote, 5, "5.zip", c.archive));
    if (c.alterer) c.alterer(hote, m);
    hote.publier_signe("/version.json", m);
    const auto e = verifier_mises_a_jour(*maj);
    ASSERT_TRUE(e.paquet);
    // Goes below installer_paquet_annonce, which answers just true or false, to obtain the reason.
    // The copied announcement is a temporary that lives until the call returns.
    const auto refus = telecharger_paquet(*maj, *maj->derniere_annonce.copie()->paquet);
    // An absent value means the package was stored, so value_or turns success into the empty text
    // used in the table.
    EXPECT_EQ(refus.value_or(""), c.attendu);
    // The busy flag must be cleared after a refusal as after a success.
    EXPECT_FALSE(maj->paquet_en_cours.load());
    if (!c.attendu.empty()) {
      EXPECT_EQ(registre(*maj), avant);
      EXPECT_EQ(lire(p.magasin() / "registre.json"), fichier_avant);
      EXPECT_EQ(paquets(p), std::vector<std::string>{"2"}) << "no staging folder left";
      // Here and on the next line are the places an entry such as ../x could reach by climbing out
      // of a folder inside the store.
      EXPECT_FALSE(fs::exists(p.magasin() / "x"));
      EXPECT_FALSE(fs::exists(p.magasin() / "paquets" / "x"));
    } else {
      // A newer package takes the place of the waiting 2. As 2 was never active, nothing refers to
      // it any more and its folder goes too.
      EXPECT_EQ(registre(*maj).prochain, 5u);
      EXPECT_EQ(paquets(p), std::vector<std::string>{"5"}) << "the package it replaced as next is removed";
    }
  }
}

// Works on a store built by hand, with no engine or host. ranger_paquet takes the bytes directly,
// so the download limit of 40 MiB plays no part and the unpacked size alone decides.
TEST(Plateforme, TailleDeplieeLimitee) {
  PlateformeEssai p;
  Magasin m{p.magasin(), {}};
  m.registre.apk = "0.1.6";
  // One stored entry of 150 MiB and one byte, then of exactly 150 MiB.
  std::string page(TAILLE_MAX_DEPLIEE + 1, ' ');
  // The staging folder is created before the size is known to be too great, so a refusal also has
  // to clean up and leave prochain unset.
  EXPECT_EQ(ranger_paquet(m, 4, test::zip_une_entree_stockee("index.html", page), std::nullopt).value_or(""),
            "paquet trop gros");
  EXPECT_TRUE(paquets(p).empty()) << "the staging folder is removed";
  EXPECT_FALSE(m.registre.prochain);
  // One byte less puts the page at exactly the limit, which is accepted: the bound is inclusive.
  page.pop_back();
  EXPECT_EQ(ranger_paquet(m, 4, test::zip_une_entree_stockee("index.html", page), std::string("  \n ")).value_or(""),
            "");
  EXPECT_EQ(m.registre.prochain, 4u);
  EXPECT_TRUE(m.registre.notes.empty()) << "blank notes leave no entry";
}

TEST(Plateforme, ManifesteSigne) {
  struct Cas {
    std::string nom;
    std::function<std::string(const test::FauxHoteMaj&, const std::string&)> signature;  // nullptr: no .sig
    std::string attendu;
  };
  const std::vector<Cas> cas{
      {"signature suivie d'un saut de ligne", [](auto& h, auto& m) { return h.signer(m) + "\n"; }, ""},
      {"sans le remplissage",
       [](auto& h, auto& m) {
         auto s = h.signer(m);
         // Cuts the signature at its first padding sign. The signed bytes are unchanged, so the
         // refusal shows that the encoding is read strictly, although a trailing line break is
         // tolerated.
         return s.substr(0, s.find('='));
       },
       "signature fausse"},
      {"autres octets", [](auto& h, auto&) { return h.signer("autre"); }, "signature fausse"},
      {"signature absente", nullptr, "signature absente"},
      {"signature trop longue", [](auto& h, auto& m) { return h.signer(m) + std::string(200, ' '); },
       "signature absente"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::FauxHoteMaj hote;
    PlateformeEssai p;
    const auto m = manifeste("0.2.0");
    // Published without a signature, so that the row decides what the .sig file holds or whether
    // it exists. An overlong one is reported as absent, not as false.
    hote.publier("/version.json", m);
    if (c.signature) hote.publier("/version.json.sig", c.signature(hote, m));
    auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
    const auto r = verifier_manifeste(*maj, hote.manifeste());
    // Success carries a value and no error text, so it is mapped to the empty string before
    // comparison; error() may be read only on failure.
    EXPECT_EQ(r ? std::string() : r.error(), c.attendu);
  }
  // An engine without a key refuses every signature.
  test::FauxHoteMaj hote;
  PlateformeEssai p;
  hote.publier_signe("/version.json", manifeste("0.2.0"));
  auto sans_cle = moteur(hote.manifeste(), p.plateforme());
  EXPECT_EQ(verifier_manifeste(*sans_cle, hote.manifeste()).error(), "signature fausse");
}

// The manifest address the engine keeps, from the variable's text, with and without a platform;
// a refused one is named in the state, and nothing stands in for it.
TEST(Plateforme, AdresseRetenueAuDemarrage) {
  struct Cas {
    std::optional<std::string> variable;
    std::optional<std::string> sans_plateforme, avec_plateforme;
    bool refusee = false;
  };
  const std::string integree(ADRESSE_INTEGREE);
  // Unset and blank texts count alike: no address without a platform, the built-in one with it.
  // The blanks include a no-break space and an ideographic space, and blanks around a valid
  // address are trimmed.
  const std::vector<Cas> cas{
      {std::nullopt, std::nullopt, integree},
      {"", std::nullopt, integree},
      {"   ", std::nullopt, integree},
      {" \t\n\u00a0\u3000", std::nullopt, integree},
      {"https://maj.example/version.json", "https://maj.example/version.json", "https://maj.example/version.json"},
      {"  https://maj.example/version.json ", "https://maj.example/version.json", "https://maj.example/version.json"},
      // Refused as given: the built-in address does not stand in for a wrong one.
      {"http://maj.example/version.json", std::nullopt, std::nullopt, true},
      {"ftp://127.0.0.1:9/version.json", std::nullopt, std::nullopt, true},
      {"version.json", std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.variable.value_or("<absente>"));
    // The state names the variable at fault, not the address it contained.
    const std::optional<std::string> refus = c.refusee ? std::optional<std::string>("ZARN_MAJ_ADRESSE") : std::nullopt;
    // The same text goes to both kinds of engine, since the platform matters for an unset or blank
    // variable but not for a valid or refused one.
    const auto seul = moteur(c.variable, std::nullopt);
    EXPECT_EQ(seul->adresse, c.sans_plateforme);
    EXPECT_EQ(seul->adresse_refusee, refus);
    PlateformeEssai p;
    const auto avec = moteur(c.variable, p.plateforme());
    EXPECT_EQ(avec->adresse, c.avec_plateforme);
    EXPECT_EQ(avec->adresse_refusee, refus);
    // Only where nothing would be fetched: the state a check answers, and why.
    if (!seul->adresse) {
      const auto e = verifier_mises_a_jour(*seul);
      EXPECT_FALSE(e.configuree);
      EXPECT_EQ(e.adresse_refusee, refus);
    }
  }
}

TEST(Plateforme, DemarrageDuRegistre) {
  struct Cas {
    std::string nom;
    // Written as raw text instead of through the engine's writer, so a row can hold what that
    // writer would not produce, such as a duplicate key.
    std::string registre;  // registre.json as found
    std::vector<std::string> dossiers;
    std::optional<std::uint32_t> actif, precedent;
    bool essai;
    std::uint32_t lancements;
    std::vector<std::string> restants;
  };
  // A registry with another version, no version or a duplicate key starts afresh and its folders
  // go. With actif 4 and prochain 8, 8 becomes active on trial and 4 becomes precedent, while 9
  // and 8.part are removed. When prochain equals actif 7, precedent stays 5, so there is still
  // something to return to.
  const std::vector<Cas> cas{
      {"autre version du programme", R"({"apk":"0.1.5","actif":4})", {"4"}, {}, {}, false, 0, {}},
      {"sans apk", R"({"actif":4})", {"4"}, {}, {}, false, 0, {}},
      {"clé en double", R"({"apk":"0.1.6","actif":4,"actif":4})", {"4"}, {}, {}, false, 0, {}},
      {"premier lancement en essai", R"({"apk":"0.1.6","actif":4,"essai":true})", {"4"}, 4u, {}, true, 1, {"4"}},
      {"second lancement en essai",
       R"({"apk":"0.1.6","actif":4,"precedent":2,"essai":true,"lancements":1})",
       {"2", "4"},
       2u,
       {},
       false,
       0,
       {"2"}},
      {"prochain refusé",
       R"({"apk":"0.1.6","actif":4,"prochain":7,"refuses":[7]})",
       {"4", "7"},
       4u,
       {},
       false,
       0,
       {"4"}},
      {"prochain sans dossier", R"({"apk":"0.1.6","actif":4,"prochain":7})", {"4"}, 4u, {}, false, 0, {"4"}},
      {"prochain déjà actif",
       R"({"apk":"0.1.6","actif":7,"precedent":5,"prochain":7})",
       {"5", "7"},
       7u,
       5u,
       true,
       0,
       {"5", "7"}},
      {"prochain activé",
       R"({"apk":"0.1.6","actif":4,"prochain":8,"notes":{"8":"huit"}})",
       {"4", "8", "9", "8.part"},
       8u,
       4u,
       true,
       0,
       {"4", "8"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    PlateformeEssai p;
    fs::create_directories(p.magasin() / "paquets");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the engine reads it.
    std::ofstream(p.magasin() / "registre.json") << c.registre;
    for (const auto& d : c.dossiers) fs::create_directories(p.magasin() / "paquets" / d);
    auto maj = moteur(std::nullopt, p.plateforme());
    const auto r = registre(*maj);
    EXPECT_EQ(r.apk, "0.1.6");
    EXPECT_EQ(r.actif, c.actif);
    EXPECT_EQ(r.precedent, c.precedent);
    EXPECT_EQ(r.essai, c.essai);
    EXPECT_EQ(r.lancements, c.lancements);
    // Whatever the row, a start uses up prochain: it is either activated or dropped.
    EXPECT_FALSE(r.prochain);
    EXPECT_EQ(paquets(p), c.restants);
    // The repaired registry must also be on disk, or the next start would judge the old one again.
    EXPECT_EQ(lire_registre(p.magasin() / "registre.json"), r);
  }
  PlateformeEssai p;
  moteur(std::nullopt, p.plateforme());
  // A first start on empty folders writes both files. The comparison is byte for byte, so key
  // order, indentation and the lack of a final line break are part of the format.
  EXPECT_EQ(lire(p.etat.chemin() / "etat" / "maj.json"),
            "{\n  \"version_vue\": \"0.1.6\",\n  \"notes\": null,\n  \"essai\": null\n}");
  EXPECT_EQ(lire(p.magasin() / "registre.json"),
            "{\n  \"apk\": \"0.1.6\",\n  \"actif\": null,\n  \"precedent\": null,\n  \"prochain\": null,\n"
            "  \"essai\": false,\n  \"lancements\": 0,\n  \"refuses\": [],\n  \"retour\": false,\n  \"vu\": null,\n"
            "  \"notes\": {}\n}");
}

TEST(Plateforme, NouveautesDuProgramme) {
  for (const auto& [paire, notes] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {R"(["0.1.6","Tout neuf"])", "Tout neuf"}, {R"(["0.1.5","Ancien"])", std::nullopt}}) {
    PlateformeEssai p;
    fs::create_directories(p.etat.chemin() / "etat");
    std::ofstream(p.etat.chemin() / "etat" / "maj.json")
        << R"({"version_vue":"0.1.5","notes":)" + paire + R"(,"essai":true})";
    auto maj = moteur(std::nullopt, p.plateforme());
    EXPECT_TRUE(maj->essai.load());
    const auto n = lire_nouveautes(*maj);
    ASSERT_TRUE(n.quoi_de_neuf);
    EXPECT_EQ(n.quoi_de_neuf->version, "0.1.6");
    EXPECT_EQ(n.quoi_de_neuf->notes, notes);
    marquer_nouveautes_vues(*maj);
    EXPECT_FALSE(lire_nouveautes(*maj).quoi_de_neuf);
    // Marking the news as read moves version_vue to the running version on disk, so a restart does
    // not announce it again.
    EXPECT_EQ(lire_suivi(p.etat.chemin() / "etat" / "maj.json")->version_vue, "0.1.6");
  }
}

TEST(Plateforme, VerificationAutomatiqueEtSonCache) {
  test::FauxHoteMaj hote;
  PlateformeEssai p;
  // The platform now answers that downloads are not permitted. The checks below still run, so that
  // answer does not hold back fetching the manifest.
  p.lanceur->permis = false;
  hote.publier_signe("/version.json", manifeste("0.2.0"));
  auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
  // The time is passed in as seconds, which lets the test cross a whole day without waiting.
  const std::uint64_t t = 1'800'000'000;
  const auto derniere = p.telechargements.chemin() / "maj" / "derniere.json";

  hote.panne("/version.json", {.statut = 500});
  EXPECT_TRUE(verifier_a_la_demande(*maj, true, t).echec);
  EXPECT_FALSE(fs::exists(derniere)) << "a failed check is not stored";
  hote.retirer_panne("/version.json");
  EXPECT_FALSE(verifier_a_la_demande(*maj, true, t).echec);
  ASSERT_TRUE(fs::exists(derniere));
  EXPECT_TRUE(lire(derniere).starts_with(R"({"quand":1800000000,"annonce":{"version":"0.2.0")"));
  // A baseline count: the assertions after it measure requests relative to this one.
  const auto apres = hote.demandes("/version.json");

  // One second short of a day, so the stored announcement answers and the host is not asked.
  EXPECT_EQ(verifier_a_la_demande(*maj, true, t + 86'399).nouvelle->version, "0.2.0");
  EXPECT_EQ(hote.demandes("/version.json"), apres) << "under a day: the stored check";
  verifier_a_la_demande(*maj, false, t + 10);
  EXPECT_EQ(hote.demandes("/version.json"), apres + 1) << "a check the author asks for always runs";
  // The stored check is now later than the time given, which must not pass for a very recent one.
  // This run stores t - 1, so the call after next is exactly 86 400 seconds later and no longer
  // fresh.
  verifier_a_la_demande(*maj, true, t - 1);
  EXPECT_EQ(hote.demandes("/version.json"), apres + 2) << "a stored time in the future is not fresh";
  verifier_a_la_demande(*maj, true, t - 1 + 86'400);
  EXPECT_EQ(hote.demandes("/version.json"), apres + 3) << "a day old: checked again";

  // The stored answer belongs to the old channel, so it is deleted, and the choice is written to
  // disk to survive a restart.
  EXPECT_TRUE(changer_canal(*maj, true));
  EXPECT_FALSE(fs::exists(derniere)) << "a new channel checks anew";
  EXPECT_EQ(lire_suivi(p.etat.chemin() / "etat" / "maj.json")->essai, true);
}

TEST(Plateforme, TacheAutomatique) {
  test::FauxHoteMaj hote;
  PlateformeEssai p;
  const std::string installeur(300'000, 'i');
  hote.publier("/zarn.apk", installeur);
  // One signed manifest offers both a package and an installer, so a single run of the task has
  // both to fetch.
  annoncer(hote, 6, archive_interface(), "0.2.0",
           R"(,"apk":")" + hote.adresse() + R"(/zarn.apk","sha256":")" + empreinte_hex(installeur) + "\"");
  auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
  verifier_mises_a_jour(*maj);

  p.lanceur->permis = false;
  // Set by hand because the task is called directly here. A refused run must clear it again, or
  // later attempts would find the task already launched.
  maj->tache_automatique_lancee = true;
  tache_automatique(*maj);
  EXPECT_FALSE(maj->tache_automatique_lancee.load()) << "refused: asked again next time";
  EXPECT_EQ(hote.demandes("/6.zip"), 0u);

  p.lanceur->permis = true;
  // With this request pending, the task goes on from downloading the installer to launching it,
  // which is why the stage ends at "lancee".
  maj->installation_demandee = true;  // the author asked while it downloaded
  maj->installeur_en_cours = false;
  tache_automatique(*maj);
  EXPECT_EQ(registre(*maj).prochain, 6u);
  EXPECT_EQ(maj->version_installeur.copie(), "0.2.0");
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(maj->installation.copie())), R"({"etape":"lancee"})");
  // A single entry equal to the published bytes shows that the file was handed over once and was
  // complete at that moment.
  EXPECT_EQ(p.lanceur->contenus, std::vector<std::string>{installeur});
  EXPECT_FALSE(maj->installeur_en_cours.load());
}

TEST(Plateforme, Installeur) {
  const std::string octets(1'000'000, 'a');
  struct Cas {
    std::string nom;
    std::string sha256;
    test::PanneHote panne;
    bool permission;
    std::string attendu;
  };
  // The truncated body announces 2 000 000 bytes while 1 000 000 exist, and counts as a network
  // failure, not a digest mismatch. Having no announced length is no failure: that row reaches the
  // launcher and stops at "autorisation".
  const std::vector<Cas> cas{
      {"lancé", empreinte_hex(octets), {}, false, R"({"etape":"lancee"})"},
      {"sans longueur", empreinte_hex(octets), {.sans_longueur = true}, true, R"({"etape":"autorisation"})"},
      {"empreinte différente", empreinte_hex("autre"), {}, false, R"({"etape":"echec","raison":"empreinte"})"},
      {"trop gros annoncé",
       empreinte_hex(octets),
       {.longueur = TAILLE_MAX_INSTALLEUR + 1},
       false,
       R"({"etape":"echec","raison":"trop_gros"})"},
      {"statut 404", empreinte_hex(octets), {.statut = 404}, false, R"({"etape":"echec","raison":"reseau"})"},
      {"corps coupé", empreinte_hex(octets), {.longueur = 2'000'000}, false, R"({"etape":"echec","raison":"reseau"})"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::FauxHoteMaj hote;
    PlateformeEssai p;
    p.lanceur->permission = c.permission;
    hote.publier("/zarn.apk", octets);
    hote.panne("/zarn.apk", c.panne);
    // The digest announced is the row's own, so the mismatch row has a properly signed manifest
    // whose digest belongs to other bytes.
    hote.publier_signe(
        "/version.json",
        manifeste("0.2.0", "null", R"(,"apk":")" + hote.adresse() + R"(/zarn.apk","sha256":")" + c.sha256 + "\""));
    auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
    const auto e = verifier_mises_a_jour(*maj);
    ASSERT_TRUE(e.installable);
    EXPECT_FALSE(e.prete);
    const auto fin = installer_apk(*maj, *e.nouvelle);
    EXPECT_EQ(json::ecrire(json::JsonOrdonne(fin)), c.attendu);
    const auto dossier = p.telechargements.chemin() / "maj";
    EXPECT_FALSE(fs::exists(dossier / "zarn-maj.apk.part")) << "no partial file left";
    // Success is read from the expected text: both "lancee" and "autorisation" leave a verified
    // file in place, and the failures leave none.
    const bool reussi = c.attendu.find("echec") == std::string::npos;
    EXPECT_EQ(fs::exists(dossier / "zarn-maj.apk"), reussi);
    if (!reussi) {
      EXPECT_TRUE(p.lanceur->lances.empty());
      // What follows needs a launched installer, so failing rows stop here.
      continue;
    }
    EXPECT_EQ(p.lanceur->lances, std::vector<fs::path>{dossier / "zarn-maj.apk"});
    EXPECT_EQ(p.lanceur->contenus, std::vector<std::string>{octets});
    // The version and digest kept beside the installer let it be recognised later, after a restart
    // included.
    EXPECT_EQ(lire(dossier / "zarn-maj.json"), R"({"version":"0.2.0","sha256":")" + c.sha256 + R"("})");
    EXPECT_TRUE(verifier_mises_a_jour(*maj).prete);
    // Asked again: the verified file is launched without a new download.
    installer_apk(*maj, *e.nouvelle);
    // Still one download after two launches: the second request reuses the file already verified.
    EXPECT_EQ(hote.demandes("/zarn.apk"), 1u);
    EXPECT_EQ(p.lanceur->lances.size(), 2u);
    // The next start keeps a newer installer.
    maj.reset();
    // The first engine was released just above, so this one learns the version from the folder. It
    // is kept because 0.2.0 is newer than the running 0.1.6.
    auto suite = moteur(hote.manifeste(), p.plateforme(), &hote);
    EXPECT_EQ(suite->version_installeur.copie(), "0.2.0");
  }
}

// Unlike installer_apk, this entry point answers at once with the opening download stage, before
// the size is known, and leaves the work to a background task.
TEST(Plateforme, DemandeDInstallationParLaRoute) {
  test::FauxHoteMaj hote;
  PlateformeEssai p;
  const std::string octets(100'000, 'b');
  hote.publier("/zarn.apk", octets);
  hote.publier_signe("/version.json", manifeste("0.2.0", "null",
                                                R"(,"apk":")" + hote.adresse() + R"(/zarn.apk","sha256":")" +
                                                    empreinte_hex(octets) + "\""));
  auto maj = moteur(hote.manifeste(), p.plateforme(), &hote);
  verifier_mises_a_jour(*maj);
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(demander_installation(*maj))),
            R"({"etape":"telechargement","recu":0,"total":null})");
  // The task ends by clearing its busy flag; a bounded wait for that.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (maj->installeur_en_cours.load() && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
  // Read after the wait, when the task has set its final stage. If the 20 seconds run out first,
  // this comparison fails instead of the test hanging.
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(maj->installation.copie())), R"({"etape":"lancee"})");
}

}  // namespace
}  // namespace zarn::maj
