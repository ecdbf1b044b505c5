// The push against a real database and an in-memory store: packing at the 512 KiB boundary,
// sealing, pruning, failures that leave entries unsent, and two stores that never hide changes
// from each other.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "kit_test/transport_memoire.hpp"
#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/lecture_paquet.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"

namespace zarn::synchro {
namespace {

using zarn::test::TransportMemoire;

struct Envoi : test::BaseSynchro {
  CleCompte cle;
  std::string appareil;
  void SetUp() override {
    BaseSynchro::SetUp();
    cle = *nouvelle_cle_compte();
    appareil = *identifiant_appareil(*c);
    // Start from a journal of our own making, for a store in step with this device: the journal
    // is what it lacks.
    ASSERT_TRUE(relever_changements(*c));
    c->exec("DELETE FROM synchro_journal");
    ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Nuage, 0));
  }
  // Unsent entries whose texts have these lengths (each a JSON string), in seq order.
  void remplir(const std::vector<std::size_t>& tailles) {
    SQLite::Transaction tx(*c);
    SQLite::Statement st(*c, "INSERT INTO synchro_journal (uuid, hlc, contenu) VALUES (?1, 'h', ?2)");
    int i = 0;
    for (auto taille : tailles) {
      st.reset();
      st.bind(1, "u" + std::to_string(i++));
      st.bind(2, '"' + std::string(taille - 2, 'a') + '"');
      st.exec();
    }
    tx.commit();
  }
  // Each stored packet opened with its device as associated data: the lengths of its entries.
  std::vector<std::vector<std::size_t>> paquets(const TransportMemoire& store) {
    std::vector<std::vector<std::size_t>> v;
    for (const auto& p : store.paquets) {
      EXPECT_EQ(p.appareil, appareil);
      auto clair = ouvrir_paquet(cle.donnees, p.donnees, p.appareil);
      EXPECT_TRUE(clair);
      auto tableau = json::lire(*clair);
      EXPECT_TRUE(tableau && tableau->is_array());
      std::vector<std::size_t> tailles;
      for (const auto& e : *tableau)
        tailles.push_back(e.is_string() ? e.get<std::string>().size() + 2 : json::ecrire(e).size());
      v.push_back(tailles);
    }
    return v;
  }
  // That many sheets, collected: a whole state of several packets.
  void ajouter_fiches(int nombre) {
    SQLite::Transaction tx(*c);
    for (int i = 1; i <= nombre; ++i)
      c->exec("INSERT INTO fiche (manga_id, genre, nom) VALUES (1, 'personnage', 'Fiche " + std::to_string(i) + "')");
    tx.commit();
    ASSERT_TRUE(relever_changements(*c));
  }
  std::int64_t non_envoyees() { return n("SELECT count(*) FROM synchro_journal WHERE envoye = 0"); }
  // Every change the store holds, opened: "uuid hlc" for a live row, "uuid hlc efface" for a deletion.
  std::multiset<std::string> changements(const TransportMemoire& store) {
    std::multiset<std::string> v;
    for (const auto& p : store.paquets) {
      const auto tableau = json::lire(*ouvrir_paquet(cle.donnees, p.donnees, p.appareil));
      for (const auto& e : *tableau)
        v.insert(e.at("uuid").get<std::string>() + " " + e.at("hlc").get<std::string>() +
                 (e.at("efface").get<bool>() ? " efface" : ""));
    }
    return v;
  }
  // The same for every registration here: the whole current state.
  std::multiset<std::string> etat() {
    const auto v = test::colonne(*c, "SELECT uuid || ' ' || hlc || iif(efface, ' efface', '') FROM synchro_ligne");
    return {v.begin(), v.end()};
  }
};

