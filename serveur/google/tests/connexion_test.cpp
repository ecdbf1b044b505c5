#include "serveur/google/connexion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "kit_test/parametres_lien.hpp"
#include "kit_test/sqlite_externe.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/scellement.hpp"
#include "serveur/google/tests/banc_google.hpp"
#include "serveur/http/page_retour.hpp"
#include "types/url.hpp"

namespace zarn::google {
namespace {

using http::Methode;
using test::BancGoogle;
using test::FauxGoogle;

// Both bodies are built from empty headers, as the returns compared with them send none. A return
// that sends accept-language has to build its expected page from the same header, as RetourReussi
// does.
const std::string PAGE_OK = page_retour_connexion({}, true).corps;
const std::string PAGE_ECHEC = page_retour_connexion({}, false).corps;

// The path must match exactly, and a match adds true as 1. A count of zero after a refused return
// shows that the refusal came before Google was contacted.
std::size_t appels(const FauxGoogle& faux, std::string_view chemin) {
  std::size_t n = 0;
  for (const auto& r : faux.requetes()) n += r.chemin == chemin;
  return n;
}

// Starts a sign-in and lets the stand-in know the code the browser would bring back.
std::string lien_avec_code(BancGoogle& b, FauxGoogle& faux, const std::string& code, const std::string& sub = "sub-1",
                           const std::string& email = "auteur@exemple.fr") {
  // statut() throws on any answer but 200, so a start route that fails stops the test here and not
  // later in the return.
  const std::string lien = b.statut(Methode::Post, "/api/google/connexion")["lien_connexion"];
  // The challenge comes from the link itself, which ties the code to that one sign-in: when two
  // links are started, code-1 and code-2 carry different challenges.
  faux.ajouter_code({code, test::parametres_lien(lien).at("code_challenge"), sub, email});
  return lien;
}

// The browser's return for that link.
std::string retour(BancGoogle& b, const std::string& lien, const std::string& code) {
  // The code goes into the address unescaped, so callers must pass one made of plain URL
  // characters, such as "code-1".
  return b
      .appeler(Methode::Get, "/api/google/retour?code=" + code + "&state=" + test::parametres_lien(lien).at("state"))
      .corps;
}

TEST(ConnexionGoogle, Lien) {
  FauxGoogle faux;
  BancGoogle b(faux);
  // A leftover error is planted so that the null read after the start proves that starting a
  // sign-in clears it.
  b.etat->donnees.erreur = "serveur";
  auto s = b.statut(Methode::Post, "/api/google/connexion");
  ASSERT_EQ(s["connexion_en_attente"], true);
  EXPECT_EQ(s["erreur"], nullptr);
  const std::string lien = s["lien_connexion"];
  EXPECT_EQ(b.ouvreur->liens(), std::vector<std::string>{lien});
  // Taken from the state because the verifier must stay out of the link: only its hash, the
  // challenge, is sent to the browser. The 64 characters lie within the 43 to 128 that PKCE
  // allows.
  const auto attente = b.etat->donnees.connexion.value();
  EXPECT_EQ(attente.verificateur.size(), 64u);
  EXPECT_EQ(attente.defi, defi_pkce(attente.verificateur));
  EXPECT_EQ(attente.etat.size(), 32u);
  // The whole text is compared, so parameter order and escaping are fixed too: spaces in the scope
  // become %20, and the redirect carries the bench's port 4710. access_type=offline with
  // prompt=consent is what makes Google hand out a refresh token, without which the sign-in cannot
  // be kept.
  EXPECT_EQ(lien,
            faux.adresse() +
                "/o/oauth2/v2/auth?client_id=client-essai"
                "&redirect_uri=http%3A%2F%2F127.0.0.1%3A4710%2Fapi%2Fgoogle%2Fretour"
                "&response_type=code&scope=openid%20email%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.appdata"
                "&code_challenge=" +
                attente.defi + "&code_challenge_method=S256&state=" + attente.etat +
                "&access_type=offline&prompt=consent");

  // Not configured: recorded by the start, never by the return.
  BancGoogle sans(faux, std::nullopt);
  EXPECT_EQ(sans.statut(Methode::Post, "/api/google/connexion")["erreur"], "google_non_configure");
  // Cleared by hand, so that the null read after the return shows that the return recorded
  // nothing, and not that an old code was still there.
  sans.etat->donnees.erreur.reset();
  EXPECT_EQ(sans.appeler(Methode::Get, "/api/google/retour?code=c&state=s").corps, PAGE_ECHEC);
  EXPECT_EQ(sans.statut()["erreur"], nullptr);
}

// Starting again replaces the pending sign-in, so the first link's state value no longer matches.
// Its late return must neither finish nor cancel the second one.
TEST(ConnexionGoogle, SeulLeDernierLienAboutit) {
  FauxGoogle faux;
  BancGoogle b(faux);
  const auto premier = lien_avec_code(b, faux, "code-1");
  const auto second = lien_avec_code(b, faux, "code-2");
  EXPECT_EQ(retour(b, premier, "code-1"), PAGE_ECHEC);
  auto s = b.statut();
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["connexion_en_attente"], true);
  EXPECT_EQ(appels(faux, "/token"), 0u);
  EXPECT_EQ(retour(b, second, "code-2"), PAGE_OK);
  s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_EQ(s["lien_connexion"], nullptr);
  // Finished once: the same return again finds nothing pending.
  EXPECT_EQ(retour(b, second, "code-2"), PAGE_ECHEC);
  // Still one exchange in all: the repeated return was turned away before a second request to
  // Google.
  EXPECT_EQ(appels(faux, "/token"), 1u);
}

// Each row appends its text to the right state value, so all of them reach the pending sign-in and
// end it. The page is the same for every failure; the reason is found in the status.
TEST(ConnexionGoogle, RetoursQuiEchouent) {
  struct Cas {
    std::string requete;  // after the state value
    std::string code;
    std::optional<test::PanneGoogle> panne;
  };
  // The two lengths sit on either side of the limit: 2047 characters is still sent, 2048 is
  // refused here. The differing codes, session_expiree and connexion_echouee, tell which side
  // decided.
  const std::string long2047(2047, 'c'), long2048(2048, 'c');
  // The first row carries both an error and a code that would work: the error wins. The last row
  // is a 200 with an access token but no refresh token, which counts as a failed sign-in because
  // there is nothing to keep in the vault.
  for (const auto& c : std::vector<Cas>{
           {"&error=access_denied&code=code-1", "connexion_refusee", {}},
           {"&error=server_error", "connexion_echouee", {}},
           {"", "connexion_echouee", {}},
           {"&code=", "connexion_echouee", {}},
           {"&code=" + long2048, "connexion_echouee", {}},
           // Within the bound the code goes to Google, which does not know it.
           {"&code=" + long2047, "session_expiree", {}},
           {"&code=code-1", "hors_ligne", test::PanneGoogle{.methode = "POST", .chemin = "/token", .fermer = true}},
           {"&code=code-1", "trop_de_demandes",
            test::PanneGoogle{.methode = "POST", .chemin = "/token", .statut = 429, .corps = "{}"}},
           {"&code=code-1", "serveur",
            test::PanneGoogle{.methode = "POST", .chemin = "/token", .statut = 503, .corps = "<html/>"}},
           {"&code=code-1", "connexion_echouee",
            test::PanneGoogle{.methode = "POST",
            .chemin = "/token",
            .statut = 200,
            .corps = R"({"access_token":"a","expires_in":60})"}},
       }) {
    FauxGoogle faux;
    BancGoogle b(faux);
    const auto lien = lien_avec_code(b, faux, "code-1");
    if (c.panne) faux.injecter(*c.panne);
    EXPECT_EQ(b.appeler(Methode::Get, "/api/google/retour?state=" + test::parametres_lien(lien).at("state") + c.requete)
                  .corps,
              PAGE_ECHEC)
        << c.requete.substr(0, 40);
    const auto s = b.statut();
    EXPECT_EQ(s["erreur"], c.code) << c.requete.substr(0, 40);
    EXPECT_EQ(s["connecte"], false);
    // A matching return ends the sign-in, whatever its outcome.
    EXPECT_EQ(s["connexion_en_attente"], false);
    EXPECT_EQ(s["lien_connexion"], nullptr);
  }
}

// The counterpart of RetoursQuiEchouent: a return whose state value does not match leaves both the
// pending sign-in and the recorded error alone, so a stray request cannot cancel a sign-in under
// way.
TEST(ConnexionGoogle, RetoursInattendus) {
  FauxGoogle faux;
  BancGoogle b(faux);
  // Nothing pending.
  EXPECT_EQ(b.appeler(Methode::Get, "/api/google/retour?code=c&state=s").corps, PAGE_ECHEC);
  const auto lien = lien_avec_code(b, faux, "code-1");
  // Set after the link is started, since the start clears the error. It then serves as a marker
  // that the refused returns must neither erase nor overwrite.
  b.etat->donnees.erreur = "serveur";
  // The state value is in turn missing, empty, wrong, and right but for one extra character, which
  // a prefix comparison would let through. That last one also carries access_denied, which would
  // record connexion_refusee if it were believed.
  for (const std::string& requete :
       std::vector<std::string>{"?code=code-1", "?code=code-1&state=", "?code=code-1&state=autre",
                                "?error=access_denied&state=" + test::parametres_lien(lien).at("state") + "x"}) {
    EXPECT_EQ(b.appeler(Methode::Get, "/api/google/retour" + requete).corps, PAGE_ECHEC) << requete;
    const auto s = b.statut();
    EXPECT_EQ(s["erreur"], "serveur") << requete;
    EXPECT_EQ(s["connexion_en_attente"], true) << requete;
  }
  // A repeated parameter is refused before the sign-in is looked at.
  EXPECT_EQ(b.appeler(Methode::Get, "/api/google/retour?state=a&state=b").statut, 400);
  // The right return still succeeds, so none of the refusals used up the pending sign-in.
  EXPECT_EQ(retour(b, lien, "code-1"), PAGE_OK);
}

TEST(ConnexionGoogle, RetourReussi) {
  FauxGoogle faux;
  BancGoogle b(faux, "client-essai", "secret-essai");
  b.etat->donnees.erreur = "hors_ligne";
  const auto lien = lien_avec_code(b, faux, "code-1", "sub-1", "a@b.c");
  // Checked before the return, so that the wake-up found further down can come only from the
  // finished sign-in.
  EXPECT_FALSE(b.etat->reveil.prendre());
  const auto page =
      b.appeler(Methode::Get, "/api/google/retour?code=code-1&state=" + test::parametres_lien(lien).at("state"), "",
                {{"accept-language", "en-GB"}});
  EXPECT_EQ(page.corps, page_retour_connexion({{"accept-language", "en-GB"}}, true).corps);
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE), faux.renouvellement());
  // The exchange carried the verifier, the same redirect and the secret.
  std::map<std::string, std::string> echange;
  // The exchange's body is form-encoded, the same syntax as a query, so a "?" in front lets the
  // link parser read it.
  for (const auto& r : faux.requetes())
    if (r.chemin == "/token") echange = test::parametres_lien("?" + r.corps);
  EXPECT_EQ(echange["redirect_uri"], "http://127.0.0.1:4710/api/google/retour");
  EXPECT_EQ(echange["client_secret"], "secret-essai");
  // Hashing the verifier sent to Google must give the challenge announced in the link; this is the
  // check Google makes before it accepts the code.
  EXPECT_EQ(defi_pkce(echange["code_verifier"]), test::parametres_lien(lien).at("code_challenge"));

  const auto s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["email"], "a@b.c");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["statut"], "a_jour");
  EXPECT_EQ(b.etat->donnees.sub, "sub-1");
  EXPECT_TRUE(b.etat->donnees.accueil_vu);
  EXPECT_TRUE(b.etat->reveil.prendre());
  // Saved for the next start.
  ParametresGoogle p;
  // A second state is built from the same google.json with nothing else set, so the values read
  // below can come only from the file.
  p.chemin = b.rep.chemin() / FICHIER_GOOGLE;
  const auto relu = creer_etat_google(std::move(p));
  EXPECT_EQ(relu->donnees.email, "a@b.c");
  EXPECT_EQ(relu->donnees.sub, "sub-1");
  EXPECT_TRUE(relu->donnees.accueil_vu);
}

