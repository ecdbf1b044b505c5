// Sync cycles through Drive end to end: two data directories and the fake Google converge; a
// marker another device made in the same millisecond as the last one pulled, or one that shows
// up in listings late, is still pulled and nothing is applied twice; an incomplete marker stops
// the pulls only a few times.
#include <gtest/gtest.h>

#include "kit_test/faux_google.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/google/tests/outils_google.hpp"
#include "noyau/synchro/google/transport_drive.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn::google {
namespace {

using zarn::test::FauxGoogle;

struct PosteDrive {
  zarn::test::RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c;
  ClientDrive client;
  explicit PosteDrive(const FauxGoogle& faux)
      : c(zarn::test::base_en_version(rep.chemin() / "zarn.sqlite", VERSION_SCHEMA)), client(test::client_faux(faux)) {}
  std::int64_t n(const std::string& sql) { return zarn::test::entier(*c, sql); }
  std::string t(const std::string& sql) { return zarn::test::texte(*c, sql); }
};

struct CyclesDrive : ::testing::Test {
  FauxGoogle faux;
  synchro::CleCompte cle = *synchro::nouvelle_cle_compte();
  Resultat<synchro::BilanSynchro> essayer(PosteDrive& p, std::int64_t vu_ms = 1) {
    TransportDrive transport(p.client, *p.c);
    return synchro::synchroniser_drive(*p.c, cle, transport, "PC", vu_ms);
  }
  synchro::BilanSynchro synchro(PosteDrive& p, std::int64_t vu_ms = 1) {
    auto r = essayer(p, vu_ms);
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
  // Downloads of the pieces of one packet, by every device so far.
  std::size_t telechargements(const std::string& p) {
    std::set<std::string> chemins;
    for (const auto& f : faux.fichiers())
      if (f.nom == "zarn-c" && f.proprietes.value("p", "") == p) chemins.insert("/drive/v3/files/" + f.id);
    std::size_t n = 0;
    for (const auto& r : faux.requetes())
      if (r.methode == "GET" && chemins.contains(r.chemin)) ++n;
    return n;
  }
  std::string dernier_paquet() {
    std::string p;
    for (const auto& f : faux.fichiers())
      if (f.nom == "zarn-m") p = f.proprietes.value("p", "");
    return p;
  }
};

TEST_F(CyclesDrive, DeuxDossiersConvergent) {
  PosteDrive a(faux), b(faux);
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'TITRE-EN-CLAIR-4b1e')");
  a.c->exec("INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 1, 'Un')");
  EXPECT_GT(synchro(a, 100).envoyes, 0u);
  EXPECT_GT(synchro(b, 200).reception.appliques, 0u);
  EXPECT_EQ(b.t("SELECT titre FROM arc"), "Un");

  b.c->exec("UPDATE arc SET titre = 'Un bis'");
  synchro(b, 300);
  synchro(a, 400);
  EXPECT_EQ(a.t("SELECT titre FROM arc"), "Un bis");
  EXPECT_EQ(a.n("SELECT count(*) FROM arc"), 1);
  EXPECT_EQ(b.n("SELECT count(*) FROM manga"), 1);

  // Both devices are present, the latest first; Drive only ever saw sealed bytes.
  auto appareils = lire_appareils(a.client);
  ASSERT_TRUE(appareils);
  ASSERT_EQ(appareils->size(), 2u);
  EXPECT_EQ((*appareils)[0].id, *synchro::identifiant_appareil(*a.c));
  EXPECT_EQ((*appareils)[0].vu_ms, 400);
  EXPECT_EQ((*appareils)[1].id, *synchro::identifiant_appareil(*b.c));
  for (const auto& f : faux.fichiers()) EXPECT_EQ(f.contenu.find("TITRE-EN-CLAIR"), std::string::npos);
}

TEST_F(CyclesDrive, MarqueurDUnAutreAppareilDansLaMemeMilliseconde) {
  PosteDrive a(faux), b(faux), c(faux);
  faux.figer_horloge(1'767'225'600'000);
  a.c->exec("INSERT INTO manga (titre) VALUES ('Un')");
  synchro(a);
  const std::string paquet_a = dernier_paquet();
  synchro(b);
  EXPECT_EQ(*synchro::lire_curseur(*b.c, synchro::Voie::Drive), 1'767'225'600'000u);
  c.c->exec("INSERT INTO manga (titre) VALUES ('Deux')");
  synchro(c);
  const auto bilan = synchro(b);
  EXPECT_EQ(b.t("SELECT group_concat(titre, ',') FROM (SELECT titre FROM manga ORDER BY titre)"), "Deux,Un");
  EXPECT_EQ(bilan.reception.conflits, 0u);
  // A's packet went to C once and to B once: B's second pull skipped it.
  EXPECT_EQ(telechargements(paquet_a), 2u);
}

TEST_F(CyclesDrive, MarqueurListeEnRetard) {
  PosteDrive a(faux), b(faux), c(faux);
  a.c->exec("INSERT INTO manga (titre) VALUES ('Un')");
  synchro(a);
  std::string marqueur_a;
  for (const auto& f : faux.fichiers())
    if (f.nom == "zarn-m") marqueur_a = f.id;
  faux.masquer(marqueur_a, true);
  c.c->exec("INSERT INTO manga (titre) VALUES ('Deux')");
  synchro(c);
  synchro(b);
  EXPECT_EQ(b.t("SELECT group_concat(titre) FROM manga"), "Deux");
  // Listed at last, after B's position moved past it.
  faux.masquer(marqueur_a, false);
  synchro(b);
  EXPECT_EQ(b.t("SELECT group_concat(titre, ',') FROM (SELECT titre FROM manga ORDER BY titre)"), "Deux,Un");
  synchro(b);
  EXPECT_EQ(b.n("SELECT count(*) FROM manga"), 2);
}

TEST_F(CyclesDrive, UnMarqueurIncompletNeBloquePasPourToujours) {
  PosteDrive a(faux), b(faux);
  faux.deposer("zarn-m", json::Json{{"p", "EEEEEEEEEEEE"}, {"n", "2"}, {"a", "autre"}}, "{}");
  faux.deposer("zarn-c", json::Json{{"p", "EEEEEEEEEEEE"}, {"i", "0"}}, "x");
  a.c->exec("INSERT INTO manga (titre) VALUES ('Un')");
  for (unsigned essai = 1; essai < ECHECS_INCOMPLET_MAX; ++essai)
    EXPECT_EQ(essayer(a), Echec(Erreur::synchro("drive : paquet incomplet", CauseSynchro::Service)));
  // The failures are counted across runs (another client each time, as the program does).
  a.client = test::client_faux(faux);
  EXPECT_GT(synchro(a).envoyes, 0u);
  // Each device counts its own.
  for (unsigned essai = 1; essai < ECHECS_INCOMPLET_MAX; ++essai)
    EXPECT_EQ(essayer(b), Echec(Erreur::synchro("drive : paquet incomplet", CauseSynchro::Service)));
  synchro(b);
  EXPECT_EQ(b.t("SELECT titre FROM manga"), "Un");
}

}  // namespace
}  // namespace zarn::google
