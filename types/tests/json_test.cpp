/*
 * Pins down how JSON is written and read: the exact bytes of numbers and strings, the policies for
 * repeated keys, and the kind, byte offset and path reported when a text is refused. Most reading
 * cases go through both the unordered reader, whose objects come out with sorted keys, and the
 * ordered one, which keeps the document's order. For the writers, two slow reference functions,
 * texte_octet_par_octet and nombre_reference, compute the expected output for thousands of
 * generated inputs. The last test holds the lazy check arret_lecture against the strict reader.
 * The generators use fixed seeds, so a failure can be reproduced.
 */
#include "types/json.hpp"

#include <gtest/gtest.h>

#include "types/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace json = zarn::json;
using Genre = json::ErreurLecture::Genre;

// A finite number is written with a decimal point or an exponent, so it reads back as a float and
// not as an integer. Plain notation runs from 0.00001 up to just below 1e16, and scientific
// notation takes over outside that range, with an explicit plus sign for large values. JSON has no
// infinity or NaN, so these become null.
TEST(JsonEcrireNombre, FormeFixe) {
  struct Cas {
    double valeur;
    std::string attendu;
  };
  const std::vector<Cas> cas{
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.5, "0.5"},
      {1.0, "1.0"},
      {1000.0, "1000.0"},
      {-12.25, "-12.25"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {-0.00001, "-0.00001"},
      {0.000001, "1e-6"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {2.5e16, "2.5e+16"},
      {-2.5e16, "-2.5e+16"},
      {123456789012.5, "123456789012.5"},
      {1e300, "1e+300"},
      {1e-300, "1e-300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.attendu);
    EXPECT_EQ(json::ecrire_nombre(c.valeur), c.attendu);
    // The written form reads back to the same value.
    if (std::isfinite(c.valeur)) {
      auto relu = json::lire(c.attendu);
      ASSERT_TRUE(relu) << relu.error();
      EXPECT_EQ(relu->get<double>(), c.valeur);
      // The sign is compared apart because -0.0 equals 0.0, and the equality above would accept a
      // lost minus sign.
      EXPECT_EQ(std::signbit(relu->get<double>()), std::signbit(c.valeur));
    }
  }
}

// The digits must be the shortest that identify the 32-bit value. If 0.3f were first widened to a
// double, it would come out as 0.30000001192092896.
TEST(JsonEcrireNombre, Flottant32BitsAuPlusCourt) {
  struct Cas {
    float valeur;
    std::string attendu;
  };
  const std::vector<Cas> cas{{1.0f, "1.0"},
                             {0.3f, "0.3"},
                             {0.22f, "0.22"},
                             {1e-7f, "1e-7"},
                             {std::numeric_limits<float>::quiet_NaN(), "null"}};
  for (const auto& c : cas) EXPECT_EQ(json::ecrire_nombre_f32(c.valeur), c.attendu);
}

TEST(JsonEcrire, CompactNombresEtTextes) {
  struct Cas {
    std::string entree;
    std::string attendu;
  };
  // The input is parsed and written again, so the cases show what is normalised: spaces go, keys
  // are sorted, 1e2 becomes 100.0 because an exponent makes it a float, and \/ loses its
  // backslash. Byte 0x7F is written as it is, since JSON requires escapes for control characters
  // below 0x20 only.
  const std::vector<Cas> cas{
      {R"({ "b" : 1, "a" : [ true, false, null ] })", R"({"a":[true,false,null],"b":1})"},
      // Integers stay integers, floats carry their decimal.
      {"[800, 800.0, -5, 18446744073709551615, -9223372036854775808, 1e2, 1E-7]",
       "[800,800.0,-5,18446744073709551615,-9223372036854775808,100.0,1e-7]"},
      {R"(["é漢🙂", "\u00e9", "a\"b\\c", "\t\n\r\b\f", "\u0001\u001f", "\u007f", "\/"])",
       "[\"é漢🙂\",\"é\",\"a\\\"b\\\\c\",\"\\t\\n\\r\\b\\f\",\"\\u0001\\u001f\",\"\x7f\",\"/\"]"},
      {"{}", "{}"},
      {"[]", "[]"},
      {"\"\"", "\"\""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.entree);
    auto v = json::lire(c.entree);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(json::ecrire(*v), c.attendu);
  }
}

