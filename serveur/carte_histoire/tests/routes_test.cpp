// The story-map, level and idea-place routes through the real server on a small seeded story:
// every story write answers the refreshed map (the same bytes as a GET right after), level writes
// answer the refreshed page, and each refusal, the transport's (plain text) as the domain's (JSON
// 404 or 422), leaves the story as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "serveur/carte_histoire/ecritures.hpp"
#include "serveur/carte_histoire/monde.hpp"
#include "serveur/carte_histoire/niveau.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/refus.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/personnages/idees_squelette.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;
using test::FORME;
using test::INTROUVABLE;
using test::lire_json;

namespace {

// Manga 1: part 1 "Avant" holds arc 1 "Départ" (chapters 1 "Le port", 2 "La tempête"); arc 2
// "Retour" is top-level (chapter 3 "L'île"). Rin (sheet 1) has idea 1 (draft); idea 2 is
// proposed. Manga 2 has part 2, arc 3, chapter 4, sheet 2 and idea 3.
struct Essai {
  BaseHistoire b;
  test::ServeurEssai s{routeur_api(b.etat_serveur())};

  Essai() {
    const auto m = b.manga("Essai");
    const auto a1 = b.arc(m, 1, b.partie(m, 1, "Avant"), "Départ");
    b.chapitre(a1, 1, "Le port");
    b.chapitre(a1, 2, "La tempête");
    b.chapitre(b.arc(m, 2, std::nullopt, "Retour"), 1, "L'île");
    b.idee(m, "Elle a peur de la mer.", "brouillon", b.fiche(m, "Rin"));
    b.idee(m, "Une proposition.", "propose");
    const auto autre = b.manga("Autre");
    b.chapitre(b.arc(autre, 1, b.partie(autre, 1, "Ailleurs"), "Loin"), 1, "Là-bas");
    b.idee(autre, "Ailleurs.", "brouillon", b.fiche(autre, "Étranger"));
  }

  test::ReponseTest get(const std::string& cible) const { return s.envoyer(s.requete("GET", cible)); }
  test::ReponseTest post(const std::string& cible, const std::string& corps = "{}") const {
    return s.envoyer(s.requete("POST", cible, corps, {{"Content-Type", "application/json"}}));
  }
  std::string monde() const { return get("/api/mangas/1/monde").corps; }
};

std::string type_de(const test::ReponseTest& r) {
  const auto* t = r.entete("content-type");
  return t ? *t : std::string();
}

// The arc of that id in a map's JSON.
json::Json arc_de(const json::Json& monde, std::int64_t id) {
  for (const auto& a : monde["arcs"])
    if (a["id"] == id) return a;
  return nullptr;
}

std::vector<std::int64_t> ids_des_chapitres(const json::Json& monde) {
  std::vector<std::int64_t> ids;
  for (const auto& c : monde["chapitres"]) ids.push_back(c["chapitre_id"].get<std::int64_t>());
  return ids;
}

}  // namespace

TEST(MondeHttp, LectureDeLaCarteEtDUnePage) {
  Essai e;
  auto r = e.get("/api/mangas/1/monde");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(type_de(r), "application/json");
  EXPECT_EQ(r.corps, texte_json(*e.b.faire([](Connexion& c) { return charger_monde(c, 1); })));
  r = e.get("/api/mangas/1/niveau/arc/1");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(type_de(r), "application/json");
  EXPECT_EQ(r.corps, texte_json(*e.b.faire([](Connexion& c) { return charger_niveau(c, 1, {NiveauPlace::Arc, 1}); })));
  // A new project: the map of an empty story.
  const auto vide = e.b.manga("Vide");
  auto j = lire_json(e.get("/api/mangas/" + std::to_string(vide) + "/monde").corps);
  EXPECT_TRUE(j["arcs"].empty());
  EXPECT_TRUE(j["courant"].is_null());
  EXPECT_EQ(j["etoiles"].size(), 7u);
}