TEST(ConnexionGoogle, AutreCompteOublieLHistorique) {
  struct Cas {
    std::string sub;
    std::string email;
    bool garde;
    std::optional<std::string> email_apres;
  };
  for (const auto& c : std::vector<Cas>{
           {"sub-1", "a@b.c", true, "a@b.c"}, {"sub-2", "d@e.f", false, "d@e.f"}, {"sub-1", "", true, std::nullopt}}) {
    FauxGoogle faux;
    BancGoogle b(faux);
    // A reference, so the checks after the return read the live state and not a copy made before
    // it.
    auto& d = b.etat->donnees;
    d.sub = "sub-1";
    d.email = "ancien@b.c";
    d.derniere_synchro = 5;
    d.appareils = {{"PC", 5, true}};
    d.espace_octets = 10;
    d.conflits = 1;
    const auto lien = lien_avec_code(b, faux, "code-1", c.sub, c.email);
    EXPECT_EQ(retour(b, lien, "code-1"), PAGE_OK) << c.sub;
    EXPECT_EQ(d.derniere_synchro.has_value(), c.garde) << c.sub;
    EXPECT_EQ(d.appareils.size(), c.garde ? 1u : 0u) << c.sub;
    EXPECT_EQ(d.espace_octets.has_value(), c.garde) << c.sub;
    EXPECT_EQ(d.conflits, c.garde ? 1u : 0u) << c.sub;
    EXPECT_EQ(d.sub, c.sub);
    EXPECT_EQ(d.email, c.email_apres) << c.sub;
  }
}