TEST_F(Envoi, EmballageALaLimite) {
  constexpr std::size_t L = CONTENU_MAX_PAQUET;
  struct Cas {
    const char* nom;
    std::vector<std::size_t> tailles;
    std::vector<std::vector<std::size_t>> paquets;
  };
  const Cas cas[] = {
      {"deux puis un", {300000, 200000, 100000}, {{300000, 200000}, {100000}}},
      {"un seul trop grand", {600000}, {{600000}}},
      {"le grand seul, puis le petit", {600000, 10}, {{600000}, {10}}},
      {"pile à la limite", {L - 10, 10}, {{L - 10, 10}}},
      {"un octet de trop", {L - 10, 11}, {{L - 10}, {11}}},
      {"le petit d'abord", {10, L - 10, 10}, {{10, L - 10}, {10}}},
  };
  for (const auto& cas_ : cas) {
    c->exec("DELETE FROM synchro_journal; UPDATE synchro_etat SET valeur = '0' WHERE cle = 'envoye:nuage'");
    remplir(cas_.tailles);
    TransportMemoire store;
    auto r = envoyer_changements(*c, cle, store);
    ASSERT_TRUE(r) << cas_.nom;
    EXPECT_EQ(*r, cas_.tailles.size()) << cas_.nom;
    EXPECT_EQ(paquets(store), cas_.paquets) << cas_.nom;
    EXPECT_EQ(non_envoyees(), 0) << cas_.nom;
  }
}

TEST_F(Envoi, LeClairEstLeTableauDesEntrees) {
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (4, 1, 'personnage', 'Aki')");
  TransportMemoire store;
  ASSERT_EQ(envoyer_changements(*c, cle, store), 1u);
  ASSERT_EQ(store.paquets.size(), 1u);
  auto clair = ouvrir_paquet(cle.donnees, store.paquets[0].donnees, appareil);
  ASSERT_TRUE(clair);
  EXPECT_EQ(*clair, "[" + t("SELECT contenu FROM synchro_journal") + "]");
  EXPECT_NE(clair->find(R"("nom":"Aki")"), std::string::npos);
  // Another device's identifier, or another key, does not open it.
  EXPECT_FALSE(ouvrir_paquet(cle.donnees, store.paquets[0].donnees, "0000000000000000"));
  EXPECT_FALSE(ouvrir_paquet(nouvelle_cle_compte()->donnees, store.paquets[0].donnees, appareil));
}

TEST_F(Envoi, ParDeuxCentsPuisElagage) {
  // 600 entries already sent to this store, then 450 new ones.
  remplir(std::vector<std::size_t>(600, 20));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Nuage, 600));
  remplir(std::vector<std::size_t>(450, 20));
  TransportMemoire store;
  ASSERT_EQ(envoyer_changements(*c, cle, store), 450u);
  std::vector<std::size_t> par_paquet;
  for (const auto& p : paquets(store)) par_paquet.push_back(p.size());
  EXPECT_EQ(par_paquet, (std::vector<std::size_t>{200, 200, 50}));
  // Greatest seq 1050: the sent entries up to 550 are pruned, 551 to 1050 kept.
  EXPECT_EQ(n("SELECT min(seq) FROM synchro_journal"), 551);
  EXPECT_EQ(n("SELECT max(seq) FROM synchro_journal"), 1050);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 500);
  EXPECT_EQ(*lire_marque_envoi(*c, Voie::Nuage), 1050);
}

TEST_F(Envoi, ElagageAuxCinqCentsDerniers) {
  remplir(std::vector<std::size_t>(1000, 20));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Nuage, 1000));
  TransportMemoire store;
  ASSERT_EQ(envoyer_changements(*c, cle, store), 0u);
  EXPECT_TRUE(store.paquets.empty());
  EXPECT_EQ(n("SELECT min(seq) FROM synchro_journal"), 501);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 500);
}