TEST(MondeHttp, ChaqueEcritureRepondLaCarteRafraichie) {
  struct Cas {
    const char* nom;
    std::string cible;
    std::string corps;
    std::function<void(const json::Json&)> verifier;
  };
  const std::string long_titre = std::string(150, 'a') + "ééééééééééé" + std::string(39, 'b');
  const std::vector<Cas> cas{
      {"une partie, rognée, en fin de haut", "/api/mangas/1/monde/parties", R"({"titre":"  Suite\u00a0"})",
       [](const json::Json& j) {
         EXPECT_EQ(j["parties"][1], lire_json(R"({"id":3,"rang":3,"titre":"Suite","resume":""})"));
       }},
      {"un titre de 200 caractères coupé à 160, sans points", "/api/mangas/1/monde/parties",
       R"({"titre":")" + long_titre + R"("})",
       [&](const json::Json& j) {
         EXPECT_EQ(j["parties"][2]["titre"], std::string(150, 'a') + "éééééééééé");
         EXPECT_EQ(j["parties"][2]["rang"], 4);
       }},
      {"un arc au haut, après tout", "/api/mangas/1/monde/arcs", R"({"titre":"Épilogue"})",
       [](const json::Json& j) {
         EXPECT_EQ(j["arcs"].back()["titre"], "Épilogue");
         EXPECT_EQ(j["arcs"].back()["rang"], 5);
         EXPECT_TRUE(j["arcs"].back()["partie_id"].is_null());
       }},
      {"un arc dans une partie, clés inconnues ignorées", "/api/mangas/1/monde/parties/1/arcs",
       R"({"titre":"Interlude","partie_id":2})",
       [](const json::Json& j) {
         EXPECT_EQ(j["arcs"][1]["titre"], "Interlude");
         EXPECT_EQ(j["arcs"][1]["partie_id"], 1);
         EXPECT_EQ(j["arcs"][1]["rang"], 2);
       }},
      {"un chapitre au bout d'un arc nommé", "/api/mangas/1/monde/chapitres", R"({"arc_id":2,"titre":"Le phare"})",
       [](const json::Json& j) {
         EXPECT_EQ(arc_de(j, 2)["chapitres"][1]["titre"], "Le phare");
         EXPECT_EQ(j["chapitres"][3], lire_json(R"({"chapitre_id":5,"numero":4,"etat":"a_venir","idees":0})"));
       }},
      {"un chapitre sans arc : le dernier arc, même vide", "/api/mangas/1/monde/chapitres",
       R"({"titre":"Fin","arc_id":null})",
       [](const json::Json& j) {
         EXPECT_EQ(j["arcs"].back()["titre"], "Épilogue");
         EXPECT_EQ(j["arcs"].back()["chapitres"][0]["titre"], "Fin");
       }},
      {"un chapitre déplacé, id avant niveau : les numéros suivent", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"id":3,"niveau":"chapitre","x":0},"dans":{"niveau":"arc","id":1},"index":0})",
       [](const json::Json& j) {
         EXPECT_EQ(ids_des_chapitres(j), (std::vector<std::int64_t>{3, 1, 2, 5, 6}));
         EXPECT_EQ(j["chapitres"][0]["numero"], 1);
         EXPECT_TRUE(arc_de(j, 2)["chapitres"].size() == 1u);
       }},
      {"un chapitre sans dans reste dans son arc, index au-delà : dernier", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"chapitre","id":3},"index":99})",
       [](const json::Json& j) {
         EXPECT_EQ(ids_des_chapitres(j), (std::vector<std::int64_t>{1, 2, 3, 5, 6}));
       }},
      {"un arc sans dans va au haut", "/api/mangas/1/monde/deplacer", R"({"quoi":{"niveau":"arc","id":1},"index":0})",
       [](const json::Json& j) {
         EXPECT_EQ(j["arcs"][0]["id"], 1);
         EXPECT_TRUE(j["arcs"][0]["partie_id"].is_null());
       }},
      {"le curseur", "/api/mangas/1/monde/curseur", R"({"chapitre_id":2})",
       [](const json::Json& j) {
         EXPECT_EQ(j["courant"], 2);
         EXPECT_EQ(j["chapitres"][1]["etat"], "en_cours");
       }},
      {"le curseur encore", "/api/mangas/1/monde/curseur", R"({"chapitre_id":5})",
       [](const json::Json& j) { EXPECT_EQ(j["courant"], 5); }},
      {"une étoile posée", "/api/mangas/1/monde/etoiles", R"({"etape":"etapes.plan","chapitre_id":2})",
       [](const json::Json& j) { EXPECT_EQ(j["etoiles"][3]["chapitre_id"], 2); }},
      {"déplacée sur un autre chapitre", "/api/mangas/1/monde/etoiles", R"({"etape":"etapes.plan","chapitre_id":3})",
       [](const json::Json& j) { EXPECT_EQ(j["etoiles"][3]["chapitre_id"], 3); }},
      {"retirée sans chapitre", "/api/mangas/1/monde/etoiles", R"({"etape":"etapes.plan"})",
       [](const json::Json& j) { EXPECT_TRUE(j["etoiles"][3]["chapitre_id"].is_null()); }},
      {"retirer une étoile absente répond la carte", "/api/mangas/1/monde/etoiles",
       R"({"etape":"etapes.combat","chapitre_id":null})", [](const json::Json&) {}},
      {"une partie retirée : ses arcs prennent sa place", "/api/mangas/1/monde/parties/1/retirer", "",
       [](const json::Json& j) {
         EXPECT_EQ(j["parties"].size(), 2u);
         EXPECT_EQ(j["arcs"][1]["titre"], "Interlude");
         EXPECT_TRUE(j["arcs"][1]["partie_id"].is_null());
       }},
      {"un chapitre retiré depuis sa page", "/api/mangas/1/niveau/chapitre/5/retirer", "",
       [](const json::Json& j) { EXPECT_EQ(j["courant"], 1) << "the stored cursor went with its chapter"; }},
      {"un arc retiré depuis sa page", "/api/mangas/1/niveau/arc/2/retirer", "",
       [](const json::Json& j) { EXPECT_TRUE(arc_de(j, 2).is_null()); }},
      {"une partie retirée depuis sa page", "/api/mangas/1/niveau/partie/3/retirer", "",
       [](const json::Json& j) { EXPECT_EQ(j["parties"].size(), 1u); }},
  };
  Essai e;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = c.corps.empty() ? e.s.envoyer(e.s.requete("POST", c.cible)) : e.post(c.cible, c.corps);
    ASSERT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(type_de(r), "application/json");
    EXPECT_EQ(r.corps, e.monde());
    c.verifier(lire_json(r.corps));
  }
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM curseur"), 0);
  EXPECT_EQ(lire_json(e.get("/api/mangas/2/monde").corps)["arcs"][0]["chapitres"].size(), 1u);
}

