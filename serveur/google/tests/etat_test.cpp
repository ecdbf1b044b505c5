/*
 * Checks the state behind the studio's Google connection: the status shown, the hints for new
 * users, the settings file, the error codes and the database source used for synchronisation. Most
 * tests build a bench on a fake Google, sign in with connecter() where the case needs it, set
 * etat->donnees directly or call a route, then read the result from statut_google or the JSON
 * answer. Tests of the settings file go through creer_etat_google, which reads it at start. Cases
 * in a table share the fake Google, but each gets its own state, since signing in and some
 * failures change it.
 */
#include "serveur/google/etat.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "noyau/synchro/google/transport_drive.hpp"
#include "serveur/google/tests/banc_google.hpp"

namespace zarn::google {
namespace {

using http::Methode;
using json::Json;
using test::BancGoogle;
using test::FauxGoogle;

// Binary mode keeps line ends as stored, so the comparison covers the exact bytes. A missing file
// reads as empty text.
std::string contenu(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes on return, so the whole text is on disk before a state is created from it.
void ecrire(const std::filesystem::path& f, std::string_view texte) {
  std::ofstream out(f, std::ios::binary | std::ios::trunc);
  out << texte;
}

TEST(EtatGoogle, StatutParOrdreDePriorite) {
  struct Cas {
    bool connecte;
    bool en_cours;
    std::optional<std::string> erreur;
    std::uint64_t conflits;
    bool en_attente;
    std::string statut;
  };
  FauxGoogle faux;
  // Each row leaves the lower flags set, so the expected word shows which one wins: signed out,
  // then running, offline, conflict, waiting, up to date. The last row shows that another error
  // code alone does not change the status.
  for (const auto& c : std::vector<Cas>{
           {false, true, "hors_ligne", 3, true, "deconnecte"},
           {true, true, "hors_ligne", 3, true, "en_cours"},
           {true, false, "hors_ligne", 3, true, "hors_ligne"},
           // Only the exact code counts as offline.
           {true, false, "hors_ligne2", 3, true, "conflit"},
           {true, false, "serveur", 2, true, "conflit"},
           {true, false, std::nullopt, 0, true, "en_attente"},
           {true, false, "cle_absente", 0, false, "a_jour"},
       }) {
    BancGoogle b(faux);
    // Without this call the bench stays signed out, which is what the first row tests.
    if (c.connecte) b.connecter(faux);
    b.etat->en_cours = c.en_cours;
    b.etat->donnees.erreur = c.erreur;
    b.etat->donnees.conflits = c.conflits;
    b.etat->donnees.en_attente = c.en_attente;
    EXPECT_EQ(statut_google(*b.etat).statut, c.statut) << c.statut;
  }
}

TEST(EtatGoogle, IndicesDePremierUsage) {
  struct Cas {
    bool configure;
    bool connecte;
    bool accueil_vu;
    bool rappel_vu;
    bool accueil;
    bool rappel;
  };
  FauxGoogle faux;
  // The welcome comes first and the reminder takes its place once the welcome has been seen. In
  // the second row the reminder is already dismissed, but the welcome still shows because it has
  // its own flag.
  for (const auto& c : std::vector<Cas>{
           {true, false, false, false, true, false},
           {true, false, false, true, true, false},
           {true, false, true, false, false, true},
           {true, false, true, true, false, false},
           // Connected: neither, whatever the flags say.
           {true, true, false, false, false, false},
           {true, true, true, false, false, false},
           // Not configured: nothing to offer.
           {false, false, false, false, false, false},
           {false, false, true, false, false, false},
       }) {
    // A missing client identifier is what makes the state count as not configured.
    BancGoogle b(faux, c.configure ? std::optional<std::string>("client") : std::nullopt);
    if (c.connecte) b.connecter(faux);
    b.etat->donnees.accueil_vu = c.accueil_vu;
    b.etat->donnees.rappel_vu = c.rappel_vu;
    const auto s = statut_google(*b.etat);
    EXPECT_EQ(s.configure, c.configure);
    EXPECT_EQ(s.accueil, c.accueil) << c.configure << c.connecte << c.accueil_vu << c.rappel_vu;
    EXPECT_EQ(s.rappel, c.rappel) << c.configure << c.connecte << c.accueil_vu << c.rappel_vu;
  }
}

TEST(EtatGoogle, CorpsDuStatutDansLOrdre) {
  FauxGoogle faux;
  BancGoogle b(faux);
  {
    // Filled in before signing in, so that the same data produces both answers below and the
    // differences come from the connection alone.
    auto& d = b.etat->donnees;
    d.email = "a@b.c";
    d.derniere_synchro = 42;
    d.conflits = 2;
    d.appareils = {{"PC", 7, true}, {"Android", 5, false}};
    d.espace_octets = 900;
    d.erreur = "serveur";
    d.lien_connexion = "https://lien";
    // Its presence alone turns connexion_en_attente to true; the three values inside appear in
    // neither answer.
    d.connexion = ConnexionEnAttente{"v", "d", "e"};
  }
  // Signed out: the account's figures are hidden, the error and the pending link show.
  EXPECT_EQ(
      b.appeler(Methode::Get, "/api/google").corps,
      R"({"configure":true,"connecte":false,"email":null,"connexion_en_attente":true,)"
      R"("lien_connexion":"https://lien","statut":"deconnecte","derniere_synchro":null,"conflits":0,)"
      R"("appareils":[],"espace_octets":null,"erreur":"serveur","accueil":true,"rappel":false,"images_a_remplacer":[],)"
      R"("adresse_refusee":null})");
  // Signing in reveals the stored figures, and the two conflicts now decide the status. The
  // welcome disappears although it was not marked as seen. The full text is compared, so key order
  // and explicit nulls count too.
  b.connecter(faux);
  EXPECT_EQ(b.appeler(Methode::Get, "/api/google").corps,
            R"({"configure":true,"connecte":true,"email":"a@b.c","connexion_en_attente":true,)"
            R"("lien_connexion":"https://lien","statut":"conflit","derniere_synchro":42,"conflits":2,)"
            R"("appareils":[{"genre":"PC","vu_ms":7,"celui_ci":true},{"genre":"Android","vu_ms":5,"celui_ci":false}],)"
            R"("espace_octets":900,"erreur":"serveur","accueil":false,"rappel":false,"images_a_remplacer":[],)"
            R"("adresse_refusee":null})");
}

TEST(EtatGoogle, LectureDeGoogleJson) {
  struct Cas {
    std::optional<std::string> texte;  // nothing: no file
    std::optional<std::string> email;
    std::optional<std::string> sub;
    std::optional<std::int64_t> derniere;
    bool accueil_vu;
    bool rappel_vu;
  };
  FauxGoogle faux;
  // The file is taken whole or not at all: one bad value also discards a valid accueil_vu beside
  // it. Unknown keys are ignored, and null means the same as an absent field.
  for (const auto& c : std::vector<Cas>{
           {std::nullopt, {}, {}, {}, false, false},
           {R"({"accueil_vu":true})", {}, {}, {}, true, false},
           {R"({"rappel_vu":true,"accueil_vu":true,"derniere_synchro":5,"sub":"s","email":"e@x","autre":[1]})", "e@x",
            "s", 5, true, true},
           {R"({"email":null,"sub":null,"derniere_synchro":null,"accueil_vu":false,"rappel_vu":true})",
            {},
            {},
            {},
            false,
            true},
           // A key given twice, trailing text, a wrong type, not an object, not JSON: all empty.
           {R"({"accueil_vu":true,"accueil_vu":true})", {}, {}, {}, false, false},
           {R"({"accueil_vu":true} {})", {}, {}, {}, false, false},
           {R"({"accueil_vu":true,"derniere_synchro":"5"})", {}, {}, {}, false, false},
           {R"({"accueil_vu":true,"rappel_vu":1})", {}, {}, {}, false, false},
           {R"([true])", {}, {}, {}, false, false},
           {"accueil_vu", {}, {}, {}, false, false},
       }) {
    test::RepertoireTemporaire rep;
    if (c.texte) ecrire(rep.chemin() / FICHIER_GOOGLE, *c.texte);
    ParametresGoogle p;
    p.chemin = rep.chemin() / FICHIER_GOOGLE;
    // A state is created even when the file is missing or unreadable, and it then starts from the
    // defaults.
    const auto etat = creer_etat_google(std::move(p));
    const auto& d = etat->donnees;
    const std::string quoi = c.texte.value_or("(absent)");
    EXPECT_EQ(d.email, c.email) << quoi;
    EXPECT_EQ(d.sub, c.sub) << quoi;
    EXPECT_EQ(d.derniere_synchro, c.derniere) << quoi;
    EXPECT_EQ(d.accueil_vu, c.accueil_vu) << quoi;
    EXPECT_EQ(d.rappel_vu, c.rappel_vu) << quoi;
    // These fields belong to the running session and are not restored from the file, so they start
    // empty even when the rest was read.
    EXPECT_FALSE(d.connexion || d.lien_connexion || d.erreur || d.espace_octets) << quoi;
    EXPECT_EQ(d.conflits, 0u);
    EXPECT_TRUE(d.appareils.empty());
  }
}

TEST(EtatGoogle, EcritureDeGoogleJson) {
  FauxGoogle faux;
  BancGoogle b(faux);
  DonneesGoogle d;
  d.email = "a@b.c";
  d.derniere_synchro = 12;
  d.rappel_vu = true;
  d.conflits = 9;  // not kept
  // The values written come from d, while the state supplies the path. b.etat->donnees still holds
  // its own values, so a match in the file can come only from the argument.
  enregistrer_google_json(*b.etat, d);
  // The exact text fixes the key order and the two-space indent. An unset sub is written as null
  // and not left out.
  EXPECT_EQ(contenu(b.rep.chemin() / FICHIER_GOOGLE),
            "{\n  \"email\": \"a@b.c\",\n  \"sub\": null,\n  \"derniere_synchro\": 12,\n  \"accueil_vu\": false,\n"
            "  \"rappel_vu\": true\n}");
  // Read back by the start.
  ParametresGoogle p;
  p.chemin = b.rep.chemin() / FICHIER_GOOGLE;
  const auto relu = creer_etat_google(std::move(p));
  EXPECT_EQ(relu->donnees.email, "a@b.c");
  EXPECT_EQ(relu->donnees.derniere_synchro, 12);
  EXPECT_TRUE(relu->donnees.rappel_vu);

  // Without a path nothing is written; a path that cannot be written is silent.
  ParametresGoogle sans;
  enregistrer_google_json(*creer_etat_google(std::move(sans)), d);
  ParametresGoogle bloque;
  bloque.chemin = b.rep.chemin() / "absent" / FICHIER_GOOGLE;
  enregistrer_google_json(*creer_etat_google(std::move(bloque)), d);
  // The missing parent directory is not created either, so a failed save leaves no trace on disk.
  EXPECT_FALSE(std::filesystem::exists(b.rep.chemin() / "absent"));
}

// The code comes from the cause the failure was given where it was seen. The detail only goes to
// the log: one that reads like a refused grant signs no one out.
TEST(EtatGoogle, CodesDErreur) {
  using C = CauseSynchro;
  struct Cas {
    Erreur erreur;
    std::string code;
    bool efface;  // the refresh token goes
  };
  FauxGoogle faux;
  // Of these causes, only SessionRefusee removes the stored token. The rows with misleading text
  // keep their cause's code and stay signed in, and errors without a synchronisation cause become
  // "interne".
  for (const auto& c : std::vector<Cas>{
           {Erreur::synchro("hors ligne : Couldn't connect to server", C::HorsLigne), "hors_ligne", false},
           {Erreur::synchro("google 400 : invalid_grant", C::SessionRefusee), "session_expiree", true},
           {Erreur::synchro("google 429 : inconnu", C::TropDeDemandes), "trop_de_demandes", false},
           {Erreur::synchro("google 500 : inconnu", C::Service), "serveur", false},
           {Erreur::synchro("coffre", C::Coffre), "coffre", false},
           {Erreur::synchro("cle_differente", C::CleDifferente), "cle_differente", false},
           {Erreur::synchro("cle_absente", C::CleAbsente), "cle_absente", false},
           {Erreur::synchro("clé illisible", C::CleInvalide), "cle_invalide", false},
           {Erreur::synchro("paquet_illisible 4 : paquet illisible", C::PaquetIllisible), "paquet_illisible", false},
           {Erreur::synchro("ligne_trop_grande lore_image 0123abcd", C::LigneTropGrande), "ligne_trop_grande", false},
           {Erreur::synchro("pas connecté", C::PasConnecte), "pas_connecte", false},
           {Erreur::synchro("source aléatoire indisponible", C::Interne), "interne", false},
           // Texts that would once have signed out.
           {Erreur::synchro("drive 500 : invalid_grant", C::Service), "serveur", false},
           {Erreur::synchro("drive 403 : google 401", C::TropDeDemandes), "trop_de_demandes", false},
           {Erreur::synchro("hors ligne : google 401 invalid_grant", C::HorsLigne), "hors_ligne", false},
           {Erreur::synchro("paquet_illisible 4 : invalid_grant", C::CleInvalide), "cle_invalide", false},
           {Erreur::base("invalid_grant"), "interne", false},
           {Erreur::interne("verrou de la base empoisonné"), "interne", false},
           {Erreur::introuvable(), "interne", false},
       }) {
    BancGoogle b(faux);
    b.connecter(faux);
    // This call does more than translate: for a refused session it also erases the sign-in. The
    // check on the next line therefore has to come after it, and each row needs a newly connected
    // bench.
    EXPECT_EQ(code_erreur_google(*b.etat, c.erreur), c.code) << c.erreur.texte;
    EXPECT_EQ(google_connecte(*b.etat), !c.efface) << c.erreur.texte;
  }
}

TEST(EtatGoogle, SessionExpireeDeconnecte) {
  FauxGoogle faux;
  BancGoogle b(faux);
  b.connecter(faux);
  b.etat->donnees.email = "a@b.c";
  EXPECT_EQ(b.statut()["statut"], "a_jour");
  // Two steps are needed. The inner call finds the code and signs out, and the outer one stores
  // the code so that the status can still explain why after the account's details are gone.
  noter_erreur_google(*b.etat, code_erreur_google(*b.etat, Erreur::synchro("google 400 : invalid_grant",
                                                                           CauseSynchro::SessionRefusee)));
  const auto s = b.statut();
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["statut"], "deconnecte");
  EXPECT_EQ(s["email"], nullptr);
  EXPECT_EQ(s["erreur"], "session_expiree");
}

TEST(EtatGoogle, GardeDuClientDrive) {
  FauxGoogle faux;
  BancGoogle sans_client(faux, std::nullopt);
  sans_client.connecter(faux);
  // Signed in but without a client identifier: the configuration is checked before the connection,
  // so this error is returned rather than "pas_connecte".
  EXPECT_EQ(client_drive(*sans_client.etat, DELAI_DRIVE).error(), "google_non_configure");

  BancGoogle b(faux, "client-essai", "secret");
  EXPECT_EQ(client_drive(*b.etat, DELAI_DRIVE).error(), "pas_connecte");
  b.connecter(faux);
  auto client = client_drive(*b.etat, DELAI_DRIVE);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->client_id, "client-essai");
  EXPECT_EQ(client->client_secret, "secret");
  EXPECT_EQ(client->renouvellement, faux.renouvellement());
  // The client starts with the refresh token alone. It gets an access token at its first request,
  // which the last lines check against the fake's.
  EXPECT_TRUE(client->acces.access_token.empty());
  EXPECT_FALSE(client->renouvellement_change);
  // Two separate limits: a transfer may take up to thirty minutes in total, but is given up after
  // thirty seconds without progress.
  EXPECT_EQ(client->agent.options().delai_inactivite, std::chrono::seconds(30));
  EXPECT_EQ(client->agent.options().delai, std::chrono::minutes(30));
  // The client reaches the stand-in's Drive: a refresh, then the listing.
  EXPECT_EQ(espace_utilise(*client).value(), 0u);
  EXPECT_EQ(client->acces.access_token, faux.acces());
}

TEST(EtatGoogle, RouteDAccueil) {
  struct Cas {
    std::string corps;
    bool accepte;
    bool accueil_vu;
    bool rappel_vu;
  };
  FauxGoogle faux;
  // The choice is accepted as a JSON string or as an object with one key whose value is null. A
  // value other than null, two keys, an array or bare text is refused. Dismissing the reminder
  // also marks the welcome as seen, so it cannot come back afterwards.
  for (const auto& c : std::vector<Cas>{
           {R"("plus_tard")", true, true, false},
           {R"("rappel_vu")", true, true, true},
           {R"({"plus_tard":null})", true, true, false},
           {R"({"rappel_vu":null})", true, true, true},
           {R"("autre")", false, false, false},
           {R"({"rappel_vu":true})", false, false, false},
           {R"({"plus_tard":null,"rappel_vu":null})", false, false, false},
           {R"(["plus_tard"])", false, false, false},
           {"plus_tard", false, false, false},
       }) {
    BancGoogle b(faux);
    const auto r = b.appeler(Methode::Post, "/api/google/accueil", c.corps);
    EXPECT_EQ(r.statut == 200, c.accepte) << c.corps;
    if (!c.accepte) {
      EXPECT_GE(r.statut, 400) << c.corps;
    }
    EXPECT_EQ(b.etat->donnees.accueil_vu, c.accueil_vu) << c.corps;
    EXPECT_EQ(b.etat->donnees.rappel_vu, c.rappel_vu) << c.corps;
    // A bench starts without the file, so finding it shows that the choice was saved, and its
    // absence that a refused body wrote nothing.
    EXPECT_EQ(std::filesystem::exists(b.rep.chemin() / FICHIER_GOOGLE), c.accepte) << c.corps;
  }
}

TEST(EtatGoogle, IndicesApresRedemarrage) {
  FauxGoogle faux;
  BancGoogle b(faux);
  auto s = b.statut();
  EXPECT_EQ(s["accueil"], true);
  s = b.statut(Methode::Post, "/api/google/accueil", R"("plus_tard")");
  EXPECT_EQ(s["accueil"], false);
  EXPECT_EQ(s["rappel"], true);
  s = b.statut(Methode::Post, "/api/google/accueil", R"("rappel_vu")");
  EXPECT_EQ(s["rappel"], false);
  // A new start on the same data directory keeps both dismissed.
  ParametresGoogle p;
  p.chemin = b.rep.chemin() / FICHIER_GOOGLE;
  // Needed for the check to mean anything: without a client identifier both hints are false
  // whatever the file says.
  p.client_id = "client";
  const auto relu = statut_google(*creer_etat_google(std::move(p)));
  EXPECT_FALSE(relu.accueil);
  EXPECT_FALSE(relu.rappel);
}

TEST(EtatGoogle, ReveilSeulementConnecte) {
  FauxGoogle faux;
  BancGoogle b(faux);
  EXPECT_EQ(b.statut(Methode::Post, "/api/google/reveil")["statut"], "deconnecte");
  // The route still answers with the status when signed out, but it leaves no wake-up behind for
  // the loop to find later.
  EXPECT_FALSE(b.etat->reveil.prendre());
  b.connecter(faux);
  b.statut(Methode::Post, "/api/google/reveil");
  b.statut(Methode::Post, "/api/google/reveil");
  // Two wake-ups while nobody waits merge into one.
  EXPECT_TRUE(b.etat->reveil.prendre());
  // Taking the wake-up also clears it, so the second call finds nothing.
  EXPECT_FALSE(b.etat->reveil.prendre());
}

TEST(SourceBase, ConnexionPropreOuPartagee) {
  FauxGoogle faux;
  BancGoogle b(faux);
  // With the file: a connection of its own, foreign keys on, 15 s busy time-out; the shared lock is
  // free meanwhile.
  auto propre = avec_source(b.source, [&](Connexion& c) -> Resultat<std::pair<int, int>> {
    auto libre = avec_base(b.base, [](Connexion&) { return 1; });
    if (!libre) return Echec(libre.error());
    return std::pair{c.execAndGet("PRAGMA foreign_keys").getInt(), c.execAndGet("PRAGMA busy_timeout").getInt()};
  });
  ASSERT_TRUE(propre);
  EXPECT_EQ(propre->first, 1);
  EXPECT_EQ(propre->second, DELAI_OCCUPE_SOURCE_MS);
  // Without it: the shared connection.
  const SourceBase partagee{std::nullopt, b.base};
  auto n = avec_source(partagee, [](Connexion& c) { return c.execAndGet("SELECT count(*) FROM manga").getInt(); });
  EXPECT_EQ(n.value(), 0);
  // A failure inside a step stops as an Erreur.
  auto echec = avec_source(b.source, [](Connexion& c) { return c.execAndGet("SELECT * FROM absente").getInt(); });
  ASSERT_FALSE(echec);
  EXPECT_EQ(echec.error().genre, Erreur::Genre::Base);
  // A file that cannot be opened.
  const SourceBase absente{b.rep.chemin() / "non" / "zarn.sqlite", b.base};
  EXPECT_FALSE(avec_source(absente, [](Connexion&) { return 1; }));
}

}  // namespace
}  // namespace zarn::google
