// Sync cycles end to end: two devices with their own data directories and one stand-in cloud
// converge after offline edits of the same rows, deletions, children sent before their parents,
// clashes on partial unique indexes and lost texts; and a cycle's failures and locking.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "kit_test/faux_nuage.hpp"
#include "kit_test/faux_serveur.hpp"
#include "kit_test/lignes_synchro.hpp"
#include "kit_test/transport_memoire.hpp"
#include "noyau/journal.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"
#include "noyau/synchro/transport_nuage.hpp"

namespace zarn::synchro {
namespace {

using zarn::test::FauxNuage;
using zarn::test::json_statut;
using zarn::test::PanneNuage;
using zarn::test::ReponseScriptee;

const std::string MARQUEUR = "MARQUEUR-EN-CLAIR-7f3a91";
const std::string LONG_A = "Aki quitte le village au lever du jour, sans un mot pour personne.";
const std::string LONG_B = "Aki reste au village et affronte enfin son père devant le conseil.";
const std::string RESUME_A = "Résumé A : la traversée du désert et la perte du sabre de Rin.";
const std::string RESUME_B = "Résumé B : le retour au village, le conseil et le duel final.";

struct Poste {
  zarn::test::RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c;
  ClientNuage client;
  explicit Poste(const FauxNuage& nuage)
      : c(zarn::test::base_en_version(rep.chemin() / "zarn.sqlite", VERSION_SCHEMA)),
        client(nouveau_client_nuage(nuage.adresse(), Jetons{nuage.acces(), nuage.renouvellement()})) {}
  std::int64_t n(const std::string& sql) { return test::entier(*c, sql); }
  std::string t(const std::string& sql) { return test::texte(*c, sql); }
  // Every dirty line as changed at that time (ordering the offline edits of two devices).
  void dater(std::int64_t ms, const std::string& condition = "1") {
    c->exec("UPDATE synchro_ligne SET modifie_ms = " + std::to_string(ms) + " WHERE sale = 1 AND " + condition);
  }
};

struct Cycles : ::testing::Test {
  FauxNuage nuage;
  CleCompte cle = *nouvelle_cle_compte();
  BilanSynchro synchro(Poste& a) {
    auto r = synchroniser_nuage(*a.c, cle, a.client);
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
};

TEST_F(Cycles, DeuxAppareilsConvergent) {
  Poste a(nuage), b(nuage);
  const std::int64_t base =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() +
      60000;
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  a.c->exec("INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 1, 'Un'), (2, 1, 2, 'Deux')");
  a.c->exec("INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (1, 1, 1, '" + MARQUEUR + "')");
  a.c->exec(
      "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki'), (2, 1, 'personnage', 'Rin')");
  a.c->exec("INSERT INTO relation (manga_id, de, vers, nature) VALUES (1, 1, 2, 'rivale')");
  a.c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'Départ', 'auteur', 'carnet')");
  a.c->exec("INSERT INTO seance (manga_id, etat) VALUES (1, 'fermee'), (1, 'fermee')");
  a.c->exec("INSERT INTO resume (manga_id, fiche_id, texte) VALUES (1, 1, 'Aki en bref')");
  EXPECT_GT(synchro(a).envoyes, 0u);
  const auto premiere = synchro(b);
  EXPECT_GT(premiere.reception.appliques, 0u);
  EXPECT_EQ(premiere.reception.en_attente, 0u);
  EXPECT_EQ(zarn::test::lignes_synchronisees(*a.c), zarn::test::lignes_synchronisees(*b.c));
  const std::int64_t manga_b = b.n("SELECT id FROM manga");

  // Offline on both devices: A first, B later.
  a.c->exec("UPDATE idee SET texte = '" + LONG_A + "' WHERE id = 1");
  a.c->exec("DELETE FROM fiche WHERE nom = 'Rin'");
  a.c->exec("INSERT INTO seance (manga_id) VALUES (1)");
  a.c->exec("INSERT INTO resume (manga_id, arc_id, texte) VALUES (1, 2, '" + RESUME_A + "')");
  a.dater(base + 1000);
  // A new arc with a chapter changed before it: the chapter travels first.
  a.c->exec("INSERT INTO arc (id, manga_id, rang, titre) VALUES (3, 1, 3, 'Trois')");
  a.c->exec("INSERT INTO chapitre (arc_id, rang, titre) VALUES (3, 1, 'Dans trois')");
  a.dater(base + 900, "table_nom = 'chapitre'");
  a.dater(base + 1100);