TEST(MondeHttp, PagesDeNiveau) {
  Essai e;
  auto page = [&](const test::ReponseTest& r, const std::string& cible) {
    EXPECT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(r.corps, e.get(cible).corps) << "the reply is the refreshed page";
    return lire_json(r.corps);
  };
  const std::string chapitre = "/api/mangas/1/niveau/chapitre/1";
  // The form goes back with the version of the title and summary the page gives now.
  const auto lue = [&](const std::string& cible, const std::string& corps) {
    return corps.substr(0, corps.size() - 1) + R"(,"version":)" + lire_json(e.get(cible).corps)["version"].dump() + "}";
  };
  // Title cut to 160 characters, both trimmed, written together; no summary empties it.
  auto j = page(e.post(chapitre + "/changer",
                       lue(chapitre, R"({"titre":" )" + std::string(170, 'x') + R"( ","resume":"\t Il part. \n"})")),
                chapitre);
  EXPECT_EQ(j["titre"], std::string(160, 'x'));
  EXPECT_EQ(j["resume"], "Il part.");
  EXPECT_EQ(j["etat"], "fini");
  j = page(e.post(chapitre + "/changer", lue(chapitre, R"({"titre":"Le port"})")), chapitre);
  EXPECT_EQ(j["resume"], "");
  // A part's summary is its own.
  j = page(e.post("/api/mangas/1/niveau/partie/1/changer",
                  lue("/api/mangas/1/niveau/partie/1", R"({"titre":"Avant","resume":"Le début."})")),
           "/api/mangas/1/niveau/partie/1");
  EXPECT_EQ(j["resume"], "Le début.");
  EXPECT_EQ(lire_json(e.get("/api/mangas/1/niveau/arc/1").corps)["resume"], "");
  // An idea noted on an arc page shows at once, with its sheet and its character.
  j = page(e.post("/api/mangas/1/niveau/arc/1/idees", R"({"texte":"  Rin revient.  ","fiche_id":1})"),
           "/api/mangas/1/niveau/arc/1");
  ASSERT_EQ(j["idees"].size(), 1u);
  EXPECT_EQ(j["idees"][0]["idee"]["texte"], "Rin revient.");
  EXPECT_EQ(j["idees"][0]["fiche"], "Rin");
  EXPECT_EQ(j["idees"][0]["ou"], "Arc : Départ");
  EXPECT_EQ(j["personnages"][0]["nom"], "Rin");
  EXPECT_EQ(page(e.post(chapitre + "/idees", R"({"texte":"Sans fiche","fiche_id":null})"), chapitre)["idees"].size(),
            1u);
  // Marks: set, then cleared by null and by an empty body.
  j = page(e.post("/api/mangas/1/niveau/chapitre/2/marque", R"({"marque":"fini"})"), "/api/mangas/1/niveau/chapitre/2");
  EXPECT_EQ(j["marque"], "fini");
  EXPECT_EQ(j["etat"], "fini");
  for (const char* corps : {R"({"marque":null})", "{}"}) {
    e.post("/api/mangas/1/niveau/chapitre/2/marque", R"({"marque":"a_venir"})");
    j = page(e.post("/api/mangas/1/niveau/chapitre/2/marque", corps), "/api/mangas/1/niveau/chapitre/2");
    EXPECT_TRUE(j["marque"].is_null()) << corps;
    EXPECT_EQ(j["etat"], "en_cours") << corps;
  }
  // A removed chapter's page is gone.
  EXPECT_EQ(e.s.envoyer(e.s.requete("POST", chapitre + "/retirer")).statut, 200);
  EXPECT_EQ(e.get(chapitre).statut, 404);
}

