// The characters-screen routes through the real server on a small seeded story: one golden reply
// per view for its key order, every write answering the refreshed map, and the refusals of the
// transport (plain text) against those of the domain (JSON, 404 or 422).
#include <gtest/gtest.h>

#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/refus.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/personnages/relations.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;
using test::FORME;
using test::INTROUVABLE;
using test::lire_json;

namespace {

// Manga 1: the first part holds arc 1 (chapters 1, 2); arc 2 is top-level (chapter 3). Rin (1) and Kai (2)
// are characters, Ville (3) a universe sheet; Rin has one kept idea answering a path step, a link
// to Kai born at chapter 1 that changes at chapter 2, and a pin on the map "Île". Manga 2 has its
// own arc 3, chapter 4, character 4 and link 2.
struct Essai {
  // Declared before `s` because members are built in this order and the server takes its state
  // from `b.etat_serveur()`. They are destroyed in reverse, so the server goes before the story it
  // serves.
  BaseHistoire b;
  test::ServeurEssai s{routeur_api(b.etat_serveur())};

  // The order of these insertions fixes the ids that the tests write as plain numbers in paths,
  // bodies and expected replies. A row added in the middle shifts the ones after it: a character
  // made before Kai, for example, would take id 2 and break both golden replies.
  Essai() {
    auto m = b.manga("Essai");
    auto p = b.partie(m, 1, "Avant");
    auto a1 = b.arc(m, 1, p, "Départ");
    b.chapitre(a1, 1, "Le port");
    b.chapitre(a1, 2, "La tempête");
    b.chapitre(b.arc(m, 2, std::nullopt, "Retour"), 1, "L'île");
    auto rin = b.fiche(m, "Rin");
    auto kai = b.fiche(m, "Kai");
    b.fiche(m, "Ville", "univers");
    auto idee = b.idee(m, "Elle a peur de la mer.", "brouillon", rin);
    // The sheet's golden reply holds `cree_le`, so the date must not depend on the clock. The
    // update needs no WHERE, since this is the only idea at this point; one added later would keep
    // its own date.
    b.sql("UPDATE idee SET cree_le = '2024-05-01T10:00:00Z'");
    // Ties the idea to a step of the path, which both golden replies then show under `etapes`.
    b.reponse(m, idee, "heros.faiblesse");
    // The birth is chapter 1 and the state below sits on chapter 2. This gap is what lets the
    // refusals try a birth at chapter 3, past an existing state.
    auto lien = b.lien(m, rin, kai, 1, "sœur");
    b.etat(lien, 2, "rivales");
    // The pin set on this map names sheet 1, Rin, and is the source of `"lieux":["Île"]` in her
    // golden reply.
    auto carte =
        b.inserer("INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (1, 'Île', 'image/png', x'00')", {});
    b.sql("INSERT INTO epingle (carte_id, x, y, fiche_id) VALUES (" + std::to_string(carte) + ", 0.5, 0.5, 1)");
    // The second manga comes last so that its rows take the ids after those of the first. The
    // refusals reach for these ids through manga 1 and must find them foreign, not unknown.
    auto autre = b.manga("Autre");
    b.chapitre(b.arc(autre, 1, std::nullopt, "Ailleurs"), 1, "Loin");
    // The two sheets are arguments of one call, so C++ leaves open which is made first and takes
    // id 4. Either way 4 is a character of manga 2, and the tests rely on nothing more.
    b.lien(autre, b.fiche(autre, "Étranger"), b.fiche(autre, "Voisin"));
  }