TEST_F(Envoi, EchecDuMagasinLaisseLeResteNonEnvoye) {
  remplir(std::vector<std::size_t>(600, 20));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Nuage, 600));
  remplir(std::vector<std::size_t>(450, 20));
  TransportMemoire store;
  const Erreur panne = Erreur::synchro("hors ligne : délai dépassé", CauseSynchro::HorsLigne);
  store.echouer_envoi(2, panne);
  auto r = envoyer_changements(*c, cle, store);
  EXPECT_EQ(r, Echec(panne));
  EXPECT_EQ(store.paquets.size(), 1u);
  EXPECT_EQ(non_envoyees(), 250);
  EXPECT_EQ(n("SELECT max(seq) FROM synchro_journal WHERE envoye = 1"), 800);
  EXPECT_EQ(*lire_marque_envoi(*c, Voie::Nuage), 800);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 1050) << "rien n'est élagué après un échec";
  // The next push sends the rest, then prunes.
  ASSERT_EQ(envoyer_changements(*c, cle, store), 250u);
  EXPECT_EQ(store.paquets.size(), 3u);
  EXPECT_EQ(non_envoyees(), 0);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 500);
}

// The program closing stops the store's exchanges before the push or while a packet is taken: the
// push reads and seals nothing more (each packet would be refused at once, after work that for a
// large picture on a slow machine outlasts the deadline), fails as the exchanges do, keeps the
// mark of what the store took, and the next push sends the rest.
TEST_F(Envoi, ArretDesEchangesNeScelleRienDePlus) {
  const Erreur arret = Erreur::synchro("hors ligne : appel abandonné", CauseSynchro::HorsLigne);
  struct Cas {
    const char* nom;
    std::size_t rang;  // posts tried before the stop
  };
  for (const auto& cas : {Cas{"avant le premier paquet", 0}, Cas{"pendant le premier paquet", 1}}) {
    c->exec("DELETE FROM synchro_journal; UPDATE synchro_etat SET valeur = '0' WHERE cle = 'envoye:nuage'");
    // Three packets: no two of these fit in one.
    remplir({300000, 300000, 300000});
    TransportMemoire store;
    store.arreter_apres(cas.rang, arret);
    EXPECT_EQ(envoyer_changements(*c, cle, store), Echec(arret)) << cas.nom;
    EXPECT_EQ(store.envois_tentes, cas.rang) << cas.nom;
    EXPECT_EQ(paquets(store), std::vector<std::vector<std::size_t>>(cas.rang, {300000})) << cas.nom;
    EXPECT_EQ(non_envoyees(), static_cast<std::int64_t>(3 - cas.rang)) << cas.nom;

    TransportMemoire apres;
    EXPECT_EQ(envoyer_changements(*c, cle, apres), 3 - cas.rang) << cas.nom;
    EXPECT_EQ(non_envoyees(), 0) << cas.nom;
  }
}

// The same within a whole state: the store's progress through it is kept.
TEST_F(Envoi, ArretDesEchangesPendantLEtatComplet) {
  ajouter_fiches(450);
  const auto tout = etat();
  const Erreur arret = Erreur::synchro("hors ligne : appel abandonné", CauseSynchro::HorsLigne);
  TransportMemoire drive(Voie::Drive);
  drive.arreter_apres(1, arret);
  EXPECT_EQ(envoyer_changements(*c, cle, drive), Echec(arret));
  EXPECT_EQ(drive.envois_tentes, 1u);
  const auto premier = changements(drive);
  EXPECT_EQ(premier.size(), ENTREES_PAR_LECTURE);
  EXPECT_TRUE(lire_progression_complete(*c, Voie::Drive)->has_value());

  TransportMemoire reprise(Voie::Drive);
  ASSERT_EQ(envoyer_changements(*c, cle, reprise), tout.size() - premier.size());
  auto ensemble = premier;
  for (const auto& ch : changements(reprise)) ensemble.insert(ch);
  EXPECT_EQ(ensemble, tout);
  EXPECT_EQ(*lire_progression_complete(*c, Voie::Drive), std::nullopt);
}