TEST(MondeHttp, PlaceDUneIdee) {
  Essai e;
  const std::string place = "/api/mangas/1/idees/1/place";
  struct Cas {
    const char* corps;
    const char* attendu;
  };
  for (const Cas& c : std::vector<Cas>{
           {"{}", "null"},
           {R"({"place":{"id":2,"niveau":"chapitre"}})", R"({"niveau":"chapitre","id":2})"},
           {R"({"place":{"niveau":"arc","id":1}})", R"({"niveau":"arc","id":1})"},
           {R"({"place":{"niveau":"partie","id":1},"autre":true})", R"({"niveau":"partie","id":1})"},
           {R"({"place":null})", "null"},
           {R"({"autre":1})", "null"},
       }) {
    auto r = e.post(place, c.corps);
    EXPECT_EQ(r.statut, 200) << c.corps;
    EXPECT_EQ(r.corps, c.attendu) << c.corps;
    EXPECT_EQ(e.get(place).corps, c.attendu) << c.corps;
  }
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM idee_place"), 0);
  // A proposed idea can be taken off, never placed.
  auto r = e.post("/api/mangas/1/idees/2/place", R"({"place":null})");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, "null");
}

// A page of idea cards reads its places at once: each of the manga's ideas asked for, by id, with
// its place or null; another manga's idea or an unknown id is left out.
TEST(MondeHttp, PlacesDesIdeesEnUneLecture) {
  Essai e;
  ASSERT_EQ(e.post("/api/mangas/1/idees/1/place", R"({"place":{"niveau":"chapitre","id":2}})").statut, 200);
  const auto r = e.get("/api/mangas/1/idees/places?ids=2,3,99,1,1");
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(type_de(r), "application/json");
  EXPECT_EQ(r.corps, R"([{"idee":1,"place":{"niveau":"chapitre","id":2}},{"idee":2,"place":null}])");
  EXPECT_EQ(e.get("/api/mangas/2/idees/places?ids=1,3").corps, R"([{"idee":3,"place":null}])");
  EXPECT_EQ(e.get("/api/mangas/9/idees/places?ids=1").statut, 404);

  std::string deux_cents = "1";
  for (int i = 2; i <= static_cast<int>(PLACES_LUES_MAX); ++i) deux_cents += "," + std::to_string(i);
  EXPECT_EQ(e.get("/api/mangas/1/idees/places?ids=" + deux_cents).statut, 200);
  for (const std::string& refusee : {std::string("?ids="), std::string("?ids=1,,2"), std::string("?ids=1,"),
                                     std::string("?ids=un"), std::string(""), "?ids=" + deux_cents + ",201"}) {
    const auto x = e.get("/api/mangas/1/idees/places" + refusee);
    EXPECT_EQ(x.statut, 400) << refusee;
    EXPECT_TRUE(x.corps.starts_with("Failed to deserialize query string")) << x.corps;
  }
}