  const auto mb = std::to_string(manga_b);
  b.c->exec("UPDATE idee SET texte = '" + LONG_B + "' WHERE texte = 'Départ'");
  b.c->exec("UPDATE arc SET titre = 'Un bis' WHERE titre = 'Un'");
  b.c->exec("INSERT INTO seance (manga_id) VALUES (" + mb + ")");
  b.c->exec("INSERT INTO resume (manga_id, arc_id, texte) SELECT " + mb + ", id, '" + RESUME_B +
            "' FROM arc WHERE titre = 'Deux'");
  b.dater(base + 2000);

  for (int tour = 0; tour < 2; ++tour) {
    synchro(a);
    synchro(b);
  }
  synchro(a);
  EXPECT_EQ(zarn::test::lignes_synchronisees(*a.c), zarn::test::lignes_synchronisees(*b.c));

  for (Poste* x : {&a, &b}) {
    EXPECT_EQ(x->t("SELECT texte FROM idee WHERE texte NOT LIKE 'Version%'"), LONG_B);
    EXPECT_GE(x->n("SELECT count(*) FROM idee WHERE texte = '" + std::string("Version de l''autre appareil : ") +
                   LONG_A + "'"),
              1);
    EXPECT_EQ(x->n("SELECT count(*) FROM idee WHERE texte = '" +
                   std::string("Version de l''autre appareil (resume) : ") + RESUME_A + "'"),
              1);
    EXPECT_EQ(x->n("SELECT count(*) FROM fiche"), 1);
    EXPECT_EQ(x->n("SELECT count(*) FROM relation"), 0);
    EXPECT_EQ(x->t("SELECT group_concat(titre, ',') FROM (SELECT titre FROM arc ORDER BY rang)"), "Un bis,Deux,Trois");
    EXPECT_EQ(x->n("SELECT count(*) FROM chapitre"), 2);
    // The clash on the open session and the arc summary deleted nothing else.
    EXPECT_EQ(x->n("SELECT count(*) FROM seance WHERE etat = 'ouverte'"), 1);
    EXPECT_EQ(x->n("SELECT count(*) FROM seance WHERE etat = 'fermee'"), 2);
    EXPECT_EQ(x->t("SELECT texte FROM resume WHERE arc_id IS NOT NULL"), RESUME_B);
    EXPECT_EQ(x->t("SELECT texte FROM resume WHERE fiche_id IS NOT NULL"), "Aki en bref");
    EXPECT_EQ(x->n("SELECT count(*) FROM synchro_attente"), 0);
  }

