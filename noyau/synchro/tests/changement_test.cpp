// The change record's JSON: fixed key order, columns in byte order, and the strict reading.
#include <gtest/gtest.h>

#include "noyau/synchro/changement.hpp"

namespace zarn::synchro {
namespace {

// Texts are compared whole, so a change in key order, spacing or number format fails here. All but
// the deletion are also read back and compared with the record they came from.
TEST(Changement, Ecriture) {
  Changement ch{"fiche", "0123456789abcdef0123456789abcdef", "0000000000000005-000000-ab", false, {}};
  ch.colonnes["nom"] = "Aki \"le\" rapide\n";
  ch.colonnes["manga_id"] = json::Json::object({{"ref", "ffffffffffffffffffffffffffffffff"}});
  ch.colonnes["Z"] = 1;  // capitals sort before small letters, byte by byte
  // The bytes C3 A9 are "é" in UTF-8. As 0xC3 is greater than any ASCII byte, this column is
  // written last, after "vide".
  ch.colonnes["\xC3\xA9t\xC3\xA9"] = 2.5;
  ch.colonnes["image"] = json::Json::object({{"b64", "AAEC"}});
  ch.colonnes["vide"] = nullptr;
  // A whole real keeps its fraction in the text, "1000.0", where the integer of Z is written "1":
  // the two kinds stay distinct.
  ch.colonnes["reel"] = 1000.0;
  EXPECT_EQ(
      ecrire_changement(ch),
      R"({"table":"fiche","uuid":"0123456789abcdef0123456789abcdef","hlc":"0000000000000005-000000-ab",)"
      R"("efface":false,"colonnes":{"Z":1,"image":{"b64":"AAEC"},"manga_id":{"ref":"ffffffffffffffffffffffffffffffff"},)"
      R"("nom":"Aki \"le\" rapide\n","reel":1000.0,"vide":null,"été":2.5}})");
  auto relu = lire_changement(ecrire_changement(ch));
  ASSERT_TRUE(relu) << relu.error().texte;
  EXPECT_EQ(*relu, ch);

  // A deletion still writes "colonnes", as an empty object. The short "u" and "h" go through as
  // given: the writer does not check the form of a uuid or a clock.
  const Changement efface{"idee", "u", "h", true, {}};
  EXPECT_EQ(ecrire_changement(efface), R"({"table":"idee","uuid":"u","hlc":"h","efface":true,"colonnes":{}})");

  // The version it was made from, last: a change without it is written as before.
  Changement apres{"idee", "u", "0000000000000001-000000-ab", false, {}, "0000000000000009-000002-ab"};
  apres.colonnes["texte"] = "x";
  EXPECT_EQ(ecrire_changement(apres),
            R"({"table":"idee","uuid":"u","hlc":"0000000000000001-000000-ab","efface":false,"colonnes":{"texte":"x"},)"
            R"("remplace":"0000000000000009-000002-ab"})");
  EXPECT_EQ(lire_changement(ecrire_changement(apres)), apres);

  // Its history after it, each key only when it has one.
  Changement suite{"idee",
                   "u",
                   "0000000000000001-000000-ab",
                   false,
                   {},
                   "0000000000000009-000002-ab",
                   "0000000000000009-000002-ab",
                   "0000000000000012-000000-cd",
                   true,
                   true};
  // The sixth to tenth members, filled by position above, come out in that same order as remplace,
  // base, rang, redatee and garde.
  EXPECT_EQ(ecrire_changement(suite),
            R"({"table":"idee","uuid":"u","hlc":"0000000000000001-000000-ab","efface":false,"colonnes":{},)"
            R"("remplace":"0000000000000009-000002-ab","base":"0000000000000009-000002-ab",)"
            R"("rang":"0000000000000012-000000-cd","redatee":true,"garde":true})");
  EXPECT_EQ(lire_changement(ecrire_changement(suite)), suite);
  // base without remplace: the optional keys are left out one by one, not as a group.
  Changement base_seule{"idee", "u", "0000000000000010-000000-ab", false, {}};
  base_seule.base = "0000000000000009-000002-ab";
  EXPECT_EQ(ecrire_changement(base_seule),
            R"({"table":"idee","uuid":"u","hlc":"0000000000000010-000000-ab","efface":false,"colonnes":{},)"
            R"("base":"0000000000000009-000002-ab"})");
  // The reading must leave the absent keys at their defaults, or this equality fails.
  EXPECT_EQ(lire_changement(ecrire_changement(base_seule)), base_seule);
}

