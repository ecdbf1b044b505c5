// What a device knows of a row's history: its stored text, how it follows a new version, and the
// decision it gives for an incoming version (successor, old, made beside, or decided by the clocks).
#include <gtest/gtest.h>

#include <map>

#include "noyau/synchro/histoire.hpp"

namespace zarn::synchro {
namespace {

std::string h(std::uint64_t ms, const char* appareil = "aaaaaaaaaaaaaaaa", std::uint32_t compteur = 0) {
  return texte_hlc(Hlc{ms, compteur, appareil});
}

TEST(Histoire, TexteLuEtEcrit) {
  const HistoireLigne complete{h(5), "", false, {h(4), h(3)}};
  EXPECT_EQ(texte_histoire(complete), h(5) + " " + h(4) + " " + h(3));
  EXPECT_EQ(lire_texte_histoire(texte_histoire(complete)), complete);
  EXPECT_EQ(base_du_texte(texte_histoire(complete)), h(5));
  EXPECT_EQ(texte_histoire(HistoireLigne{"", "", false, {h(4)}}), "- " + h(4));
  EXPECT_EQ(base_du_texte("- " + h(4)), "");

  struct Cas {
    std::string texte;
    HistoireLigne lue;
  };
  const Cas cas[] = {
      {"", {}},
      {"-", {}},
      {h(5), {h(5), "", false, {}}},
      // A placeholder, a version given twice: left out.
      {h(5) + " - " + h(4) + " " + h(4) + " " + h(5), {h(5), "", false, {h(4)}}},
      {"  " + h(7) + "   " + h(5), {h(7), "", false, {h(5)}}},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_texte_histoire(c.texte), c.lue) << c.texte;

  // No more than VUES_GARDEES versions are read, the nearest kept.
  std::string longue = h(1000);
  for (std::uint64_t i = 1; i <= VUES_GARDEES + 5; ++i) longue += " " + h(1000 - i);
  const auto lue = lire_texte_histoire(longue);
  ASSERT_EQ(lue.vues.size(), VUES_GARDEES);
  EXPECT_EQ(lue.vues.front(), h(999));
  EXPECT_EQ(lue.vues.back(), h(1000 - VUES_GARDEES));
}

TEST(Histoire, LaVersionSuivanteEtLesVersionsRencontrees) {
  const HistoireLigne tenue{h(2), "", false, {h(1)}};
  // Made from the version held: that one is its base, the ones before follow.
  EXPECT_EQ(histoire_suivante(h(3), tenue, h(4), h(3)), (HistoireLigne{h(3), "", false, {h(2), h(1)}}));
  // Made beside it, from its base: the held version is met, not followed.
  EXPECT_EQ(histoire_suivante(h(3), tenue, h(4), h(2)), (HistoireLigne{h(2), "", false, {h(3), h(1)}}));
  // Naming nothing: what was held and known is still known.
  EXPECT_EQ(histoire_suivante(h(3), tenue, h(4), ""), (HistoireLigne{"", "", false, {h(3), h(2), h(1)}}));

  HistoireLigne longue{h(100), "", false, {}};
  for (std::uint64_t i = 1; i <= VUES_GARDEES; ++i) longue.vues.push_back(h(100 - i));
  const auto suite = histoire_suivante(h(200), longue, h(201), h(200));
  ASSERT_EQ(suite.vues.size(), VUES_GARDEES);
  EXPECT_EQ(suite.vues.front(), h(100));
  EXPECT_EQ(suite.vues.back(), h(100 - VUES_GARDEES + 1));

  HistoireLigne vue = tenue;
  EXPECT_FALSE(noter_vue(vue, h(2)));
  EXPECT_FALSE(noter_vue(vue, h(1)));
  EXPECT_TRUE(noter_vue(vue, h(7)));
  EXPECT_EQ(vue.vues, (std::vector<std::string>{h(7), h(1)}));
  EXPECT_TRUE(noter_vue(longue, h(7)));
  EXPECT_EQ(longue.vues.size(), VUES_GARDEES);
  EXPECT_EQ(longue.vues.front(), h(7));
}

TEST(Histoire, Parente) {
  // Held: version 20, made from 10, which was made from 5; 8 was met here and set aside.
  const std::string tenue = h(20);
  const HistoireLigne histoire{h(10), "", false, {h(8), h(5)}};
  // The lot's other versions of the row: 31 made from 30, 30 from the held one, 41 from 40, which
  // names nothing, 51 from 50, from 8.
  const std::map<std::string, std::string> lot{
      {h(30), tenue}, {h(31), h(30)}, {h(40), ""}, {h(41), h(40)}, {h(50), h(8)}};
  const BaseDansLeLot dans_le_lot = [&](std::string_view hlc) -> std::optional<std::string> {
    const auto it = lot.find(std::string(hlc));
    return it == lot.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  struct Cas {
    const char* nom;
    std::string entrant, base;
    bool redatee;
    Parente attendue;
  };
  const Cas cas[] = {
      {"la version tenue", tenue, h(10), false, Parente::Connue},
      {"sa base", h(10), h(5), false, Parente::Connue},
      {"une version avant sa base", h(5), "", false, Parente::Connue},
      {"une version écartée ici", h(8), h(5), false, Parente::Connue},
      {"faite de la version tenue, horloge plus basse", h(1), tenue, false, Parente::Successeur},
      {"faite de la version tenue, horloge plus haute", h(99), tenue, false, Parente::Successeur},
      {"la version tenue redatée", h(2), tenue, true, Parente::Successeur},
      {"faite d'une version du lot faite de la tenue", h(32), h(31), false, Parente::Successeur},
      {"faite de sa base", h(25), h(10), false, Parente::Concurrente},
      {"faite d'une version écartée", h(25), h(8), false, Parente::Concurrente},
      {"faite d'une version du lot faite d'une écartée", h(51), h(50), false, Parente::Concurrente},
      {"sa base redatée", h(26), h(10), true, Parente::Connue},
      {"sans base", h(27), "", false, Parente::SansBase},
      {"base jamais vue", h(28), h(15), false, Parente::BaseInconnue},
      {"base du lot qui ne nomme rien", h(42), h(41), false, Parente::BaseInconnue},
  };
  for (const auto& c : cas)
    EXPECT_EQ(parente(tenue, histoire, c.entrant, c.base, c.redatee, dans_le_lot), c.attendue) << c.nom;
  // Without the lot, a version made from one of its versions is made from a version never met here.
  EXPECT_EQ(parente(tenue, histoire, h(32), h(31), false), Parente::BaseInconnue);
  // A lot whose versions name each other in a loop ends all the same.
  const BaseDansLeLot boucle = [&](std::string_view hlc) -> std::optional<std::string> {
    return std::string(hlc == h(60) ? h(61) : h(60));
  };
  EXPECT_EQ(parente(tenue, histoire, h(62), h(60), false, boucle), Parente::BaseInconnue);
}

TEST(Histoire, RangDesVersionsFaitesAcote) {
  const auto hlc = [](std::uint64_t ms, const char* appareil) { return *lire_hlc(h(ms, appareil)); };
  struct Cas {
    const char* nom;
    Hlc tenue;
    std::string rang_tenue;
    Hlc entrant;
    std::string rang_entrant;
    bool tenue_gagne;
  };
  const Cas cas[] = {
      {"horloge tenue plus haute", hlc(20, "a"), "", hlc(10, "b"), "", true},
      {"horloge reçue plus haute", hlc(10, "a"), "", hlc(20, "b"), "", false},
      {"même milliseconde, appareil plus grand", hlc(10, "b"), "", hlc(10, "a"), "", true},
      // A version stamped below the one it followed wins as that one would.
      {"reçue plus basse, sa lignée plus haute", hlc(20, "a"), "", hlc(10, "b"), h(30, "c"), false},
      {"tenue plus basse, sa lignée plus haute", hlc(10, "a"), h(30, "c"), hlc(20, "b"), "", true},
      {"lignées égales : les horloges", hlc(10, "a"), h(30, "c"), hlc(20, "b"), h(30, "c"), false},
      {"un rang illisible ne compte pas", hlc(20, "a"), "", hlc(10, "b"), "x", true},
  };
  for (const auto& c : cas)
    EXPECT_EQ(tenue_l_emporte(c.tenue, c.rang_tenue, c.entrant, c.rang_entrant), c.tenue_gagne) << c.nom;

  EXPECT_EQ(rang_de(h(5), h(9), h(7)), h(9));
  EXPECT_EQ(rang_de(h(5), "", "x"), h(5));
  EXPECT_EQ(rang_a_porter(h(5), "", h(9)), h(9));
  EXPECT_EQ(rang_a_porter(h(5), h(9), h(9)), "");  // `remplace` says it already
  EXPECT_EQ(rang_a_porter(h(9), "", h(9)), "");
  EXPECT_EQ(rang_a_porter(h(5), "", ""), "");
}

}  // namespace
}  // namespace zarn::synchro
