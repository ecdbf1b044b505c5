// The one-pass reader must never accept what the strict reader refuses, nor read a record
// differently; where it gives up, the strict reader's answer is the one given.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "serveur/carte_monde/lecture.hpp"

namespace zarn::carte_monde {
namespace {

// Wraps one element in a one-item array under cle. The element is pasted as it stands, so a case
// can pass broken JSON.
std::string dans(std::string_view cle, std::string_view element) {
  return "{\"" + std::string(cle) + "\":[" + std::string(element) + "]}";
}

// The zone already has its name and points, so champ alone decides the outcome; a champ that names
// "nom" again makes a duplicate key.
std::string zone_avec(std::string_view champ) {
  return dans("zones", R"({"nom":"z","points":[[0,0]],)" + std::string(champ) + "}");
}

// n opening brackets, then n closing ones: profond(2) gives [[]].
std::string profond(int n) {
  return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']');
}

// directe: the one-pass reader is expected to take the document itself (a plain document must
// not fall back to the slow reader unnoticed).
struct Cas {
  // A std::string and not a C string: some cases hold a NUL byte, and their length has to count
  // it.
  std::string texte;
  // False says only that the one-pass reader must return no map; the strict reader may then refuse
  // the text or accept it.
  bool directe;
};

const std::vector<Cas>& cas() {
  // Many rows sit on either side of a limit. fond is a signed 64-bit integer, so
  // 9223372036854775808 is one too many, while largeur is a double and takes 30 digits. couleur
  // passes at 255 and not at 256. An unknown key is skipped with its value: a key repeated inside
  // that value passes, one repeated in the record itself does not. An enum is a string or an
  // object whose single key is the name, with null as value. Unknown names pass for biome, symbole
  // and a path's genre, but not for a stamp's genre or for caches.
  static const std::vector<Cas> tous = {
      {R"({})", true},
      {" \t\r\n{ \"largeur\" : 800 , \"hauteur\":\t600 } \n", true},
      {R"({"largeur":-0})", true},
      {R"({"largeur":-0.0})", true},
      {R"({"largeur":0})", true},
      {R"({"largeur":1e2,"hauteur":1E+2})", true},
      {R"({"largeur":1.5e-3,"hauteur":0.1})", true},
      {R"({"largeur":123456789012345678901234567890})", true},
      {R"({"largeur":18446744073709551615,"hauteur":18446744073709551616})", true},
      {R"({"largeur":-9223372036854775808,"hauteur":-9223372036854775809})", true},
      {R"({"largeur":1.7976931348623157e308,"hauteur":4.9e-324})", true},
      {R"({"largeur":2.2250738585072014e-308})", true},
      {R"({"largeur":1e-400})", false},
      {R"({"largeur":1e400})", false},
      {R"({"largeur":-1e309})", false},
      {R"({"fond":-9223372036854775808,"image":9223372036854775807,"style":null})", true},
      {R"({"fond":9223372036854775808})", false},
      {R"({"fond":-9223372036854775809})", false},
      {R"({"fond":-0})", true},
      {R"({"fond":1.0})", false},
      {R"({"fond":1e2})", false},
      {R"({"largeur":01})", false},
      {R"({"largeur":1.})", false},
      {R"({"largeur":.5})", false},
      {R"({"largeur":+1})", false},
      {R"({"largeur":-})", false},
      {R"({"largeur":1e})", false},
      {R"({"largeur":1e+})", false},
      {R"({"largeur":1x})", false},
      {R"({"largeur":null})", false},
      {R"({"largeur":"800"})", false},
      {zone_avec(R"("couleur":-0)"), true},
      {zone_avec(R"("couleur":255)"), true},
      {zone_avec(R"("couleur":256)"), false},
      {zone_avec(R"("couleur":-1)"), false},
      {zone_avec(R"("couleur":0.0)"), false},
      {zone_avec(R"("couleur":null)"), false},
      {zone_avec(R"("fiche_id":null,"periode":{"de":null,"a":-5,"autre":[1,{"x":2,"x":3}]})"), true},
      {zone_avec(R"("periode":{"de":1,"de":2})"), false},
      {zone_avec(R"("periode":null)"), false},
      {zone_avec(R"("biome":{"foret":null})"), true},
      {zone_avec(R"("biome":{"foret":null,"mer":null})"), false},
      {zone_avec(R"("biome":{"foret":null,"foret":null})"), false},
      {zone_avec(R"("biome":{"foret":{}})"), false},
      {zone_avec(R"("biome":{})"), false},
      {zone_avec(R"("biome":"for\u0065t")"), true},
      {zone_avec(R"("biome":"inconnu")"), true},
      {zone_avec(R"("nom":"double")"), false},
      {zone_avec(R"("autre":1,"autre":2)"), false},
      {zone_avec(R"("autre":{"a":1,"a":2})"), true},
      {zone_avec(R"("n\u006fm":"deux")"), false},
      {dans("zones", R"({"n\u006fm":"echappe","points":[]})"), false},
      {dans("zones", R"({"points":[]})"), false},
      {dans("zones", R"({"nom":"a","points":[[1,2],[3]]})"), false},
      {dans("zones", R"({"nom":"a","points":[[1,2,3]]})"), false},
      {dans("zones", R"({"nom":"a","points":[["1",2]]})"), false},
      {dans("zones", R"({"nom":"a","points":[[1,2],]})"), false},
      {dans("zones", R"({"nom":"a","points":[[1,2]],})"), false},
      {dans("zones", R"("pas un objet")"), false},
      // Texts: escapes, raw UTF-8, what JSON refuses in a string.
      {dans("notes", R"({"texte":"\" \\ \/ \b \f \n \r \t","x":1,"y":2})"), true},
      {dans("notes", R"({"texte":"\u00e9\u00E9 \ud83d\ude00 \u0000","x":1,"y":2})"), true},
      {dans("notes", R"({"texte":"\ud83d","x":1,"y":2})"), false},
      {dans("notes", R"({"texte":"\ud83d\u0041","x":1,"y":2})"), false},
      {dans("notes", R"({"texte":"\ude00","x":1,"y":2})"), false},
      {dans("notes", R"({"texte":"\x","x":1,"y":2})"), false},
      {dans("notes", R"({"texte":"\u12","x":1,"y":2})"), false},
      {dans("notes", "{\"texte\":\"Région « é »\",\"x\":1,\"y\":2}"), true},
      {dans("notes", "{\"texte\":\"a\tb\",\"x\":1,\"y\":2}"), false},
      {dans("notes", "{\"texte\":\"\xC3\x28\",\"x\":1,\"y\":2}"), false},
      {dans("notes", "{\"texte\":\"\xED\xA0\x80\",\"x\":1,\"y\":2}"), false},
      {dans("notes", R"({"texte":"sans fin)"), false},
      // The document around the map.
      {"", false},
      {"   ", false},
      {"\xEF\xBB\xBF{}", false},
      {std::string("{}\0", 3), false},
      {std::string("{\"largeur\":1\0}", 14), false},
      {R"({} x)", false},
      {R"({}{})", false},
      {R"([])", false},
      {R"(null)", false},
      {R"({"largeur":1,"largeur":1})", false},
      {R"({"autre":nul})", false},
      {R"({"autre":nulll})", false},
      {R"({"autre":tru})", false},
      {R"({"autre":[true,false,null,"\u00e9",-1.5e3,{"a":{"b":[]}}]})", true},
      {"{\"autre\":" + profond(200) + ",\"largeur\":800}", true},
      {"{\"autre\":" + profond(400) + ",\"largeur\":800}", false},
      {"{\"autre\":" + profond(1200) + "}", false},
      {"{\"autre\":" + profond(20) + "", false},
      // The other records.
      {dans("chemins", R"({"genre":{"riviere":null},"nom":"c","fiche_id":3,"points":[],"periode":{}})"), true},
      {dans("chemins", R"({"genre":"autoroute","points":[]})"), true},
      {dans("chemins", R"({"nom":null,"points":[]})"), false},
      {dans("terrains", R"({"biome":"plaines","rayon":2,"points":[[0,0]]})"), true},
      {dans("terrains", R"({"rayon":1,"points":[]})"), false},
      {dans("tampons", R"({"genre":"sapin","x":1,"y":1,"taille":1.5})"), true},
      {dans("tampons", R"({"genre":"pin","x":1,"y":1,"taille":1})"), false},
      {dans("tampons", R"({"genre":"sapin","x":1,"y":1})"), false},
      {dans("reperes", R"({"nom":"a","x":1,"y":2,"symbole":{"ville":null},"periode":{"a":3}})"), true},
      {dans("reperes", R"({"nom":"a","x":1,"y":2,"symbole":"fontaine"})"), true},
      {dans("reperes", R"({"nom":"a","x":1,"y":2,"symbole":{"ville":{}}})"), false},
      {dans("reperes", R"({"nom":"a","y":1})"), false},
      {dans("etiquettes", R"({"texte":"t","x":1,"y":2,"taille":7,"angle":-12.5,"courbe":0.25})"), true},
      {dans("etiquettes", R"({"texte":"t","x":1,"y":2,"taille":2.0})"), false},
      {R"({"echelle":{"a":[0,0],"b":[10,0],"distance":5,"unite":"lieues"}})", true},
      {R"({"echelle":{"a":[0,0],"b":[10,0],"distance":5}})", true},
      {R"({"echelle":null})", true},
      {R"({"echelle":{"a":[0,0],"b":[10,0],"distance":5,"unite":null}})", false},
      {R"({"echelle":{"a":[0,0],"distance":5}})", false},
      {R"({"caches":["regions","encre","regions"]})", true},
      {R"({"caches":["calques"]})", false},
      {R"({"caches":[{"notes":null}]})", true},
      {R"({"traits":[[[1,2],[3,4]],[]],"brouillard":[[[0,0]]]})", true},
      {R"({"traits":[[1,2]]})", false},
      {R"({"traits":null})", false},
      // Propositions: the kind may come last; the objects of the other kinds are still the map's.
      {dans("propositions",
            R"({"repere":{"nom":"a","x":1,"y":1,"symbole":{"ville":{}}},"pourquoi":"p","sorte":"repere"})"),
       true},
      {dans("propositions", R"({"sorte":"etiquette","etiquette":{"texte":"t","x":1,"y":1}})"), true},
      {dans("propositions", R"({"sorte":"style","style":"parchemin","consigne":"c","repere":{"nom":"a","x":1,"y":1}})"),
       true},
      {dans("propositions", R"({"sorte":"style","style":"ia","repere":"pas un repère"})"), false},
      {dans("propositions", R"({"sorte":"style","style":"ia","etiquette":{"texte":"t","texte":"u"}})"), false},
      {dans("propositions", R"({"sorte":"style","style":"ia","repere":{"periode":{"de":1,"de":2}}})"), false},
      {dans("propositions", R"({"sorte":"repere","style":3,"repere":{"nom":"a","x":1,"y":1}})"), false},
      {dans("propositions", R"({"sorte":"Repere","repere":{"nom":"a","x":1,"y":1}})"), false},
      {dans("propositions", R"({"repere":{"nom":"a","x":1,"y":1}})"), false},
      {dans("propositions", R"({"sorte":"style"})"), false},
      {dans("propositions", R"({"sorte":"repere","sorte":"repere","repere":{"nom":"a","x":1,"y":1}})"), false},
  };
  return tous;
}

// What the map reader answers: the record and its written form, or the refusal.
std::string reponse(const tl::expected<CarteMonde, RefusCarte>& r) {
  // The prefix carries the syntaxe flag into the text, so two refusals match only when both their
  // kind and their message do.
  if (!r) return std::string(r.error().syntaxe ? "syntaxe: " : "forme: ") + r.error().message;
  return ecrire_carte_monde_json(*r);
}

// Each text goes through both readers separately, then through lire_carte_monde_json. The separate
// calls show which reader can take the text; the last one shows that the choice between them does
// not change the answer.
TEST(LectureDirecteCarte, MemeReponseQueLeLecteurStrict) {
  for (const auto& c : cas()) {
    const auto stricte = lire_carte_stricte(c.texte);
    const auto directe = lire_carte_directe(c.texte);
    // This fails in both directions: when a plain text falls back to the strict reader, and when
    // the one-pass reader takes a text it was expected to leave.
    EXPECT_EQ(directe.has_value(), c.directe) << c.texte << " -> " << reponse(stricte);
    if (directe) {
      // Checked whenever a map came back, whatever the table expected. ASSERT ends the test on a
      // mismatch, because stricte would then hold no record to dereference below.
      ASSERT_TRUE(stricte) << c.texte << " : " << stricte.error().message;
      EXPECT_EQ(*directe, *stricte) << c.texte;
      // Equal records can still differ, since -0.0 == 0.0 is true for doubles, so the written
      // texts are compared as well.
      EXPECT_EQ(ecrire_carte_monde_json(*directe), ecrire_carte_monde_json(*stricte)) << c.texte;
    }
    // Refusals count too: where the one-pass reader gave up, the kind and the message must be
    // those of the strict reader.
    EXPECT_EQ(reponse(lire_carte_monde_json(c.texte)), reponse(stricte)) << c.texte;
  }
}

// A full map as the writer gives it, with numbers of every shape, is read in one pass to the
// same records.
TEST(LectureDirecteCarte, UneCarteEcriteSeRelitEnUnePasse) {
  // A fixed seed gives the same map on each run with the same standard library, so a failure can
  // be reproduced.
  std::mt19937 alea(3);
  std::uniform_real_distribution<double> coord(-1e6, 1e6);
  std::uniform_int_distribution<int> exposant(-320, 300);
  // Four shapes of number: fractions, very large or very small values, whole numbers and negative
  // zero. ldexp multiplies by a power of two; the largest result is about 2^20 * 2^300, far below
  // the double limit near 2^1024, so each number stays finite and has a JSON form.
  auto nombre = [&] {
    switch (alea() % 4) {
      case 0: return coord(alea);
      case 1: return std::ldexp(coord(alea), exposant(alea));
      case 2: return std::round(coord(alea));
      default: return -0.0;
    }
  };
  auto points = [&](std::size_t n) {
    ListePoints l;
    // A braced list is evaluated from left to right, so x is drawn before y.
    for (std::size_t i = 0; i < n; ++i) l.push_back({nombre(), nombre()});
    return l;
  };
  CarteMonde m;
  // Many coordinates drawn below fall far outside this width. The readers take them all the same:
  // the frame is checked when a map is saved, not when it is read.
  m.largeur = 4000;
  // A negative id and the largest 64-bit one. Reading has no database to look them up in, so only
  // the integer range matters here.
  m.fond = -3;
  m.image = std::numeric_limits<std::int64_t>::max();
  // Forty rounds go through every remainder of the divisors used below, the largest being 18, so
  // each enum index they allow comes up at least twice.
  for (int i = 0; i < 40; ++i) {
    // The name mixes a quote, a newline, a control character and an accent, which take different
    // paths through the escaping. The colour wraps at 256: i = 37 gives 259, stored as 3. The
    // period has no start when i is a multiple of 3, and a start of -i otherwise, so i = 4 gives
    // -4.
    m.zones.push_back({"Région \"" + std::to_string(i) + "\"\n\x01é",
                       i,
                       std::uint8_t(i * 7),
                       Biome(i % 10),
                       points(9),
                       {i % 3 ? std::optional<std::int64_t>(-i) : std::nullopt, 300}});
    // The name ends in a backslash, right before the closing quote: left unescaped, it would
    // swallow that quote and break the rest of the text.
    m.chemins.push_back({GenreChemin(i % 7), "Chemin\\", std::nullopt, points(5), {}});
    m.reperes.push_back({"Repère « " + std::to_string(i) + " »", i, nombre(), nombre(), SymboleRepere(i % 18), {}});
    m.etiquettes.push_back({"Mer", nombre(), nombre(), std::uint8_t(i), nombre(), nombre(), {1, std::nullopt}});
    m.notes.push_back({"Une note.", nombre(), nombre()});
    m.terrains.push_back({Biome(i % 10), nombre(), points(4)});
    m.tampons.push_back({GenreTampon(i % 8), nombre(), nombre(), nombre()});
    m.traits.push_back(points(6));
    m.brouillard.push_back(points(3));
    m.caches.push_back(Calque(i % 11));
  }
  m.echelle = Echelle{{0, 0}, {nombre(), nombre()}, 12, "lieues"};
  // Copies of records made in the loop, so these lines have to come after it. One proposal of each
  // kind makes the reader go through all three forms.
  m.propositions.push_back(PropositionRepere{m.reperes[3], "pourquoi"});
  m.propositions.push_back(PropositionEtiquette{m.etiquettes[2], ""});
  m.propositions.push_back(PropositionStyle{"ia", "consigne", "p"});
  const auto texte = ecrire_carte_monde_json(m);
  const auto directe = lire_carte_directe(texte);
  // lire_carte_directe is called on its own because lire_carte_monde_json would hide a fallback to
  // the strict reader.
  ASSERT_TRUE(directe);
  const auto stricte = lire_carte_stricte(texte);
  ASSERT_TRUE(stricte) << stricte.error().message;
  EXPECT_EQ(*directe, *stricte);
  // Byte for byte: a number, an escape or a field order that changed on the way would show here,
  // even where the records compare equal.
  EXPECT_EQ(ecrire_carte_monde_json(*directe), texte);
}

}  // namespace
}  // namespace zarn::carte_monde
