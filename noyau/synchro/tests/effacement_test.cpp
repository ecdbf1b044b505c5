// Erasing a store's online data, cut at each step: a reply lost after the store emptied itself, a
// stop before the store was asked, a stop between the delete and the mark; then the erasing device
// goes on (its connection opened again, as after a restart) by syncing or by erasing again. Three
// devices with their own database files and one store in memory end with the same rows, a late
// change of another device that the erasing device never received among them, and no kept text
// the author did not cause.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kit_test/lignes_synchro.hpp"
#include "kit_test/transport_memoire.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/effacement.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"

namespace zarn::synchro {
namespace {

using zarn::test::TransportMemoire;

struct Poste {
  zarn::test::RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c = zarn::test::base_en_version(rep.chemin() / "zarn.sqlite", VERSION_SCHEMA);
  std::int64_t n(const std::string& sql) { return test::entier(*c, sql); }
  // The process stopped and started again: a new connection to the same file.
  void relancer() {
    c.reset();
    c = ouvrir_connexion_cycle(rep.chemin() / "zarn.sqlite").value();
  }
};

Erreur coupure() { return Erreur::synchro("hors ligne : connexion coupée", CauseSynchro::HorsLigne); }

// Two devices sharing one store.
struct Banc {
  CleCompte cle = *nouvelle_cle_compte();
  TransportMemoire magasin;
  Poste a, b;
  void synchro(Poste& p) {
    const auto r = synchroniser(*p.c, cle, magasin);
    ASSERT_TRUE(r) << debug_erreur(r.error());
  }
  Resultat<void> effacer(Poste& p, const SuppressionDistante& supprimer) {
    return effacer_magasin(*p.c, cle, magasin, LOT_CHANGEMENTS, supprimer);
  }
  Resultat<void> vider() {
    magasin.paquets.clear();
    return {};
  }
};

// What the store's delete does (vider() empties the store), whether the erase then says it
// succeeded, and whether the erasing device then syncs or erases again.
struct Cas {
  const char* nom;
  std::function<Resultat<void>(Banc&)> suppression;
  bool reussi = false;
  bool reessayer = false;
};

TEST(Effacement, CoupeAChaqueEtapePuisReprisRienNeSePerd) {
  const auto perdue = [](Banc& t) -> Resultat<void> {
    (void)t.vider();
    return Echec(coupure());
  };
  const std::vector<Cas> cas{
      {"réponse perdue, puis synchronisation", perdue},
      {"réponse perdue, puis effacement à nouveau", perdue, false, true},
      {"arrêt avant la suppression", [](Banc&) -> Resultat<void> { return Echec(coupure()); }},
      {"arrêt après la suppression, avant la marque",
       [](Banc& t) -> Resultat<void> {
         // The post after the delete is the mark's: it never reaches the store.
         t.magasin.echouer_envoi(t.magasin.envois_tentes + 1, coupure());
         return t.vider();
       },
       true},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    Banc t;
    t.a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
    t.a.c->exec("INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 1, 'Le fleuve')");
    t.synchro(t.a);
    t.synchro(t.b);
    ASSERT_EQ(t.b.n("SELECT count(*) FROM arc"), 1);
    // Changed on B and not yet sent when A erases.
    t.b.c->exec("UPDATE arc SET titre = 'La traversée'");

    const auto resultat = t.effacer(t.a, [&]() -> Resultat<void> {
      // The erase is recorded before the store is asked: the whole state and the mark are owed.
      EXPECT_TRUE(*marque_effacement_due(*t.a.c, Voie::Nuage));
      EXPECT_TRUE(*attend_etat_complet(*t.a.c, Voie::Nuage));
      // B's late packet reaches the store after A received what it held, and goes with the rest.
      t.b.c->exec("INSERT INTO arc (manga_id, rang, titre) SELECT id, 2, 'Le conseil' FROM manga");
      t.synchro(t.b);
      return k.suppression(t);
    });
    EXPECT_EQ(resultat.has_value(), k.reussi);
    t.a.relancer();
    if (k.reessayer) {
      ASSERT_TRUE(t.effacer(t.a, [&] { return t.vider(); }));
    }
    t.synchro(t.a);
    t.synchro(t.b);
    t.synchro(t.a);
    Poste c;
    t.synchro(c);

    const auto lignes_a = zarn::test::lignes_synchronisees(*t.a.c);
    EXPECT_EQ(zarn::test::lignes_synchronisees(*t.b.c), lignes_a);
    EXPECT_EQ(zarn::test::lignes_synchronisees(*c.c), lignes_a);
    for (Poste* p : {&t.a, &t.b, &c}) {
      EXPECT_EQ(p->n("SELECT count(*) FROM arc WHERE titre IN ('La traversée', 'Le conseil')"), 2);
      EXPECT_EQ(p->n("SELECT count(*) FROM idee"), 0);
      EXPECT_FALSE(*marque_effacement_due(*p->c, Voie::Nuage));
    }
  }
}

// A store that refuses to delete (or is out of reach) leaves the erase recorded all the same: the
// mark and the whole state go at the next push, and the failure is the erase's answer.
TEST(Effacement, UneSuppressionRefuseeLaisseLEffacementDu) {
  Banc t;
  auto& a = t.a;
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  t.synchro(a);
  ASSERT_TRUE(lire_marque_envoi(*a.c, Voie::Nuage).value());
  const auto refus = Erreur::synchro("serveur 503 : entretien", CauseSynchro::Service);
  EXPECT_EQ(t.effacer(a, [&]() -> Resultat<void> { return Echec(refus); }), Echec(refus));
  EXPECT_TRUE(*marque_effacement_due(*a.c, Voie::Nuage));
  EXPECT_FALSE(*lire_marque_envoi(*a.c, Voie::Nuage));
  const auto avant = t.magasin.paquets.size();
  t.synchro(a);
  ASSERT_GT(t.magasin.paquets.size(), avant + 1);
  EXPECT_EQ(*ouvrir_paquet(t.cle.donnees, t.magasin.paquets[avant].donnees, *identifiant_appareil(*a.c)), "[]");
  EXPECT_FALSE(*marque_effacement_due(*a.c, Voie::Nuage));
}

// What the store holds and that cannot be read does not stop the erase; a store out of reach
// does, before anything is recorded or deleted.
TEST(Effacement, UnMagasinIllisibleSEffaceUnMagasinInjoignableNon) {
  Banc t;
  auto& a = t.a;
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  t.synchro(a);
  // A packet sealed under another key.
  const CleCompte autre = *nouvelle_cle_compte();
  const std::string appareil = "cccccccccccccccc";
  ASSERT_TRUE(t.magasin.envoyer_paquet({appareil, *sceller_paquet(autre.donnees, "[]", appareil)}));
  bool supprime = false;
  ASSERT_TRUE(t.effacer(a, [&] {
    supprime = true;
    return t.vider();
  }));
  EXPECT_TRUE(supprime);

  struct Injoignable final : TransportPaquets {
    Voie voie() const override { return Voie::Drive; }
    Resultat<LotPaquets> recevoir_lot(std::uint64_t, std::size_t) override { return Echec(coupure()); }
    Resultat<std::uint64_t> envoyer_paquet(PaquetSortant) override { return Echec(coupure()); }
  } injoignable;
  supprime = false;
  EXPECT_FALSE(effacer_magasin(*a.c, t.cle, injoignable, LOT_CHANGEMENTS, [&]() -> Resultat<void> {
    supprime = true;
    return {};
  }));
  EXPECT_FALSE(supprime);
  EXPECT_FALSE(*marque_effacement_due(*a.c, Voie::Drive));
}

}  // namespace
}  // namespace zarn::synchro
