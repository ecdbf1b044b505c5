// A key given twice in a JSON request body, through the real server on routes of several
// features: a key the record reads is a wrong shape of the body (422 in plain text, naming the
// key) and nothing is written; a key the record does not know is skipped like any other.
#include <gtest/gtest.h>

#include "types/json.hpp"

#include <string>

#include "serveur/http/tests/refus.hpp"
#include "serveur/idees/tests/idees_outils.hpp"

using namespace zarn;
using test::attendre_refus_texte;
using test::FORME;

namespace {

// Manga 1 with the characters Rin (1) and Kael (2), an arc (1) and a notebook session.
struct Essai : test::ServeurIdees {
  const std::int64_t m = b.manga("Essai");
  const std::int64_t rin = b.fiche(m, "Rin");
  const std::int64_t kael = b.fiche(m, "Kael");
  const std::int64_t arc = b.arc(m, 1, std::nullopt, "Départ");
  const std::int64_t seance = b.seance(m);
  const std::int64_t idee = b.note(m, seance, "Une tempête.");

  std::string racine() const { return "/api/mangas/" + std::to_string(m); }
  // Every table a refused request could have written to.
  std::string lignes() const {
    return b.ligne(
        "SELECT (SELECT count(*) FROM manga), (SELECT count(*) FROM partie), (SELECT count(*) FROM relation), "
        "(SELECT count(*) FROM lore_fiche), (SELECT count(*) FROM lore_carte), "
        "(SELECT count(*) FROM pouvoir_systeme), (SELECT group_concat(statut) FROM idee)");
  }
};

TEST(CorpsDoublons, CleDuRecordRefusee) {
  Essai e;
  const std::string rangement = "/seance/" + std::to_string(e.seance) + "/rangement";
  const std::string decision = "[{\"idee_id\":" + std::to_string(e.idee) + ",\"rangement\":";
  const struct {
    const char* nom;
    std::string cible;
    std::string corps;
    std::string raison;  // after the framework's sentence and ": "
  } cas[] = {
      {"titre d'une partie", e.racine() + "/monde/parties", R"({"titre":"a","titre":"b"})",
       "champ « titre » en double"},
      {"niveau d'une place imbriquée", e.racine() + "/monde/deplacer",
       R"({"quoi":{"niveau":"arc","niveau":"arc","id":1},"index":0})", "« quoi » : champ « niveau » en double"},
      {"nature d'un lien", e.racine() + "/relations", R"({"de":1,"vers":2,"nature":"amis","nature":"rivaux"})",
       "champ « nature » en double"},
      {"titre d'un projet", "/api/mangas/nouveau", R"({"titre":"a","titre":"b"})", "champ « titre » en double"},
      {"genre du profil d'un projet", "/api/mangas/nouveau", R"({"titre":"a","profil":{"genre":"x","genre":"y"}})",
       "profil : champ « genre » en double"},
      {"vers d'un rangement", e.racine() + rangement, decision + R"({"vers":"reserve","vers":"ecarter"}}])",
       "décision 0 : « rangement » : champ « vers » en double"},
      {"membre du choix fait", e.racine() + rangement, decision + R"({"vers":"fiche","fiche_id":1,"fiche_id":2}}])",
       "décision 0 : « rangement » : champ « fiche_id » en double"},
      {"nom d'une fiche de l'univers", e.racine() + "/univers/fiches", R"({"genre":"lieu","nom":"a","nom":"b"})",
       "struct NouvelleFicheLore : champ « nom » en double"},
      {"nom d'un repère de la carte", e.racine() + "/univers/carte",
       R"({"reperes":[{"nom":"R","nom":"S","x":1,"y":1}]})", "`reperes[0]` : champ « nom » en double"},
      {"corps d'un seul texte", "/api/fichier-zarn/chemin", R"({"chemin":"/a","chemin":"/b"})",
       "champ « chemin » en double"},
      {"nom d'un système de pouvoir", e.racine() + "/pouvoir/systemes", R"({"nom":"Feu","nom":"Eau"})",
       "duplicate field `nom`"},
  };
  const auto avant = e.lignes();
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    attendre_refus_texte(e.post(c.cible, c.corps), 422, std::string(FORME) + ": " + c.raison);
  }
  EXPECT_EQ(e.lignes(), avant);
}

TEST(CorpsDoublons, CleInconnueIgnoree) {
  Essai e;
  // The map is saved over the version the world gives it now, as the editor does.
  const auto carte = "/univers/carte?version=" +
                     json::lire(e.get(e.racine() + "/univers").corps).value()["carte"]["version"].get<std::string>();
  const std::string decision = "[{\"idee_id\":" + std::to_string(e.idee) + ",\"note\":1,\"note\":[2],\"rangement\":";
  const struct {
    const char* nom;
    std::string cible;
    std::string corps;
  } cas[] = {
      {"partie", e.racine() + "/monde/parties", R"({"titre":"Avant","note":1,"note":{"a":2}})"},
      {"lien", e.racine() + "/relations",
       R"({"de":)" + std::to_string(e.rin) + R"(,"vers":)" + std::to_string(e.kael) +
           R"(,"nature":"amis","x":1,"x":2})"},
      {"projet", "/api/mangas/nouveau", R"({"titre":"Neuf","x":1,"x":2,"profil":{"y":1,"y":2}})"},
      {"fiche de l'univers", e.racine() + "/univers/fiches", R"({"genre":"lieu","nom":"Port","x":[],"x":{}})"},
      {"carte", e.racine() + carte, R"({"reperes":[{"nom":"R","x":1,"y":1,"z":0,"z":1}],"a":1,"a":2})"},
      {"système de pouvoir", e.racine() + "/pouvoir/systemes", R"({"nom":"Feu","x":1,"x":2})"},
      // The members of another choice are not the chosen one's.
      {"rangement", e.racine() + "/seance/" + std::to_string(e.seance) + "/rangement",
       decision + R"({"vers":"reserve","fiche_id":1,"fiche_id":2,"genre":"x","genre":"y"}}])"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto r = e.post(c.cible, c.corps);
    EXPECT_EQ(r.statut, 200) << r.corps;
  }
  EXPECT_EQ(e.lignes(), "2|1|1|1|1|1|reserve");
  EXPECT_EQ(e.b.ligne("SELECT titre FROM partie"), "Avant");
  EXPECT_EQ(e.b.ligne("SELECT nom FROM lore_fiche"), "Port");
}

// A command's arguments are free values, as a map keeps them: the last of a key given twice.
TEST(CorpsDoublons, ArgumentsDUneCommandeLeDernier) {
  Essai e;
  const auto r = e.post(e.racine() + "/agent/commande", R"({"commande":"creer_chapitre","params":{"arc":)" +
                                                            std::to_string(e.arc) +
                                                            R"(,"titre":"Premier","titre":"Duel","x":{"a":1,"a":2}}})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  // The action as the thread shows it names its arguments.
  const auto action = test::lire_json(r.corps)["repliques"][0]["actions"][0];
  EXPECT_EQ(action["nom"], "Créer un chapitre dans un arc « Duel »");
}

}  // namespace