  test::ReponseTest get(const std::string& cible) const { return s.envoyer(s.requete("GET", cible)); }
  // Sends the JSON content type with whatever body it is given, so a 415 can't be provoked through
  // this helper. The default `{}` serves the removals, which need nothing from the body.
  test::ReponseTest post(const std::string& cible, const std::string& corps = "{}") const {
    return s.envoyer(s.requete("POST", cible, corps, {{"Content-Type", "application/json"}}));
  }
};

// A missing header gives an empty string, so the comparison fails with a readable message where
// following the pointer would crash the test.
std::string type_de(const test::ReponseTest& r) {
  const auto* t = r.entete("content-type");
  return t ? *t : std::string();
}

// Kai comes before Rin although his id is higher, so the characters are not in id order. Ville is
// absent because a universe sheet is no character, and nothing of manga 2 shows. Arc 2 carries a
// null `partie_id` since it is top-level.
constexpr const char* CARTE_INITIALE =
    R"({"personnages":[)"
    R"({"fiche":{"id":2,"manga_id":1,"genre":"personnage","nom":"Kai","statut":"brouillon"},"idees":0,"accroche":null,"etapes":[]},)"
    R"({"fiche":{"id":1,"manga_id":1,"genre":"personnage","nom":"Rin","statut":"brouillon"},"idees":1,)"
    R"("accroche":"Elle a peur de la mer.","etapes":["heros.faiblesse"]}],)"
    R"("relations":[{"id":1,"de":1,"vers":2,"nature":"sœur","detail":"","ton":"neutre","debut":1,)"
    R"("etats":[{"id":1,"chapitre_id":2,"nature":"rivales","detail":"","ton":"neutre","rompue":false}],)"
    R"("version":"bf2fa210471699e7447e3d4668c8179c"}],)"
    R"("chronologie":[)"
    R"({"id":1,"rang":1,"titre":"Départ","chapitres":[)"
    R"({"id":1,"arc_id":1,"rang":1,"titre":"Le port","resume":"","marque":null},)"
    R"({"id":2,"arc_id":1,"rang":2,"titre":"La tempête","resume":"","marque":null}],"partie_id":1,"resume":""},)"
    R"({"id":2,"rang":2,"titre":"Retour","chapitres":[)"
    R"({"id":3,"arc_id":2,"rang":1,"titre":"L'île","resume":"","marque":null}],"partie_id":null,"resume":""}]})";

// Says more than the map on the same facts: a step comes with its rank, title and texts where the
// map has its key alone, and the link comes with the character at its other end under `autre`. The
// link's `version` is the same string as in the map, so a write may start from either view.
constexpr const char* FICHE_RIN =
    R"({"fiche":{"id":1,"manga_id":1,"genre":"personnage","nom":"Rin","statut":"brouillon"},)"
    R"("idees":[{"id":1,"manga_id":1,"texte":"Elle a peur de la mer.","origine":"auteur","statut":"brouillon",)"
    R"("cree_le":"2024-05-01T10:00:00Z","seance_id":null,"fiche_id":1}],"idees_total":1,)"
    R"("etapes":[{"cle":"heros.faiblesse","rang":1,"titre":"Sa faiblesse","textes":["Elle a peur de la mer."]}],)"
    R"("liens":[{"relation":{"id":1,"de":1,"vers":2,"nature":"sœur","detail":"","ton":"neutre","debut":1,)"
    R"("etats":[{"id":1,"chapitre_id":2,"nature":"rivales","detail":"","ton":"neutre","rompue":false}],)"
    R"("version":"bf2fa210471699e7447e3d4668c8179c"},)"
    R"("autre":{"id":2,"manga_id":1,"genre":"personnage","nom":"Kai","statut":"brouillon"}}],)"
    R"("lieux":["Île"]})";

}  // namespace

// Both replies are compared as raw text, not as parsed JSON, so a key that moves or a space that
// appears fails the test. Any change to the seeded story that shows in these views has to be
// carried into the two constants.
TEST(HistoireHttp, VuesDeReference) {
  Essai e;
  auto carte = e.get("/api/mangas/1/personnages");
  EXPECT_EQ(carte.statut, 200);
  EXPECT_EQ(type_de(carte), "application/json");
  EXPECT_EQ(carte.corps, CARTE_INITIALE);
  auto fiche = e.get("/api/mangas/1/personnages/1");
  EXPECT_EQ(fiche.statut, 200);
  EXPECT_EQ(fiche.corps, FICHE_RIN);
}

