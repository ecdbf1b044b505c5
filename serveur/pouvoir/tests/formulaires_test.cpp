// The request forms of the power routes as the JSON reader takes them: every record read from a
// text that may repeat a key, then written back in its stored form, or refused.
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "serveur/lectures/pouvoir_agent.hpp"
#include "serveur/pouvoir/interactions.hpp"
#include "serveur/pouvoir/propositions.hpp"
#include "serveur/pouvoir/retrait.hpp"
#include "types/pouvoir/corps.hpp"

namespace zarn::test {
namespace {

// Stands for a text that the reader refused. None of the expected records has this form, so the
// two cannot be confused.
constexpr const char* REFUS = "<refus>";

// corps stays a plain literal, but attendu is a std::string because some expected texts are joined
// at run time by systeme().
struct Cas {
  const char* corps;
  std::string attendu;  // the record written back, or REFUS
};

// The record read from the text and written back by `ecrire`, or REFUS.
template <class R, class F>
std::string relu(const char* texte, F&& ecrire) {
  // The reader's message is dropped: these cases fix what is accepted and how it is read, not the
  // wording of a refusal. ecrire is called only on a record that was read.
  auto r = json::lire_texte_en<R>(texte);
  return r ? ecrire(*r) : std::string(REFUS);
}

// The default values after the two required keys, as the stored text writes them.
const std::string DEFAUTS_SYSTEME =
    R"("resume":"","source":"","canal":"","effet":"","cout":"","limites":"","contre":"","progression":"","impact":"",)"
    R"("guide_fini":false,"paliers":[],"lore_id":null,)"
    R"("embleme":{"symbole":"","couleur":"","cadre":"rond","contour":"plein","image":""}})";

// A stored system in two halves: debut runs from id to schema, fin from resume to the closing
// brace. A case that changes only the first keys gives one argument, and a case on paliers or
// embleme writes its own fin.
std::string systeme(const std::string& debut, const std::string& fin = DEFAUTS_SYSTEME) { return debut + fin; }

TEST(FormulaireSysteme, LectureParCles) {
  // Ends with a comma so that fin can follow. The keys are in the writer's order, whatever their
  // order in the text that was read: a case below gives nom before id.
  const std::string base =
      R"({"id":1,"nom":"A","nature":"autre","durete":"melange","acces":[],"couleur":0,"schema":"flux",)";
  // Three behaviours to keep apart. An unknown word in nature, durete, schema or acces falls back:
  // "Magie" gives autre, and "Appris" gives inne beside the objet that is kept. An unknown cadre
  // or contour refuses the whole record. A repeated key is refused if the record knows it, even
  // inside a palier, and ignored if not, like inconnu. An array is read by position, so [1,"A"] is
  // id then nom, and {"losange":null} is another way to write "losange".
  const Cas cas[] = {
      // Only id and nom are required; every other key has its default.
      {R"({"id":1,"nom":"A"})", systeme(base)},
      {R"([1,"A"])", systeme(base)},
      // Enumerations fall back, byte for byte; frame and outline are strict.
      {R"({"nom":"A","id":1,"nature":"Magie","durete":"dures","schema":"Roue","acces":["objet","Appris"]})",
       systeme(
           R"({"id":1,"nom":"A","nature":"autre","durete":"melange","acces":["objet","inne"],"couleur":0,"schema":"flux",)")},
      {R"({"id":1,"nom":"A","nature":"pacte","durete":"douce","schema":"roue"})",
       systeme(R"({"id":1,"nom":"A","nature":"pacte","durete":"douce","acces":[],"couleur":0,"schema":"roue",)")},
      {R"({"id":1,"nom":"A","embleme":{"cadre":"triangle"}})", REFUS},
      {R"({"id":1,"nom":"A","embleme":{"contour":"Plein"}})", REFUS},
      {R"({"id":1,"nom":"A","embleme":{"cadre":{"losange":null},"contour":"double","x":1}})",
       systeme(
           base,
           R"("resume":"","source":"","canal":"","effet":"","cout":"","limites":"","contre":"","progression":"","impact":"",)"
           R"("guide_fini":false,"paliers":[],"lore_id":null,)"
           R"("embleme":{"symbole":"","couleur":"","cadre":"losange","contour":"double","image":""}})")},
      {R"({"id":1,"nom":"A","embleme":{}})", systeme(base)},
      {R"({"id":1,"nom":"A","embleme":null})", REFUS},
      // couleur: an integer from 0 to 255.
      {R"({"id":1,"nom":"A","couleur":255})",
       systeme(R"({"id":1,"nom":"A","nature":"autre","durete":"melange","acces":[],"couleur":255,"schema":"flux",)")},
      {R"({"id":1,"nom":"A","couleur":256})", REFUS},
      {R"({"id":1,"nom":"A","couleur":-1})", REFUS},
      {R"({"id":1,"nom":"A","couleur":2.5})", REFUS},
      {R"({"id":1,"nom":"A","couleur":"3"})", REFUS},
      // null is the absence of lore_id only.
      {R"({"id":1,"nom":"A","lore_id":null})", systeme(base)},
      {R"({"id":1,"nom":"A","resume":null})", REFUS},
      {R"({"id":1,"nom":"A","acces":null})", REFUS},
      {R"({"id":1,"nom":"A","paliers":[{"condition":"x"}]})", REFUS},
      {R"({"id":1,"nom":"A","paliers":[{"nom":"B"}]})",
       systeme(
           base,
           R"("resume":"","source":"","canal":"","effet":"","cout":"","limites":"","contre":"","progression":"","impact":"",)"
           R"("guide_fini":false,"paliers":[{"nom":"B","condition":""}],"lore_id":null,)"
           R"("embleme":{"symbole":"","couleur":"","cadre":"rond","contour":"plein","image":""}})")},
      {R"({"nom":"A"})", REFUS},
      {R"({"id":1,"nom":"A","nom":"B"})", REFUS},
      {R"({"id":1,"nom":"A","paliers":[{"nom":"B","nom":"C"}]})", REFUS},
      {R"({"id":1,"nom":"A","inconnu":{"nom":1},"inconnu":2})", systeme(base)},
  };
  // ecrire_systeme_json writes the record's own id, hence the "id":1 expected here, where the
  // element texts further down have 0.
  for (const auto& c : cas)
    EXPECT_EQ(relu<Systeme>(c.corps, [](const Systeme& s) { return ecrire_systeme_json(s); }), c.attendu) << c.corps;
}

// Writes the variant's index, the two ids, then the stored text. The ids are written apart because
// donnees_element puts 0 for both, so a misread id would not show in the text. The index tells
// which kind was read: 0 for a branch, 1 for a technique, 2 for a user, 3 for a rule. A rule of
// system 1 thus starts with "3 0/1".
std::string element(const Element& e) {
  return std::to_string(e.index()) + " " +
         std::visit([](const auto& x) { return std::to_string(x.id) + "/" + std::to_string(x.systeme_id); }, e) + " " +
         donnees_element(e);
}

// genre chooses the kind of element. It may come last in an object, after the keys that depend on
// it, but it is the first item of an array. It has no default, and an unknown kind is refused.
TEST(FormulaireElement, GenresFormesEtSortesDeRegle) {
  // sorte can be a word, an object with one key, or an index: 0 gives interdit and 1 gives
  // exception. An unknown word or an index too high, such as 7, falls back to loi. The fallback
  // does not cover a wrong form: -1, 1.0 and an object with two keys are refused.
  const Cas cas[] = {
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t"})",
       R"(3 0/1 {"id":0,"systeme_id":0,"texte":"t","sorte":"loi"})"},
      {R"({"id":0,"systeme_id":1,"texte":"t","sorte":"jamais","genre":"regle"})",
       R"(3 0/1 {"id":0,"systeme_id":0,"texte":"t","sorte":"loi"})"},
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t","sorte":1})",
       R"(3 0/1 {"id":0,"systeme_id":0,"texte":"t","sorte":"exception"})"},
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t","sorte":0})",
       R"(3 0/1 {"id":0,"systeme_id":0,"texte":"t","sorte":"interdit"})"},
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t","sorte":7})",
       R"(3 0/1 {"id":0,"systeme_id":0,"texte":"t","sorte":"loi"})"},
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t","sorte":{"interdit":null}})",
       R"(3 0/1 {"id":0,"systeme_id":0,"texte":"t","sorte":"interdit"})"},
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t","sorte":{"exception":{}}})",
       R"(3 0/1 {"id":0,"systeme_id":0,"texte":"t","sorte":"exception"})"},
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t","sorte":{"interdit":null,"loi":null}})", REFUS},
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t","sorte":-1})", REFUS},
      {R"({"genre":"regle","id":0,"systeme_id":1,"texte":"t","sorte":1.0})", REFUS},
      {R"({"genre":"branche","id":0,"systeme_id":1,"nom":"Lames"})",
       R"(0 0/1 {"id":0,"systeme_id":0,"nom":"Lames","description":""})"},
      {R"(["branche",0,1,"Lames"])", R"(0 0/1 {"id":0,"systeme_id":0,"nom":"Lames","description":""})"},
      {R"(["branche",0,1])", REFUS},
      {R"(["branche",0,1,"Lames","d","trop"])", REFUS},
      {R"({"genre":"branche","id":0,"systeme_id":1,"nom":"Lames","description":null})", REFUS},
      {R"({"genre":"branche","id":0,"systeme_id":1,"nom":"L","couleur":3})",
       R"(0 0/1 {"id":0,"systeme_id":0,"nom":"L","description":""})"},
      {R"({"id":0,"systeme_id":1,"nom":"L"})", REFUS},
      {R"({"genre":"arme","id":0,"systeme_id":1,"nom":"L"})", REFUS},
      {R"({"genre":"branche","genre":"branche","id":0,"systeme_id":1,"nom":"L"})", REFUS},
      {R"({"genre":"branche","systeme_id":1,"nom":"L"})", REFUS},
      {R"({"genre":"branche","id":0,"nom":"L"})", REFUS},
      {R"({"genre":"technique","id":0,"systeme_id":1,"nom":"T","palier":-1})", REFUS},
      {R"({"genre":"technique","id":0,"systeme_id":1,"nom":"T","palier":4294967296})", REFUS},
      {R"({"genre":"technique","id":0,"systeme_id":1,"nom":"T","palier":15,"vue_au":null})",
       R"(1 0/1 {"id":0,"systeme_id":0,"branche_id":null,"nom":"T","effet":"","cout":"","limite":"","palier":15,"vue_au":null,"decide_au":null})"},
      {R"({"genre":"utilisateur","id":0,"systeme_id":1,"fiche_id":31,"montees":[[null,2],[52,3,"r"]],"techniques":[22]})",
       R"(2 0/1 {"id":0,"systeme_id":0,"fiche_id":0,"branche_id":null,"palier":0,"montees":[{"chapitre":null,"palier":2,"raison":""},{"chapitre":52,"palier":3,"raison":"r"}],"techniques":[22]})"},
      {R"({"genre":"utilisateur","id":0,"systeme_id":1,"fiche_id":31,"montees":[[null]]})", REFUS},
  };
  // palier must fit in 32 bits without sign: 4294967296 is 2 to the power 32, one too many. A
  // palier of 15 is read as it stands, since bringing it down to 10 belongs to the writer of
  // elements and not to the reader. A rise may also be an array: [null,2] gets an empty reason,
  // but [null] has no palier and is refused.
  for (const auto& c : cas) EXPECT_EQ(relu<Element>(c.corps, element), c.attendu) << c.corps;
}