TEST(JsonEcrire, OctetsNonUtf8RemplacesSansEchec) {
  json::Json v = json::Json::object();
  // Each offending byte gets its own replacement character. C3 is not followed by a continuation
  // byte, so it is replaced and the parenthesis is kept; the encoded surrogate ED A0 80 yields
  // three. Keys are treated like values.
  v["a\xFF"] = std::string("x\xC3(y\xED\xA0\x80");
  EXPECT_EQ(json::ecrire(v), "{\"a\xEF\xBF\xBD\":\"x\xEF\xBF\xBD(y\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}");
}

TEST(JsonLireOrdonne, GardeLOrdreDuDocument) {
  auto v = json::lire_ordonne(R"({"zeta":1,"alpha":{"y":2,"b":3},"mu":[{"k":1,"a":2}]})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(json::ecrire(*v), R"({"zeta":1,"alpha":{"y":2,"b":3},"mu":[{"k":1,"a":2}]})");
  // The same content read without order comes back with its keys sorted, in nested objects too.
  auto trie = json::lire(R"({"zeta":1,"alpha":{"y":2,"b":3}})");
  ASSERT_TRUE(trie);
  EXPECT_EQ(json::ecrire(*trie), R"({"alpha":{"b":3,"y":2},"zeta":1})");
}

// When attendu is empty the text must be refused, with cle as the repeated key and chemin as the
// JSON pointer to the object that holds it, empty for the root. Pointers escape special characters
// but cle does not: inside the member a/b the path is /a~1b, while the key t~ is reported as
// written.
TEST(JsonLire, Doublons) {
  struct Cas {
    std::string texte;
    json::Doublons doublons;
    std::string attendu;  // the written value, or empty when refused
    std::string cle;
    std::string chemin;
  };
  const auto R = json::Doublons::Refuser;
  const auto G = json::Doublons::GarderDernier;
  // n distinct keys, then the rest: a large object's keys are looked up another way.
  const auto cles = [](int n, std::string_view suite) {
    std::string t = "{";
    for (int i = 0; i < n; ++i) t += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return t + std::string(suite) + "}";
  };
  const std::vector<Cas> cas{
      {cles(15, R"(,"k0":1)"), R, "", "k0", ""},
      {cles(16, R"(,"k0":1)"), R, "", "k0", ""},
      {cles(40, R"(,"k39":1)"), R, "", "k39", ""},
      {cles(40, R"(,"x":1,"k7":1)"), R, "", "k7", ""},
      {"{\"o\":" + cles(30, R"(,"z":{"k1":1,"k1":2})") + "}", R, "", "k1", "/o/z"},
      {R"({"a":1,"a":1})", R, "", "a", ""},
      {R"({"a":1,"b":{"c":[{"x":1,"x":2}]}})", R, "", "x", "/b/c/0"},
      {R"({"a/b":{"t~":1,"t~":2}})", R, "", "t~", "/a~1b"},
      {R"({"a":{"b":1},"a":[]})", R, "", "a", ""},
      {R"({"a":1,"b":2,"a":3})", G, R"({"a":3,"b":2})", "", ""},
      {R"({"a":{"x":1},"a":{"y":2}})", G, R"({"a":{"y":2}})", "", ""},
      // The same key in two different objects is no duplicate.
      {R"({"a":{"k":1},"b":{"k":2}})", R, R"({"a":{"k":1},"b":{"k":2}})", "", ""},
      {R"([{"k":1},{"k":2}])", R, R"([{"k":1},{"k":2}])", "", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    auto v = json::lire_detail(c.texte, c.doublons);
    auto o = json::lire_ordonne_detail(c.texte, c.doublons);
    if (c.attendu.empty()) {
      // Takes the errors of both readers in turn. A reader that accepted the text contributes a
      // null pointer, which the assertion stops on before it is dereferenced.
      for (const json::ErreurLecture* e : {v ? nullptr : &v.error(), o ? nullptr : &o.error()}) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->genre, Genre::Doublon);
        EXPECT_EQ(e->cle, c.cle);
        EXPECT_EQ(e->chemin, c.chemin);
        EXPECT_NE(e->message.find("« " + c.cle + " » en double"), std::string::npos) << e->message;
      }
      ASSERT_FALSE(json::lire(c.texte, c.doublons));
    } else {
      ASSERT_TRUE(v) << v.error().message;
      ASSERT_TRUE(o) << o.error().message;
      // Just the unordered result is compared here. The place that a repeated key takes in an
      // ordered document is checked by the next test.
      EXPECT_EQ(json::ecrire(*v), c.attendu);
    }
  }
}

