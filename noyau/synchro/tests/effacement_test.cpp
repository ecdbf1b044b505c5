// Erasing a store's online data, cut at each step: a reply lost after the store emptied itself, a
// stop before the store was asked, a stop between the delete and the mark; then the erasing device
// goes on (its connection opened again, as after a restart) by syncing or by erasing again. Three
// devices with their own database files and one store in memory end with the same rows, a late
// change of another device that the erasing device never received among them, and no kept text
// the author did not cause.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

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

// What the store's delete does (vider() empties the store), how the erase then ends (nothing: it
// succeeded), and whether the erasing device then syncs or erases again.
struct Cas {
  const char* nom;
  std::function<Resultat<void>(Banc&)> suppression;
  std::optional<CauseSynchro> echec;
  bool reessayer = false;
};

TEST(Effacement, CoupeAChaqueEtapePuisReprisRienNeSePerd) {
  const auto perdue = [](Banc& t) -> Resultat<void> {
    (void)t.vider();
    return Echec(coupure());
  };
  // The store may have emptied itself: the erase says so.
  constexpr auto incertain = CauseSynchro::EffacementIncertain;
  const std::vector<Cas> cas{
      {"réponse perdue, puis synchronisation", perdue, incertain},
      {"réponse perdue, puis effacement à nouveau", perdue, incertain, true},
      {"arrêt avant la suppression", [](Banc&) -> Resultat<void> { return Echec(coupure()); }, incertain},
      // The store emptied and its mark not there: no success, the erase waits for its mark.
      {"arrêt après la suppression, avant la marque",
       [](Banc& t) -> Resultat<void> {
         // The post after the delete is the mark's: it never reaches the store.
         t.magasin.echouer_envoi(t.magasin.envois_tentes + 1, coupure());
         return t.vider();
       },
       CauseSynchro::EffacementInacheve},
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
    EXPECT_EQ(resultat.has_value(), !k.echec);
    if (!resultat) {
      EXPECT_EQ(resultat.error().cause, *k.echec) << resultat.error().texte;
    }
    // The sign-out is owed only once the store was emptied.
    EXPECT_EQ(lire_marque_effacement(*t.a.c, Voie::Nuage)->value_or(MarqueEffacement{}).sortie,
              k.echec == CauseSynchro::EffacementInacheve);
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

// An erase whose mark did not follow the delete ends at the next run with the mark alone: the
// store then holds the mark only, and the sign-out is the caller's. The author signing in again
// takes the sign-out back, and the mark still goes first. A mark owed to one account's store is
// never posted to another's, and stays owed to its own.
TEST(Effacement, LaMarqueDueVaASonCompteEtAcheveLEffacement) {
  Banc t;
  auto& a = t.a;
  t.magasin.poser_compte("sub-1");
  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  t.synchro(a);
  t.magasin.echouer_envoi(t.magasin.envois_tentes + 1, coupure());
  const auto efface = t.effacer(a, [&] { return t.vider(); });
  ASSERT_FALSE(efface);
  EXPECT_EQ(efface.error().cause, CauseSynchro::EffacementInacheve);
  EXPECT_EQ(lire_marque_effacement(*a.c, Voie::Nuage).value(), (MarqueEffacement{"sub-1", true}));

  // Still out of reach: the erase stays unfinished.
  t.magasin.echouer_envoi(t.magasin.envois_tentes + 1, coupure());
  const auto encore = terminer_effacement(*a.c, t.cle, t.magasin);
  ASSERT_FALSE(encore);
  EXPECT_EQ(encore.error().cause, CauseSynchro::EffacementInacheve);
  EXPECT_TRUE(t.magasin.paquets.empty());

  // Another account's store: neither the end of the erase nor the mark.
  t.magasin.poser_compte("sub-2");
  EXPECT_EQ(terminer_effacement(*a.c, t.cle, t.magasin), Resultat<bool>(false));
  t.synchro(a);
  for (const auto& p : t.magasin.paquets) EXPECT_NE(*ouvrir_paquet(t.cle.donnees, p.donnees, p.appareil), "[]");
  EXPECT_EQ(lire_marque_effacement(*a.c, Voie::Nuage).value(), (MarqueEffacement{"sub-1", true}));

  t.magasin.paquets.clear();
  t.magasin.poser_compte("sub-1");
  EXPECT_EQ(terminer_effacement(*a.c, t.cle, t.magasin), Resultat<bool>(true));
  ASSERT_EQ(t.magasin.paquets.size(), 1u);
  EXPECT_EQ(*ouvrir_paquet(t.cle.donnees, t.magasin.paquets[0].donnees, *identifiant_appareil(*a.c)), "[]");
  EXPECT_FALSE(*marque_effacement_due(*a.c, Voie::Nuage));
  EXPECT_EQ(terminer_effacement(*a.c, t.cle, t.magasin), Resultat<bool>(false));

  // Owed, the author signs in again: no sign-out, the mark first at the next push.
  ASSERT_TRUE(ecrire_marque_effacement(*a.c, Voie::Nuage, {"sub-1", true}));
  ASSERT_TRUE(renoncer_sortie_effacement(*a.c, Voie::Nuage));
  EXPECT_EQ(lire_marque_effacement(*a.c, Voie::Nuage).value(), (MarqueEffacement{"sub-1", false}));
  EXPECT_EQ(terminer_effacement(*a.c, t.cle, t.magasin), Resultat<bool>(false));
  t.magasin.paquets.clear();
  t.synchro(a);
  ASSERT_FALSE(t.magasin.paquets.empty());
  EXPECT_EQ(*ouvrir_paquet(t.cle.donnees, t.magasin.paquets[0].donnees, *identifiant_appareil(*a.c)), "[]");

  // Owed to no account in particular (an older build's value, or an account not known then): it
  // goes to the store reached.
  ASSERT_TRUE(ecrire_etat_synchro(*a.c, "effacement:nuage", "1"));
  EXPECT_EQ(lire_marque_effacement(*a.c, Voie::Nuage).value(), MarqueEffacement{});
  t.magasin.poser_compte("sub-2");
  ASSERT_TRUE(envoyer_marque_effacement(*a.c, t.cle, t.magasin));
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