// The steps run on one story and build on each other. The ids they use follow the seeded rows of
// both mangas: the new arc is 4 because manga 2 holds arc 3, the new link is 3 because manga 2
// holds link 2, and the new state is 2. A step inserted or moved changes the ids and indexes used
// after it.
TEST(HistoireHttp, EcrituresRepondentLaCarteRafraichie) {
  Essai e;
  // Checks the status, showing the body on failure, then parses the reply. It uses EXPECT because
  // the ASSERT macros can't be used in a function that returns a value.
  auto carte = [](const test::ReponseTest& r) {
    EXPECT_EQ(r.statut, 200) << r.corps;
    return lire_json(r.corps);
  };
  // Arcs: a new one is top-level even with a part named; a title is trimmed and never cut.
  const std::string long_titre(400, 'x');
  // In a raw string `\t` stays two characters, so it is the JSON parser that turns it into a tab.
  // The trim is thus tried on spaces in front and a tab behind.
  auto j = carte(e.post("/api/mangas/1/arcs", R"({"titre":"  Nouveau\t","partie_id":1})"));
  EXPECT_EQ(j["chronologie"][2]["titre"], "Nouveau");
  EXPECT_EQ(j["chronologie"][2]["rang"], 3);
  EXPECT_TRUE(j["chronologie"][2]["partie_id"].is_null());
  j = carte(e.post("/api/mangas/1/arcs/4", R"({"titre":")" + long_titre + R"("})"));
  EXPECT_EQ(j["chronologie"][2]["titre"], long_titre);
  // Chapters: appended to the named arc; changed with another arc, moved to its end.
  j = carte(e.post("/api/mangas/1/chapitres", R"({"arc_id":2,"titre":"Le phare"})"));
  // Arc 2 held one chapter, "L'île" at rank 1, so the new one is found at index 1 with rank 2.
  EXPECT_EQ(j["chronologie"][1]["chapitres"][1]["titre"], "Le phare");
  EXPECT_EQ(j["chronologie"][1]["chapitres"][1]["rang"], 2);
  // Chapter 1 leaves arc 1 for arc 2, where ranks 1 and 2 are taken, and so gets rank 3. In arc 1
  // "La tempête" becomes the first in the list but still has rank 2: ranks give an order and are
  // not renumbered when a chapter leaves.
  j = carte(e.post("/api/mangas/1/chapitres/1", R"({"arc_id":2,"titre":"Le vieux port"})"));
  EXPECT_EQ(j["chronologie"][1]["chapitres"][2]["id"], 1);
  EXPECT_EQ(j["chronologie"][1]["chapitres"][2]["rang"], 3);
  EXPECT_EQ(j["chronologie"][0]["chapitres"][0]["rang"], 2);  // the gap stays
  // Names the arc the chapter is already in. If that counted as a move to the end, the rank would
  // go from 3 to 4.
  j = carte(e.post("/api/mangas/1/chapitres/1", R"({"arc_id":2,"titre":"Le port"})"));
  EXPECT_EQ(j["chronologie"][1]["chapitres"][2]["rang"], 3);  // same arc: rang kept
  // Links: defaults when absent, null debut, then a change, a state, removals.
  j = carte(e.post("/api/mangas/1/relations", R"({"de":2,"vers":1,"nature":" amis ","debut":null,"id":77})"));
  // The `id` of 77 in the body has no effect, and the nature comes back trimmed. The expected
  // object borrows its version from the reply, since that value isn't fixed here; the other fields
  // are compared exactly.
  EXPECT_EQ(j["relations"][1],
            lire_json(R"({"id":3,"de":2,"vers":1,"nature":"amis","detail":"","ton":"neutre","debut":null,"etats":[],)"
                      R"("version":)" +
                      j["relations"][1]["version"].dump() + "}"));
  // Reads `j` by reference at each call, so it gives the version of the latest reply, which each
  // write on the link has to name. `dump()` keeps the quotes, which lets the text be joined
  // straight into a JSON body.
  const auto version = [&] { return j["relations"][1]["version"].dump(); };
  // Replaces every field, the two ends included: the link went from 2 to 1 and now goes from 1 to
  // 2.
  j = carte(e.post(
      "/api/mangas/1/relations/3",
      R"({"de":1,"vers":2,"nature":"alliés","detail":"d","ton":"allie","debut":3,"version":)" + version() + "}"));
  EXPECT_EQ(j["relations"][1]["ton"], "allie");
  EXPECT_EQ(j["relations"][1]["debut"], 3);
  // The state sits on chapter 3, the very chapter where the link is now born, and is accepted. An
  // empty nature passes here together with `rompue`, whereas a link without a nature is refused.
  j = carte(e.post("/api/mangas/1/relations/3/etats",
                   R"({"chapitre_id":3,"nature":"","rompue":true,"version":)" + version() + "}"));
  EXPECT_EQ(j["relations"][1]["etats"][0]["rompue"], true);
  // An absent `ton` falls back to "neutre" and is not inherited from the link, which is "allie" at
  // this point.
  EXPECT_EQ(j["relations"][1]["etats"][0]["ton"], "neutre");
  // The body isn't JSON, yet the reply is 200: the removal doesn't read it.
  j = carte(e.post("/api/mangas/1/relations/3/etats/2/retirer", "ignored body"));
  EXPECT_TRUE(j["relations"][1]["etats"].empty());
  j = carte(e.post("/api/mangas/1/relations/3/retirer"));
  EXPECT_EQ(j["relations"].size(), 1u);
  // Removals of a chapter and an arc answer the map too.
  j = carte(e.post("/api/mangas/1/chapitres/3/retirer"));
  // Arc 2 held chapters 3, 5 and 1 after the steps above; without chapter 3 two are left.
  EXPECT_EQ(j["chronologie"][1]["chapitres"].size(), 2u);
  j = carte(e.post("/api/mangas/1/arcs/4/retirer"));
  EXPECT_EQ(j["chronologie"].size(), 2u);
  // Asked of the database, since the map of manga 1 can't show whether a write touched the link of
  // manga 2.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM relation WHERE manga_id = 2"), 1);
}