TEST(JsonLire, DoublonGardeLaPlaceDuPremierEnOrdonne) {
  // Twenty further keys make the object large enough to go through the other way of looking up
  // keys, and the repeated key must behave there as it does in a small object.
  std::string grand = R"({"a":1)", grand_attendu = R"({"a":3)";
  for (int i = 0; i < 20; ++i) {
    grand += ",\"k" + std::to_string(i) + "\":0";
    grand_attendu += ",\"k" + std::to_string(i) + "\":0";
  }
  // The last value replaces the first one where that stood: a stays in front of b although its
  // final value 3 comes at the end of the text.
  const std::pair<std::string, std::string> cas[] = {
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {grand + R"(,"a":3})", grand_attendu + "}"},
  };
  for (const auto& [texte, attendu] : cas) {
    auto o = json::lire_ordonne(texte, json::Doublons::GarderDernier);
    ASSERT_TRUE(o) << texte;
    EXPECT_EQ(json::ecrire(*o), attendu);
  }
}

TEST(JsonLire, GarderTousLaissePasserChaqueOccurrence) {
  // An ordered document keeps every member in order, for a record reader to judge; an unordered
  // one can hold a key once and keeps the last.
  const std::string texte = R"({"a":1,"b":{"c":2,"c":3},"a":4})";
  auto o = json::lire_ordonne(texte, json::Doublons::GarderTous);
  ASSERT_TRUE(o);
  EXPECT_EQ(json::ecrire(*o), R"({"a":1,"b":{"c":2,"c":3},"a":4})");
  auto v = json::lire(texte, json::Doublons::GarderTous);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::ecrire(*v), R"({"a":4,"b":{"c":3}})");
}

// A rule can decide for each object from its path. The inner object here is /fiches/0/champs, so
// its second age wins, whereas a repeated nom in /fiches/0 is refused.
TEST(JsonLire, RegleDeDoublonsParObjet) {
  // Text maps under "champs" keep the last value; every other object refuses a repeat.
  const json::RegleDoublons regle = [](std::string_view chemin) {
    return chemin.ends_with("/champs") ? json::Doublons::GarderDernier : json::Doublons::Refuser;
  };
  auto v = json::lire_ordonne_detail(R"({"fiches":[{"nom":"Rin","champs":{"age":"1","age":"2"}}]})", regle);
  ASSERT_TRUE(v) << v.error().message;
  EXPECT_EQ(json::ecrire(*v), R"({"fiches":[{"nom":"Rin","champs":{"age":"2"}}]})");
  auto e = json::lire_detail(R"({"fiches":[{"nom":"Rin","nom":"Kael","champs":{}}]})", regle);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().chemin, "/fiches/0");
  EXPECT_EQ(e.error().cle, "nom");
}

