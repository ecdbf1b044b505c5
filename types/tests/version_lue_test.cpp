/*
 * Checks that a record's version follows its content and is written after its own keys, using a
 * small record made for the test.
 */
#include "types/version_lue.hpp"

#include <gtest/gtest.h>

#include "types/json.hpp"

namespace zarn {
namespace {

struct Note {
  std::int64_t id = 0;
  std::string texte;
};
// The order of these calls is the order of the written keys.
void champs_json(EcrivainJson& e, const Note& n) {
  e("id", n.id);
  e("texte", n.texte);
}

TEST(VersionLue, SuitChaqueChangementDuContenu) {
  const Note a{1, "Le sang"};
  EXPECT_EQ(version_de(a).size(), 32u);
  EXPECT_EQ(version_de(a), version_de(Note{1, "Le sang"}));
  // Each row changes one field, down to a single trailing space.
  for (const auto& autre : {Note{2, "Le sang"}, Note{1, "Le sang "}, Note{1, ""}})
    EXPECT_NE(version_de(a), version_de(autre)) << autre.id << " " << autre.texte;
}

// The version comes last, beside the record's own keys, in both written forms.
TEST(VersionLue, EcriteApresLesChampsDuRecord) {
  const std::vector<Note> notes{{1, "a"}, {2, "b"}};
  std::string texte;
  ecrire_json(texte, avec_versions(notes));
  // The ordered reader keeps keys as written, so the last entry is the last key in the text.
  const auto lu = *json::lire_ordonne(texte);
  ASSERT_EQ(lu.size(), 2u);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(lu[i]["texte"], notes[i].texte);
    EXPECT_EQ(lu[i]["version"], version_de(notes[i]));
    EXPECT_EQ(std::prev(lu[i].end()).key(), "version");
  }
  // The JSON value route must give the same text as the direct writer.
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(avec_version(notes[0]))), json::ecrire(lu[0]));
}

}  // namespace
}  // namespace zarn