// Runs a table of requests against one server, each with its title, method, path, body, status and
// expected text. No case may succeed, as the story would then differ for the cases after it and
// for the last comparison.
TEST(HistoireHttp, Refus) {
  constexpr const char* ARC_ETRANGER = "Cet arc n'existe pas dans ce manga.";
  // Builds the text expected when the reason is known, as `FORME`, a colon and the reason. The
  // cases that give `FORME` alone name no reason.
  const auto forme = [](const char* raison) { return std::string(FORME) + ": " + raison; };
  // Several cases hold two faults, and the expected text fixes which check comes first. With a
  // foreign arc and an empty title, creating a chapter is refused for the arc but changing one is
  // refused for the title. The version "v" is not the link's current one, yet a birth after a
  // state, or a state on a foreign chapter, answers 422 and not 409: these checks come before the
  // version is compared.
  const std::vector<test::CasRefus> cas{
      // Characters screen arcs and chapters: 422 for a foreign arc in a body, 404 in the path.
      {"chapitre dans un arc étranger, titre vide : l'arc d'abord", "POST", "/api/mangas/1/chapitres",
       R"({"arc_id":3,"titre":" "})", 422, ARC_ETRANGER},
      {"chapitre : titre vide", "POST", "/api/mangas/1/chapitres", R"({"arc_id":1,"titre":"\t"})", 422,
       "Donne un titre à ce chapitre."},
      {"chapitre d'un manga inconnu", "POST", "/api/mangas/9/chapitres", R"({"arc_id":1,"titre":"x"})", 404,
       INTROUVABLE},
      {"changer : le titre avant l'arc étranger", "POST", "/api/mangas/1/chapitres/1", R"({"arc_id":3,"titre":""})",
       422, "Donne un titre à ce chapitre."},
      {"changer vers un arc étranger", "POST", "/api/mangas/1/chapitres/1", R"({"arc_id":3,"titre":"x"})", 422,
       ARC_ETRANGER},
      {"changer un chapitre étranger", "POST", "/api/mangas/1/chapitres/4", R"({"arc_id":1,"titre":"x"})", 404,
       INTROUVABLE},
      {"changer dans un manga inconnu", "POST", "/api/mangas/9/chapitres/1", R"({"arc_id":1,"titre":"x"})", 404,
       INTROUVABLE},
      {"retirer un chapitre étranger", "POST", "/api/mangas/1/chapitres/4/retirer", "", 404, INTROUVABLE},
      {"arc d'un manga inconnu", "POST", "/api/mangas/9/arcs", R"({"titre":"x"})", 404, INTROUVABLE},
      {"arc sans titre", "POST", "/api/mangas/1/arcs", R"({"titre":" "})", 422, "Donne un titre à cet arc."},
      {"retitrer un arc étranger", "POST", "/api/mangas/1/arcs/3", R"({"titre":"x"})", 404, INTROUVABLE},
      {"retitrer sans titre", "POST", "/api/mangas/1/arcs/1", R"({"titre":""})", 422, "Donne un titre à cet arc."},
      {"retirer un arc étranger", "POST", "/api/mangas/1/arcs/3/retirer", "", 404, INTROUVABLE},
      // Links and states.
      {"lien d'un manga inconnu", "POST", "/api/mangas/9/relations", R"({"de":1,"vers":2,"nature":"x"})", 404,
       INTROUVABLE},
      {"lien sans nature", "POST", "/api/mangas/1/relations", R"({"de":1,"vers":1,"nature":""})", 422,
       "Dis en quelques mots quel est le lien."},
      {"lien vers une fiche univers", "POST", "/api/mangas/1/relations", R"({"de":1,"vers":3,"nature":"x"})", 422,
       "Un lien relie deux personnages de ce manga."},
      {"lien étranger changé", "POST", "/api/mangas/1/relations/2", R"({"de":1,"vers":2,"nature":"x","version":"v"})",
       404, INTROUVABLE},
      {"naissance après un état", "POST", "/api/mangas/1/relations/1",
       R"({"de":1,"vers":2,"nature":"x","debut":3,"version":"v"})", 422,
       "Ce lien change déjà avant ce chapitre. Retire d'abord ces changements, ou choisis un chapitre plus tôt."},
      {"état sur un chapitre étranger", "POST", "/api/mangas/1/relations/1/etats",
       R"({"chapitre_id":4,"nature":"x","version":"v"})", 422, "Ce chapitre n'existe pas dans ce manga."},
      {"retirer un lien étranger", "POST", "/api/mangas/1/relations/2/retirer", "", 404, INTROUVABLE},
      {"retirer un état par un autre lien", "POST", "/api/mangas/1/relations/2/etats/1/retirer", "", 404, INTROUVABLE},
      {"retirer un état inconnu", "POST", "/api/mangas/1/relations/1/etats/9/retirer", "", 404, INTROUVABLE},
      // Reads.
      {"carte d'un manga inconnu", "GET", "/api/mangas/9/personnages", "", 404, INTROUVABLE},
      {"fiche univers", "GET", "/api/mangas/1/personnages/3", "", 404, INTROUVABLE},
      {"personnage d'un autre manga", "GET", "/api/mangas/1/personnages/4", "", 404, INTROUVABLE},
      // The transport's plain-text refusals, before any work.
      {"chemin en lettres", "GET", "/api/mangas/un/personnages", "", 400, "Invalid URL"},
      {"id fractionnaire", "POST", "/api/mangas/1/relations/1.5/retirer", "", 400, "Invalid URL"},
      {"sans type JSON", "POST", "/api/mangas/1/arcs", "", 415,
       "Expected request with `Content-Type: application/json`"},
      {"JSON mal formé", "POST", "/api/mangas/1/arcs", R"({"titre":)", 400, "Failed to parse the request body as JSON"},
      {"nature en double", "POST", "/api/mangas/1/relations", R"({"de":1,"vers":2,"nature":"a","nature":"b"})", 422,
       "Failed to deserialize the JSON body into the target type: champ « nature » en double"},
      {"arc_id absent", "POST", "/api/mangas/1/chapitres", R"({"titre":"x"})", 422, forme("champ « arc_id » manquant")},
      {"arc_id en texte", "POST", "/api/mangas/1/chapitres", R"({"arc_id":"1","titre":"x"})", 422,
       forme("« arc_id » doit être un entier")},
      {"arc_id avec exposant", "POST", "/api/mangas/1/chapitres", R"({"arc_id":1e0,"titre":"x"})", 422, FORME},
      {"titre nul", "POST", "/api/mangas/1/arcs", R"({"titre":null})", 422, FORME},
      {"ton en majuscule", "POST", "/api/mangas/1/relations", R"({"de":1,"vers":2,"nature":"x","ton":"Allie"})", 422,
       FORME},
      {"ton synonyme", "POST", "/api/mangas/1/relations", R"({"de":1,"vers":2,"nature":"x","ton":"ami"})", 422,
       forme("« ton » doit être allie, rival, amour, famille, mentor ou neutre")},
      {"ton nul", "POST", "/api/mangas/1/relations", R"({"de":1,"vers":2,"nature":"x","ton":null})", 422, FORME},
      {"détail nul", "POST", "/api/mangas/1/relations", R"({"de":1,"vers":2,"nature":"x","detail":null})", 422,
       forme("« detail » doit être un texte")},
      {"naissance en texte", "POST", "/api/mangas/1/relations", R"({"de":1,"vers":2,"nature":"x","debut":"3"})", 422,
       forme("« debut » doit être un entier ou null")},
      // The first refusal in field order is the one given.
      {"deux champs refusés", "POST", "/api/mangas/1/relations", R"({"de":"1","nature":7})", 422,
       forme("« de » doit être un entier")},
      {"de au-delà de 64 bits", "POST", "/api/mangas/1/relations",
       R"({"de":9223372036854775808,"vers":2,"nature":"x"})", 422, FORME},
      {"rompue nul", "POST", "/api/mangas/1/relations/1/etats",
       R"({"chapitre_id":2,"nature":"x","rompue":null,"version":"v"})", 422, FORME},
      {"rompue en nombre", "POST", "/api/mangas/1/relations/1/etats",
       R"({"chapitre_id":2,"nature":"x","rompue":1,"version":"v"})", 422, forme("« rompue » doit être true ou false")},
      {"corps tableau", "POST", "/api/mangas/1/arcs", R"(["x"])", 422, forme("objet JSON attendu")},
  };
  Essai e;
  // Kept as text before the table runs, so that the comparison at the end catches any trace of a
  // refused write in manga 1, a rank or a version included.
  const std::string carte_avant = e.get("/api/mangas/1/personnages").corps;
  test::verifier_refus(e.s, cas);
  // Nothing of it was written.
  EXPECT_EQ(e.get("/api/mangas/1/personnages").corps, carte_avant);
}