// A row whose packet the store could never hand back stops the push at it, named, and stays
// unsent; what went before it is sent, and once the row is gone the push goes on.
TEST_F(Envoi, LigneTropGrandePourLeMagasin) {
  c->exec(
      "INSERT INTO lore_image (id, manga_id, nom, genre_image, largeur, hauteur, origine, image) "
      "VALUES (1, 1, 'Vignette', 'image/png', 10, 10, 'import', zeroblob(10))");
  ASSERT_TRUE(relever_changements(*c));
  c->exec(
      "INSERT INTO lore_image (id, manga_id, nom, genre_image, largeur, hauteur, origine, image) "
      "VALUES (2, 1, 'Carte', 'image/png', 10, 10, 'import', zeroblob(150000))");
  ASSERT_TRUE(relever_changements(*c));
  const std::string image = uuid("lore_image", 2);
  TransportMemoire store;
  store.taille_max = 200000;
  auto r = envoyer_changements(*c, cle, store);
  EXPECT_EQ(r, Echec(Erreur::synchro("ligne_trop_grande lore_image " + image, CauseSynchro::LigneTropGrande)));
  EXPECT_EQ(store.paquets.size(), 1u) << "ce qui la précède part, seul";
  for (const auto& p : store.paquets) EXPECT_LE(p.donnees.size(), store.taille_max);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0 AND uuid = '" + image + "'"), 1);
  EXPECT_EQ(r, envoyer_changements(*c, cle, store)) << "la suivante s'arrête au même endroit";

  c->exec("DELETE FROM lore_image WHERE nom = 'Carte'");
  ASSERT_TRUE(envoyer_changements(*c, cle, store));
  EXPECT_EQ(non_envoyees(), 0);
}

TEST_F(Envoi, DeuxMagasinsNeSeCachentRien) {
  TransportMemoire nuage(Voie::Nuage), drive(Voie::Drive);
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki')");
  const std::string fiche = uuid("fiche", 1);
  auto noms = [&](const TransportMemoire& store) {
    std::vector<std::string> v;
    for (const auto& p : store.paquets) {
      const auto tableau = json::lire(*ouvrir_paquet(cle.donnees, p.donnees, appareil));
      for (const auto& e : *tableau)
        if (e.at("uuid") == fiche) v.push_back(e.at("colonnes").at("nom").get<std::string>());
    }
    return v;
  };

  // The cloud alone is known: what it has counts as sent.
  ASSERT_EQ(envoyer_changements(*c, cle, nuage), 1u);
  EXPECT_EQ(non_envoyees(), 0);
  // Drive comes later and gets the whole current state: the project and the sheet.
  ASSERT_EQ(envoyer_changements(*c, cle, drive), 2u);
  EXPECT_EQ(noms(drive), (std::vector<std::string>{"Aki"}));

  // Now both are known: an entry only the cloud has is not sent yet.
  c->exec("UPDATE fiche SET nom = 'Akira' WHERE id = 1");
  ASSERT_EQ(envoyer_changements(*c, cle, nuage), 1u);
  EXPECT_EQ(non_envoyees(), 1);
  // A newer change replaces it, under a number past both marks; each store gets it.
  c->exec("UPDATE fiche SET nom = 'Akiro' WHERE id = 1");
  ASSERT_EQ(envoyer_changements(*c, cle, nuage), 1u);
  ASSERT_EQ(envoyer_changements(*c, cle, drive), 1u);
  EXPECT_EQ(noms(nuage), (std::vector<std::string>{"Aki", "Akira", "Akiro"}));
  EXPECT_EQ(noms(drive), (std::vector<std::string>{"Aki", "Akiro"}));
  EXPECT_EQ(non_envoyees(), 0);

  // Leaving Drive: what the cloud has is sent again as far as the journal is concerned.
  c->exec("UPDATE fiche SET nom = 'Aki' WHERE id = 1");
  ASSERT_EQ(envoyer_changements(*c, cle, nuage), 1u);
  EXPECT_EQ(non_envoyees(), 1);
  ASSERT_TRUE(ecrire_curseur(*c, Voie::Drive, 5));
  ASSERT_TRUE(oublier_voie(*c, Voie::Drive));
  EXPECT_EQ(non_envoyees(), 0);
  EXPECT_EQ(*lire_marque_envoi(*c, Voie::Drive), std::nullopt);
  EXPECT_EQ(*lire_etat_synchro(*c, "curseur:drive"), std::nullopt);
}