TEST(ConnexionGoogle, CoffreQuiRefuse) {
  FauxGoogle faux;
  BancGoogle b(faux);
  const auto lien = lien_avec_code(b, faux, "code-1");
  // Refused only once the link exists, so the exchange itself succeeds and the refresh token then
  // has nowhere to go. Without it stored the device is not signed in, and the loop must not be
  // woken.
  b.coffre->refuser_ecritures(true);
  EXPECT_EQ(retour(b, lien, "code-1"), PAGE_ECHEC);
  const auto s = b.statut();
  EXPECT_EQ(s["erreur"], "coffre");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_FALSE(b.etat->reveil.prendre());
}

TEST(DeconnexionGoogle, RevoqueEtRemetAZero) {
  FauxGoogle faux;
  BancGoogle b(faux);
  const auto lien = lien_avec_code(b, faux, "code-1");
  ASSERT_EQ(retour(b, lien, "code-1"), PAGE_OK);
  b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, "la clé");
  {
    // Every field gets a value other than its default, so that one forgotten by the sign-out would
    // show.
    auto& d = b.etat->donnees;
    d.conflits = 3;
    d.appareils = {{"PC", 1, true}};
    d.espace_octets = 9;
    d.en_attente = true;
    d.derniere_synchro = 4;
    d.erreur = "serveur";
  }
  // Another sign-in is started while signed in, so the sign-out must also drop a pending link.
  b.statut(Methode::Post, "/api/google/connexion");
  const auto s = b.statut(Methode::Post, "/api/google/deconnexion");
  // The whole body is compared, so a field added to the status must be added here too.
  EXPECT_EQ(
      s,
      json::lire(
          R"({"configure":true,"connecte":false,"email":null,"connexion_en_attente":false,)"
          R"("lien_connexion":null,"statut":"deconnecte","derniere_synchro":null,"conflits":0,)"
          R"("appareils":[],"espace_octets":null,"erreur":null,"accueil":false,"rappel":false,"images_a_remplacer":[],)"
          R"("adresse_refusee":null})")
          .value());
  EXPECT_EQ(appels(faux, "/revoke"), 1u);
  const auto& d = b.etat->donnees;
  EXPECT_FALSE(d.sub || d.email || d.espace_octets || d.derniere_synchro);
  EXPECT_FALSE(d.en_attente);
  EXPECT_TRUE(d.appareils.empty());
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE));
  // The account key stays for the next sign-in.
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), "la clé");
  // Read back from the file: the sign-out has to be saved, or the account would return at the next
  // start. The two "seen" flags outlive it, which is why accueil and rappel are false above.
  ParametresGoogle p;
  p.chemin = b.rep.chemin() / FICHIER_GOOGLE;
  const auto relu = creer_etat_google(std::move(p));
  EXPECT_TRUE(relu->donnees.accueil_vu && relu->donnees.rappel_vu);
  EXPECT_FALSE(relu->donnees.sub);
}

