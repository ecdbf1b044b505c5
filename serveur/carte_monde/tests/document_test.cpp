/*
 * Pins down the JSON form of the world map and its resizing. The reading tests feed small texts to
 * lire_carte_monde_json and look at the map or at the refusal; the writing tests compare
 * ecrire_carte_monde_json with exact text, since key order and number form are part of what is
 * stored. The resizing tests build maps in memory and call redimensionner_carte. `lire`, `dans`
 * and carte_complete supply the common pieces, and no database is involved.
 */
#include "serveur/carte_monde/document.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace zarn::carte_monde {
namespace {

// The exact text of a default map: all 17 keys, in the writer's order, with empty lists and nulls
// written out. A field added to the map, or a changed default, has to be reflected here.
constexpr std::string_view CARTE_VIDE =
    R"({"largeur":1000.0,"hauteur":700.0,"fond":null,"image":null,"style":null,"traits":[],"zones":[],)"
    R"("chemins":[],"reperes":[],"etiquettes":[],"brouillard":[],"notes":[],"echelle":null,"caches":[],)"
    R"("propositions":[],"terrains":[],"tampons":[]})";

// Uses EXPECT because ASSERT needs a function returning void. After a refusal the caller receives
// the empty map, so its own checks go on and may fail as well.
CarteMonde lire(std::string_view texte) {
  auto c = lire_carte_monde_json(texte);
  EXPECT_TRUE(c) << texte << " : " << (c ? "" : c.error().message);
  return c ? *c : CarteMonde{};
}

// One record inside a document, so that each case reads as the map would.
std::string dans(std::string_view cle, std::string_view element) {
  // Wraps the element in a list once: dans("traits", "[[1]]") gives {"traits":[[[1]]]}, that is
  // one stroke holding one point with a single number.
  return "{\"" + std::string(cle) + "\":[" + std::string(element) + "]}";
}

// Absent keys, unknown keys and explicit nulls on the optional fields all lead to the same map.
// Comparing the written text as well shows that nothing of an unknown key survives a save.
TEST(DocumentCarte, LeVideEtLesClesInconnuesDonnentLaCarteVide) {
  for (std::string_view texte : {
           R"({})",
           " \t\r\n{} \n",
           R"({"autre":{"a":[1,{"b":null}]},"x":"y"})",
           // Inside a skipped value a key given twice is still well-formed JSON.
           R"({"autre":{"a":1,"a":2}})",
           R"({"fond":null,"image":null,"style":null,"echelle":null})",
       }) {
    auto c = lire(texte);
    EXPECT_EQ(c, CarteMonde{}) << texte;
    EXPECT_EQ(ecrire_carte_monde_json(c), CARTE_VIDE) << texte;
  }
}

// `largeur` comes after the 200 nested arrays on purpose: reading 800 proves that the skip ended
// exactly where the unknown value does.
TEST(DocumentCarte, UneValeurProfondeSousUneCleInconnueEstSautee) {
  std::string profonde;
  for (int i = 0; i < 200; ++i) profonde += "[";
  for (int i = 0; i < 200; ++i) profonde += "]";
  EXPECT_EQ(lire("{\"inconnue\":" + profonde + ",\"largeur\":800}").largeur, 800);
}

// `syntaxe` separates a text that is not acceptable JSON from a well-formed one of the wrong
// shape. A number too large for a double (1e400) and broken UTF-8 fall on the syntax side; a known
// key given twice falls on the other.
TEST(DocumentCarte, RefusDuDocument) {
  struct Cas {
    std::string texte;
    bool syntaxe;
  };
  // Rules worth knowing when adding a case: integer fields refuse any decimal or exponent form,
  // even 3.0 or 1e2, and 9223372036854775808 is one past the signed 64-bit maximum. Lists and
  // names refuse null. A symbol given as an object needs exactly one key, with null under it. An
  // unknown stamp kind refuses the document, whereas ValeursParDefautEtRepli shows an unknown
  // landmark symbol falling back.
  const Cas cas[] = {
      {R"("carte")", false},
      {R"(null)", false},
      {R"([1000,700])", false},
      {R"(12)", false},
      {R"({} x)", true},
      {R"({"largeur":1,"largeur":1})", false},
      {R"({"largeur":null})", false},
      {R"({"largeur":"800"})", false},
      {R"({"largeur":1e400})", true},
      {R"({"image":3.0})", false},
      {R"({"image":1e2})", false},
      {R"({"fond":9223372036854775808})", false},
      {R"({"zones":null})", false},
      {R"({"traits":{}})", false},
      {"{\"notes\":[{\"texte\":\"\xC3\x28\",\"x\":1,\"y\":1}]}", true},
      {dans("zones", R"({"points":[]})"), false},
      {dans("zones", R"({"nom":"a","points":[],"couleur":300})"), false},
      {dans("zones", R"({"nom":"a","points":[],"couleur":-1})"), false},
      {dans("zones", R"({"nom":"a","points":[],"couleur":2.5})"), false},
      {dans("zones", R"({"nom":"a","points":[],"couleur":null})"), false},
      {dans("zones", R"({"nom":"a","points":[],"fiche_id":7.0})"), false},
      {dans("zones", R"({"nom":"a","points":[],"periode":null})"), false},
      {dans("zones", R"({"nom":"a","points":[],"nom":"b"})"), false},
      {dans("zones", R"({"nom":"a","points":[],"periode":{"de":1,"de":2}})"), false},
      {dans("zones", R"({"nom":null,"points":[]})"), false},
      {dans("traits", R"([[1]])"), false},
      {dans("traits", R"([[1,2,3]])"), false},
      {dans("traits", R"([[null,1]])"), false},
      {dans("traits", R"([["1",1]])"), false},
      {dans("terrains", R"({"rayon":1,"points":[]})"), false},
      {dans("tampons", R"({"genre":"sapin","x":1,"y":1})"), false},
      {dans("tampons", R"({"genre":"Sapin","x":1,"y":1,"taille":1})"), false},
      {dans("tampons", R"({"genre":"pin","x":1,"y":1,"taille":1})"), false},
      {dans("reperes", R"({"nom":"a","y":1})"), false},
      {dans("reperes", R"({"nom":"a","x":1,"y":1,"symbole":{"ville":1}})"), false},
      {dans("reperes", R"({"nom":"a","x":1,"y":1,"symbole":{}})"), false},
      {dans("reperes", R"({"nom":"a","x":1,"y":1,"symbole":{"ville":null,"mer":null}})"), false},
      {dans("reperes", R"({"nom":"a","x":1,"y":1,"symbole":{"ville":{}}})"), false},
      {dans("reperes", R"({"nom":"a","x":1,"y":1,"symbole":3})"), false},
      {dans("etiquettes", R"({"texte":"a","x":1,"y":1,"taille":2.0})"), false},
      {dans("notes", R"({"x":1,"y":1})"), false},
      {R"({"echelle":{"a":[0,0,0],"b":[1,1],"distance":1}})", false},
      {R"({"echelle":{"a":[0,0],"b":[1,1],"distance":1,"unite":null}})", false},
      {R"({"echelle":"km"})", false},
      {R"({"caches":["calques"]})", false},
      {R"({"caches":[3]})", false},
      {dans("propositions", R"({"sorte":"Repere","repere":{"nom":"a","x":1,"y":1}})"), false},
      {dans("propositions", R"({"repere":{"nom":"a","x":1,"y":1}})"), false},
      {dans("propositions", R"({"sorte":"repere","sorte":"repere","repere":{"nom":"a","x":1,"y":1}})"), false},
      {dans("propositions", R"({"sorte":"style"})"), false},
      {dans("propositions", R"({"sorte":"etiquette","pourquoi":"x"})"), false},
      {dans("propositions", R"([ "style", "parchemin" ])"), false},
  };
  for (const auto& c : cas) {
    auto r = lire_carte_monde_json(c.texte);
    // Must stop the test here: error() may not be called on a result that holds a map.
    ASSERT_FALSE(r) << c.texte;
    EXPECT_EQ(r.error().syntaxe, c.syntaxe) << c.texte << " : " << r.error().message;
    EXPECT_FALSE(r.error().message.empty());
  }
}

// Both indexes count from 0: the faulty point is [3], the second one of the first region, which
// lacks its y.
TEST(DocumentCarte, LeRefusNommeLeLieu) {
  auto r = lire_carte_monde_json(dans("zones", R"({"nom":"a","points":[[1,2],[3]]})"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("zones[0].points[1]"), std::string::npos) << r.error().message;
}

// Covers the lenient side of the reader: missing fields take defaults and unknown kinds fall back.
// Values the save would correct are kept as read: colour 9, label size 7, a scale of distance 0
// and a layer listed twice all come through unchanged.
TEST(DocumentCarte, ValeursParDefautEtRepli) {
  auto c = lire(R"({"largeur":800,"zones":[{"nom":"Plaine","points":[[1,40]],"biome":"Foret"},)"
                R"({"nom":"b","points":[],"biome":"forêt","couleur":9,"fiche_id":7,"periode":{"de":5}},)"
                R"({"nom":"c","points":[],"biome":{"ville":null},"periode":{}}],)"
                R"("chemins":[{"points":[]},{"genre":"autoroute","points":[]},{"genre":{"riviere":null},"points":[]}],)"
                R"("terrains":[{"biome":"plaines","rayon":2,"points":[[0,0]]}],)"
                R"("reperes":[{"nom":"a","x":1,"y":2},{"nom":"b","x":1,"y":2,"symbole":"fontaine"},)"
                R"({"nom":"c","x":1,"y":2,"symbole":{"ville":null}}],)"
                R"("etiquettes":[{"texte":"t","x":1,"y":2},{"texte":"u","x":1,"y":2,"taille":7}],)"
                R"("echelle":{"a":[0,0],"b":[10,0],"distance":0},)"
                R"("caches":["regions","encre","regions"]})");
  EXPECT_EQ(c.largeur, 800);
  EXPECT_EQ(c.hauteur, 700);
  ASSERT_EQ(c.zones.size(), 3u);
  // Names match exactly: "Foret" with a capital, "forêt" with its accent and "plaines" all give
  // Aucun, while the object form {"ville":null} further down is recognised.
  EXPECT_EQ(c.zones[0].biome, Biome::Aucun);
  EXPECT_EQ(c.zones[0].points, (ListePoints{{1, 40}}));
  EXPECT_EQ(c.zones[0].periode, Periode{});
  EXPECT_EQ(c.zones[1].biome, Biome::Aucun);
  EXPECT_EQ(c.zones[1].couleur, 9);
  EXPECT_EQ(c.zones[1].fiche_id, 7);
  EXPECT_EQ(c.zones[1].periode, (Periode{5, std::nullopt}));
  EXPECT_EQ(c.zones[2].biome, Biome::Ville);
  EXPECT_EQ(c.chemins[0], Chemin{});
  EXPECT_EQ(c.chemins[1].genre, GenreChemin::Route);
  EXPECT_EQ(c.chemins[2].genre, GenreChemin::Riviere);
  EXPECT_EQ(c.terrains[0].biome, Biome::Aucun);
  EXPECT_EQ(c.reperes[0].symbole, SymboleRepere::Interet);
  EXPECT_EQ(c.reperes[0].fiche_id, std::nullopt);
  EXPECT_EQ(c.reperes[1].symbole, SymboleRepere::Interet);
  EXPECT_EQ(c.reperes[2].symbole, SymboleRepere::Ville);
  // Only the text and position were given, so this spells out the defaults: size 2, angle and
  // curve 0, an empty period.
  EXPECT_EQ(c.etiquettes[0], (Etiquette{"t", 1, 2, 2, 0, 0, {}}));
  EXPECT_EQ(c.etiquettes[1].taille, 7);
  ASSERT_TRUE(c.echelle);
  EXPECT_EQ(c.echelle->unite, "km");
  EXPECT_EQ(c.caches, (std::vector<Calque>{Calque::Regions, Calque::Encre, Calque::Regions}));

  // Writing makes a fallback permanent: the symbol read from "fontaine" goes out as "interet", and
  // the original word is gone from the text.
  const auto ecrit = ecrire_carte_monde_json(c);
  EXPECT_NE(
      ecrit.find(R"({"nom":"b","fiche_id":7,"couleur":9,"biome":"aucun","points":[],"periode":{"de":5,"a":null}})"),
      std::string::npos)
      << ecrit;
  EXPECT_NE(ecrit.find(R"("symbole":"interet")"), std::string::npos);
  EXPECT_NE(ecrit.find(R"({"genre":"route","nom":"","fiche_id":null,"points":[],"periode":{"de":null,"a":null}})"),
            std::string::npos);
  EXPECT_NE(ecrit.find(R"("caches":["regions","encre","regions"])"), std::string::npos);
}

// `sorte` decides the type wherever it stands among the keys, here last in the first proposal.
// Keys that belong to another kind, such as `consigne` on a landmark or `repere` on a style, are
// skipped without being checked, and a missing `pourquoi` reads as empty text.
TEST(DocumentCarte, Propositions) {
  auto c = lire(R"({"propositions":[)"
                R"({"repere":{"nom":"Tour","x":1,"y":2,"symbole":{"tour":{}}},"consigne":"x","sorte":"repere"},)"
                R"({"sorte":"etiquette","etiquette":{"texte":"Mer","x":3,"y":4},"pourquoi":"vide"},)"
                R"({"sorte":"style","style":"neon","repere":7}]})");
  ASSERT_EQ(c.propositions.size(), 3u);
  const auto& r = std::get<PropositionRepere>(c.propositions[0]);
  // The object form {"tour":{}} is taken inside a proposal, though RefusDuDocument has
  // {"ville":{}} refused for a landmark placed directly on the map.
  EXPECT_EQ(r.repere.symbole, SymboleRepere::Tour);
  EXPECT_EQ(r.pourquoi, "");
  EXPECT_EQ(std::get<PropositionEtiquette>(c.propositions[1]).pourquoi, "vide");
  EXPECT_EQ(std::get<PropositionStyle>(c.propositions[2]).style, "neon");
  const auto ecrit = ecrire_carte_monde_json(c);
  // The writer puts `sorte` first, spells the symbol as a plain string and fills in the defaults,
  // whatever form was read.
  EXPECT_NE(ecrit.find(R"("propositions":[{"sorte":"repere","repere":{"nom":"Tour","fiche_id":null,"x":1.0,"y":2.0,)"
                       R"("symbole":"tour","periode":{"de":null,"a":null}},"pourquoi":""},)"
                       R"({"sorte":"etiquette","etiquette":{"texte":"Mer","x":3.0,"y":4.0,"taille":2,"angle":0.0,)"
                       R"("courbe":0.0,"periode":{"de":null,"a":null}},"pourquoi":"vide"},)"
                       R"({"sorte":"style","style":"neon","consigne":"","pourquoi":""}])"),
            std::string::npos)
      << ecrit;
}

// Whole values keep a ".0", and a fraction gets the digits needed to read back the same double,
// hence 0.30000000000000004. The exponent form shows at 1e-7 and 2.5e16 but not at 0.00001 or
// 1e15. Infinity becomes null, which the reader refuses for `largeur`; that is why
// ecrire_carte_monde tests for finite values first.
TEST(DocumentCarte, FormeDesNombres) {
  const std::pair<double, std::string_view> cas[] = {
      {1000, "1000.0"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {0.5, "0.5"},
      {0.00001, "0.00001"},
      {1e-7, "1e-7"},
      {2.5e16, "2.5e+16"},
      {1e15, "1000000000000000.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123.456, "123.456"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [v, attendu] : cas) {
    CarteMonde c;
    c.largeur = v;
    const auto ecrit = ecrire_carte_monde_json(c);
    // The 12 is the 11 characters of {"largeur": plus the comma. Including the comma makes sure
    // that the number ends there and is not just the start of a longer one.
    EXPECT_EQ(ecrit.substr(0, 12 + attendu.size()), "{\"largeur\":" + std::string(attendu) + ",") << v;
  }
}

TEST(DocumentCarte, EchappementDesTextes) {
  const std::pair<std::string, std::string_view> cas[] = {
      {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""}, {"\x01", R"("\u0001")"}, {"\x1F", R"("\u001f")"},
      {"a\tb\nc\rd\be\ff", R"("a\tb\nc\rd\be\ff")"},  {"\"\\/", R"("\"\\/")"}, {"\x7F", "\"\x7F\""},
  };
  for (const auto& [texte, attendu] : cas) {
    CarteMonde c;
    c.notes.push_back({texte, 1, 2});
    const auto ecrit = ecrire_carte_monde_json(c);
    EXPECT_NE(ecrit.find("\"notes\":[{\"texte\":" + std::string(attendu) + ","), std::string::npos) << ecrit;
    // Reading back must restore the very same bytes, so an escape the reader does not undo fails
    // here.
    EXPECT_EQ(lire(ecrit).notes[0].texte, texte);
  }
}

// Fills each list and optional field, with all three kinds of proposal, so that a field lost on
// the way shows up in a comparison. The values suit the reader, not the save: colour 12, for
// instance, would come out of a save as 4.
CarteMonde carte_complete() {
  CarteMonde c;
  c.largeur = 1600.5;
  c.hauteur = 900;
  c.fond = 3;
  c.image = -4;
  c.style = 9;
  // The first stroke is empty on purpose: a list without points has to survive the round trip too.
  c.traits = {{}, {{1, 2}, {3.25, 4}}};
  c.zones = {{"Royaume \"du\" Nord", 12, 5, Biome::Neige, {{0, 0}, {10, 0}, {5, 1e-7}}, {-300, 250}}};
  c.chemins = {{GenreChemin::Voyage, "Exode", std::nullopt, {{1, 1}, {2, 2}}, {std::nullopt, 4}}};
  c.reperes = {{"Port", 2, 10, 20, SymboleRepere::Port, {}}};
  c.etiquettes = {{"Mer\tIntérieure", 30, 40, 3, -12.5, 0.75, {1, 1}}};
  c.brouillard = {{{0, 0}, {5, 5}, {0, 5}}};
  c.notes = {{"secret", 7, 8}};
  c.echelle = Echelle{{0, 900}, {1600.5, 900}, 120, "lieues"};
  c.caches = {Calque::Decor, Calque::Brouillard};
  c.propositions.emplace_back(std::in_place_type<PropositionRepere>,
                              Repere{"Tour", std::nullopt, 1, 1, SymboleRepere::Tour, {}}, "garde");
  c.propositions.emplace_back(std::in_place_type<PropositionEtiquette>, Etiquette{"Baie", 2, 2, 1, 0, 0, {}}, "");
  c.propositions.emplace_back(std::in_place_type<PropositionStyle>, "ia", "aquarelle douce", "ambiance");
  c.terrains = {{Biome::Foret, 12.5, {{3, 3}}}};
  c.tampons = {{GenreTampon::Dune, 4, 5, 1.5}};
  return c;
}

// Two separate guarantees: the map survives being written and read, and writing it again gives the
// same text, so a load followed by a write changes nothing.
TEST(DocumentCarte, LectureEcritureLecture) {
  const auto c = carte_complete();
  const auto ecrit = ecrire_carte_monde_json(c);
  const auto relu = lire(ecrit);
  EXPECT_EQ(relu, c);
  EXPECT_EQ(ecrire_carte_monde_json(relu), ecrit);
}

// The first 40 characters reach into "fond", enough to show that width and height have returned to
// the fixed order although they were read last and reversed.
TEST(DocumentCarte, LOrdreDesClesLuEstSansEffet) {
  auto c = lire(R"({"tampons":[{"taille":1,"y":2,"x":3,"genre":"dune"}],"hauteur":10,"largeur":20})");
  EXPECT_EQ(ecrire_carte_monde_json(c).substr(0, 40), R"({"largeur":20.0,"hauteur":10.0,"fond":nu)");
  EXPECT_EQ(c.tampons[0], (Tampon{GenreTampon::Dune, 3, 2, 1}));
}

// One position is placed in a landmark, a proposed label, the scale, a terrain and a stamp, and
// all of them must land on the same new point. Each axis has its own factor.
TEST(RedimensionCarte, DeplaceEtBorne) {
  struct Cas {
    double l, h;
    Point avant, apres;
  };
  // Worked from the default 1000 by 700: a width of 2000 doubles x, so 500 becomes 1000, and an
  // unchanged height leaves y at 350. At 100 by 70 the factor is 0.1: 1500 becomes 150 and is then
  // brought back to 100.
  const Cas cas[] = {
      {2000, 1400, {500, 350}, {1000, 700}}, {2000, 700, {500, 350}, {1000, 350}},
      {500, 350, {1000, 700}, {500, 350}},  // right edge stays on the edge
      {100, 70, {1500, 350}, {100, 35}},    // beyond the old frame: onto the edge
      {100, 70, {-5, -1}, {0, 0}},          // negative: onto 0
  };
  for (const auto& k : cas) {
    CarteMonde c;
    c.reperes.push_back({"r", std::nullopt, k.avant.x, k.avant.y, SymboleRepere::Interet, {}});
    c.propositions.emplace_back(std::in_place_type<PropositionEtiquette>,
                                Etiquette{"e", k.avant.x, k.avant.y, 2, 0, 0, {}}, "");
    c.echelle = Echelle{k.avant, k.avant, 50, "km"};
    c.terrains.push_back({Biome::Mer, 7, {k.avant}});
    c.tampons.push_back({GenreTampon::Arbre, k.avant.x, k.avant.y, 3});
    redimensionner_carte(c, k.l, k.h);
    EXPECT_EQ(c.largeur, k.l);
    EXPECT_EQ(c.hauteur, k.h);
    EXPECT_EQ((Point{c.reperes[0].x, c.reperes[0].y}), k.apres) << k.l << "x" << k.h;
    const auto& e = std::get<PropositionEtiquette>(c.propositions[0]).etiquette;
    EXPECT_EQ((Point{e.x, e.y}), k.apres);
    EXPECT_EQ(c.echelle->a, k.apres);
    // Only positions follow the resize; the scale's distance, the terrain's radius and the stamp's
    // size keep their values.
    EXPECT_EQ(c.echelle->distance, 50);
    EXPECT_EQ(c.terrains[0].points[0], k.apres);
    EXPECT_EQ(c.terrains[0].rayon, 7);
    EXPECT_EQ(c.tampons[0].taille, 3);
  }
}

// No factor can be drawn from these old sizes, so it is 1: (5, 5) and (50, 2) stay put, and (3000,
// 9) is only brought to the new edge at 100.
TEST(RedimensionCarte, UneTailleIllisibleNeDetruitPasLaCarte) {
  for (double taille :
       {0.0, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    CarteMonde c;
    c.largeur = taille;
    c.hauteur = taille;
    c.zones.push_back({"z", std::nullopt, 0, Biome::Aucun, {{5, 5}, {50, 2}, {3000, 9}}, {}});
    redimensionner_carte(c, 100, 80);
    EXPECT_EQ(c.zones[0].points, (ListePoints{{5, 5}, {50, 2}, {100, 9}})) << taille;
    EXPECT_EQ(c.largeur, 100);
    // An infinite or NaN coordinate would be written as null and refused on reading, so a
    // successful read shows that none is left.
    auto relu = lire_carte_monde_json(ecrire_carte_monde_json(c));
    EXPECT_TRUE(relu) << taille;
  }
}

// Compares whole maps, so a resize that created a scale or any list element would fail.
TEST(RedimensionCarte, LaCarteVidePrendSeulementLaTaille) {
  CarteMonde c;
  redimensionner_carte(c, 640, 480);
  CarteMonde attendu;
  attendu.largeur = 640;
  attendu.hauteur = 480;
  EXPECT_EQ(c, attendu);
}

}  // namespace
}  // namespace zarn::carte_monde
