/*
 * Checks the account state: which code each failure yields and whether it ends the session, which
 * service address is taken at start-up, and how the status and compte.json follow sign-in, address
 * change and sign-out. Most tests pair a BancCompte with a FauxNuage, drive the routes through the
 * bench, then compare three places that must agree: the JSON status, the fields in etat->infos,
 * and the token entries in the vault. Sign-in has to come before any check on tokens or credits,
 * since a new bench holds none.
 */
#include "serveur/compte/etat.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "noyau/journal.hpp"
#include "serveur/compte/operations.hpp"
#include "serveur/compte/tests/banc_compte.hpp"

namespace zarn::compte {
namespace {

using http::Methode;
using json::Json;
using test::BancCompte;
using test::FauxNuage;

// Binary mode and one copy of the whole buffer let callers compare the file byte for byte. A file
// that cannot be opened gives an empty string, so a comparison with real content fails rather than
// throws.
std::string contenu(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The code comes from the cause the failure was given where it was seen. The detail only goes to
// the log: one that reads like a refused session signs no one out.
TEST(EtatCompte, CodesDErreur) {
  using C = CauseSynchro;
  // oublie covers three things at once: both vault tokens and the stored credits must all go, or
  // all stay.
  struct Cas {
    Erreur erreur;
    std::string code;
    bool oublie;
  };
  // Only the SessionRefusee row expects the session to be forgotten. Rows with the same words
  // under another cause, and plain base or interne errors that carry no cause, must keep it.
  for (const auto& c : std::vector<Cas>{
           {Erreur::synchro("hors ligne : connexion refusée", C::HorsLigne), "hors_ligne", false},
           {Erreur::synchro("serveur 401 : jeton expiré", C::SessionRefusee), "session_expiree", true},
           {Erreur::synchro("serveur 429 : lent", C::TropDeDemandes), "trop_de_demandes", false},
           {Erreur::synchro("serveur 503 : inconnu", C::Service), "serveur", false},
           {Erreur::synchro("hors ligne : réponse trop longue", C::Service), "serveur", false},
           {Erreur::synchro("pas connecté", C::PasConnecte), "pas_connecte", false},
           {Erreur::synchro("coffre", C::Coffre), "coffre", false},
           {Erreur::synchro("cle_absente", C::CleAbsente), "cle_absente", false},
           {Erreur::synchro("cle_differente", C::CleDifferente), "cle_differente", false},
           {Erreur::synchro("paquet_illisible 4 : paquet illisible : clé différente ou paquet modifié", C::CleInvalide),
            "cle_invalide", false},
           {Erreur::synchro("paquet_illisible 4 : paquet illisible", C::PaquetIllisible), "paquet_illisible", false},
           {Erreur::synchro("ligne_trop_grande lore_image 0123abcd", C::LigneTropGrande), "ligne_trop_grande", false},
           {Erreur::synchro("appareil inconnu", C::Interne), "interne", false},
           // Texts that would once have signed out, or blamed the key.
           {Erreur::synchro("serveur 503 : serveur 401 jeton refusé", C::Service), "serveur", false},
           {Erreur::synchro("hors ligne : serveur 401", C::HorsLigne), "hors_ligne", false},
           {Erreur::synchro("paquet_illisible 4 : serveur 401 invalid_grant", C::PaquetIllisible), "paquet_illisible",
            false},
           {Erreur::synchro("renouvellement : jeton refusé", C::Interne), "interne", false},
           {Erreur::base("serveur 401 : jeton refusé"), "interne", false},
           {Erreur::interne("verrou"), "interne", false},
       }) {
    // A new bench for each row: a row that signs out would otherwise leave the next one with
    // nothing to lose.
    FauxNuage nuage;
    BancCompte b(nuage);
    // Tokens and credits are planted by hand, with no sign-in, so that an unwanted sign-out shows
    // as a missing value.
    b.coffre->ecrire_coffre(ENTREE_ACCES, "a");
    b.coffre->ecrire_coffre(ENTREE_RENOUVELLEMENT, "r");
    b.etat->infos.credits = 3;
    // This call both returns the code and, for a refused session, clears the state, so it has to
    // run before the three checks below.
    EXPECT_EQ(code_erreur_compte(*b.etat, c.erreur), c.code) << c.erreur.texte;
    // The negated optional is true once the entry is gone, which makes it directly comparable with
    // oublie.
    EXPECT_EQ(!b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT), c.oublie) << c.erreur.texte;
    EXPECT_EQ(!b.coffre->lire_coffre(ENTREE_ACCES), c.oublie) << c.erreur.texte;
    EXPECT_EQ(!b.etat->infos.credits, c.oublie) << c.erreur.texte;
  }
}

// The file's address, else the variable's; a refused variable leaves no address (there is no
// public service to fall back on), says why in the log, and the status names it until an address
// is set.
TEST(EtatCompte, AdresseAuDemarrage) {
  // No fichier means compte.json is not written at all, which differs from a file whose address is
  // empty; no variable means it is unset.
  struct Cas {
    std::optional<std::string> fichier;
    std::optional<std::string> variable;
    std::string adresse;
    bool refusee = false;
  };
  for (const auto& c : std::vector<Cas>{
           {R"({"adresse":"https://nuage.exemple","email":null,"derniere_synchro":12})", "https://autre.exemple",
            "https://nuage.exemple"},
           {R"({"adresse":"https://nuage.exemple"})", "http://exemple.fr", "https://nuage.exemple"},
           {R"({"adresse":"","email":null,"derniere_synchro":null})", " https://autre.exemple// ",
            "https://autre.exemple"},
           {std::nullopt, "http://127.0.0.1:9", "http://127.0.0.1:9"},
           {std::nullopt, "http://exemple.fr", "", true},
           {R"({"adresse":""})", "ftp://127.0.0.1:9", "", true},
           {"pas du json", "https://autre.exemple", "https://autre.exemple"},
           {R"({"adresse":"","adresse":"https://x"})", std::nullopt, ""},
       }) {
    SCOPED_TRACE(c.fichier.value_or("(sans fichier)") + " / " + c.variable.value_or("(absente)"));
    test::RepertoireTemporaire rep;
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before creer_etat_compte looks for the file.
    if (c.fichier) std::ofstream(rep.chemin() / "compte.json") << *c.fichier;
    test::Variable v("ZARN_NUAGE_ADRESSE", c.variable);
    // The capture must be in place before the state is created, because the refusal is logged
    // during that call.
    journal::Capture capture;
    auto etat = creer_etat_compte(rep.chemin(), std::make_shared<CoffreMemoire>(), nullptr, 1, false);
    EXPECT_EQ(etat->infos.adresse, c.adresse);
    EXPECT_EQ(capture.contient("ZARN_NUAGE_ADRESSE refusée ("), c.refusee);
    // The status gives the name of the variable, not the address it held.
    EXPECT_EQ(statut_compte(*etat).adresse_refusee,
              c.refusee ? std::optional<std::string>("ZARN_NUAGE_ADRESSE") : std::nullopt);
    // Set directly on the state, without the route: the status has to work out the refusal from
    // the current address on each call.
    etat->infos.adresse = "https://nuage.exemple";
    EXPECT_EQ(statut_compte(*etat).adresse_refusee, std::nullopt);
  }
}

TEST(EtatCompte, StatutEtFichier) {
  FauxNuage nuage;
  BancCompte b(nuage);
  // Compared as raw text, so the order of the keys and the explicit nulls are fixed along with the
  // values.
  EXPECT_EQ(b.appeler(Methode::Get, "/api/compte").corps,
            R"({"adresse":")" + nuage.adresse() +
                R"(","connecte":false,"email":null,"cle_presente":false,"connexion_en_attente":false,)"
                R"("lien_connexion":null,"derniere_synchro":null,"en_cours":false,"erreur":null,"credits":null,)"
                R"("agent_en_ligne":false,"images_a_remplacer":[],"adresse_refusee":null})");
  b.connecter(nuage);
  auto s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["email"], "auteur@exemple.fr");
  EXPECT_EQ(s["credits"], 100);
  EXPECT_EQ(s["agent_en_ligne"], true);
  // The file holds just these three fields: credits and connection state stay out of it. The
  // indent and the lack of a final newline count too.
  EXPECT_EQ(contenu(b.rep.chemin() / "compte.json"),
            "{\n  \"adresse\": \"" + nuage.adresse() +
                "\",\n  \"email\": \"auteur@exemple.fr\",\n  \"derniere_synchro\": null\n}");
  // Signed out by the vault alone: the record still holds them, the status does not show them.
  b.coffre->effacer_coffre(ENTREE_RENOUVELLEMENT);
  s = b.statut();
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["email"], nullptr);
  EXPECT_EQ(s["credits"], nullptr);
  EXPECT_EQ(s["agent_en_ligne"], false);
  // The email is hidden by the status, not erased from the state.
  EXPECT_TRUE(b.etat->infos.email.has_value());
}