// A store with no mark gets the whole current state, each row and deletion under the clock it has,
// however little the journal still holds (600 sheets, pruned to 500 entries; a sheet created and
// then deleted), and never the journal's older entries (that sheet's creation).
TEST_F(Envoi, EtatCompletAUnMagasinSansMarque) {
  struct Cas {
    const char* nom;
    std::function<void(Connexion&)> avant;  // how the store came to have no mark
  };
  const Cas cas[] = {
      {"jamais servi", [](Connexion&) {}},
      {"quitté puis repris", [](Connexion& k) { ASSERT_TRUE(oublier_voie(k, Voie::Drive)); }},
      {"effacé en ligne", [](Connexion& k) { ASSERT_TRUE(tout_renvoyer(k, Voie::Drive)); }},
  };
  TransportMemoire nuage(Voie::Nuage);
  {
    SQLite::Transaction tx(*c);
    for (int i = 1; i <= 600; ++i)
      c->exec("INSERT INTO fiche (manga_id, genre, nom) VALUES (1, 'personnage', 'Fiche " + std::to_string(i) + "')");
    tx.commit();
  }
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1000, 1, 'univers', 'Éphémère')");
  ASSERT_TRUE(envoyer_changements(*c, cle, nuage));
  c->exec("DELETE FROM fiche WHERE id = 1000; UPDATE fiche SET nom = 'Première' WHERE id = 1");
  ASSERT_TRUE(envoyer_changements(*c, cle, nuage));
  ASSERT_EQ(n("SELECT count(*) FROM synchro_journal"), ENVOYEES_GARDEES);
  const std::int64_t lignes = n("SELECT count(*) FROM synchro_ligne");
  ASSERT_EQ(lignes, 602);
  for (const auto& cas_ : cas) {
    cas_.avant(*c);
    const auto horloges = etat();
    TransportMemoire drive(Voie::Drive);
    auto r = envoyer_changements(*c, cle, drive);
    ASSERT_TRUE(r) << cas_.nom;
    EXPECT_EQ(*r, static_cast<std::size_t>(lignes)) << cas_.nom;
    EXPECT_EQ(changements(drive), horloges) << cas_.nom;
    EXPECT_EQ(etat(), horloges) << cas_.nom << " : rien n'est estampillé de nouveau";
    EXPECT_LE(drive.paquets.size(), 5u) << cas_.nom;
    // Then the journal, from the mark the whole state left: nothing more until a change.
    EXPECT_EQ(*lire_progression_complete(*c, Voie::Drive), std::nullopt) << cas_.nom;
    EXPECT_EQ(envoyer_changements(*c, cle, drive), 0u) << cas_.nom;
    c->exec("UPDATE fiche SET nom = 'Seconde' WHERE id = 2");
    EXPECT_EQ(envoyer_changements(*c, cle, drive), 1u) << cas_.nom;
    ASSERT_TRUE(envoyer_changements(*c, cle, nuage));
  }
}

