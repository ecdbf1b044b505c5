#include "serveur/dictee/hub.hpp"

#include <gtest/gtest.h>

#include "noyau/journal.hpp"
#include "serveur/dictee/commandes.hpp"
#include "serveur/dictee/tests/moteur_scripte.hpp"

using namespace zarn;
using namespace zarn::dictee;
using namespace std::chrono_literals;

namespace {

EvenementDictee ev(std::uint64_t session, TypeEvenement type) { return {session, type, {}, {}, {}, {}}; }

struct Banc {
  std::shared_ptr<essai::MoteurScripte> moteur = std::make_shared<essai::MoteurScripte>();
  std::shared_ptr<HubDicteeNative> hub = HubDicteeNative::creer(moteur);
  AnneauDiffusion<EvenementDictee>::Abonne lecteur = hub->emetteur().abonner();

  void relayer(EvenementDictee e) { relayer_evenement_natif(hub, std::move(e)); }
  std::optional<EvenementDictee> lu() { return lecteur.recevoir(0ms); }
  Mesures mesures() {
    return hub->avec_mesures([](const Mesures& m) { return m; });
  }
};

}  // namespace

TEST(HubDictee, PretMesureLAppelDeSaSessionSeulement) {
  Banc b;
  // The right session: one sample, and a second pret of it gives none.
  b.hub->noter_appel(1, std::chrono::steady_clock::now());
  b.relayer(ev(1, TypeEvenement::Pret));
  b.relayer(ev(1, TypeEvenement::Pret));
  EXPECT_EQ(b.mesures().moteur_ecoute.size(), 1u);
  // Another session's pret empties the pending call: the right one's later pret measures nothing.
  b.hub->noter_appel(2, std::chrono::steady_clock::now());
  b.relayer(ev(9, TypeEvenement::Pret));
  b.relayer(ev(2, TypeEvenement::Pret));
  EXPECT_EQ(b.mesures().moteur_ecoute.size(), 1u);
  EXPECT_FALSE(b.hub->prendre_appel());
  // Every pret is published all the same.
  for (std::uint64_t s : {1, 1, 9, 2}) EXPECT_EQ(b.lu(), ev(s, TypeEvenement::Pret));
}

TEST(HubDictee, TrenteDerniersEchantillons) {
  Banc b;
  for (std::uint64_t s = 1; s <= 31; ++s) {
    b.hub->noter_appel(s, std::chrono::steady_clock::now());
    b.relayer(ev(s, TypeEvenement::Pret));
  }
  EXPECT_EQ(b.mesures().moteur_ecoute.size(), 30u);

  std::vector<std::uint64_t> liste;
  for (std::uint64_t ms = 1; ms <= 31; ++ms) garder_mesure(liste, ms);
  ASSERT_EQ(liste.size(), 30u);
  EXPECT_EQ(liste.front(), 2u);
  EXPECT_EQ(liste.back(), 31u);
}

TEST(HubDictee, FinDeParoleMesuree) {
  Banc b;
  auto fin = ev(1, TypeEvenement::Fin);
  b.relayer(fin);  // without ms: nothing
  auto final_ = ev(1, TypeEvenement::Final);
  final_.texte = "x";
  final_.ms = 70000;  // no upper bound on the engine's own measure
  b.relayer(final_);
  fin.ms = 40;
  b.relayer(fin);
  EXPECT_EQ(b.mesures().fin_texte, (std::vector<std::uint64_t>{70000, 40}));
}

TEST(HubDictee, ErreursEtManque) {
  struct Cas {
    std::string code;
    std::optional<std::string_view> manque;
  };
  const Cas cas[] = {
      {"moteur_absent", "moteur_absent"},
      {"langue_absente", "langue_absente"},
      {"confidentialite", "confidentialite"},
      {"micro_refuse", std::nullopt},
      {"rien", std::nullopt},
      {"n'importe quoi", std::nullopt},
  };
  for (const auto& c : cas) {
    Banc b;
    auto e = ev(1, TypeEvenement::Erreur);
    e.code = c.code;
    b.relayer(e);
    EXPECT_EQ(b.hub->manque(), c.manque) << c.code;
    EXPECT_EQ(b.lu(), e) << "publié avec son code intact";
  }
  // A code that does not set it leaves an earlier one.
  Banc b;
  b.hub->fixer_manque("confidentialite");
  auto e = ev(1, TypeEvenement::Erreur);
  e.code = "micro_refuse";
  b.relayer(e);
  EXPECT_EQ(b.hub->manque(), "confidentialite");
  b.relayer(ev(1, TypeEvenement::Erreur));  // no code at all
  EXPECT_EQ(b.hub->manque(), "confidentialite");
}

TEST(HubDictee, PonctuationDansLaLangueDeLaSession) {
  Banc b;
  auto partiel = ev(1, TypeEvenement::Partiel);
  partiel.texte = "il pleut virgule";
  b.relayer(partiel);
  EXPECT_EQ(b.lu()->texte, "il pleut,");
  b.hub->fixer_langue_session("en");
  auto final_ = ev(1, TypeEvenement::Final);
  final_.texte = "are you coming question mark";
  b.relayer(final_);
  EXPECT_EQ(b.lu()->texte, "are you coming?");
  // Without a text, or of another kind, it goes on untouched.
  b.relayer(ev(1, TypeEvenement::Partiel));
  EXPECT_EQ(b.lu(), ev(1, TypeEvenement::Partiel));
  auto erreur = ev(1, TypeEvenement::Erreur);
  erreur.texte = "point";
  erreur.code = "rien";
  b.relayer(erreur);
  EXPECT_EQ(b.lu(), erreur);
}

// The rappel holds the hub weakly: once the hub is gone, calling it does nothing.
TEST(HubDictee, RappelApresLeHub) {
  auto hub = HubDicteeNative::creer(nullptr);
  auto rappel = hub->rappel();
  std::weak_ptr<HubDicteeNative> faible = hub;
  hub.reset();
  EXPECT_TRUE(faible.expired());
  rappel(ev(1, TypeEvenement::Pret));
}

TEST(HubDictee, Mediane) {
  const std::pair<std::vector<std::uint64_t>, std::optional<std::uint64_t>> cas[] = {
      {{300, 100, 200, 400}, 300}, {{100, 300, 200}, 200}, {{7}, 7}, {{}, std::nullopt}, {{5, 5}, 5},
  };
  for (const auto& [echantillons, attendu] : cas) EXPECT_EQ(mediane(echantillons), attendu);
}

// Durations and codes only: what was dictated never reaches the log, at any level.
TEST(HubDictee, TexteDicteJamaisJournalise) {
  journal::Capture capture;
  Banc b;
  b.hub->noter_appel(1, std::chrono::steady_clock::now());
  b.relayer(ev(1, TypeEvenement::Pret));
  auto final_ = ev(1, TypeEvenement::Final);
  final_.texte = "secret de famille";
  final_.ms = 12;
  b.relayer(final_);
  EXPECT_TRUE(capture.contient("dictée intégrée : fin de parole → texte 12 ms"));
  EXPECT_TRUE(capture.contient("appel → écoute"));
  EXPECT_FALSE(capture.contient("secret"));
}