TEST(EtatCompte, AgentLocalSansRelais) {
  FauxNuage nuage;
  // The same sign-in reports agent_en_ligne as true in StatutEtFichier; the flag alone makes the
  // difference here.
  BancCompte b(nuage, /*agent_local=*/true);
  b.connecter(nuage);
  auto s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["agent_en_ligne"], false);
}

TEST(EtatCompte, ChangerDAdresse) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  // Planted so that the next request can show it leaves an existing error alone.
  b.etat->infos.erreur = "hors_ligne";

  // The same address, written with blanks and slashes: nothing changes, not even the error.
  auto s = b.statut(Methode::Post, "/api/compte/adresse", R"({"adresse":" )" + nuage.adresse() + R"(/// "})");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["erreur"], "hors_ligne");

  // A refused address costs nothing but the error code: the current address and the session both
  // stay.
  s = b.statut(Methode::Post, "/api/compte/adresse", R"({"adresse":"http://exemple.fr"})");
  EXPECT_EQ(s["adresse"], nuage.adresse());
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["erreur"], "adresse_invalide");

  s = b.statut(Methode::Post, "/api/compte/adresse", R"({"adresse":"  https://nuage.exemple/v1/ "})");
  EXPECT_EQ(s["adresse"], "https://nuage.exemple/v1");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_ACCES));
  EXPECT_FALSE(b.etat->client.has_value());
  EXPECT_NE(contenu(b.rep.chemin() / "compte.json").find("\"email\": null"), std::string::npos);

  // Nothing is left after trimming, and the result is stored as no address.
  s = b.statut(Methode::Post, "/api/compte/adresse", R"({"adresse":" /// "})");
  EXPECT_EQ(s["adresse"], "");

  // Uses appeler because the HTTP status is what matters: a number in place of the string is
  // turned down as a malformed request, not reported through the erreur field.
  EXPECT_EQ(b.appeler(Methode::Post, "/api/compte/adresse", R"({"adresse":3})").statut, 422);
}