// The title of a new part or arc comes as {"titre": …} or as the list of that one value.
TEST(MondeHttp, NouveauTitreEnObjetOuEnListe) {
  Essai e;
  const struct {
    const char* cible;
    const char* corps;
    const char* liste;  // the list of the reply holding the new element
    const char* titre;  // its title; nullptr when the body is refused
    const char* refus = nullptr;
  } cas[] = {
      {"/api/mangas/1/monde/parties", R"(["Partie B"])", "parties", "Partie B"},
      {"/api/mangas/1/monde/arcs", R"(["Arc B"])", "arcs", "Arc B"},
      {"/api/mangas/1/monde/parties/1/arcs", R"(["Interlude"])", "arcs", "Interlude"},
      {"/api/mangas/1/monde/parties", R"({"titre":"Partie C"})", "parties", "Partie C"},
      {"/api/mangas/1/monde/parties", R"([])", nullptr, nullptr, FORME},
      {"/api/mangas/1/monde/parties", R"(["a","b"])", nullptr, nullptr, FORME},
      {"/api/mangas/1/monde/arcs", R"([7])", nullptr, nullptr, FORME},
      {"/api/mangas/1/monde/arcs", R"([" "])", nullptr, nullptr, "Donne un titre à cet arc."},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.cible) + " " + c.corps);
    const auto avant = e.monde();
    auto r = e.post(c.cible, c.corps);
    if (c.titre) {
      ASSERT_EQ(r.statut, 200) << r.corps;
      const auto j = lire_json(r.corps);
      bool trouve = false;
      for (const auto& el : j[c.liste]) trouve = trouve || el["titre"] == c.titre;
      EXPECT_TRUE(trouve) << r.corps;
    } else {
      EXPECT_EQ(r.statut, 422);
      EXPECT_NE(r.corps.find(c.refus), std::string::npos) << r.corps;
      EXPECT_EQ(e.monde(), avant);
    }
  }
}

