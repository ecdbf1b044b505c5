// The JSON form of a free-form edit: for every key of the sixteen operations, what its absence,
// null and a value of the wrong type give; then the forms of the object as a whole.
#include "serveur/pouvoir_libre/op_libre.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarn::test {
namespace {

// These tests read JSON texts into an `OpLibre` and check which are accepted and what they give. A
// table describes each operation key by key; `objet` builds a valid text from it with at most one
// key altered, and the first test runs through the variations. Whole-object forms, such as arrays
// and repeated tags, have their own list, and the last test looks at the values and defaults
// obtained. All texts go through this one function, whose error is a plain string.
tl::expected<OpLibre, std::string> lire(const std::string& texte) { return json::lire_texte_en<OpLibre>(texte); }

// The expected outcome of reading a text; the one-letter constants below only keep the table's
// columns narrow.
enum class Issue { Refus, Accepte };
constexpr auto R = Issue::Refus;
constexpr auto A = Issue::Accepte;

// `valide` and `mauvais` are JSON fragments pasted as they stand, so strings carry their own
// quotes. There is no expected outcome for `mauvais` because it must be refused for each key, even
// an optional one. It may be a number of the wrong form: an id refuses 1.0 and 1e2 although they
// are whole, and 9223372036854775808, one above the signed 64-bit maximum.
struct Cle {
  const char* nom;
  const char* valide;   // a value the key accepts
  const char* mauvais;  // a value of the wrong type
  Issue absente;
  Issue nulle;
};
// The order of `cles` is the order in which `objet` writes them.
struct Operation {
  const char* op;
  std::vector<Cle> cles;
};

// The table of the route's form, key by key.
const std::vector<Operation> OPERATIONS{
    {"niveaux", {{"systeme_id", "1", "\"1\"", R, R}, {"noms", R"(["a"])", R"(["a",null])", R, R}}},
    {"creer_rubrique",
     {{"systeme_id", "1", "1.0", R, R},
      {"parent_id", "2", "true", A, A},
      {"nom", "\"n\"", "5", R, R},
      {"regle", "\"r\"", "[]", A, R}}},
    {"changer_rubrique",
     {{"id", "1", "\"1\"", R, R},
      {"nom", "\"n\"", "{}", A, A},
      {"regle", "\"r\"", "1", A, A},
      {"embleme", R"({"cadre":"carre"})", R"({"cadre":"ovale"})", A, A}}},
    {"en_pouvoir", {{"id", "1", "-1.5", R, R}}},
    {"en_branche", {{"id", "1", "9223372036854775808", R, R}}},
    {"deplacer_fiche",
     {{"id", "1", "\"x\"", R, R}, {"rubrique_id", "2", "\"2\"", A, A}, {"position", "0", "-1", A, A}}},
    {"modele",
     {{"systeme_id", "1", "[1]", R, R},
      {"niveaux", R"(["a"])", R"("a")", A, R},
      {"branches", R"([["a","b"]])", R"([["a","b","c"]])", A, R},
      {"champs", R"([["a","liste",["x"]]])", R"([["a","liste"]])", A, R}}},
    {"deplacer_rubrique",
     {{"id", "1", "false", R, R}, {"parent_id", "2", "[2]", A, A}, {"position", "3", "2.5", A, A}}},
    {"retirer_rubrique", {{"id", "1", "{}", R, R}}},
    {"ajouter_champ",
     {{"systeme_id", "1", "\"1\"", R, R},
      {"nom", "\"n\"", "[]", R, R},
      {"sorte", "\"jauge\"", "\"Jauge\"", A, R},
      {"options", R"(["a"])", "[1]", A, R}}},
    {"changer_champ",
     {{"id", "1", "\"1\"", R, R},
      {"nom", "\"n\"", "1", A, A},
      {"sorte", R"({"liste":null})", "\"gauge\"", A, A},
      {"options", R"(["a"])", "\"a\"", A, A}}},
    {"deplacer_champ", {{"id", "1", "\"1\"", R, R}, {"position", "0", "-1", R, R}}},
    {"retirer_champ", {{"id", "1", "1e2", R, R}}},
    {"creer_fiche",
     {{"systeme_id", "1", "\"1\"", R, R},
      {"rubrique_id", "2", "\"2\"", A, A},
      {"nom", "\"n\"", "true", R, R},
      {"fiche_id", "31", "\"31\"", A, A}}},
    {"changer_fiche",
     {{"id", "1", "\"1\"", R, R},
      {"nom", "\"n\"", "1", A, A},
      {"rubrique_id", "2", "\"2\"", A, A},
      {"sans_rubrique", "true", "\"true\"", A, R},
      {"fiche_id", "31", "1.5", A, A},
      {"sans_utilisateur", "false", "0", A, R},
      {"porteurs", "[31,32]", "[\"31\"]", A, A},
      {"valeurs", R"({"a":"b"})", R"({"a":1})", A, R},
      {"embleme", R"(["s","#ffffff","hexagone"])", R"(["s","#ffffff","rond","plein","","trop"])", A, A}}},
    {"retirer_fiche", {{"id", "5", "\"5\"", R, R}}},
};

// The operation with every key at its valid value, `remplacer` giving one key another text
// (nullptr: the key left out).
std::string objet(const Operation& o, const std::string& cle_changee = {}, const char* remplacer = nullptr) {
  // For `en_pouvoir` with nothing changed this gives {"id":1,"op":"en_pouvoir"}. With `id` left
  // out, only the `op` pair remains.
  std::string s = "{";
  for (const auto& c : o.cles) {
    // `cle_changee` is a `std::string`, so this compares text and not pointers. Its empty default
    // matches no key of the table.
    const bool changee = c.nom == cle_changee;
    if (changee && !remplacer) continue;
    // The comma can be written after each key because the `op` pair always closes the object. The
    // tag therefore comes last, and the reader has to find it after the other keys.
    s += "\"" + std::string(c.nom) + "\":" + (changee ? remplacer : c.valide) + ",";
  }
  return s + "\"op\":\"" + o.op + "\"}";
}

TEST(LectureOpLibre, ChaqueCleAbsenteNulleOuDeTravers) {
  // Without this check, an operation added to `OPERATIONS_LIBRES` but not to the table would go
  // untested.
  ASSERT_EQ(OPERATIONS.size(), OPERATIONS_LIBRES.size());
  for (std::size_t i = 0; i < OPERATIONS.size(); ++i) {
    const auto& o = OPERATIONS[i];
    ASSERT_EQ(o.op, OPERATIONS_LIBRES[i]);
    auto complet = lire(objet(o));
    ASSERT_TRUE(complet.has_value()) << objet(o) << " : " << complet.error();
    // The table, `OPERATIONS_LIBRES` and the alternatives of the variant must share one order.
    // Inserting an operation in only one of them fails here or on the name check above.
    EXPECT_EQ(complet->index(), i);
    for (const auto& c : o.cles) {
      const auto absente = objet(o, c.nom);
      const auto nulle = objet(o, c.nom, "null");
      const auto travers = objet(o, c.nom, c.mauvais);
      // The comparison works both ways: a key that becomes optional fails the test just as one
      // that becomes required. Absence and null are judged apart since they can differ, as for
      // `regle` of `creer_rubrique`, which may be left out but not be null.
      EXPECT_EQ(lire(absente).has_value(), c.absente == A) << absente;
      EXPECT_EQ(lire(nulle).has_value(), c.nulle == A) << nulle;
      EXPECT_FALSE(lire(travers).has_value()) << travers;
      // Given twice, a key of the operation is refused.
      const auto deux = "{\"" + std::string(c.nom) + "\":" + c.valide + "," + objet(o).substr(1);
      EXPECT_FALSE(lire(deux).has_value()) << deux;
    }
  }
}

TEST(LectureOpLibre, FormesDeLObjet) {
  struct Cas {
    const char* texte;
    bool lu;
  };
  // In the array form the tag comes first and the fields follow by position; trailing ones may be
  // missing only if they have a default. So `modele` needs just its system, while `creer_rubrique`
  // needs its name even after a null parent. An unknown key is ignored, but a repeated `op` is
  // not. A `cadre` written as an object must have exactly one key. Positions go up to
  // 18446744073709551615, and one more is refused.
  const Cas cas[] = {
      {R"({"op":"retirer_fiche","id":5})", true},
      {R"({"id":5,"op":"retirer_fiche"})", true},
      {R"(["retirer_fiche",5])", true},
      {R"(["retirer_fiche",5,6])", false},
      {R"(["retirer_fiche"])", false},
      {R"([])", false},
      {R"({"id":5})", false},
      {R"({"op":"retirer_fiche","op":"retirer_fiche","id":5})", false},
      {R"({"op":"Retirer_fiche","id":5})", false},
      {R"({"op":5,"id":5})", false},
      {R"({"op":"retirer_rubrique","id":5,"nom":"autre opération"})", true},
      {R"(["modele",1])", true},
      {R"(["creer_rubrique",1,null,"n"])", true},
      {R"(["creer_rubrique",1,null])", false},
      {R"({"op":"changer_rubrique","id":1,"embleme":{"cadre":{"carre":{}}}})", true},
      {R"({"op":"changer_rubrique","id":1,"embleme":{"cadre":{}}})", false},
      {R"({"op":"changer_rubrique","id":1,"embleme":{"cadre":{"carre":null,"rond":null}}})", false},
      {R"({"op":"changer_rubrique","id":1,"embleme":{"symbole":"a","symbole":"b"}})", false},
      {R"({"op":"deplacer_fiche","id":1,"position":18446744073709551615})", true},
      {R"({"op":"deplacer_fiche","id":1,"position":18446744073709551616})", false},
      {R"({"op":"niveaux","systeme_id":-9223372036854775808,"noms":[]})", true},
  };
  for (const auto& c : cas) EXPECT_EQ(lire(std::string(c.texte)).has_value(), c.lu) << c.texte;

  // The message is compared whole, so adding, renaming or reordering an operation changes the
  // expected text too.
  const auto inconnue = lire(std::string(R"({"op":"supprimer","id":1})"));
  ASSERT_FALSE(inconnue.has_value());
  EXPECT_EQ(inconnue.error(),
            "unknown variant `supprimer`, expected one of `niveaux`, `creer_rubrique`, `changer_rubrique`, "
            "`en_pouvoir`, `en_branche`, `deplacer_fiche`, `modele`, `deplacer_rubrique`, `retirer_rubrique`, "
            "`ajouter_champ`, `changer_champ`, `deplacer_champ`, `retirer_champ`, `creer_fiche`, `changer_fiche`, "
            "`retirer_fiche`");
}

TEST(LectureOpLibre, ValeursEtDefauts) {
  // Inside `valeurs` a repeated key is accepted and the last one wins, so "a" becomes "2", whereas
  // a repeated key of the operation itself is refused.
  auto fiche = lire(std::string(R"({"op":"changer_fiche","id":3,"valeurs":{"b":"x","a":"1","a":"2"},"porteurs":[]})"));
  ASSERT_TRUE(fiche.has_value()) << fiche.error();
  const auto& f = std::get<op_libre::ChangerFiche>(*fiche);
  EXPECT_EQ(f.valeurs, (ValeursPouvoir{{"a", "2"}, {"b", "x"}}));
  EXPECT_EQ(f.porteurs, std::vector<std::int64_t>{});  // an empty list is a value
  EXPECT_FALSE(f.embleme.has_value());

  // `sorte` and `options` are both left out here, and the field falls back to text.
  auto champ = lire(std::string(R"(["ajouter_champ",1,"Puissance"])"));
  ASSERT_TRUE(champ.has_value());
  EXPECT_EQ(std::get<op_libre::AjouterChamp>(*champ).sorte, GenreChamp::Texte);

  // An empty object is a present, default `Embleme`, not an absent one. The difference matters
  // because an absent emblem means no change, while an empty one replaces what is stored.
  auto rubrique = lire(std::string(R"({"op":"changer_rubrique","id":1,"embleme":{}})"));
  ASSERT_TRUE(rubrique.has_value());
  EXPECT_EQ(std::get<op_libre::ChangerRubrique>(*rubrique).embleme, Embleme{});

  // A field of the model is itself an array of name, sorte and options, and the sorte may be an
  // object with a single key. Reading keeps the spaces of " S "; it does no trimming.
  auto modele = lire(std::string(R"({"op":"modele","systeme_id":1,"champs":[["Rang",{"choix":null},[" S ","A"]]]})"));
  ASSERT_TRUE(modele.has_value());
  const auto& m = std::get<op_libre::Modele>(*modele);
  ASSERT_EQ(m.champs.size(), 1u);
  EXPECT_EQ(m.champs[0].sorte, GenreChamp::Choix);
  EXPECT_EQ(m.champs[0].options, (std::vector<std::string>{" S ", "A"}));
}

}  // namespace
}  // namespace zarn::test