  // The store only ever saw sealed bytes.
  for (const auto& r : nuage.requetes()) EXPECT_EQ(r.corps.find(MARQUEUR), std::string::npos);
  for (const auto& p : nuage.paquets()) EXPECT_EQ(lire_base64_standard(p.donnees)->find(MARQUEUR), std::string::npos);
}

TEST_F(Cycles, EchecsDUnCycle) {
  Poste a(nuage), b(nuage);
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  synchro(a);
  b.c->exec("INSERT INTO manga (titre) VALUES ('Autre')");

  // Offline receive: nothing is pushed. Each stop says in the log which half stopped and why.
  journal::Capture capture;
  nuage.injecter(PanneNuage{.methode = "GET", .chemin = "/synchro/paquets"});
  EXPECT_EQ(synchroniser_nuage(*b.c, cle, b.client),
            Echec(Erreur::synchro("serveur 500 : panne", CauseSynchro::Service)));
  EXPECT_TRUE(capture.contient("réception arrêtée"));
  EXPECT_TRUE(capture.contient("serveur 500 : panne"));
  EXPECT_FALSE(capture.contient("envoi arrêté"));
  EXPECT_EQ(nuage.paquets().size(), 1u);
  EXPECT_EQ(b.n("SELECT count(*) FROM manga"), 1);

  // A failed push keeps what was received; an expired token costs one renewal.
  nuage.expirer_acces();
  nuage.injecter(PanneNuage{.methode = "POST", .chemin = "/synchro/paquets", .statut = 503});
  EXPECT_EQ(synchroniser_nuage(*b.c, cle, b.client),
            Echec(Erreur::synchro("serveur 503 : panne", CauseSynchro::Service)));
  EXPECT_TRUE(capture.contient("envoi arrêté"));
  EXPECT_TRUE(capture.contient("serveur 503 : panne"));
  EXPECT_EQ(b.n("SELECT count(*) FROM manga"), 2);
  EXPECT_EQ(b.client.jetons->acces, "acces-2");
  // The cloud is owed B's whole state: this receive, after the position, no longer met A's project
  // there, so it goes too (the same change again, which A ignores).
  EXPECT_EQ(synchro(b).envoyes, 2u);
  // Its own packet (2) is seen by the next receive.
  EXPECT_EQ(*lire_curseur(*b.c, Voie::Nuage), 1u);
  synchro(b);
  EXPECT_EQ(*lire_curseur(*b.c, Voie::Nuage), 2u);
}

// A page larger than a request reads is cut after its last whole packet: that lot is applied and
// committed before the rest is asked for, so a failure of the next request keeps it, and the next
// receive goes on from there. The page goes through a file of the data folder, gone once read.
TEST_F(Cycles, PageCoupeeAppliqueeAvantLaSuite) {
  Poste a(nuage), b(nuage);
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  // One packet per idea: each text nearly fills one.
  for (int i = 0; i < 3; ++i)
    a.c->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, '" + std::to_string(i) +
              std::string(300'000, 'x') + "', 'auteur', 'carnet')");
  synchro(a);
  const auto paquets = nuage.paquets();
  ASSERT_EQ(paquets.size(), 3u);
  const auto page = [&](std::size_t debut) {
    std::string texte = R"({"paquets":[)";
    for (std::size_t i = debut; i < paquets.size(); ++i)
      texte += std::string(i > debut ? "," : "") + R"({"numero":)" + std::to_string(paquets[i].numero) +
               R"(,"appareil":")" + paquets[i].appareil + R"(","donnees":")" + paquets[i].donnees + R"("})";
    return texte + R"(],"suite":false})";
  };
  // The first two packets fit in what a request reads, not the third.
  const std::size_t page_max = page(0).size() - paquets[2].donnees.size() / 2;
  zarn::test::FauxServeur service;
  service.repondre_suite(
      "GET", "/synchro/paquets",
      {ReponseScriptee::json(page(0)), json_statut(503, R"({"erreur":"panne"})"), ReponseScriptee::json(page(2))});
  ClientNuage client = nouveau_client_nuage(service.adresse(), Jetons{"a", "r"});
  TransportNuage transport(client, b.rep.chemin(), page_max);

  EXPECT_EQ(recevoir_changements(*b.c, cle, transport),
            Echec(Erreur::synchro("serveur 503 : panne", CauseSynchro::Service)));
  EXPECT_EQ(b.n("SELECT count(*) FROM idee"), 2);
  EXPECT_EQ(*lire_curseur(*b.c, Voie::Nuage), paquets[1].numero);
  auto r = recevoir_changements(*b.c, cle, transport);
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_EQ(b.n("SELECT count(*) FROM idee"), 3);
  EXPECT_EQ(*lire_curseur(*b.c, Voie::Nuage), paquets[2].numero);
  std::vector<std::string> cibles;
  for (const auto& q : service.requetes()) cibles.push_back(q.cible);
  EXPECT_EQ(cibles, (std::vector<std::string>{"/synchro/paquets?apres=0",
                                              "/synchro/paquets?apres=" + std::to_string(paquets[1].numero),
                                              "/synchro/paquets?apres=" + std::to_string(paquets[1].numero)}));
  for (const auto& f : std::filesystem::directory_iterator(b.rep.chemin()))
    EXPECT_TRUE(f.path().filename().string().starts_with("zarn.sqlite")) << f.path();
}

// A Drive context over memory, whose presence record can fail.
struct DriveMemoire final : ContexteDrive {
  zarn::test::TransportMemoire store{Voie::Drive};
  std::vector<synchro::Appareil> publies;
  std::optional<Erreur> panne;
  Resultat<LotPaquets> recevoir_lot(std::uint64_t apres, std::size_t octets) override {
    return store.recevoir_lot(apres, octets);
  }
  Resultat<std::uint64_t> envoyer_paquet(PaquetSortant p) override { return store.envoyer_paquet(std::move(p)); }
  Resultat<void> publier_appareil(const synchro::Appareil& a) override {
    if (panne) return Echec(*panne);
    publies.push_back(a);
    return {};
  }
};

TEST_F(Cycles, CycleDrivePublieLaPresence) {
  Poste a(nuage);
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  DriveMemoire drive;
  auto r = synchroniser_drive(*a.c, cle, drive, "ordinateur", 1234);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->envoyes, 1u);
  ASSERT_EQ(drive.publies.size(), 1u);
  EXPECT_EQ(drive.publies[0].id, *identifiant_appareil(*a.c));
  EXPECT_EQ(drive.publies[0].genre, "ordinateur");
  EXPECT_EQ(drive.publies[0].vu_ms, 1234);
  // The presence record fails: the cycle fails, what was pushed stays pushed.
  a.c->exec("INSERT INTO manga (titre) VALUES ('Deux')");
  drive.panne = Erreur::synchro("drive : refusé", CauseSynchro::Service);
  EXPECT_EQ(synchroniser_drive(*a.c, cle, drive, "ordinateur", 1), Echec(*drive.panne));
  EXPECT_EQ(drive.store.paquets.size(), 2u);
  // Drive keeps its own position and mark; the cloud's are untouched.
  EXPECT_TRUE(lire_marque_envoi(*a.c, Voie::Drive)->has_value());
  EXPECT_EQ(*lire_marque_envoi(*a.c, Voie::Nuage), std::nullopt);
}

// One device uses the cloud and Drive, the other the cloud only. An edit the cloud has is no
// unsent change when a later edit of the same row comes back from the cloud, even while Drive
// still waits for it: no idea of the device's own superseded text. Once Drive is left, nothing
// waits any more.
TEST_F(Cycles, CeQuUnMagasinADejaNEstPasEnConflitAvecLui) {
  Poste a(nuage), b(nuage);
  const std::int64_t base =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() +
      60000;
  DriveMemoire drive;
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  a.c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'Départ', 'auteur', 'carnet')");
  synchro(a);
  ASSERT_TRUE(synchroniser_drive(*a.c, cle, drive, "ordinateur", 1));
  synchro(b);

