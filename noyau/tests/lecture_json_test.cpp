// A JSON text read by the parser from a file or from memory, stepping over the strings it is asked
// to: the parser reads "" there, their content stays where the step says, and a string with an
// escape, a value of another kind or a string the text ends in are read as the parser would.
#include "noyau/lecture_json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit_test/repertoire.hpp"
#include "types/json.hpp"

namespace zarn {
namespace {

// The parser's strings by key, each with the content stepped over, when it was; `sauter` names
// the keys whose value is to be stepped over.
struct Releve {
  using Json = json::Json;
  LectureJson& lecture;
  std::string_view texte;
  std::set<std::string> sauter;
  std::string cle;
  std::vector<std::pair<std::string, std::string>> chaines;  // key, what the parser read
  std::vector<std::pair<std::string, std::string>> sautes;   // key, the content where it lies

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return pas_de_saut(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool string(Json::string_t& v) {
    chaines.emplace_back(cle, v);
    if (const auto plage = lecture.saut())
      sautes.emplace_back(cle, std::string(texte.substr(plage->debut, plage->longueur)));
    return true;
  }
  bool start_object(std::size_t) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool key(Json::string_t& k) {
    cle = k;
    if (sauter.contains(k)) lecture.sauter_chaine();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
  // A value of another kind leaves nothing stepped over behind.
  bool pas_de_saut() { return !lecture.saut(); }
};

struct Lu {
  bool accepte = false;
  std::vector<std::pair<std::string, std::string>> chaines;
  std::vector<std::pair<std::string, std::string>> sautes;
  std::uint64_t lus = 0;
};

Lu lire(LectureJson& lecture, std::string_view texte, std::set<std::string> sauter) {
  Releve r{lecture, texte, std::move(sauter), {}, {}, {}};
  Lu lu;
  lu.accepte = json::Json::sax_parse(lecture.debut(), lecture.fin(), &r, json::Json::input_format_t::json, true, false);
  lu.chaines = std::move(r.chaines);
  lu.sautes = std::move(r.sautes);
  lu.lus = lecture.lus();
  EXPECT_FALSE(lecture.echec());
  return lu;
}

TEST(LectureJson, EnjambeLesChainesDemandees) {
  // Longer than a buffer of the file, and than the parser's own steps.
  const std::string long_texte = [] {
    std::string s;
    for (int i = 0; i < 40'000; ++i) s += "ABCDEFGHIJ+/"[i % 12];
    return s;
  }();
  using Paires = std::vector<std::pair<std::string, std::string>>;
  struct Cas {
    const char* nom;
    std::string texte;
    std::set<std::string> sauter;
    bool accepte;
    Paires chaines;  // what the parser read
    Paires sautes;
  };
  const std::string entier =
      R"({"a":"court","b" : )" + std::string("\n\t\"") + long_texte + R"(","c":"x\/y\"","d":5,"e":"fin"})";
  const Cas cas[] = {
      {"rien à sauter", entier, {}, true, {{"a", "court"}, {"b", long_texte}, {"c", "x/y\""}, {"e", "fin"}}, {}},
      {"une longue chaîne, après des blancs",
       entier,
       {"b"},
       true,
       {{"a", "court"}, {"b", ""}, {"c", "x/y\""}, {"e", "fin"}},
       {{"b", long_texte}}},
      {"une chaîne avec échappements : lue comme d'habitude",
       entier,
       {"c"},
       true,
       {{"a", "court"}, {"b", long_texte}, {"c", "x/y\""}, {"e", "fin"}},
       {}},
      {"un nombre : rien de sauté, la suite lue",
       entier,
       {"d"},
       true,
       {{"a", "court"}, {"b", long_texte}, {"c", "x/y\""}, {"e", "fin"}},
       {}},
      {"chaîne vide", R"({"a":"","b":"y"})", {"a"}, true, {{"a", ""}, {"b", "y"}}, {{"a", ""}}},
      {"coupée dans la chaîne à sauter", R"({"a":"court","b":")" + long_texte, {"b"}, false, {{"a", "court"}}, {}},
  };
  test::RepertoireTemporaire dossier;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto fichier = FichierDeverse::creer(dossier.chemin(), "json");
    ASSERT_TRUE(fichier);
    ASSERT_TRUE(fichier->ajouter(c.texte));
    LectureJson du_fichier(*fichier);
    LectureJson de_la_memoire(c.texte);
    for (LectureJson* lecture : {&du_fichier, &de_la_memoire}) {
      const Lu lu = lire(*lecture, c.texte, c.sauter);
      EXPECT_EQ(lu.accepte, c.accepte);
      EXPECT_EQ(lu.chaines, c.chaines);
      EXPECT_EQ(lu.sautes, c.sautes);
      // Every byte went by, stepped over or read.
      EXPECT_EQ(lu.lus, c.texte.size());
    }
  }
}

}  // namespace
}  // namespace zarn
