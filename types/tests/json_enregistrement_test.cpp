// A record's one mapping gives the same bytes built as an ordered value and written in one pass,
// for every kind of field a reply holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types/json_enregistrement.hpp"
#include "types/place.hpp"

namespace zarn {
namespace essai_enregistrement {

// Records below zarn bring the two forms in.
using zarn::ecrire_json;
using zarn::to_json;

struct FeuilleEssai {
  NiveauPlace niveau = NiveauPlace::Arc;
  std::optional<std::int64_t> id;
};

// The one list of fields that both output forms go through. The order of these calls is the order
// of the keys in the output.
void champs_json(EcrivainJson& e, const FeuilleEssai& f) {
  e("niveau", f.niveau);
  e("id", f.id);
}

// Has one member for each kind of field under test: text, number, boolean, enumeration, and lists
// or optional values of records and enumerations.
struct BrancheEssai {
  std::string nom;
  double poids = 0;
  bool ouverte = false;
  std::vector<FeuilleEssai> feuilles;
  std::optional<FeuilleEssai> premiere;
  std::vector<NiveauPlace> niveaux;
  std::optional<NiveauPlace> niveau;
  std::vector<std::string> mots;
  std::optional<std::string> note;  // written only when there is one
};

void champs_json(EcrivainJson& e, const BrancheEssai& b) {
  e("nom", b.nom);
  e("poids", b.poids);
  e("ouverte", b.ouverte);
  e("feuilles", b.feuilles);
  e("premiere", b.premiere);
  e("niveaux", b.niveaux);
  e("niveau", b.niveau);
  e("mots", b.mots);
  // An absent note leaves no key at all, unlike premiere and niveau above, which are written as
  // null when absent.
  if (b.note) e("note", *b.note);
}

// A record without fields must still produce a pair of braces.
struct RienEssai {};
void champs_json(EcrivainJson&, const RienEssai&) {}

// Takes the longer route, building an ordered value first and writing it afterwards. texte_json is
// the single pass it is compared with.
std::string par_valeur(const auto& r) { return json::ecrire(json::JsonOrdonne(r)); }

TEST(JsonEnregistrement, MemesOctetsDansLesDeuxFormes) {
  // The values follow the declaration order of BrancheEssai, so a member inserted there shifts
  // those after it here.
  BrancheEssai pleine{"« Zéro » \"cité\"\n\x01",
                      1000000000000000.0,
                      true,
                      {{NiveauPlace::Partie, 3}, {NiveauPlace::Chapitre, std::nullopt}},
                      FeuilleEssai{NiveauPlace::Arc, -9},
                      {NiveauPlace::Chapitre, NiveauPlace::Partie},
                      NiveauPlace::Partie,
                      {"a", ""},
                      "n"};
  BrancheEssai vide;
  vide.poids = 0.1;
  const std::string attendu_plein =
      R"({"nom":"« Zéro » \"cité\"\n\u0001","poids":1000000000000000.0,"ouverte":true,)"
      R"("feuilles":[{"niveau":"partie","id":3},{"niveau":"chapitre","id":null}],)"
      R"("premiere":{"niveau":"arc","id":-9},"niveaux":["chapitre","partie"],"niveau":"partie",)"
      R"("mots":["a",""],"note":"n"})";
  const std::string attendu_vide =
      R"({"nom":"","poids":0.1,"ouverte":false,"feuilles":[],"premiere":null,"niveaux":[],"niveau":null,"mots":[]})";
  struct Cas {
    const BrancheEssai& branche;
    const std::string& attendu;
  };
  // Each form is compared with a literal text and not just with the other, so an error common to
  // both still shows.
  for (const Cas& k : {Cas{pleine, attendu_plein}, Cas{vide, attendu_vide}}) {
    EXPECT_EQ(par_valeur(k.branche), k.attendu);
    EXPECT_EQ(texte_json(k.branche), k.attendu);
  }
  EXPECT_EQ(par_valeur(RienEssai{}), "{}");
  EXPECT_EQ(texte_json(RienEssai{}), "{}");
  EXPECT_EQ(texte_json(std::vector<RienEssai>(2)), "[{},{}]");
}

}  // namespace essai_enregistrement
}  // namespace zarn