  a.c->exec("UPDATE idee SET texte = '" + LONG_A + "' WHERE id = 1");
  a.dater(base + 1000);
  synchro(a);
  EXPECT_EQ(changements_en_attente(*a.c, Voie::Nuage), false);
  EXPECT_EQ(changements_en_attente(*a.c, Voie::Drive), true);

  synchro(b);
  b.c->exec("UPDATE idee SET texte = '" + LONG_B + "' WHERE texte = '" + LONG_A + "'");
  b.dater(base + 2000);
  synchro(b);
  const auto bilan = synchro(a);
  EXPECT_EQ(bilan.reception.conflits, 0u);
  EXPECT_EQ(a.t("SELECT group_concat(texte, '|') FROM idee"), LONG_B);
  EXPECT_EQ(changements_en_attente(*a.c, Voie::Nuage), false);

  // Drive left: the journal no longer waits for it; coming back, it would get the whole state.
  ASSERT_TRUE(oublier_voie(*a.c, Voie::Drive));
  EXPECT_EQ(a.n("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 0);
  EXPECT_EQ(changements_en_attente(*a.c, Voie::Drive), true);
}

TEST_F(Cycles, LaBaseResteLibrePendantLesEchanges) {
  Poste a(nuage);
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  auto cycle = ouvrir_connexion_cycle(a.rep.chemin() / "zarn.sqlite");
  ASSERT_TRUE(cycle);
  // A write of the studio that lasts a few seconds delays the cycle's own; it does not fail it.
  EXPECT_EQ(test::entier(**cycle, "PRAGMA busy_timeout"), 15000);
  // The fetch is held at the store until the studio has written.
  nuage.retenir();
  auto en_cours = std::async(std::launch::async, [&] { return synchroniser_nuage(**cycle, cle, a.client); });
  // Released however the test ends, before the cycle is waited for.
  struct Relache {
    FauxNuage& n;
    ~Relache() { n.relacher(); }
  } relache{nuage};
  ASSERT_TRUE(nuage.attendre_requetes(1));
  // The studio's own connection writes while the cycle waits on the network (a held lock would
  // make this wait for the busy time-out, then fail).
  a.c->exec("BEGIN IMMEDIATE; INSERT INTO manga (titre) VALUES ('Pendant'); COMMIT");
  EXPECT_EQ(en_cours.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  nuage.relacher();
  auto r = en_cours.get();
  ASSERT_TRUE(r) << r.error().texte;
  // Both rows went out.
  EXPECT_EQ(r->envoyes, 2u);
}

}  // namespace
}  // namespace zarn::synchro