TEST(JsonLire, MarquerLaisseLaCleAuLecteur) {
  // Each key given twice holds the marker, wherever it stands and however often it is repeated;
  // every other key keeps its value, and nothing is refused.
  const struct {
    const char* texte;
    // Compared with the output of the unordered reader, so the keys of the rows stand in sorted
    // order.
    const char* ecrit;                  // the marker is written as null
    std::vector<const char*> marquees;  // JSON pointers of the marked keys
  } cas[] = {
      {R"({"a":1,"b":2,"a":3})", R"({"a":null,"b":2})", {"/a"}},
      {R"({"a":1,"a":2,"a":3})", R"({"a":null})", {"/a"}},
      {R"({"a":{"x":1},"a":{"y":[1,2]},"b":{"k":1,"k":2}})", R"({"a":null,"b":{"k":null}})", {"/a", "/b/k"}},
      {R"([{"k":1,"k":2},{"k":3}])", R"([{"k":null},{"k":3}])", {"/0/k"}},
      {R"({"a":{"k":1},"b":{"k":2}})", R"({"a":{"k":1},"b":{"k":2}})", {}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    auto v = json::lire_detail(c.texte, json::Doublons::Marquer);
    auto o = json::lire_ordonne_detail(c.texte, json::Doublons::Marquer);
    ASSERT_TRUE(v) << v.error().message;
    ASSERT_TRUE(o) << o.error().message;
    EXPECT_EQ(json::ecrire(*v), c.ecrit);
    // A written null could also be an ordinary null, so en_double is asked about each pointer, in
    // both kinds of document.
    for (const char* p : c.marquees) {
      EXPECT_TRUE(json::en_double(v->at(json::Json::json_pointer(p)))) << p;
      EXPECT_TRUE(json::en_double(o->at(json::JsonOrdonne::json_pointer(p)))) << p;
    }
  }
  // The ordered document keeps the marked key where it first stood.
  auto o = json::lire_ordonne(R"({"z":1,"a":2,"z":3})", json::Doublons::Marquer);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->begin().key(), "z");
  EXPECT_FALSE(json::en_double((*o)["a"]));
}

TEST(JsonLire, DoublonPlaceParSonOctet) {
  const std::string texte = R"({"a":1, "a":2})";
  // No policy is passed, and the repeat is refused: that is the default. The second key opens at
  // byte 8 and closes at byte 10, so the reported offset is 11.
  auto e = json::lire_detail(texte);
  ASSERT_FALSE(e);
  // Just after the closing quote of the second key.
  EXPECT_EQ(e.error().octet, texte.rfind("\"a\"") + 3);
  EXPECT_EQ(e.error().message, "clé « a » en double à la racine (octet 11)");
}

// Offsets count bytes from 0. An empty message in a row means that its wording is not compared,
// although the reader must still give one.
TEST(JsonLire, TextesRefuses) {
  struct Cas {
    std::string texte;
    Genre genre;
    std::size_t octet;
    std::string message;
  };
  // The offset depends on the kind of fault. A syntax error points at the byte that could not
  // continue the text, so [1,tru] inside {"a":...} gives 11, the closing bracket; a truncated text
  // gives its length. An excessive number and a bad UTF-8 sequence point at their start, hence 8
  // for the cut sequence after ok. The rows with a null byte pass an explicit length, because a
  // plain literal would end there.
  const std::vector<Cas> cas{
      {"{} x", Genre::Suite, 3, "caractères en trop après le document JSON à l'octet 3"},
      {"[1]]", Genre::Suite, 3, "caractères en trop après le document JSON à l'octet 3"},
      {"1 2", Genre::Suite, 2, "caractères en trop après le document JSON à l'octet 2"},
      {std::string("{}\0", 3), Genre::Suite, 2, ""},
      {std::string("1\0", 2), Genre::Suite, 1, ""},
      {std::string("[1,\0]", 5), Genre::Syntaxe, 3, "JSON mal formé à l'octet 3 : caractère nul"},
      {std::string("\"a\0\"", 4), Genre::Syntaxe, 2, ""},
      {"", Genre::Syntaxe, 0, "document JSON vide"},
      {" \n\t ", Genre::Syntaxe, 4, "document JSON vide"},
      {"{\"a\":[1,tru]}", Genre::Syntaxe, 11, "JSON mal formé à l'octet 11 près de « \":[1,tru]} » (dans /a)"},
      {"[1,2", Genre::Syntaxe, 4, "JSON mal formé à la fin du texte"},
      {"{'a':1}", Genre::Syntaxe, 1, ""},
      {"[1,]", Genre::Syntaxe, 3, ""},
      {"[01]", Genre::Syntaxe, 2, ""},
      {"/* x */ 1", Genre::Syntaxe, 0, ""},
      {"\"a\nb\"", Genre::Syntaxe, 2, ""},
      {"\"\\ud800\"", Genre::Syntaxe, 7, ""},
      {"\xEF\xBB\xBF{}", Genre::Syntaxe, 0, ""},
      {"1e400", Genre::Nombre, 0, "nombre hors des limites d'un flottant 64 bits à l'octet 0 : « 1e400 »"},
      {"[-1e309]", Genre::Nombre, 1, ""},
      {"\"\xFF\"", Genre::Utf8, 1, "texte UTF-8 invalide à l'octet 1"},
      {"\"\xC0\xAF\"", Genre::Utf8, 1, ""},            // overlong
      {"\"\xED\xA0\x80\"", Genre::Utf8, 1, ""},        // surrogate
      {"\"\xF4\x90\x80\x80\"", Genre::Utf8, 1, ""},    // above U+10FFFF
      {"{\"a\":\"ok\xE2\x82\"}", Genre::Utf8, 8, ""},  // cut sequence
      {"{\"\xFE\":1}", Genre::Utf8, 2, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    auto e = json::lire_detail(c.texte);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().genre, c.genre) << e.error().message;
    EXPECT_EQ(e.error().octet, c.octet) << e.error().message;
    if (!c.message.empty()) {
      EXPECT_EQ(e.error().message, c.message);
    }
    EXPECT_FALSE(e.error().message.empty());
    EXPECT_FALSE(json::lire_ordonne(c.texte));
  }
}

