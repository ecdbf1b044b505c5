// The hybrid clock: its text, its reading, its order and the stamping of a run of changes.
#include <limits>

#include <gtest/gtest.h>

#include "noyau/synchro/horloge.hpp"

namespace zarn::synchro {
namespace {

constexpr std::uint32_t MAX32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t MAX64 = std::numeric_limits<std::uint64_t>::max();

TEST(Horloge, Texte) {
  struct Cas {
    Hlc h;
    const char* texte;
  };
  const Cas cas[] = {
      {{5, 7, "ab"}, "0000000000000005-000007-ab"},
      {{0, 0, ""}, "0000000000000000-000000-"},
      {{1712345678901, 42, "3f9a0c12d4e5b6a7"}, "0001712345678901-000042-3f9a0c12d4e5b6a7"},
      // Wider numbers are written in full, never cut.
      {{MAX64, MAX32, "x"}, "18446744073709551615-4294967295-x"},
      {{12345678901234567, 1234567, "a-b"}, "12345678901234567-1234567-a-b"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(texte_hlc(c.h), c.texte);
    EXPECT_EQ(lire_hlc(c.texte), c.h) << c.texte;
  }
}

TEST(Horloge, Lecture) {
  struct Cas {
    const char* texte;
    std::optional<Hlc> lu;
  };
  const Cas cas[] = {
      {"12-3-", Hlc{12, 3, ""}},
      {"+12-3-", Hlc{12, 3, ""}},
      {"12-+3-", Hlc{12, 3, ""}},
      {"12-3-x-y", Hlc{12, 3, "x-y"}},
      {"0000000000000012-000003-ab", Hlc{12, 3, "ab"}},
      {"18446744073709551615-4294967295-", Hlc{MAX64, MAX32, ""}},
      {"12-3", std::nullopt},  // one hyphen only
      {"", std::nullopt},
      {"--", std::nullopt},  // empty numbers
      {"12--ab", std::nullopt},
      {"+-3-ab", std::nullopt},
      {"++12-3-ab", std::nullopt},
      {"-12-3-ab", std::nullopt},  // the first number is empty
      {"1 2-3-ab", std::nullopt},
      {"0x12-3-ab", std::nullopt},
      {"12-3.0-ab", std::nullopt},
      {"18446744073709551616-0-ab", std::nullopt},  // beyond 64 bits
      {"1-4294967296-ab", std::nullopt},            // beyond 32 bits
  };
  for (const auto& c : cas) EXPECT_EQ(lire_hlc(c.texte), c.lu) << c.texte;
}

TEST(Horloge, OrdreEtTexteSuiventLeMemeOrdre) {
  // In increasing order: by ms, then counter, then device byte by byte (a prefix first).
  const Hlc suite[] = {
      {1, 9, "zz"}, {2, 0, ""}, {2, 0, "a"}, {2, 0, "ab"}, {2, 0, "b"}, {2, 0, "\xC3\xA9"}, {2, 1, "a"}, {10, 0, "a"},
  };
  for (std::size_t i = 0; i + 1 < std::size(suite); ++i) {
    EXPECT_LT(suite[i], suite[i + 1]) << i;
    EXPECT_LT(texte_hlc(suite[i]), texte_hlc(suite[i + 1])) << i;
  }
  EXPECT_EQ((Hlc{3, 4, "a"} <=> Hlc{3, 4, "a"}), std::strong_ordering::equal);
}

// Every clock stamped here, or lifted from a received one, keeps a text that sorts in clock order.
TEST(Horloge, CompteurBorne) {
  EXPECT_EQ(borner_compteur(Hlc{7, MAX32, "x"}), (Hlc{7, COMPTEUR_MAX, "x"}));
  EXPECT_EQ(borner_compteur(Hlc{7, 12, "x"}), (Hlc{7, 12, "x"}));
  std::optional<Hlc> h = borner_compteur(Hlc{100, MAX32, "autre"});
  std::string precedent = texte_hlc(*h);
  for (int i = 0; i < 3; ++i) {
    h = estampiller(h, 50, "moi");
    EXPECT_GT(texte_hlc(*h), precedent) << i;
    EXPECT_GT(*h, (Hlc{100, MAX32, "autre"})) << i;
    precedent = texte_hlc(*h);
  }
}

TEST(Horloge, Estampillage) {
  struct Cas {
    const char* nom;
    std::optional<Hlc> depart;
    std::vector<std::int64_t> modifies;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> attendus;
  };
  const Cas cas[] = {
      {"sans horloge", std::nullopt, {90, 100, 100}, {{90, 0}, {100, 0}, {100, 1}}},
      {"horloge plus ancienne", Hlc{50, 9, "autre"}, {90, 100, 100}, {{90, 0}, {100, 0}, {100, 1}}},
      {"horloge en avance", Hlc{120, 4, "autre"}, {90, 100, 100}, {{120, 5}, {120, 6}, {120, 7}}},
      {"même milliseconde", Hlc{100, 2, "autre"}, {100}, {{100, 3}}},
      // A counter at its bound, or beyond it (an older build's, a crafted change): the next
      // millisecond, never the same clock twice.
      {"compteur à sa borne",
       Hlc{200, COMPTEUR_MAX - 1, "autre"},
       {150, 200, 201},
       {{200, COMPTEUR_MAX}, {201, 0}, {201, 1}}},
      {"compteur au-delà de sa borne", Hlc{200, MAX32, "autre"}, {150, 200}, {{201, 0}, {201, 1}}},
      {"ni milliseconde ni compteur après", Hlc{MAX64, MAX32, "autre"}, {5}, {{MAX64, MAX32}}},
      {"temps nul ou négatif", std::nullopt, {0, -5, 3}, {{0, 0}, {0, 1}, {3, 0}}},
  };
  for (const auto& c : cas) {
    std::optional<Hlc> h = c.depart;
    for (std::size_t i = 0; i < c.modifies.size(); ++i) {
      h = estampiller(h, c.modifies[i], "moi");
      EXPECT_EQ(h->ms, c.attendus[i].first) << c.nom << " " << i;
      EXPECT_EQ(h->compteur, c.attendus[i].second) << c.nom << " " << i;
      EXPECT_EQ(h->appareil, "moi");
    }
  }
}

// Just after a clock: later than it, earlier than any change stamped by any device once it was
// seen, and its text sorts the same way.
TEST(Horloge, JusteApres) {
  struct Cas {
    Hlc h;
    Hlc apres;
  };
  const Cas cas[] = {
      {{5, 7, "ab"}, {5, 8, ""}},
      {{5, 0, ""}, {5, 1, ""}},
      {{5, COMPTEUR_MAX - 1, "ab"}, {5, COMPTEUR_MAX, ""}},
      {{5, COMPTEUR_MAX, "ab"}, {6, 0, ""}},
      {{5, MAX32, "ab"}, {6, 0, ""}},
  };
  for (const auto& c : cas) {
    const Hlc a = juste_apres(c.h);
    EXPECT_EQ(a, c.apres) << texte_hlc(c.h);
    EXPECT_LT(c.h, a) << texte_hlc(c.h);
    EXPECT_LT(texte_hlc(borner_compteur(c.h)), texte_hlc(a)) << texte_hlc(c.h);
    for (const char* appareil : {"0", "ab", "ffffffffffffffff"}) {
      const Hlc suivante = estampiller(borner_compteur(c.h), 0, appareil);
      EXPECT_LT(a, suivante) << texte_hlc(c.h) << " " << appareil;
      EXPECT_LT(texte_hlc(a), texte_hlc(suivante)) << texte_hlc(c.h) << " " << appareil;
    }
  }
}

// A row's change is stamped past the row's own clock, so that it wins over the version it replaces,
// unless that clock is beyond the bound: a date that ran ahead and was put right would otherwise
// carry it on to every later edit of the row, and each would wait days on the other devices.
TEST(Horloge, EstampillageBorneParLaLigne) {
  constexpr std::uint64_t MAINTENANT = 1'800'000'000'000;
  constexpr std::uint64_t JOUR = AVANCE_MAX_MS;
  struct Cas {
    const char* nom;
    std::optional<Hlc> precedente;
    std::int64_t modifie;
    std::optional<Hlc> propre;
    Hlc attendue;
  };
  const Cas cas[] = {
      {"rien avant", std::nullopt, MAINTENANT - 10, std::nullopt, {MAINTENANT - 10, 0, "moi"}},
      {"la sienne plus ancienne",
       std::nullopt,
       MAINTENANT - 10,
       Hlc{MAINTENANT - 500, 3, "b"},
       {MAINTENANT - 10, 0, "moi"}},
      {"la sienne un peu en avance",
       std::nullopt,
       MAINTENANT - 10,
       Hlc{MAINTENANT + 3'600'000, 3, "b"},
       {MAINTENANT + 3'600'000, 4, "moi"}},
      {"la sienne juste à la borne",
       std::nullopt,
       MAINTENANT - 10,
       Hlc{MAINTENANT + JOUR, 3, "b"},
       {MAINTENANT + JOUR, 4, "moi"}},
      {"la sienne au-delà de la borne",
       std::nullopt,
       MAINTENANT - 10,
       Hlc{MAINTENANT + 3 * JOUR, 3, "moi"},
       {MAINTENANT - 10, 0, "moi"}},
      {"la sienne et la précédente au-delà",
       Hlc{MAINTENANT + 3 * JOUR, 9, "moi"},
       MAINTENANT - 10,
       Hlc{MAINTENANT + 3 * JOUR, 3, "moi"},
       {MAINTENANT - 10, 0, "moi"}},
      {"changée sous la date en avance",
       std::nullopt,
       static_cast<std::int64_t>(MAINTENANT + 3 * JOUR),
       Hlc{MAINTENANT + 3 * JOUR, 3, "moi"},
       {MAINTENANT, 0, "moi"}},
      {"la précédente en deçà passe avant",
       Hlc{MAINTENANT + 60'000, 2, "b"},
       MAINTENANT - 10,
       Hlc{MAINTENANT + 3 * JOUR, 3, "moi"},
       {MAINTENANT + 60'000, 3, "moi"}},
  };
  for (const auto& c : cas) {
    const Hlc h = estampiller_borne(c.precedente, c.modifie, c.propre, "moi", MAINTENANT);
    EXPECT_EQ(h, c.attendue) << c.nom << " : " << texte_hlc(h);
    EXPECT_FALSE(trop_en_avance(h, MAINTENANT)) << c.nom;
  }
}

// This machine's date runs behind the world's: the version an edit replaces, stamped by another
// device, lies beyond the bound of that date. The edit goes just after it all the same, as a
// hybrid clock does, whatever this date says; a stored clock beyond the bound is still not stamped
// from, and a version of this device's own beyond it is not gone past (its date may have run ahead).
TEST(Horloge, UneDateEnRetardPasseLaVersionQuElleModifie) {
  constexpr std::uint64_t MAINTENANT = 1'800'000'000'000;
  constexpr std::uint64_t HEURE = 3'600'000;
  struct Cas {
    const char* nom;
    std::optional<Hlc> precedente;
    std::optional<Hlc> propre;
    Hlc attendue;
  };
  const Cas cas[] = {
      {"26 heures en retard", std::nullopt, Hlc{MAINTENANT + 26 * HEURE, 3, "b"}, {MAINTENANT + 26 * HEURE, 4, "moi"}},
      {"trois jours en retard, compteur au bout",
       std::nullopt,
       Hlc{MAINTENANT + 72 * HEURE, COMPTEUR_MAX, "b"},
       {MAINTENANT + 72 * HEURE + 1, 0, "moi"}},
      {"l'horloge gardée au-delà, la ligne en deçà",
       Hlc{MAINTENANT + 72 * HEURE, 9, "b"},
       Hlc{MAINTENANT - 500, 0, "b"},
       {MAINTENANT - 10, 0, "moi"}},
      {"la sienne au-delà", std::nullopt, Hlc{MAINTENANT + 72 * HEURE, 3, "moi"}, {MAINTENANT - 10, 0, "moi"}},
  };
  for (const auto& c : cas) {
    const Hlc h = estampiller_borne(c.precedente, MAINTENANT - 10, c.propre, "moi", MAINTENANT);
    EXPECT_EQ(h, c.attendue) << c.nom << " : " << texte_hlc(h);
  }
}

}  // namespace
}  // namespace zarn::synchro