// The whole state names, for each row, the version it was made from as far as this device knows,
// the rank of its line when that lies above its clock, and whether a kept text wrote it.
TEST_F(Envoi, LEtatCompletNommeLHistoireDeChaqueLigne) {
  c->exec(
      "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'a', 'auteur', 'carnet'), "
      "(2, 1, 'b', 'auteur', 'carnet'), (3, 1, 'c', 'auteur', 'carnet')");
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE synchro_journal SET envoye = 1; UPDATE idee SET texte = 'a2' WHERE id = 1");
  ASSERT_TRUE(relever_changements(*c));
  const std::string premiere = dernier("idee", 1).base;
  ASSERT_FALSE(premiere.empty());
  const std::string haut = texte_hlc(Hlc{heure_murale_ms() + 60'000, 0, "cccccccccccccccc"});
  ASSERT_TRUE(ecrire_histoire(*c, uuid("idee", 2), HistoireLigne{premiere, haut, false, {}}));
  ASSERT_TRUE(ecrire_histoire(*c, uuid("idee", 3), HistoireLigne{"", "", true, {}}));

  TransportMemoire drive(Voie::Drive);
  ASSERT_TRUE(envoyer_changements(*c, cle, drive));
  std::map<std::string, Changement> envoyes;
  for (const auto& p : drive.paquets) {
    std::vector<Changement> lus;
    ASSERT_TRUE(lire_paquet(*ouvrir_paquet(cle.donnees, p.donnees, p.appareil), lus));
    for (auto& ch : lus) envoyes.emplace(ch.uuid, std::move(ch));
  }
  const auto envoye = [&](int id) { return envoyes.at(uuid("idee", id)); };
  EXPECT_EQ(envoye(1).base, premiere);
  EXPECT_EQ(envoye(1).rang, "");
  EXPECT_EQ(envoye(2).base, premiere);
  EXPECT_EQ(envoye(2).rang, haut);
  EXPECT_FALSE(envoye(2).garde);
  EXPECT_EQ(envoye(3).base, "");
  EXPECT_TRUE(envoye(3).garde);
  EXPECT_EQ(envoyes.at(uuid("manga", 1)).base, "");
}

// A whole state that a failure stopped goes on from where the store stopped accepting it; a row
// changed meanwhile goes through the journal, under its new clock. The changes the store was
// found to hold are left out.
TEST_F(Envoi, EtatCompletInterrompuPuisRepris) {
  ajouter_fiches(450);
  const auto tout = etat();
  TransportMemoire drive(Voie::Drive);
  const Erreur panne = Erreur::synchro("hors ligne : délai dépassé", CauseSynchro::HorsLigne);
  drive.echouer_envoi(2, panne);
  EXPECT_EQ(envoyer_changements(*c, cle, drive), Echec(panne));
  ASSERT_EQ(drive.paquets.size(), 1u);
  const auto premier = changements(drive);
  EXPECT_EQ(premier.size(), ENTREES_PAR_LECTURE);
  EXPECT_TRUE(lire_progression_complete(*c, Voie::Drive)->has_value());
  EXPECT_EQ(changements_en_attente(*c, Voie::Drive), true);

  // A row the store had before the failure, changed since.
  c->exec("UPDATE fiche SET nom = 'Changée' WHERE id = 1");
  ASSERT_EQ(envoyer_changements(*c, cle, drive), tout.size() - premier.size() + 1);
  auto attendus = tout;
  attendus.insert(dernier("fiche", 1).uuid + " " + dernier("fiche", 1).hlc);
  EXPECT_EQ(changements(drive), attendus);
  EXPECT_EQ(*lire_progression_complete(*c, Voie::Drive), std::nullopt);
  EXPECT_EQ(changements_en_attente(*c, Voie::Drive), false);

  // What the store already holds stays out of the whole state given to it again.
  ChangementsTenus tenus;
  for (const auto& p : drive.paquets) {
    const auto tableau = json::lire(*ouvrir_paquet(cle.donnees, p.donnees, p.appareil));
    for (const auto& e : *tableau)
      if (e.at("uuid") != uuid("fiche", 2))
        tenus.ajouter(e.at("uuid").get<std::string>(), e.at("hlc").get<std::string>());
  }
  ASSERT_TRUE(oublier_voie(*c, Voie::Drive));
  TransportMemoire autre(Voie::Drive);
  EXPECT_EQ(envoyer_changements(*c, cle, autre, &tenus), 1u);
  EXPECT_EQ(changements(autre), (std::multiset<std::string>{uuid("fiche", 2) + " " + dernier("fiche", 2).hlc}));
}

TEST_F(Envoi, SansAppareil) {
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki')");
  c->exec("DELETE FROM synchro_etat WHERE cle = 'appareil'");
  TransportMemoire store;
  EXPECT_EQ(envoyer_changements(*c, cle, store), Echec(Erreur::synchro("appareil inconnu", CauseSynchro::Interne)));
  EXPECT_EQ(store.envois_tentes, 0u);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 0);
}

}  // namespace
}  // namespace zarn::synchro