// Covers what the strict reader must still allow: white space around the document, a bare scalar
// as the whole document, a surrogate pair escape and the largest finite double.
TEST(JsonLire, TextesAcceptes) {
  const std::vector<std::string> cas{" \t\r\n{\"a\":[1,{\"b\":null}]} \n",
                                     "0",
                                     "-0.0",
                                     "\"\"",
                                     "true",
                                     "null",
                                     "\"é\\u00e9\\ud83d\\ude42\"",
                                     "1.7976931348623157e308"};
  for (const auto& c : cas) {
    SCOPED_TRACE(c);
    auto v = json::lire(c);
    EXPECT_TRUE(v) << v.error();
  }
}

TEST(JsonLire, ProfondeurBornee) {
  const auto imbrique = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  // A value 200 levels deep reads; one far deeper is refused instead of exhausting the stack.
  auto v = json::lire("{\"inconnu\":" + imbrique(200) + ",\"a\":1}");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)["a"], 1);
  // The limit is inclusive: exactly PROFONDEUR_MAX levels are accepted, and one more is refused
  // with its own kind of error.
  EXPECT_TRUE(json::lire(imbrique(json::PROFONDEUR_MAX)));
  auto e = json::lire_detail(imbrique(json::PROFONDEUR_MAX + 1));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().genre, Genre::Profondeur);
  EXPECT_FALSE(json::lire_detail(std::string(2'000'000, '[')));
}

// The way a number is spelled decides its type: 3 is an integer, while 3.0 and 1e2 are floats
// although their values are whole. The last one does not fit a signed 64-bit integer and has to be
// held as unsigned.
TEST(JsonLire, EntiersEtFlottantsDistincts) {
  auto v = json::lire("[3, 3.0, 1e2, -7, 18446744073709551615]");
  ASSERT_TRUE(v);
  EXPECT_TRUE((*v)[0].is_number_integer());
  EXPECT_TRUE((*v)[1].is_number_float());
  EXPECT_TRUE((*v)[2].is_number_float());
  EXPECT_TRUE((*v)[3].is_number_integer());
  EXPECT_TRUE((*v)[4].is_number_unsigned());
}

TEST(JsonEcrireTexte, Echappement) { EXPECT_EQ(json::ecrire_texte("é\x01\t\"\\"), "\"é\\u0001\\t\\\"\\\\\""); }