TEST(MondeHttp, Refus) {
  constexpr const char* ETOILE = "Cette étoile n'existe pas.";
  const std::vector<test::CasRefus> cas{
      // The map.
      {"carte d'un manga inconnu", "GET", "/api/mangas/9/monde", "", 404, INTROUVABLE},
      {"partie sans titre", "POST", "/api/mangas/1/monde/parties", R"({"titre":" \t"})", 422,
       "Donne un titre à cette partie."},
      {"partie d'un manga inconnu", "POST", "/api/mangas/9/monde/parties", R"({"titre":"x"})", 404, INTROUVABLE},
      {"partie sans clé titre", "POST", "/api/mangas/1/monde/parties", "{}", 422, FORME},
      {"retirer la partie d'un autre", "POST", "/api/mangas/1/monde/parties/2/retirer", "", 404, INTROUVABLE},
      {"retirer une partie inconnue", "POST", "/api/mangas/1/monde/parties/9/retirer", "", 404, INTROUVABLE},
      {"arc sans titre", "POST", "/api/mangas/1/monde/arcs", R"({"titre":""})", 422, "Donne un titre à cet arc."},
      {"arc dans la partie d'un autre", "POST", "/api/mangas/1/monde/parties/2/arcs", R"({"titre":"x"})", 404,
       INTROUVABLE},
      {"chapitre sans titre", "POST", "/api/mangas/1/monde/chapitres", R"({"titre":" "})", 422,
       "Donne un titre à ce chapitre."},
      {"chapitre dans l'arc d'un autre", "POST", "/api/mangas/1/monde/chapitres", R"({"arc_id":3,"titre":"x"})", 404,
       INTROUVABLE},
      {"chapitre rangé dans une partie", "POST", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"chapitre","id":1},"dans":{"niveau":"partie","id":1},"index":0})", 422,
       "Un chapitre se range dans un arc."},
      {"arc rangé dans un arc", "POST", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"arc","id":2},"dans":{"niveau":"arc","id":1},"index":0})", 422,
       "Un arc se range dans une partie, ou dans aucune."},
      {"partie rangée ailleurs", "POST", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"partie","id":1},"dans":{"niveau":"partie","id":1},"index":0})", 422,
       "Une partie ne se range pas dans un autre élément."},
      {"déplacer le chapitre d'un autre", "POST", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"chapitre","id":4},"index":0})", 404, INTROUVABLE},
      {"déplacer dans l'arc d'un autre", "POST", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"chapitre","id":1},"dans":{"niveau":"arc","id":3},"index":0})", 404, INTROUVABLE},
      {"index négatif", "POST", "/api/mangas/1/monde/deplacer", R"({"quoi":{"niveau":"arc","id":1},"index":-1})", 422,
       FORME},
      {"index fractionnaire", "POST", "/api/mangas/1/monde/deplacer", R"({"quoi":{"niveau":"arc","id":1},"index":1.5})",
       422, FORME},
      {"index absent", "POST", "/api/mangas/1/monde/deplacer", R"({"quoi":{"niveau":"arc","id":1}})", 422, FORME},
      {"niveau inconnu dans quoi", "POST", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"tome","id":1},"index":0})", 422, FORME},
      {"quoi sans id", "POST", "/api/mangas/1/monde/deplacer", R"({"quoi":{"niveau":"arc"},"index":0})", 422, FORME},
      {"dans mal formé", "POST", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"arc","id":1},"dans":"partie","index":0})", 422, FORME},
      {"niveau en double", "POST", "/api/mangas/1/monde/deplacer",
       R"({"quoi":{"niveau":"arc","niveau":"arc","id":1},"index":0})", 422, FORME},
      {"curseur sur le chapitre d'un autre", "POST", "/api/mangas/1/monde/curseur", R"({"chapitre_id":4})", 404,
       INTROUVABLE},
      {"curseur nul", "POST", "/api/mangas/1/monde/curseur", R"({"chapitre_id":null})", 422, FORME},
      {"étoile en majuscule", "POST", "/api/mangas/1/monde/etoiles", R"({"etape":"Etapes.plan"})", 422, ETOILE},
      {"étoile avec une espace", "POST", "/api/mangas/1/monde/etoiles", R"({"etape":" etapes.plan"})", 422, ETOILE},
      {"étoile sans préfixe", "POST", "/api/mangas/1/monde/etoiles", R"({"etape":"plan","chapitre_id":1})", 422,
       ETOILE},
      {"étoile d'un manga inconnu", "POST", "/api/mangas/9/monde/etoiles", R"({"etape":"x"})", 404, INTROUVABLE},
      {"étoile sur le chapitre d'un autre", "POST", "/api/mangas/1/monde/etoiles",
       R"({"etape":"etapes.plan","chapitre_id":4})", 404, INTROUVABLE},
      // Level pages: a wrong level word is not found, once the body is read.
      {"niveau tome", "GET", "/api/mangas/1/niveau/tome/1", "", 404, INTROUVABLE},
      {"niveau en majuscule", "GET", "/api/mangas/1/niveau/Partie/1", "", 404, INTROUVABLE},
      {"niveau tome, corps valable", "POST", "/api/mangas/1/niveau/tome/1/changer", R"({"titre":"x","version":"v"})",
       404, INTROUVABLE},
      {"niveau tome, corps sans titre : le corps d'abord", "POST", "/api/mangas/1/niveau/tome/1/changer", "{}", 422,
       FORME},
      {"niveau tome, id en lettres : le chemin d'abord", "GET", "/api/mangas/1/niveau/tome/un", "", 400, "Invalid URL"},
      {"retirer au niveau tome", "POST", "/api/mangas/1/niveau/tome/1/retirer", "", 404, INTROUVABLE},
      {"page d'un élément d'un autre", "GET", "/api/mangas/1/niveau/chapitre/4", "", 404, INTROUVABLE},
      {"page d'un manga inconnu", "GET", "/api/mangas/9/niveau/partie/1", "", 404, INTROUVABLE},
      {"changer sans titre", "POST", "/api/mangas/1/niveau/arc/1/changer",
       R"({"titre":"  ","resume":"garde","version":"v"})", 422, "Donne un titre à cet élément."},
      {"changer l'élément d'un autre, titre vide : l'élément d'abord", "POST", "/api/mangas/1/niveau/arc/3/changer",
       R"({"titre":" ","version":"v"})", 404, INTROUVABLE},
      {"résumé nul", "POST", "/api/mangas/1/niveau/arc/1/changer", R"({"titre":"x","resume":null})", 422, FORME},
      {"idée vide", "POST", "/api/mangas/1/niveau/partie/1/idees", R"({"texte":" \n"})", 422,
       "Écris ton idée d'abord."},
      {"idée sur la fiche d'un autre", "POST", "/api/mangas/1/niveau/partie/1/idees", R"({"texte":"x","fiche_id":2})",
       404, INTROUVABLE},
      {"idée sur l'arc d'un autre", "POST", "/api/mangas/1/niveau/arc/3/idees", R"({"texte":"x"})", 404, INTROUVABLE},
      {"marque inconnue", "POST", "/api/mangas/1/niveau/chapitre/1/marque", R"({"marque":"termine"})", 422, FORME},
      {"marque du chapitre d'un autre", "POST", "/api/mangas/1/niveau/chapitre/4/marque", R"({"marque":"fini"})", 404,
       INTROUVABLE},
      {"retirer un chapitre inconnu", "POST", "/api/mangas/1/niveau/chapitre/99/retirer", "", 404, INTROUVABLE},
      // An idea's place.
      {"place de l'idée d'un autre", "GET", "/api/mangas/1/idees/3/place", "", 404, INTROUVABLE},
      {"placer l'idée d'un autre", "POST", "/api/mangas/1/idees/3/place", R"({"place":null})", 404, INTROUVABLE},
      {"placer une idée proposée", "POST", "/api/mangas/1/idees/2/place", R"({"place":{"niveau":"arc","id":1}})", 422,
       "Garde d'abord cette idée avant de la ranger dans l'histoire."},
      {"placer sur le chapitre d'un autre", "POST", "/api/mangas/1/idees/1/place",
       R"({"place":{"niveau":"chapitre","id":4}})", 404, INTROUVABLE},
      {"place sans niveau", "POST", "/api/mangas/1/idees/1/place", R"({"place":{"id":1}})", 422, FORME},
      {"place d'un id fractionnaire", "POST", "/api/mangas/1/idees/1/place", R"({"place":{"niveau":"arc","id":1.0}})",
       422, FORME},
      // The transport.
      {"sans type JSON", "POST", "/api/mangas/1/monde/curseur", "", 415,
       "Expected request with `Content-Type: application/json`"},
      {"manga en lettres", "GET", "/api/mangas/un/monde", "", 400, "Invalid URL"},
  };
  Essai e;
  auto etat = [&] {
    return e.monde() + e.get("/api/mangas/1/niveau/chapitre/1").corps + e.get("/api/mangas/1/idees/1/place").corps +
           e.get("/api/mangas/2/monde").corps;
  };
  e.post("/api/mangas/1/idees/1/place", R"({"place":{"niveau":"chapitre","id":1}})");
  e.post("/api/mangas/1/monde/curseur", R"({"chapitre_id":2})");
  const std::string avant = etat();
  test::verifier_refus(e.s, cas);
  // Nothing of it was written.
  EXPECT_EQ(etat(), avant);
}

