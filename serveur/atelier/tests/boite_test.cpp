// The idea box through the real server: adding, filing (the status rules and the target checks),
// the reserve and removal, and the bodies it refuses.
#include <gtest/gtest.h>

#include "serveur/atelier/tests/atelier_outils.hpp"

namespace zarn {
namespace {

using test::lire_json;

// Each test builds its own Boite, a running server over a database seeded with two projects,
// sheets and scenes. Requests go out through post or ranger, and the idee row is then read back by
// SQL, so the reply and the stored columns are checked apart. The project autre supplies ids that
// exist in the tables but do not belong to m, which is what the ownership refusals need.
struct Boite : test::ServeurScenes {
  std::int64_t m = b.manga("M");
  std::int64_t autre = b.manga("Autre");
  std::int64_t rin = test::fiche(b, m, "personnage", "Rin");
  std::int64_t empire = test::fiche(b, m, "univers", "Empire");
  std::int64_t port = b.scene(m, "Port", 1);
  std::int64_t scene_autre = b.scene(autre, "Ailleurs", 1);
  // Members are initialised in declaration order, so this path has to stay below m, whose id it
  // holds.
  std::string base = "/api/mangas/" + std::to_string(m) + "/atelier/boite";

  // statut|place|etape|fiche_id|scene_id of an idea.
  std::string colonnes(std::int64_t id) const {
    // An SQL NULL reads as <NULL> and an empty text as nothing, so "carnet|||<NULL>|<NULL>" means
    // place and etape are empty strings while both ids are NULL.
    return b.ligne("SELECT statut, place, etape, fiche_id, scene_id FROM idee WHERE id = " + std::to_string(id));
  }
  // The body is sent exactly as given, which lets the refusal cases pass repeated keys or an empty
  // list.
  test::ReponseTest ranger(std::int64_t id, const std::string& corps) const {
    return post(base + "/" + std::to_string(id) + "/ranger", corps);
  }
};

TEST(BoiteHttp, JeterUneIdee) {
  Boite e;
  // The unknown key "autre" is ignored rather than refused, and the outer spaces and newline must
  // be gone from the stored text.
  auto r = e.post(e.base, R"({"texte":"  Rin a peur\n","autre":1})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto etat = lire_json(r.corps);
  ASSERT_EQ(etat["boite"].size(), 1u);
  EXPECT_EQ(etat["boite"][0]["texte"], "Rin a peur");
  // The proposal comes from the seeded character: her name occurs in the text, and "indice" gives
  // back the word that matched.
  EXPECT_EQ(etat["boite"][0]["proposition"]["indice"], "Rin");
  EXPECT_EQ(
      e.b.ligne("SELECT statut, origine, valide_par_auteur, place, etape, fiche_id, scene_id, seance_id FROM idee"),
      "carnet|auteur|1|||<NULL>|<NULL>|<NULL>");

  // Cut to 2000 characters after the trim, not trimmed again; the array form reads the same.
  const std::string longue = "  " + std::string(1999, 'e') + " " + std::string(500, 'x') + "  ";
  // After the trim the text has 1999 + 1 + 500 = 2500 characters, so the cut at 2000 falls just
  // after the inner space. A second trim would leave 1999 and fail the next check.
  EXPECT_EQ(e.post(e.base, json::ecrire(json::Json::array({longue}))).statut, 200);
  EXPECT_EQ(e.b.ligne("SELECT texte FROM idee ORDER BY id DESC LIMIT 1"), std::string(1999, 'e') + " ");

  // The missing project is sent an empty text as well: the 404 shows that the project is looked up
  // before the text is judged.
  const std::vector<test::CasRefus> cas{
      {"blanc", "POST", e.base, R"({"texte":" \n\t "})", 422, "L'idée est vide."},
      {"projet d'abord", "POST", "/api/mangas/99/atelier/boite", R"({"texte":""})", 404,
       "Cet élément n'existe pas ou plus."},
      {"sans texte", "POST", e.base, R"({"idee":"x"})", 422, "Failed to deserialize the JSON body"},
      {"texte nul", "POST", e.base, R"({"texte":null})", 422, "Failed to deserialize the JSON body"},
      {"deux textes en liste", "POST", e.base, R"(["a","b"])", 422, "Failed to deserialize the JSON body"},
      {"texte deux fois", "POST", e.base, R"({"texte":"a","texte":"b"})", 422,
       "Failed to deserialize the JSON body into the target type: champ « texte » en double"},
  };
  test::verifier_refus(e, cas);
  // The two rows are the two accepted posts above; a refused body must insert nothing.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM idee"), 2);
}

// Filing under a place turns carnet and reserve into brouillon and leaves canon as it is, while
// filing without a place sends the idea back to carnet. In both cases the columns the new place
// does not use are cleared, so a scene drops the former sheet and a sheet drops the former scene.
TEST(BoiteHttp, RangerSelonLeStatut) {
  Boite e;
  const auto s = [](std::int64_t v) { return std::to_string(v); };
  struct Cas {
    const char* nom;
    std::string statut;  // before
    std::string avant;   // columns set before
    std::string corps;
    std::string apres;  // statut|place|etape|fiche_id|scene_id
  };
  // Bodies come as objects and as arrays of values in field order: ["scene", id] stands for vers
  // then cible, and [{...}] for a body whose first field is place. An absent place and a null one
  // act alike.
  const std::vector<Cas> cas{
      {"carnet au monde", "carnet", "", R"({"place":{"vers":"monde"}})", "brouillon|monde||<NULL>|<NULL>"},
      {"canon reste canon", "canon", "", R"({"place":{"cible":null,"vers":"monde"}})", "canon|monde||<NULL>|<NULL>"},
      {"réserve devient brouillon", "reserve", "", R"({"place":{"vers":"symbole"}})",
       "brouillon|symbole||<NULL>|<NULL>"},
      {"canon renvoyé à la boîte", "canon", "place = 'monde'", "{}", "carnet|||<NULL>|<NULL>"},
      {"réserve, place nulle", "reserve", "", R"({"place":null})", "carnet|||<NULL>|<NULL>"},
      {"la scène efface la fiche", "brouillon", "place = 'personnage', fiche_id = " + s(e.rin),
       R"({"place":["scene",)" + s(e.port) + "]}", "brouillon|scene||<NULL>|" + s(e.port)},
      {"étape", "carnet", "", R"([{"vers":"etape","cible":"etapes.desir"}])",
       "brouillon|etape|etapes.desir|<NULL>|<NULL>"},
      {"personnage", "carnet", "", R"({"place":{"vers":"personnage","cible":)" + s(e.rin) + "}}",
       "brouillon|personnage||" + s(e.rin) + "|<NULL>"},
      {"fiche d'univers", "brouillon", "place = 'scene', scene_id = " + s(e.port),
       R"({"place":{"vers":"fiche","cible":)" + s(e.empire) + "}}", "brouillon|fiche||" + s(e.empire) + "|<NULL>"},
  };
  for (const auto& c : cas) {
    // The third column of the case is pasted into an UPDATE as its SET list; when it is empty the
    // idea keeps the columns of a fresh insert.
    const auto id = test::idee(e.b, e.m, c.nom, c.statut, c.avant);
    auto r = e.ranger(id, c.corps);
    EXPECT_EQ(r.statut, 200) << c.nom << " " << r.corps;
    EXPECT_EQ(e.colonnes(id), c.apres) << c.nom;
  }
  // A filed idea stays in the box, with its place shown.
  const auto id = test::idee(e.b, e.m, "filée");
  // The ideas of the loop are still in the box. This one has the highest id and the list starts
  // with the newest, hence index 0.
  auto etat = lire_json(e.ranger(id, R"({"place":{"vers":"monde"}})").corps);
  EXPECT_EQ(etat["boite"][0]["id"], id);
  EXPECT_EQ(etat["boite"][0]["rangee"], lire_json(R"({"vers":"monde"})"));
  EXPECT_TRUE(etat["boite"][0]["proposition"].is_null());
}

// One idea already filed under monde receives every bad filing, so any partial write would show in
// its row at the end. A readable body whose target does not fit gives 404, an unreadable body 422,
// and a path id that is not a number 400.
TEST(BoiteHttp, RangerRefuse) {
  Boite e;
  const auto s = [](std::int64_t v) { return std::to_string(v); };
  const auto id = test::idee(e.b, e.m, "une idée", "brouillon", "place = 'monde'");
  // Ideas with the status propose or ecarte exist in the project, yet the box routes answer as if
  // they did not.
  const auto proposee = test::idee(e.b, e.m, "proposée", "propose");
  const auto ecartee = test::idee(e.b, e.m, "écartée", "ecarte");
  // This idea belongs to the other project but is addressed below through the path of m, so its id
  // alone must not be enough to reach it.
  const auto etrangere = test::idee(e.b, e.autre, "ailleurs");
  const std::string cible = e.base + "/" + s(id) + "/ranger";
  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  // Step keys are compared exactly, without trimming or case folding, and a sheet must be of the
  // kind the place asks for: a universe sheet is no target for "personnage", nor a character for
  // "fiche".
  const std::vector<test::CasRefus> cas{
      {"étape avec un espace", "POST", cible, R"({"place":{"vers":"etape","cible":" etapes.desir"}})", 404,
       introuvable},
      {"étape en capitale", "POST", cible, R"({"place":{"vers":"etape","cible":"Etapes.desir"}})", 404, introuvable},
      {"étape d'un autre mot", "POST", cible, R"({"place":{"vers":"etape","cible":"etapes.desirs"}})", 404,
       introuvable},
      {"personnage d'univers", "POST", cible, R"({"place":{"vers":"personnage","cible":)" + s(e.empire) + "}}", 404,
       introuvable},
      {"fiche de personnage", "POST", cible, R"({"place":{"vers":"fiche","cible":)" + s(e.rin) + "}}", 404,
       introuvable},
      {"scène d'un autre projet", "POST", cible, R"({"place":{"vers":"scene","cible":)" + s(e.scene_autre) + "}}", 404,
       introuvable},
      {"idée proposée", "POST", e.base + "/" + s(proposee) + "/ranger", "{}", 404, introuvable},
      {"idée écartée", "POST", e.base + "/" + s(ecartee) + "/reserve", "", 404, introuvable},
      {"idée d'un autre projet", "POST", e.base + "/" + s(etrangere) + "/retirer", "", 404, introuvable},
      {"vers inconnu", "POST", cible, R"({"place":{"vers":"lieu"}})", 422, "Failed to deserialize the JSON body"},
      {"scène sans cible", "POST", cible, R"({"place":{"vers":"scene"}})", 422, "Failed to deserialize the JSON body"},
      {"liste vide", "POST", cible, "[]", 422, "Failed to deserialize the JSON body"},
      {"place deux fois", "POST", cible, R"({"place":null,"place":null})", 422,
       "Failed to deserialize the JSON body into the target type: champ « place » en double"},
      {"vers deux fois", "POST", cible, R"({"place":{"vers":"monde","vers":"monde"}})", 422,
       "Failed to deserialize the JSON body into the target type: place : champ « vers » en double"},
      {"chemin", "POST", e.base + "/x/ranger", "{}", 400, ""},
  };
  test::verifier_refus(e, cas);
  EXPECT_EQ(e.colonnes(id), "brouillon|monde||<NULL>|<NULL>");
  // The inner SELECT puts the rows in id order before they are joined, so the list follows the
  // order of creation above.
  EXPECT_EQ(e.b.ligne("SELECT group_concat(statut) FROM (SELECT statut FROM idee ORDER BY id)"),
            "brouillon,propose,ecarte,carnet");
  // The refusal of an unknown place names the six.
  auto r = e.ranger(id, R"({"place":{"vers":"lieu"}})");
  EXPECT_NE(r.corps.find("etape, personnage, symbole, scene, monde, fiche"), std::string::npos) << r.corps;
}

// One idea goes from canon to reserve, to brouillon, then is deleted; each step starts from the
// state the previous one left, so their order matters.
TEST(BoiteHttp, ReserveEtRetrait) {
  Boite e;
  const auto canon =
      test::idee(e.b, e.m, "canon", "canon", "place = 'personnage', fiche_id = " + std::to_string(e.rin));
  auto r = e.post(e.base + "/" + std::to_string(canon) + "/reserve");
  ASSERT_EQ(r.statut, 200) << r.corps;
  // Moving to the reserve clears the place and the sheet link along with the status.
  EXPECT_EQ(e.colonnes(canon), "reserve|||<NULL>|<NULL>");
  EXPECT_TRUE(lire_json(r.corps)["boite"].empty());
  // A reserve idea, which the box does not list, can still be filed and removed.
  EXPECT_EQ(e.ranger(canon, R"({"place":{"vers":"monde"}})").statut, 200);
  // The earlier canon status is not restored: an idea filed out of the reserve becomes a
  // brouillon.
  EXPECT_EQ(e.colonnes(canon), "brouillon|monde||<NULL>|<NULL>");
  r = e.post(e.base + "/" + std::to_string(canon) + "/retirer");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM idee"), 0);
  // Removal deletes the row, so a second call no longer finds the idea and answers 404 instead of
  // succeeding again.
  EXPECT_EQ(e.post(e.base + "/" + std::to_string(canon) + "/retirer").statut, 404);
}

}  // namespace
}  // namespace zarn