TEST(JsonEcrireTexte, CaracteresAEchapperAToutePlace) {
  // Plain runs are copied by blocks: a character to escape or a multi-byte one must be seen
  // wherever it falls, across the blocks and in the tail.
  struct Echappe {
    std::string texte;
    std::string ecrit;
    // True when the text can be put between quotes unchanged. That holds for 0x7F and for é, but
    // not for a stray 0xFF, which needs no backslash yet is replaced.
    bool sans_echappement;
  };
  const Echappe echappes[] = {{"\"", "\\\"", false},          {"\\", "\\\\", false},  {"\n", "\\n", false},
                              {"\x1f", "\\u001f", false},     {"\x7f", "\x7f", true}, {"é", "é", true},
                              {"\xff", "\xEF\xBF\xBD", false}};
  // The lengths count the plain letters around the special piece and fall on both sides of 16.
  // Different letters before and after it would reveal a run copied to the wrong side.
  for (std::size_t longueur : {0u, 7u, 15u, 16u, 17u, 40u}) {
    for (std::size_t place = 0; place <= longueur; place += 3) {
      for (const auto& s : echappes) {
        const std::string texte = std::string(place, 'a') + s.texte + std::string(longueur - place, 'b');
        std::string attendu(1, '"');
        attendu.append(place, 'a').append(s.ecrit).append(longueur - place, 'b').push_back('"');
        EXPECT_EQ(json::ecrire_texte(texte), attendu) << longueur << " " << place;
        EXPECT_EQ(json::sans_echappement(texte), s.sans_echappement) << longueur << " " << place;
      }
    }
  }
}

namespace {

// One byte at a time, as the writer did before it took runs of accented text whole.
std::string texte_octet_par_octet(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    // The cast matters because char may be signed: a byte such as 0xC3 would then be negative, and
    // the comparison with 0x80 would fail.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // A length of 0 means that no well-formed sequence starts here. One replacement is then
      // written and the loop advances by a single byte, so that the next byte is judged afresh; a
      // valid sequence is copied whole.
      const std::size_t n = zarn::utf8::longueur_sequence(s, i);
      out += n == 0 ? std::string("\xEF\xBF\xBD") : std::string(s.substr(i, n));
      i += n == 0 ? 1 : n;
      continue;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '\b')
      out += "\\b";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\f')
      out += "\\f";
    else if (c == '\r')
      out += "\\r";
    else if (c < 0x20)
      out += std::string("\\u00") + HEX[c >> 4] + HEX[c & 0xF];
    else
      out += static_cast<char>(c);
    ++i;
  }
  return out + "\"";
}

}  // namespace

TEST(JsonEcrireTexte, SequencesMultiOctetsAToutePlace) {
  // Well-formed and broken sequences at every offset around the 16-byte blocks: cut by a block's
  // end, cut by the text's end, overlong, surrogates, beyond U+10FFFF, lone continuation bytes.
  const std::vector<std::string> morceaux{"é",
                                          "’",
                                          "🙂",
                                          "\xC3",
                                          "\xE2\x80",
                                          "\xF0\x9F\x99",
                                          "\xC0\x80",
                                          "\xC1\xBF",
                                          "\xE0\x80\x80",
                                          "\xED\xA0\x80",
                                          "\xF4\x90\x80\x80",
                                          "\xF5\x80\x80\x80",
                                          "\x80",
                                          "\xBF\xBF",
                                          "\xFF",
                                          "é\"",
                                          "\x1f€",
                                          "\x7f",
                                          "\xE0\xA0\x80",
                                          "\xED\x9F\xBF",
                                          "\xF0\x90\x80\x80",
                                          "\xF4\x8F\xBF\xBF",
                                          "\xE0\x9F\xBF",
                                          "\xF0\x8F\xBF\xBF",
                                          "ééééééééé",
                                          "’’’’’’",
                                          "🙂🙂🙂🙂🙂",
                                          "é\xE2\x80é",
                                          "\xC3\n"};
  // Up to 34 letters in front move each piece through all offsets of a 16-byte block, twice over.
  // With nothing behind it, the piece also meets the end of the text.
  for (std::size_t avant = 0; avant <= 34; ++avant) {
    for (std::size_t apres : {0u, 1u, 2u, 15u, 17u}) {
      for (const auto& m : morceaux) {
        const std::string texte = std::string(avant, 'a') + m + std::string(apres, 'b');
        // PrintToString is used because many pieces are not valid UTF-8 and would garble the
        // trace.
        SCOPED_TRACE(testing::Message() << avant << " " << apres << " " << testing::PrintToString(m));
        const std::string attendu = texte_octet_par_octet(texte);
        EXPECT_EQ(json::ecrire_texte(texte), attendu);
        // Ties the predicate to the writer: it must be true exactly when the output is the input
        // between quotes, with nothing escaped or replaced.
        EXPECT_EQ(json::sans_echappement(texte), attendu == "\"" + texte + "\"");
      }
    }
  }
}