TEST(DeconnexionGoogle, HorsLigne) {
  std::string adresse;
  {
    FauxGoogle parti;  // a port nobody listens on any more
    adresse = parti.adresse();
  }
  FauxGoogle faux;
  BancGoogle b(faux);
  // The addresses are swapped after the state is built, so the revocation cannot reach Google. The
  // sign-out must go through locally all the same.
  b.etat->adresses = adresses_google(adresse, adresse, adresse);
  b.connecter(faux);
  b.etat->donnees.email = "a@b.c";
  const auto s = b.statut(Methode::Post, "/api/google/deconnexion");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["email"], nullptr);
  EXPECT_FALSE(b.etat->donnees.email);
}

TEST(EffacementGoogle, ToutEffaceRenvoiePuisDeconnecte) {
  FauxGoogle faux;
  BancGoogle b(faux);
  b.connecter(faux);
  // This key seals the witness on the Drive but is not yet in the vault, which sets up the first
  // refusal below.
  const auto cle = synchro::nouvelle_cle_compte().value();
  faux.deposer("zarn-m", {{"a", "x"}}, "{}");
  faux.deposer("zarn-temoin", json::Json::object(),
               synchro::sceller_paquet(cle.donnees, synchro::TEMOIN_PHRASE, synchro::TEMOIN_ROLE).value());
  faux.deposer("zarn-p-0123", json::Json::object(), "copie");
  ASSERT_TRUE(avec_base(b.base, [](Connexion& c) {
    c.exec("INSERT INTO manga(titre) VALUES ('Un')");
    // The insert may leave rows dirty. Clearing them makes a later count above zero mean that the
    // erase stamped rows again.
    c.exec("UPDATE synchro_ligne SET sale = 0");
    // copieXms is there to catch a loose pattern: in SQL LIKE an underscore matches any character,
    // so 'copie_%' would delete it too. Of the three keys that start with "copie", one must remain
    // after the erase.
    c.exec(
        "INSERT OR REPLACE INTO synchro_etat(cle, valeur) VALUES ('copie_ms:p1', '5'), "
        "('copie_empreinte:p1', 'e'), ('copieXms', 'garde'), ('curseur:drive', '99')");
  }));
  const auto sales = [&] { return b.entier("SELECT count(*) FROM synchro_ligne WHERE sale = 1"); };
  ASSERT_EQ(sales(), 0);

  // Without the Drive's key here, what the other devices put there would go unread: refused, the
  // key asked for first, nothing deleted or recorded.
  const auto avant = faux.fichiers().size();
  auto s = b.statut(Methode::Post, "/api/google/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], "effacement_sans_cle");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(faux.fichiers().size(), avant);
  EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle = 'effacement:drive'"), 0);
  ASSERT_TRUE(b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, synchro::phrase_de_cle(cle)));

  // Drive refuses a deletion halfway: signed in still, the erase recorded all the same (Drive may
  // have deleted some files): the whole state and the mark are owed to it, the copies go again.
  faux.injecter({.methode = "DELETE", .chemin = "/drive/v3/files/", .statut = 503});
  s = b.statut(Methode::Post, "/api/google/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], "serveur");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_FALSE(faux.fichiers().empty());
  EXPECT_EQ(sales(), 0);
  EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle = 'effacement:drive'"), 1);
  EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE 'copie%'"), 1);

  // The same request again completes what the fault cut short, so a failed erase can simply be
  // repeated.
  s = b.statut(Methode::Post, "/api/google/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["connecte"], false);
  // All that is left there is the mark that tells the other devices: one piece and its marker.
  std::vector<std::string> restants;
  for (const auto& f : faux.fichiers()) restants.push_back(f.nom);
  std::ranges::sort(restants);
  EXPECT_EQ(restants, (std::vector<std::string>{"zarn-c", "zarn-m"}));
  // Nothing stamped again: Drive is owed the whole state, each row under its own clock.
  EXPECT_EQ(sales(), 0);
  EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle = 'envoye:drive'"), 0);
  EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE 'copie%'"), 1);
  // Drive is left: its position goes with the rest of its history.
  EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle = 'curseur:drive'"), 0);

  // Signed out now: nothing to erase with.
  EXPECT_EQ(b.statut(Methode::Post, "/api/google/effacer-en-ligne")["erreur"], "pas_connecte");
  // This bench has no token either, so getting google_non_configure and not pas_connecte shows
  // that the configuration is checked first.
  BancGoogle sans(faux, std::nullopt);
  EXPECT_EQ(sans.statut(Methode::Post, "/api/google/effacer-en-ligne")["erreur"], "google_non_configure");
}

// Whatever way the author leaves a Drive (sign-out, erasing it, signing in to another account),
// this device forgets its position and mark there: the journal no longer waits for that Drive, and
// what the cloud has counts as sent.
TEST(QuitterDrive, PositionEtMarqueOubliees) {
  struct Cas {
    std::string nom;
    std::function<void(BancGoogle&, FauxGoogle&)> quitter;
  };
  const std::vector<Cas> cas{
      {"deconnexion", [](BancGoogle& b, FauxGoogle&) { b.statut(Methode::Post, "/api/google/deconnexion"); }},
      {"effacement", [](BancGoogle& b, FauxGoogle&) { b.statut(Methode::Post, "/api/google/effacer-en-ligne"); }},
      {"autre compte",
       [](BancGoogle& b, FauxGoogle& faux) {
         const auto lien = lien_avec_code(b, faux, "code-2", "sub-2", "autre@exemple.fr");
         ASSERT_EQ(retour(b, lien, "code-2"), PAGE_OK);
       }},
  };
  for (const auto& c : cas) {
    FauxGoogle faux;
    BancGoogle b(faux);
    const auto lien = lien_avec_code(b, faux, "code-1");
    ASSERT_EQ(retour(b, lien, "code-1"), PAGE_OK) << c.nom;
    // The cloud has every entry, Drive none of them.
    ASSERT_TRUE(avec_base(b.base, [](Connexion& cx) -> Resultat<void> {
      cx.exec("INSERT INTO manga(titre) VALUES ('Un'), ('Deux')");
      // Turns the two inserted rows into journal entries. TRY returns early on failure, hence the
      // lambda's explicit result type.
      TRY(synchro::relever_changements(cx));
      cx.exec("INSERT OR REPLACE INTO synchro_etat(cle, valeur) SELECT 'envoye:nuage', MAX(seq) FROM synchro_journal");
      cx.exec(
          "INSERT OR REPLACE INTO synchro_etat(cle, valeur) VALUES ('envoye:drive', '0'), ('curseur:drive', '7'), "
          "('recus:drive', '{}'), ('curseur:nuage', '3')");
      return {};
    })) << c.nom;
    // Both entries still wait although the cloud has them: Drive's mark is 0, and an entry counts
    // as sent once no destination is owed it. Forgetting Drive's mark is what brings this count to
    // 0 below.
    ASSERT_EQ(b.entier("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 2) << c.nom;

    c.quitter(b, faux);
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:drive'"), 0) << c.nom;
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 0) << c.nom;
    // The cloud's own position must survive: leaving Drive touches the keys that end in ":drive"
    // and no others.
    EXPECT_EQ(b.entier("SELECT valeur FROM synchro_etat WHERE cle = 'curseur:nuage'"), 3) << c.nom;
  }
}

// Leaving a Drive while another program holds a write on the database: the sign-out answers the
// database's refusal, and a sign-in to another account fails; either leaves the Drive, the token and
// the account id as they were, so that nothing pairs the previous Drive's position with another
// one. Once the program is gone, the same request leaves the Drive.
TEST(QuitterDrive, BaseTenueRienNeChange) {
  struct Cas {
    std::string nom;
    // Run twice on the same bench, first with the database held and then free; `tenue` picks the
    // expected answer.
    std::function<void(BancGoogle&, FauxGoogle&, bool tenue)> quitter;
  };
  const std::vector<Cas> cas{
      {"deconnexion",
       [](BancGoogle& b, FauxGoogle&, bool tenue) {
         // Called through appeler() because statut() throws on the 503 expected here.
         const auto r = b.appeler(Methode::Post, "/api/google/deconnexion");
         EXPECT_EQ(r.statut, tenue ? 503 : 200) << r.corps;
         if (tenue) {
           EXPECT_EQ(json::lire(r.corps).value()["code"], "base_occupee");
         }
       }},
      {"autre compte",
       [](BancGoogle& b, FauxGoogle& faux, bool tenue) {
         // The counter outlives the call, so the second attempt gets a code of its own,
         // code-autre-2 after code-autre-1.
         static int codes = 0;
         const std::string code = "code-autre-" + std::to_string(++codes);
         const auto lien = lien_avec_code(b, faux, code, "sub-2", "autre@exemple.fr");
         EXPECT_EQ(retour(b, lien, code), tenue ? PAGE_ECHEC : PAGE_OK);
         EXPECT_EQ(b.statut()["erreur"], tenue ? json::Json("base_occupee") : json::Json());
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    FauxGoogle faux;
    BancGoogle b(faux);
    const auto lien = lien_avec_code(b, faux, "code-1");
    ASSERT_EQ(retour(b, lien, "code-1"), PAGE_OK);
    const auto jeton = b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE);
    ASSERT_TRUE(avec_base(b.base, [](Connexion& cx) {
      cx.exec("INSERT OR REPLACE INTO synchro_etat(cle, valeur) VALUES ('envoye:drive', '4'), ('curseur:drive', '7')");
      // The refusal comes at once: the other program keeps its write until the test lets it go.
      cx.setBusyTimeout(50);
    }));
    {
      // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. The block's
      // end closes this connection and frees the lock, so the checks after it run on a free
      // database.
      test::AutreConnexion dehors(b.rep.chemin() / FICHIER_BASE, "BEGIN IMMEDIATE;");
      c.quitter(b, faux, true);
      EXPECT_EQ(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE), jeton);
      EXPECT_EQ(b.etat->donnees.sub, "sub-1");
      // No revocation was sent, so the database must let go of the Drive before Google is told. In
      // the other order a refusal would leave a dead token beside a position still recorded.
      EXPECT_EQ(appels(faux, "/revoke"), 0u);
    }
    // Both keys are still there: the refused attempt left nothing half deleted.
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:drive'"), 2);
    c.quitter(b, faux, false);
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:drive'"), 0);
  }
}

}  // namespace
}  // namespace zarn::google