// A link that two tabs read: the newer one's change is saved, the older one's change and state are
// refused (409) with nothing written, a write that names no version is refused before anything,
// and the agent's tool, which names none, changes the link as it stands.
TEST(HistoireHttp, UnOngletPlusAncienNEcrasePasLeLien) {
  // Plays two tabs with one string: `lu` is the version both have read. The first write uses it
  // up, and the later ones send it again.
  Essai e;
  const auto lu = lire_json(e.get("/api/mangas/1/personnages").corps)["relations"][0]["version"].dump();
  // This and the next helper read the tables directly, so the test checks what was stored and not
  // what a reply says. A second state on the link would turn "rivales" into a list with a comma.
  const auto lien = [&] {
    return e.b.ligne("SELECT nature || '|' || detail || '|' || ton FROM relation WHERE id = 1");
  };
  const auto etats = [&] { return e.b.ligne("SELECT group_concat(nature) FROM relation_etat WHERE relation_id = 1"); };

  auto nouveau =
      e.post("/api/mangas/1/relations/1",
             R"({"de":1,"vers":2,"nature":"sœur aînée","detail":"d","ton":"famille","debut":1,"version":)" + lu + "}");
  // Must stop the test on failure. If this write had not gone through, `lu` would still be current
  // and the refusals below would prove nothing.
  ASSERT_EQ(nouveau.statut, 200) << nouveau.corps;
  EXPECT_EQ(lien(), "sœur aînée|d|famille");
  struct Cas {
    const char* cible;
    std::string corps;
  };
  // The second case shows that adding a state is held to the version of its link, though it
  // changes none of the link's own fields.
  const Cas anciens[] = {
      {"/api/mangas/1/relations/1",
       R"({"de":1,"vers":2,"nature":"sœur","detail":"","ton":"rival","debut":1,"version":)" + lu + "}"},
      {"/api/mangas/1/relations/1/etats", R"({"chapitre_id":2,"nature":"ennemies","version":)" + lu + "}"},
  };
  for (const auto& c : anciens) {
    SCOPED_TRACE(c.cible);
    auto r = e.post(c.cible, c.corps);
    EXPECT_EQ(r.statut, 409) << r.corps;
    EXPECT_EQ(lire_json(r.corps)["code"], "change_ailleurs");
    // Cuts the body from `,"version"` on and closes the object again, which gives
    // `{"chapitre_id":2,"nature":"ennemies"}` for the second case. This works because `version` is
    // the last key; a key written after it would be lost as well.
    auto sans = e.post(c.cible, c.corps.substr(0, c.corps.find(",\"version\"")) + "}");
    EXPECT_EQ(sans.statut, 422) << sans.corps;
  }
  // Four writes were refused in the loop, two for each target, and the link still holds what the
  // newer tab saved.
  EXPECT_EQ(lien(), "sœur aînée|d|famille");
  EXPECT_EQ(etats(), "rivales");

  // Calls the domain function without the route, with a relation on which no version is set. The
  // birth stays at chapter 1, before the state on chapter 2, so that rule doesn't refuse the
  // change.
  ASSERT_TRUE(e.b.faire([&](Connexion& c) {
    NouvelleRelation r;
    r.de = 1;
    r.vers = 2;
    r.nature = "jumelles";
    r.debut = 1;
    return modifier_relation(c, 1, 1, r);
  }));
  // The detail "d" and the tone "famille" are gone: fields left at their defaults replace the
  // stored ones and are not merged with them.
  EXPECT_EQ(lien(), "jumelles||neutre");
}
