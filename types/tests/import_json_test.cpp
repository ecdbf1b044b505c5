/*
 * Checks the JSON form of an import analysis and the merging of two of its entities. The helpers
 * ecrit and lu turn an Analyse into text and back, and lu goes through an ordered value that still
 * holds repeated keys, so the record reader is what refuses them. The tests compare a full round
 * trip, fix the exact bytes of default records, then damage one piece of a valid document at a
 * time and look at the sentence and the place given in the refusal. Validation, which wraps an
 * analysis with a title and an optional id, is read both from a value and straight from text, and
 * the two readers must agree. The merge test at the end uses no JSON and builds its data with
 * entite and relation.
 */
#include <gtest/gtest.h>

#include <string>

#include "types/import_json.hpp"

using namespace zarn;
using namespace zarn::manuscrit;

namespace {

// Builds an analysis in which all eight fields are filled, with integers at the top of their range
// and several optional fields shown both present and absent. The round trip and the text reader
// tests both start from it, and the latter search its written text for exact fragments such as
// "confiance":255, so changing a value here can break their replacements.
Analyse analyse_complete() {
  Analyse a;
  // The quotes and the line break force the writer to escape, so the round trip also covers
  // escaping.
  a.titre = "Le Fleuve \"noir\"\n";
  a.fichiers = {{"roman.docx", GenreFichier::Recit, 1200, std::nullopt},
                {"scan.pdf", GenreFichier::Notes, 0, "import.probleme.pdf_image"}};
  a.chapitres = {{true, "Partie I", "Chapitre 1", "Résumé", {{"Scène 1", "Il pleut.", 40}}, "roman.docx", 600, 3},
                 {false, std::nullopt, "", "", {}, "roman.docx", 0, 0}};
  Entite e;
  e.id = 1;
  e.nom = "Aïko";
  e.alias = {"la Rousse"};
  e.description = "Héroïne";
  // This is the largest unsigned 64-bit integer. A path through a signed integer or a double would
  // not bring it back unchanged.
  e.occurrences = 18'446'744'073'709'551'615ull;
  e.repliques = 7;
  // Zero is a present value here and must not come back as absent. The second entity leaves the
  // field unset, which is written as null.
  e.premiere = 0;
  e.source = {"roman.docx", 0, "Aïko entra."};
  e.doute = "autre";
  e.confiance = 255;
  e.par_ia = true;
  Entite lieu;
  // The largest unsigned 32-bit integer, used again below as the target of the relation, so the
  // two numbers have to be changed together.
  lieu.id = 4'294'967'295u;
  lieu.sorte = GenreEntite::Pouvoir;
  lieu.nom = "Souffle";
  a.entites = {e, lieu};
  a.relations = {{true, 1, 4'294'967'295u, "ami", "allié", 3, std::nullopt, {"roman.docx", std::nullopt, "x"}}};
  a.faits = {{true, ClasseFait::Regles, "On ne ment pas.", {"roman.docx", 0, "On ne ment pas."}, false}};
  a.evenements = {{true, -500, "en -500", "La chute", 1, {"roman.docx", 1, "…"}},
                  {false, std::nullopt, "jadis", "Avant", std::nullopt, {}}};
  a.images = {{true, 1, "carte.png", GenreImageTrouvee::Carte, std::nullopt, 4'294'967'295u, 1, ""}};
  return a;
}

std::string ecrit(const Analyse& a) {
  std::string s;
  ecrire_json(s, a);
  return s;
}

// Reads text into an Analyse, with a failure of either stage returned as a plain string.
// GarderTous matters because a policy that dropped or refused repeats while parsing would keep the
// record reader from ever reporting "duplicate field".
tl::expected<Analyse, std::string> lu(std::string_view texte) {
  auto v = json::lire_ordonne(texte, json::Doublons::GarderTous);
  if (!v) return tl::unexpected(v.error());
  return analyse_depuis_json(*v);
}

}  // namespace

TEST(AnalyseJson, AllerRetourEgal) {
  const Analyse a = analyse_complete();
  const std::string texte = ecrit(a);
  auto relu = lu(texte);
  ASSERT_TRUE(relu) << relu.error();
  EXPECT_EQ(*relu, a);
  // Writing the reread value again compares the two texts as well, so this check does not depend
  // on the record's equality operator.
  EXPECT_EQ(ecrit(*relu), texte);
}

TEST(AnalyseJson, ToutesLesClesDansLOrdreNullPourLAbsent) {
  Analyse a;
  // Even an empty analysis writes its eight keys, with [] for each list, so a consumer can rely on
  // the keys being there.
  EXPECT_EQ(ecrit(a),
            R"({"titre":"","fichiers":[],"chapitres":[],"entites":[],"relations":[],"faits":[],"evenements":[],)"
            R"("images":[]})");
  // One default element per list pins down the defaults as well as the layout. Note that garder
  // starts as true for chapters, entities, events and images, but as false for relations and
  // facts.
  a.chapitres.push_back({});
  a.entites.push_back({});
  a.evenements.push_back({});
  a.images.push_back({});
  a.fichiers.push_back({});
  a.relations.push_back({});
  a.faits.push_back({});
  a.titre = "é\n\x01\"\\";
  EXPECT_EQ(
      ecrit(a),
      R"({"titre":"é\n\u0001\"\\","fichiers":[{"nom":"","genre":"recit","mots":0,"probleme":null}],)"
      R"("chapitres":[{"garder":true,"arc":null,"titre":"","resume":"","scenes":[],"fichier":"","mots":0,"dialogues":0}],)"
      R"("entites":[{"id":0,"garder":true,"sorte":"personnage","nom":"","alias":[],"description":"","occurrences":0,)"
      R"("repliques":0,"premiere":null,"source":{"fichier":"","chapitre":null,"texte":""},"doute":null,"confiance":0,)"
      R"("par_ia":false}],"relations":[{"garder":false,"de":0,"vers":0,"ton":"","nature":"","fois":0,"debut":null,)"
      R"("source":{"fichier":"","chapitre":null,"texte":""}}],"faits":[{"garder":false,"classe":"monde","texte":"",)"
      R"("source":{"fichier":"","chapitre":null,"texte":""},"par_ia":false}],"evenements":[{"garder":true,"annee":null,)"
      R"("marqueur":"","titre":"","chapitre":null,"source":{"fichier":"","chapitre":null,"texte":""}}],)"
      R"("images":[{"garder":true,"fichier":0,"nom":"","genre":"planche","chapitre":null,"largeur":0,"hauteur":0,)"
      R"("texte":""}]})");
  auto relu = lu(ecrit(a));
  ASSERT_TRUE(relu) << relu.error();
  EXPECT_EQ(*relu, a);
}

// One chapter, one entity, one image, in which each case replaces a piece.
TEST(AnalyseJson, Lecture) {
  // These three pieces leave out optional keys such as arc, premiere and the chapter of a source,
  // which the reader takes as absent. Together they form a valid document, shown by the first
  // case, so a refusal in a later case comes from the one piece it replaced.
  const std::string chapitre =
      R"({"garder":true,"titre":"T","resume":"","scenes":[],"fichier":"f","mots":1,"dialogues":0})";
  const std::string entite =
      R"({"id":1,"garder":true,"sorte":"personnage","nom":"A","alias":[],"description":"","occurrences":1,)"
      R"("repliques":0,"source":{"fichier":"f","texte":""},"confiance":50,"par_ia":false})";
  const std::string image =
      R"({"garder":true,"fichier":0,"nom":"a.png","genre":"carte","largeur":1,"hauteur":1,"texte":""})";
  // Places the three pieces in a whole document. The fixed event with the year -500 serves the
  // checks on a negative year at the end of the test.
  const auto document = [](const std::string& c, const std::string& e, const std::string& i) {
    return R"({"titre":"x","fichiers":[],"chapitres":[)" + c + R"(],"entites":[)" + e +
           R"(],"relations":[],"faits":[],"evenements":[{"garder":true,"annee":-500,"marqueur":"m","titre":"t",)"
           R"("source":{"fichier":"","texte":""}}],"images":[)" +
           i + "]}";
  };
  // Replaces the first occurrence and leaves later ones alone. If the fragment is not found, the
  // expectation records it and std::string::replace then throws std::out_of_range, so a case whose
  // fragment went stale cannot pass unnoticed.
  const auto remplacer = [](std::string s, const std::string& de, const std::string& par) {
    const auto p = s.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    return s.replace(p, de.size(), par);
  };
  struct Cas {
    std::string nom;
    std::string texte;
    std::string debut;  // empty: accepted
    std::string lieu;
  };
  // Out of range and wrong kind are different refusals: 256 for confiance, one above the 255 it
  // can hold, is an "invalid value", while 1.0 for a count is an "invalid type" although it is a
  // whole number. The place also differs. A missing or repeated field is reported at its record,
  // such as chapitres[0], and a bad value at the field itself, such as chapitres[0].mots.
  const std::vector<Cas> cas{
      {"accepté", document(chapitre, entite, image), "", ""},
      {"clé inconnue ignorée",
       document(remplacer(chapitre, "\"mots\"", "\"nouveau\":[1,{\"a\":null}],\"mots\""), entite, image), "", ""},
      {"doute hors liste accepté",
       document(chapitre, remplacer(entite, "\"confiance\"", "\"doute\":\"autre\",\"confiance\""), image), "", ""},
      {"titre en double",
       document(remplacer(chapitre, "\"titre\":\"T\"", "\"titre\":\"T\",\"titre\":\"U\""), entite, image),
       "duplicate field `titre`", "chapitres[0]"},
      {"Titre est une autre clé", document(remplacer(chapitre, "\"titre\"", "\"Titre\""), entite, image),
       "missing field `titre`", "chapitres[0]"},
      {"garder manquant", document(remplacer(chapitre, "\"garder\":true,", ""), entite, image),
       "missing field `garder`", "chapitres[0]"},
      {"variante en capitale", document(chapitre, remplacer(entite, "\"personnage\"", "\"Personnage\""), image),
       "unknown variant `Personnage`", "entites[0].sorte"},
      {"u8 à 256", document(chapitre, remplacer(entite, "\"confiance\":50", "\"confiance\":256"), image),
       "invalid value", "entites[0].confiance"},
      {"u32 au-delà", document(chapitre, entite, remplacer(image, "\"largeur\":1", "\"largeur\":4294967296")),
       "invalid value", "images[0].largeur"},
      {"u64 négatif", document(remplacer(chapitre, "\"mots\":1", "\"mots\":-1"), entite, image), "invalid value",
       "chapitres[0].mots"},
      {"u64 en fraction", document(remplacer(chapitre, "\"mots\":1", "\"mots\":1.0"), entite, image), "invalid type",
       "chapitres[0].mots"},
      {"texte null", document(remplacer(chapitre, "\"resume\":\"\"", "\"resume\":null"), entite, image), "invalid type",
       "chapitres[0].resume"},
      {"enregistrement attendu", document(chapitre, entite, "3"),
       "invalid type: integer `3`, expected struct ImageTrouvee", "images[0]"},
      {"passage imbriqué", document(chapitre, remplacer(entite, "\"fichier\":\"f\"", "\"fichier\":1"), image),
       "invalid type", "entites[0].source.fichier"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = lu(c.texte);
    // An empty debut marks a document that must be accepted. The loop moves on at once because
    // there is no error to inspect in that case.
    if (c.debut.empty()) {
      EXPECT_TRUE(r) << r.error();
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.debut)) << r.error();
    // The backquotes on both sides make the whole path match: a message about `chapitres[0].mots`
    // does not satisfy a case that expects `chapitres[0]`.
    EXPECT_NE(r.error().find("`" + c.lieu + "`"), std::string::npos) << r.error();
  }
  auto r = lu(document(chapitre, entite, image));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->evenements[0].annee, -500);
  // The chapter piece has no arc key at all, so this shows that a missing key reads as absent,
  // just like a null.
  EXPECT_FALSE(r->chapitres[0].arc);
  EXPECT_NE(ecrit(*r).find("\"annee\":-500"), std::string::npos);
}

// A Validation can arrive as an object with keys in whatever order, or as an array of three values
// in the fixed order id, title, analysis. The id may be missing or null, but the title and the
// analysis are required.
TEST(AnalyseJson, ValidationObjetOuTableau) {
  const std::string analyse = ecrit(Analyse{});
  struct Cas {
    std::string texte;
    // Compared when the text is accepted. In a refused case it has no effect, which is why those
    // rows hold nullopt even where the text gives 3.
    std::optional<std::int64_t> manga;
    std::string refus;
  };
  const std::vector<Cas> cas{
      {R"({"titre":"T","analyse":)" + analyse + "}", std::nullopt, ""},
      {R"({"manga_id":null,"titre":"T","analyse":)" + analyse + "}", std::nullopt, ""},
      {R"({"analyse":)" + analyse + R"(,"titre":"T","manga_id":7,"autre":1})", 7, ""},
      {"[7,\"T\"," + analyse + "]", 7, ""},
      {R"({"titre":"T","titre":"U","analyse":)" + analyse + "}", std::nullopt, "duplicate field `titre`"},
      {R"({"manga_id":3,"analyse":)" + analyse + "}", std::nullopt, "missing field `titre`"},
      {R"({"manga_id":3,"titre":"T"})", std::nullopt, "missing field `analyse`"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    auto v = json::lire_ordonne(c.texte, json::Doublons::GarderTous);
    ASSERT_TRUE(v);
    // The reader fills this object in place and returns just success or a refusal, so its fields
    // are checked after success and ignored otherwise.
    Validation val;
    auto r = lire_valeur(*v, val);
    if (c.refus.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(val.manga_id, c.manga);
      EXPECT_EQ(val.titre, "T");
    } else {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().starts_with(c.refus)) << r.error();
    }
  }
}

// The text reader against the value reader: the same record, or the same refusal word for
// word, whatever the fault and wherever it lies (the elements of the lists are read as they
// arrive, the rest once the text is read whole).
TEST(AnalyseJson, ValidationLueDuTexteCommeDeLaValeur) {
  const std::string analyse = ecrit(analyse_complete());
  const std::string vide = ecrit(Analyse{});
  // As in the Lecture test, the first occurrence alone changes. Fragments that recur need a
  // neighbour to be unique, which is why the case on a fact's garder searches for it together with
  // the classe key that follows.
  const auto remplacer = [](std::string s, const std::string& de, const std::string& par) {
    const auto p = s.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    return s.replace(p, de.size(), par);
  };
  const auto objet = [](const std::string& a) { return R"({"manga_id":4,"titre":"T","analyse":)" + a + "}"; };
  // A complete entity without its optional keys. It gives the array form some elements and is put
  // in front of a bad element, so that the fault sits after an entity that reads well.
  const std::string entite2 = R"({"id":1,"garder":true,"sorte":"personnage","nom":"A","alias":[],)"
                              R"("description":"","occurrences":1,"repliques":0,"source":{"fichier":"f","texte":""},)"
                              R"("confiance":50,"par_ia":false})";
  // The analysis as an array of its eight values, in field order.
  const std::string en_tableau = R"(["x",[],[],[)" + entite2 + "," + entite2 + R"(],[],[],[],[]])";
  // The rows hold no expected result: the value reader, run on the same text in the loop, supplies
  // it. A new case therefore needs its text alone, but this test cannot notice a mistake that both
  // readers share.
  const std::vector<std::string> cas{
      objet(analyse),
      objet(vide),
      "[7,\"T\"," + analyse + "]",
      "[7,\"T\"," + en_tableau + "]",
      objet(en_tableau),
      R"({"analyse":)" + analyse + R"(,"titre":"T","autre":[[1,{"a":[]}]]})",
      // Text faults: the reader's sentence, before any shape fault met earlier.
      objet(analyse).substr(0, objet(analyse).size() - 1),
      objet(remplacer(analyse, "\"sorte\":\"personnage\"", "\"sorte\":3")) + "x",
      objet(remplacer(analyse, "\"confiance\":255", "\"confiance\":25,")),
      "",
      "[1e999]",
      // Shape faults inside the lists' elements.
      objet(remplacer(analyse, "\"sorte\":\"personnage\"", "\"sorte\":\"Personnage\"")),
      objet(remplacer(analyse, "\"confiance\":255", "\"confiance\":256")),
      objet(remplacer(analyse, "\"Héroïne\"", "null")),
      objet(remplacer(analyse, "\"titre\":\"La chute\"", "\"titre\":\"La chute\",\"titre\":\"x\"")),
      objet(remplacer(analyse, "\"garder\":true,\"classe\"", "\"classe\"")),
      objet(remplacer(analyse, "\"fichiers\":[", "\"fichiers\":[3,")),
      objet(remplacer(analyse, "\"images\":[", "\"images\":[null,")),
      objet(remplacer(analyse, "\"relations\":[", "\"relations\":[{},")),
      // The first fault in document order wins, inside a list and across lists.
      objet(remplacer(remplacer(analyse, "\"confiance\":255", "\"confiance\":256"), "\"largeur\":4294967295",
                      "\"largeur\":-1")),
      objet(remplacer(analyse, "\"entites\":[", "\"entites\":[" + entite2 + ",7,")),
      // Faults around the lists.
      objet(
          remplacer(remplacer(analyse, "\"faits\":[", "\"faits\":{\"a\":["), "],\"evenements\"", "]},\"evenements\"")),
      R"({"titre":"T","analyse":)" + remplacer(analyse, "\"faits\":[", "\"faits\":7,\"x\":[") + "}",
      R"({"titre":5,"analyse":)" + remplacer(analyse, "\"confiance\":255", "\"confiance\":256") + "}",
      R"({"analyse":)" + remplacer(analyse, "\"confiance\":255", "\"confiance\":256") + R"(,"titre":5})",
      R"({"titre":"T","analyse":)" + vide + R"(,"analyse":)" + analyse + "}",
      R"({"titre":"T","analyse":)" + remplacer(vide, "\"titre\":\"\"", "\"entites\":[" + entite2 + "],\"titre\":\"\"") +
          "}",
      R"({"titre":"T","analyse":)" + remplacer(analyse, "\"images\":[", "\"entites\":[],\"images\":[") + "}",
      "[7,\"T\",[\"x\",[],[],[" + entite2 + "],[],[],[],[],9]]",
      "[7,\"T\",[\"x\",[],[],[" + entite2 + ",5],[],[],[],[]],9]",
      "[7,\"T\",[\"x\",[],[],[" + entite2 + ",5]]]",
      R"({"manga_id":3,"titre":"T"})",
      R"({"manga_id":"3","titre":"T","analyse":)" + analyse + "}",
      R"([])",
      R"("texte")",
  };
  for (const auto& texte : cas) {
    // The documents are long, so the trace keeps their first 160 bytes. On shorter texts substr
    // returns what there is, down to the empty string.
    SCOPED_TRACE(texte.substr(0, 160));
    const auto par_texte = lire_validation_texte(texte);
    auto valeur = json::lire_ordonne(texte, json::Doublons::GarderTous);
    // When the text itself does not parse, the text reader must say so through syntaxe and repeat
    // the parser's sentence. This holds even if it had already met a badly shaped element, as in
    // the case with "sorte":3 and a stray x after the document.
    if (!valeur) {
      ASSERT_FALSE(par_texte);
      EXPECT_TRUE(par_texte.error().syntaxe);
      EXPECT_EQ(par_texte.error().texte, valeur.error());
      continue;
    }
    Validation attendue;
    const auto lu = lire_valeur(*valeur, attendue);
    // The text parses but does not have the shape of a Validation, so syntaxe must be false and
    // the sentence must equal the value reader's.
    if (!lu) {
      ASSERT_FALSE(par_texte);
      EXPECT_FALSE(par_texte.error().syntaxe);
      EXPECT_EQ(par_texte.error().texte, lu.error());
      continue;
    }
    ASSERT_TRUE(par_texte) << par_texte.error().texte;
    EXPECT_EQ(par_texte->manga_id, attendue.manga_id);
    EXPECT_EQ(par_texte->titre, attendue.titre);
    EXPECT_EQ(par_texte->analyse, attendue.analyse);
  }
}

namespace {

// Makes an entity for the merge test. The doubt is set on purpose, so that the test can see it
// disappear from the merged entity.
Entite entite(std::uint32_t id, std::string nom, std::uint64_t occurrences = 1) {
  Entite e;
  e.id = id;
  e.nom = std::move(nom);
  e.occurrences = occurrences;
  e.doute = "rare";
  return e;
}

RelationTrouvee relation(std::uint32_t de, std::uint32_t vers, std::uint64_t fois) {
  RelationTrouvee r;
  r.de = de;
  r.vers = vers;
  r.fois = fois;
  return r;
}

}  // namespace

// Merging 2 into 1 keeps the entity with id 1 and removes the other. Occurrences add up, 3 + 2 =
// 5, and so do the lines of dialogue, 0 + 5 = 5. The first appearance and the description, empty
// on the kept side, are taken from the absorbed one.
TEST(FusionnerEntites, NomsComptesEtRelations) {
  Analyse a;
  a.entites = {entite(1, "Aïko", 3), entite(2, "AÏKO", 2), entite(3, "Ren", 1)};
  a.entites[0].alias = {"aiko"};
  a.entites[1].alias = {"AIKO", "Rousse"};
  a.entites[1].premiere = 4;
  a.entites[1].description = "la fille";
  a.entites[1].repliques = 5;
  // Once 2 has become 1, the relation 1 to 2 links an entity to itself and is dropped with its
  // count of 9. The three others join the same pair, 3 to 1 being folded into 1 to 3, and their
  // counts add up: 2 + 3 + 1 = 6.
  a.relations = {relation(1, 3, 2), relation(2, 3, 3), relation(1, 2, 9), relation(3, 1, 1)};
  fusionner_entites(a, 1, 2);
  ASSERT_EQ(a.entites.size(), 2u);
  const Entite& g = a.entites[0];
  // "AÏKO" differs from "Aïko" by an accented capital: a different name. "AIKO" is "aiko".
  EXPECT_EQ(g.alias, (std::vector<std::string>{"aiko", "AÏKO", "Rousse"}));
  EXPECT_EQ(g.occurrences, 5u);
  EXPECT_EQ(g.repliques, 5u);
  EXPECT_EQ(g.premiere, 4u);
  EXPECT_EQ(g.description, "la fille");
  // Both entities carried a doubt before the merge, and the result carries none.
  EXPECT_FALSE(g.doute);
  ASSERT_EQ(a.relations.size(), 1u);
  EXPECT_EQ(a.relations[0].de, 1u);
  EXPECT_EQ(a.relations[0].vers, 3u);
  EXPECT_EQ(a.relations[0].fois, 6u);

  // The next three calls must change nothing: an entity merged with itself, one whose id 2 went
  // away in the first merge, and a target id 9 that does not exist.
  const Analyse avant = a;
  fusionner_entites(a, 1, 1);
  fusionner_entites(a, 1, 2);
  fusionner_entites(a, 9, 3);
  EXPECT_EQ(a, avant);
}