TEST(FormulairesPouvoir, RetraitDecisionInteractionDemandeVision) {
  // The kind is written through cle, so the plain word and the form {"utilisateur":null} must end
  // in the same key.
  const auto retrait = [](const RetraitPouvoir& r) { return std::string(cle(r.genre)) + " " + std::to_string(r.id); };
  // genre is strict here: "Regle" with a capital is refused. A fallback like that of sorte would
  // aim the removal at another kind of element with the same id.
  const Cas retraits[] = {
      {R"({"genre":"regle","id":3})", "regle 3"},
      {R"(["technique",5])", "technique 5"},
      {R"({"id":1,"genre":{"utilisateur":null},"nom":"x"})", "utilisateur 1"},
      {R"({"genre":"Regle","id":3})", REFUS},
      {R"({"genre":"regle"})", REFUS},
      {R"({"genre":"regle","id":"3"})", REFUS},
  };
  for (const auto& c : retraits) EXPECT_EQ(relu<RetraitPouvoir>(c.corps, retrait), c.attendu) << c.corps;

  const auto decision = [](const DecisionPouvoir& d) { return std::string(d.accepter ? "oui" : "non"); };
  // accepter has no default and must be a JSON boolean. Two accepter keys are refused, so neither
  // true nor false wins by its position.
  const Cas decisions[] = {{R"({"accepter":true})", "oui"},
                           {R"([false])", "non"},
                           {R"({})", REFUS},
                           {R"({"accepter":"true"})", REFUS},
                           {R"({"accepter":true,"accepter":false})", REFUS}};
  for (const auto& c : decisions) EXPECT_EQ(relu<DecisionPouvoir>(c.corps, decision), c.attendu) << c.corps;

  const auto interaction = [](const NouvelleInteraction& n) {
    return std::to_string(n.de) + ">" + std::to_string(n.vers) + " " + std::string(cle(n.nature)) + " " + n.note;
  };
  // The fallback to aucune covers an unknown word, such as "Contre" with a capital, but not a
  // missing key: without nature or vers the form is refused. A missing note is read as empty,
  // which is why "1>2 aucune " ends with the separating space.
  const Cas interactions[] = {{R"({"de":1,"vers":2,"nature":"nourrit","note":"n"})", "1>2 nourrit n"},
                              {R"({"de":1,"vers":2,"nature":"Contre"})", "1>2 aucune "},
                              {R"({"de":1,"vers":2})", REFUS},
                              {R"({"de":1,"nature":"contre"})", REFUS}};
  for (const auto& c : interactions) EXPECT_EQ(relu<NouvelleInteraction>(c.corps, interaction), c.attendu) << c.corps;

  const auto demande = [](const DemandePouvoir& d) {
    // The dash marks an absent systeme_id, which no number can be taken for.
    return d.message + "|" + d.etape + "|" + (d.systeme_id ? std::to_string(*d.systeme_id) : "-");
  };
  // All three keys may be missing, so {} is a valid request and gives "||-". null counts as
  // absence for systeme_id, but is refused for message, which is a plain text.
  const Cas demandes[] = {{R"({})", "||-"},
                          {R"({"systeme_id":null,"message":"m","x":1})", "m||-"},
                          {R"({"systeme_id":4,"etape":"e"})", "|e|4"},
                          {R"({"message":null})", REFUS},
                          {R"({"message":"a","message":"b"})", REFUS}};
  for (const auto& c : demandes) EXPECT_EQ(relu<DemandePouvoir>(c.corps, demande), c.attendu) << c.corps;

  const auto vision = [](const Vision& v) { return ecrire_vision_json(v); };
  // The empty object gives a full vision made of defaults. The unknown relation "deux" falls back
  // to pas_encore without touching fini, while a fini given as text refuses the whole form.
  const Cas visions[] = {
      {R"({})", R"({"relation":"pas_encore","role":"","theme":"","ton":"","fini":false})"},
      {R"({"relation":"deux","fini":true})", R"({"relation":"pas_encore","role":"","theme":"","ton":"","fini":true})"},
      {R"({"fini":"true"})", REFUS}};
  for (const auto& c : visions) EXPECT_EQ(relu<Vision>(c.corps, vision), c.attendu) << c.corps;
}

}  // namespace
}  // namespace zarn::test