TEST(EtatCompte, Deconnexion) {
  FauxNuage nuage;
  BancCompte b(nuage);
  // The key is not part of the session: cle_presente must still be true after the second sign-out
  // below.
  b.coffre->ecrire_coffre(ENTREE_CLE, "des mots");
  // Without tokens nothing goes to the service; the record is cleared all the same.
  b.etat->infos.email = "x@y";
  b.etat->infos.erreur = "serveur";
  auto s = b.statut(Methode::Post, "/api/compte/deconnexion");
  EXPECT_EQ(nuage.nombre_requetes(), 0u);
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_FALSE(b.etat->infos.email);

  b.connecter(nuage);
  // Read before signing out, which erases it from the vault, because the expected request body
  // needs it.
  const auto renouvellement = b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT).value();
  s = b.statut(Methode::Post, "/api/compte/deconnexion");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["adresse"], nuage.adresse());
  EXPECT_EQ(s["cle_presente"], true);
  // One entry in the list also confirms that the earlier sign-out, made without tokens, sent
  // nothing.
  EXPECT_EQ(nuage.deconnexions(), std::vector<std::string>{R"({"renouvellement":")" + renouvellement + R"("})"});
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_ACCES));
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT));
}

TEST(EtatCompte, CoffreQuiRefuseApresRenouvellement) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  const auto ancien = b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT);
  // Expiring the access token forces a renewal on the next call, and blocking the vault right
  // after makes storing the new pair fail.
  nuage.expirer_acces();
  b.coffre->refuser_ecritures(true);
  // The renewal goes through; the vault keeps the old pair.
  auto client = client_compte(*b.etat).value();
  // The read itself succeeds with the renewed token; the failed write shows only as the error in
  // the state.
  ASSERT_TRUE(synchro::lire_compte(client));
  EXPECT_EQ(b.etat->infos.erreur, "coffre");
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT), ancien);
  b.coffre->refuser_ecritures(false);
  // The pair in the state stayed the old one, so the next request writes the new one.
  ASSERT_TRUE(client_compte(*b.etat));
  // Asking for a client is enough to store the pending pair; no further request to the service is
  // made in between.
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT), nuage.renouvellement());
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_ACCES), nuage.acces());
  // A pair that is no longer the account's (signed out meanwhile) is never written back.
  oublier_jetons(*b.etat);
  // Dropping the late pair counts as success, so the caller sees no failure, yet the vault stays
  // empty.
  EXPECT_TRUE(ranger_jetons(*b.etat, synchro::Jetons{"acces-tardif", "renouvellement-tardif"}));
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT));
}

}  // namespace
}  // namespace zarn::compte