// A level page's title and summary, read by two tabs: the newer tab's save goes, the older one's
// over the same version is refused (409) and leaves it; the agent's tool, naming none, writes.
TEST(MondeHttp, UnOngletPlusAncienNEcrasePasLeResume) {
  Essai e;
  const std::string arc = "/api/mangas/1/niveau/arc/1";
  const auto version = lire_json(e.get(arc).corps)["version"].dump();
  const auto changer = [&](const std::string& resume) {
    return e.post(arc + "/changer", R"({"titre":"Départ","resume":")" + resume + R"(","version":)" + version + "}");
  };
  ASSERT_EQ(changer("Rin quitte le port.").statut, 200);
  const auto refus = changer("");
  EXPECT_EQ(refus.statut, 409) << refus.corps;
  EXPECT_EQ(lire_json(refus.corps)["code"], "change_ailleurs");
  EXPECT_EQ(lire_json(e.get(arc).corps)["resume"], "Rin quitte le port.");
  ASSERT_TRUE(avec_base(e.b.base, [&](Connexion& c) {
    return changer_niveau(c, 1, Place{NiveauPlace::Arc, 1}, "Départ", "Rin part.");
  }));
  EXPECT_EQ(lire_json(e.get(arc).corps)["resume"], "Rin part.");
}