TEST(JsonEcrireTexte, TextesMelangesCommeOctetParOctet) {
  // Long texts mixing every kind of byte, drawn from a fixed seed: the runs, the escapes and the
  // replacements land where the byte-by-byte writer puts them.
  const std::vector<std::string> briques{"mot ", "l'épée ",  "aujourd’hui", "\n",   "\"", "\\",           "\t",
                                         "🙂", "\xE2\x80", "\xFF",        "\x01", "ü",  "\xED\xBF\xBF", "€"};
  std::uint32_t graine = 7;
  for (int essai = 0; essai < 200; ++essai) {
    std::string texte;
    // Gives texts of 0 to 39 pieces, each count being tried five times over the 200 rounds.
    const int nombre = essai % 40;
    for (int k = 0; k < nombre; ++k) {
      // Unsigned arithmetic wraps by definition, so the sequence is the same on each platform. The
      // index is taken from the upper bits because the low bits of such a generator repeat after a
      // short cycle.
      graine = graine * 1103515245u + 12345u;
      texte += briques[(graine >> 16) % briques.size()];
    }
    SCOPED_TRACE(testing::PrintToString(texte));
    const std::string attendu = texte_octet_par_octet(texte);
    EXPECT_EQ(json::ecrire_texte(texte), attendu);
    EXPECT_EQ(json::sans_echappement(texte), attendu == "\"" + texte + "\"");
  }
}