// Each text goes with its expected outcome. table, uuid and hlc are required and must be texts;
// the other known keys may be missing but must have the right type. Key order and outer spaces are
// free, and one unknown key is ignored, yet a key given twice is refused even when it is unknown
// or sits inside colonnes.
TEST(Changement, Lecture) {
  struct Cas {
    const char* texte;
    bool lu;
    // The defaults suit a live row without columns, so a case states these two values only when it
    // differs. A null column counts: {"a":1,"b":null} gives 2.
    bool efface = false;
    std::size_t colonnes = 0;
  };
  // An explicit false for garde or redatee is read, although the writer leaves a false one out.
  // The last three texts are an array, an object without its closing brace and an empty text.
  const Cas cas[] = {
      {R"({"table":"idee","uuid":"u","hlc":"h"})", true},  // a live row with no columns
      {R"({"hlc":"h","uuid":"u","table":"idee","efface":true})", true, true},
      {R"({"table":"idee","uuid":"u","hlc":"h","colonnes":{"a":1,"b":null},"autre":[1,2]})", true, false, 2},
      {R"(  {"table":"idee","uuid":"u","hlc":"h","efface":false}  )", true},
      {R"({"table":"idee","uuid":"u"})", false},                       // hlc missing
      {R"({"table":"idee","hlc":"h"})", false},                        // uuid missing
      {R"({"table":1,"uuid":"u","hlc":"h"})", false},                  // not a text
      {R"({"table":"idee","uuid":"u","hlc":"h","efface":1})", false},  // not a boolean
      {R"({"table":"idee","uuid":"u","hlc":"h","colonnes":[]})", false},
      {R"({"table":"idee","uuid":"u","hlc":"h","colonnes":null})", false},
      {R"({"table":"idee","table":"fiche","uuid":"u","hlc":"h"})", false},  // a key given twice
      {R"({"table":"idee","uuid":"u","hlc":"h","colonnes":{"a":1,"a":2}})", false},
      {R"({"table":"idee","uuid":"u","hlc":"h","autre":1,"autre":2})", false},
      {R"({"table":"idee","uuid":"u","hlc":"h","remplace":"g"})", true},
      {R"({"table":"idee","uuid":"u","hlc":"h","remplace":1})", false},
      {R"({"table":"idee","uuid":"u","hlc":"h","remplace":"g","remplace":"g"})", false},
      {R"({"garde":false,"rang":"r","base":"g","redatee":false,"table":"idee","uuid":"u","hlc":"h"})", true},
      {R"({"table":"idee","uuid":"u","hlc":"h","base":null})", false},
      {R"({"table":"idee","uuid":"u","hlc":"h","rang":1})", false},
      {R"({"table":"idee","uuid":"u","hlc":"h","redatee":"oui"})", false},
      {R"({"table":"idee","uuid":"u","hlc":"h","garde":1})", false},
      {R"({"table":"idee","uuid":"u","hlc":"h","base":"g","base":"g"})", false},
      {R"(["idee","u","h"])", false},
      {R"({"table":"idee","uuid":"u","hlc":"h")", false},
      {"", false},
  };
  for (const auto& c : cas) {
    auto lu = lire_changement(c.texte);
    ASSERT_EQ(lu.has_value(), c.lu) << c.texte;
    if (lu) {
      EXPECT_EQ(lu->efface, c.efface) << c.texte;
      EXPECT_EQ(lu->colonnes.size(), c.colonnes) << c.texte;
    } else {
      // Whatever the reason for a refusal, its kind is Synchro and it carries some text; the
      // wording is left free.
      EXPECT_EQ(lu.error().genre, Erreur::Genre::Synchro) << c.texte;
      EXPECT_FALSE(lu.error().texte.empty()) << c.texte;
    }
  }
}

}  // namespace
}  // namespace zarn::synchro