namespace {

// The number form as first written, through strings and atoi: the writer on the stack must lay
// out every value the same way.
template <class F>
std::string nombre_reference(F v) {
  // Has to come first: to_chars spells infinities and NaN as words, without the exponent that the
  // code below looks for.
  if (!std::isfinite(v)) return "null";
  std::string out;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  if (!s.empty() && s[0] == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const auto e_pos = s.find('e');
  std::string chiffres;
  for (char c : s.substr(0, e_pos))
    if (c != '.') chiffres += c;
  // The exponent arrives with its sign and padding, such as +03, and atoi accepts both and returns
  // 3.
  const int exposant = std::atoi(std::string(s.substr(e_pos + 1)).c_str());
  // These bounds are the switch between the two notations, so 1e-5 and 1e15 are still plain while
  // 1e-6 and 1e16 are not.
  if (exposant >= -5 && exposant <= 15) {
    // With exponent -5 there are four zeros after the point before the digits start: 12345 becomes
    // 0.000012345.
    if (exposant < 0) return out + "0." + std::string(static_cast<std::size_t>(-exposant - 1), '0') + chiffres;
    const auto entiers = static_cast<std::size_t>(exposant) + 1;
    // Whole numbers are filled up with zeros and given a .0, so the digit 1 with exponent 3
    // becomes 1000.0.
    if (chiffres.size() <= entiers) return out + chiffres + std::string(entiers - chiffres.size(), '0') + ".0";
    return out + chiffres.substr(0, entiers) + "." + chiffres.substr(entiers);
  }
  // Scientific notation with the exponent rewritten without padding: the digits 15 and exponent -7
  // give 1.5e-7, and a single digit gets no point.
  out += chiffres[0];
  if (chiffres.size() > 1) out += "." + chiffres.substr(1);
  return out + (exposant < 0 ? "e-" : "e+") + std::to_string(std::abs(exposant));
}

}  // namespace

TEST(JsonEcrireNombre, CommeLaFormeDeReference) {
  // The fixed values include both sides of the notation limits, such as 1e-5 against 9.999999e-6
  // and 9.999999999999998e15 against 1e16, which random patterns would hardly ever hit.
  std::vector<double> valeurs{0.0,         -0.0,
                              1e-5,        9.999999e-6,
                              1e15,        9.999999999999998e15,
                              1e16,        1e-300,
                              5e-324,      1.7976931348623157e308,
                              -2.5e-7,     123456789012345.6,
                              0.1,         1.0 / 3.0,
                              1e100,       std::numeric_limits<double>::infinity(),
                              std::nan("")};
  // Bit patterns drawn from a fixed seed cover every exponent, sign and digit count.
  std::uint64_t graine = 88172645463325252ull;
  for (int k = 0; k < 20000; ++k) {
    graine ^= graine << 13;
    graine ^= graine >> 7;
    graine ^= graine << 17;
    double v;
    // Copies the bits without converting the number, so the patterns can also be subnormal,
    // infinite or NaN.
    std::memcpy(&v, &graine, sizeof v);
    valeurs.push_back(v);
    // The shift leaves 24 bits, so these are exact multiples of 1/1024 from 0 up to just below
    // 16384, with far fewer digits than the raw patterns.
    valeurs.push_back(static_cast<double>(static_cast<std::int64_t>(graine >> 40)) / 1024.0);  // map coordinates
  }
  for (const double v : valeurs) {
    const std::string attendu = nombre_reference(v);
    ASSERT_EQ(json::ecrire_nombre(v), attendu) << v;
    // The string starts out non-empty to show that ajouter_nombre appends and does not overwrite.
    std::string ajoute = "x";
    json::ajouter_nombre(ajoute, v);
    ASSERT_EQ(ajoute, "x" + attendu) << v;
    const auto f = static_cast<float>(v);
    ASSERT_EQ(json::ecrire_nombre_f32(f), nombre_reference(f)) << f;
  }
}

// The lazy check stops where the strict reader does, and never reads past the first fault: a
// bad byte further on is not even seen.
TEST(JsonArretLecture, SArreteOuLeLecteurStrictSArrete) {
  // The second member is the byte where reading stops, or nullopt when the text can be read to its
  // end. A repeated key does not stop the lazy check, and with one level too many it stops on the
  // bracket that opens that level, whose offset is PROFONDEUR_MAX.
  const std::vector<std::pair<std::string, std::optional<std::size_t>>> cas{
      {R"({"a":[1,{"b":null}]})", std::nullopt},
      {" [1, 2] \n", std::nullopt},
      {R"({"a":1,"a":2})", std::nullopt},
      {"{\"a\":[1,tru]}", 11},
      {"[1,2", 4},
      {"{} x", 3},
      {std::string("{}\0", 3), 2},
      {std::string("[1,\0]", 5), 3},
      {"1e400", 0},
      {"[-1e309]", 1},
      {"\"\xFF\"", 1},
      {"\xEF\xBB\xBF{}", 0},
      {"[1,tru] \xFF", 6},
      {std::string(json::PROFONDEUR_MAX, '[') + std::string(json::PROFONDEUR_MAX, ']'), std::nullopt},
      {std::string(json::PROFONDEUR_MAX + 1, '[') + std::string(json::PROFONDEUR_MAX + 1, ']'), json::PROFONDEUR_MAX},
  };
  for (const auto& [texte, arret] : cas) {
    SCOPED_TRACE(texte.substr(0, 40));
    EXPECT_EQ(json::arret_lecture(texte), arret);
    // Keeping the last value stops the strict reader from refusing repeated keys, which the lazy
    // check lets through, so both must agree on whether the text is readable.
    const auto strict = json::lire_detail(texte, json::Doublons::GarderDernier);
    EXPECT_EQ(strict.has_value(), !arret.has_value());
    // Offsets are not compared for UTF-8 faults, since the strict reader may report a bad byte
    // lying beyond the point where the lazy check has already stopped, as in the row where 0xFF
    // follows a misspelt literal.
    if (!strict && strict.error().genre != Genre::Utf8) {
      EXPECT_EQ(strict.error().octet, arret);
    }
  }
}
