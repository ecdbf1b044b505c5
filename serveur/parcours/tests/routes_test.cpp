// The guided-path routes through the real server: the golden view of a new project, every write
// answering the refreshed view, and the refusals of the domain (JSON) and of the transport
// (plain text).
#include <gtest/gtest.h>

#include "serveur/http/tests/refus.hpp"
#include "serveur/idees/tests/idees_outils.hpp"

using namespace zarn;
using test::attendre_erreur;
using test::attendre_refus_texte;
using test::ServeurIdees;

namespace {

// Manga 1 "Essai" with the character Rin (1) and its kept idea 1; manga 2 "Autre" with Loin (2).
struct Essai : ServeurIdees {
  // The tests write ids as literals, so the order of insertion matters: b.fiche for Rin runs
  // first, as an argument of b.idee, and takes sheet id 1; Loin then takes 2 in the other project.
  // Adding a row before these would shift the numbers.
  Essai() {
    const auto m = b.manga("Essai");
    b.idee(m, "Elle a peur de la mer.", "brouillon", b.fiche(m, "Rin"));
    b.fiche(b.manga("Autre"), "Loin");
    // A fixed creation time lets replies be compared with exact text.
    b.sql("UPDATE idee SET cree_le = '2024-05-01T10:00:00Z'");
  }
  // The gauge and open flag of a step in a reply.
  static std::string etape(const json::Json& vue, std::size_t chapitre, std::size_t etape) {
    // Both indexes start at 0, so chapter 0 is the one whose "numero" is 1.
    const auto& e = vue["chapitres"][chapitre]["etapes"][etape];
    return e["jauge"].get<std::string>() + (e["ouverte"].get<bool>() ? " ouverte" : " fermée");
  }
};

// Builds the JSON of a chapter's steps when the project has no answer at all. Only the very first
// step of the path can then be open, so the flag is true for the first chapter alone and drops to
// false after one step.
std::string etapes_vides(std::initializer_list<const char*> cles, bool premiere_ouverte) {
  std::string s;
  bool ouverte = premiere_ouverte;
  for (const char* cle : cles) {
    // The comma comes before each object but the first, so the result fits between the caller's
    // brackets as it is.
    s += std::string(s.empty() ? "" : ",") + R"({"cle":")" + cle + R"(","jauge":"vide","ouverte":)" +
         (ouverte ? "true" : "false") + R"(,"reponses":[]})";
    ouverte = false;
  }
  return s;
}

TEST(RoutesParcours, VueDUnProjetSansReponse) {
  Essai e;
  auto r = e.get("/api/mangas/1/histoire");
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(test::type_contenu(r), "application/json");
  // The comparison is on the exact text, so the order of members, the nulls and the empty lists
  // are all part of what is pinned. Renaming or moving a member of the view breaks this test.
  const std::string attendu =
      R"({"manga":{"id":1,"titre":"Essai","profil":null},"chapitres":[)"
      R"({"numero":1,"ouvert":true,"fait":false,"etapes":[)" +
      etapes_vides({"heros.faiblesse", "heros.besoin", "heros.desir"}, true) + R"(]},)" +
      R"({"numero":2,"ouvert":false,"fait":false,"etapes":[)" +
      etapes_vides({"autres.adversaire", "autres.allie", "autres.faux_allie"}, false) + R"(]},)" +
      R"({"numero":3,"ouvert":false,"fait":false,"etapes":[)" +
      etapes_vides({"monde.regles", "monde.pouvoirs", "monde.prix"}, false) + R"(]},)" +
      R"({"numero":4,"ouvert":false,"fait":false,"etapes":[)" +
      etapes_vides({"histoire.plan", "histoire.bataille", "histoire.revelation", "histoire.equilibre"}, false) +
      R"(]},)" + R"({"numero":5,"ouvert":false,"fait":false,"etapes":[)" +
      etapes_vides({"decoupage.arcs", "decoupage.rythme"}, false) + R"(]}],)" +
      R"("faits":0,"fiches":[{"id":1,"manga_id":1,"genre":"personnage","nom":"Rin","statut":"brouillon"}],)"
      R"("rangees":[{"id":1,"manga_id":1,"texte":"Elle a peur de la mer.","origine":"auteur","statut":"brouillon",)"
      R"("cree_le":"2024-05-01T10:00:00Z","seance_id":null,"fiche_id":1}]})";
  EXPECT_EQ(r.corps, attendu);
  // A well-formed but unknown id reaches the domain and comes back as a JSON error.
  attendre_erreur(e.get("/api/mangas/9/histoire"), 404, "introuvable", "Cet élément n'existe pas ou plus.");
  // "neuf" is not an integer, so the request stops at the path parameter with a plain-text 400.
  attendre_refus_texte(e.get("/api/mangas/neuf/histoire"), 400);
}

TEST(RoutesParcours, AttacherPuisDetacher) {
  Essai e;
  // This reply is kept and compared with the repeated request further down, which must give
  // identical text.
  auto r = e.post("/api/mangas/1/histoire/rattachements", R"({"idee_id":1,"etape":"heros.faiblesse"})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto vue = test::corps_json(r);
  EXPECT_EQ(Essai::etape(vue, 0, 0), "commencee ouverte");
  // The next step opens as soon as the first one has an answer.
  EXPECT_EQ(Essai::etape(vue, 0, 1), "vide ouverte");
  EXPECT_NE(
      r.corps.find(
          R"("reponses":[{"idee":{"id":1,"manga_id":1,"texte":"Elle a peur de la mer.","origine":"auteur","statut":"brouillon",)"
          R"("cree_le":"2024-05-01T10:00:00Z","seance_id":null,"fiche_id":1},"question":null,"fiche":"Rin"}])"),
      std::string::npos)
      << r.corps;
  // Again: the same view; the positional body.
  EXPECT_EQ(e.post("/api/mangas/1/histoire/rattachements", R"([1,"heros.faiblesse"])").corps, r.corps);
  // Two successful requests, one row: the second INSERT ran into the existing link.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM histoire_reponse"), 1);

  auto detache = e.post("/api/mangas/1/histoire/detachements", R"({"idee_id":1,"etape":"heros.faiblesse"})");
  ASSERT_EQ(detache.statut, 200);
  // With its only answer gone, the first step no longer opens the second.
  EXPECT_EQ(Essai::etape(test::corps_json(detache), 0, 1), "vide fermée");
  // The write's reply was built before the commit, so its match with a later read shows that the
  // same state was committed.
  EXPECT_EQ(detache.corps, e.get("/api/mangas/1/histoire").corps);
  attendre_erreur(e.post("/api/mangas/1/histoire/detachements", R"({"idee_id":1,"etape":"heros.faiblesse"})"), 404,
                  "introuvable", "Cet élément n'existe pas ou plus.");

  // The step key is looked up before the project is loaded, so a bad key wins over the missing
  // project 9. With a good key, the next request gets the 404.
  attendre_erreur(e.post("/api/mangas/9/histoire/rattachements", R"({"idee_id":1,"etape":"heros"})"), 422, "refuse",
                  "Cette étape n'existe pas.");
  attendre_erreur(e.post("/api/mangas/9/histoire/rattachements", R"({"idee_id":1,"etape":"heros.faiblesse"})"), 404,
                  "introuvable", "Cet élément n'existe pas ou plus.");
  // The detachment above left no answer, so the third step is closed again.
  attendre_erreur(e.post("/api/mangas/1/histoire/rattachements", R"({"idee_id":1,"etape":"heros.desir"})"), 422,
                  "refuse", "Cette étape n'est pas encore ouverte. Commence par celle d'avant.");
  // Idea 7 does not exist, yet the reply is a 422 and not a 404: the query cannot tell an unknown
  // idea from one that is not filed.
  attendre_erreur(e.post("/api/mangas/1/histoire/rattachements", R"({"idee_id":7,"etape":"heros.faiblesse"})"), 422,
                  "refuse", "Cette idée n'est pas rangée dans une fiche de ce manga.");
  // An id given as text, a missing id, a missing step, an array that is too short and a bare
  // string. lire_rattachement serves both routes, so each body must be refused by both, in plain
  // text.
  for (const char* corps : {R"({"idee_id":"1","etape":"heros.faiblesse"})", R"({"etape":"heros.faiblesse"})",
                            R"({"idee_id":1})", R"([1])", R"("heros.faiblesse")"}) {
    attendre_refus_texte(e.post("/api/mangas/1/histoire/rattachements", corps), 422);
    attendre_refus_texte(e.post("/api/mangas/1/histoire/detachements", corps), 422);
  }
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM histoire_reponse"), 0);
}

// Answers through both body forms, then the refusals of the domain, then those of the body reader.
// The accepted answers come first because the refusals use heros.besoin, which they open.
TEST(RoutesParcours, ReponseTapee) {
  Essai e;
  auto r = e.post(
      "/api/mangas/1/histoire/reponses",
      R"({"etape":"heros.faiblesse","question":0,"texte":" Le noir. ","rangement":{"vers":"fiche","fiche_id":1}})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto vue = test::corps_json(r);
  EXPECT_EQ(Essai::etape(vue, 0, 0), "commencee ouverte");
  EXPECT_EQ(Essai::etape(vue, 0, 1), "vide ouverte");
  const auto& reponse = vue["chapitres"][0]["etapes"][0]["reponses"][0];
  EXPECT_EQ(reponse["idee"]["texte"], " Le noir. ");
  // Index 0 must be a number in the reply, distinct from the null of an answer without a question.
  EXPECT_EQ(reponse["question"], 0);
  EXPECT_EQ(reponse["fiche"], "Rin");

  // Positional body, no question, a new sheet shown in the reply.
  r = e.post("/api/mangas/1/histoire/reponses",
             R"(["heros.faiblesse",null,"Le vide.",["nouvelle_fiche","univers","Abysses"]])");
  ASSERT_EQ(r.statut, 200) << r.corps;
  vue = test::corps_json(r);
  // The second answer takes the gauge from started to solid.
  EXPECT_EQ(Essai::etape(vue, 0, 0), "solide ouverte");
  EXPECT_TRUE(vue["chapitres"][0]["etapes"][0]["reponses"][1]["question"].is_null());
  // Rin and the new Abysses: the sheet made by this request is already in its own reply.
  EXPECT_EQ(vue["fiches"].size(), 2u);

  // Taken after the two accepted answers, so the refusals below must add no idea, sheet or link.
  const auto avant = e.b.ligne(
      "SELECT (SELECT count(*) FROM idee), (SELECT count(*) FROM fiche), (SELECT count(*) FROM histoire_reponse)");
  // These bodies are well formed and fail in repondre_etape, so the reply is a JSON error. Sheet 2
  // exists but belongs to the other project and is reported as not found. autres.allie is closed
  // because autres.adversaire has no answer.
  const struct {
    const char* corps;
    int statut;
    const char* message;
  } refus[] = {
      {R"({"etape":"x","question":9,"texte":"  ","rangement":{"vers":"reserve"}})", 422, "Ta réponse est vide."},
      {R"({"etape":"heros.besoin","question":2,"texte":"x","rangement":{"vers":"reserve"}})", 422,
       "Cette question n'existe pas."},
      {R"({"etape":"heros.besoin","texte":"x","rangement":{"vers":"ecarter"}})", 422,
       "Choisis une fiche pour ranger ta réponse."},
      {R"({"etape":"heros.besoin","texte":"x","rangement":{"vers":"fiche","fiche_id":2}})", 404,
       "Cet élément n'existe pas ou plus."},
      {R"({"etape":"heros.besoin","texte":"x","rangement":{"vers":"nouvelle_fiche","genre":"personnage","nom":" "}})",
       422, "Le nom de la fiche est vide."},
      {R"({"etape":"autres.allie","texte":"x","rangement":{"vers":"fiche","fiche_id":1}})", 422,
       "Cette étape n'est pas encore ouverte. Commence par celle d'avant."},
  };
  // The error kind follows from the status: 404 goes with "introuvable", and the 422s of this
  // table with "refuse".
  for (const auto& c : refus)
    attendre_erreur(e.post("/api/mangas/1/histoire/reponses", c.corps), c.statut,
                    c.statut == 404 ? "introuvable" : "refuse", c.message);
  // A negative question, a fractional one, no filing choice, a wrongly capitalised choice and no
  // step. These fail while the body is read, so the reply is plain text even where the reserve
  // would have been refused later.
  for (const char* corps : {R"({"etape":"heros.besoin","question":-1,"texte":"x","rangement":{"vers":"reserve"}})",
                            R"({"etape":"heros.besoin","question":1.5,"texte":"x","rangement":{"vers":"reserve"}})",
                            R"({"etape":"heros.besoin","texte":"x"})",
                            R"({"etape":"heros.besoin","texte":"x","rangement":{"vers":"Fiche","fiche_id":1}})",
                            R"({"question":0,"texte":"x","rangement":{"vers":"reserve"}})"})
    attendre_refus_texte(e.post("/api/mangas/1/histoire/reponses", corps), 422);
  EXPECT_EQ(
      e.b.ligne(
          "SELECT (SELECT count(*) FROM idee), (SELECT count(*) FROM fiche), (SELECT count(*) FROM histoire_reponse)"),
      avant);
}

// The filing choice as both routes that take one read it, the typed answer of the path and the
// session filing: the same forms accepted and the same refusals, worded alike.
TEST(RoutesParcours, ChoixDeRangementLuParLesDeuxRoutes) {
  Essai e;
  // The accepted names are listed in the message, so adding a filing choice changes this text.
  const std::string vers_inconnu =
      "« rangement » : « vers » n'est pas une valeur connue (attendu : `fiche`, `nouvelle_fiche`, `reserve`, "
      "`ecarter`)";
  // The raw JSON of the choice is pasted into both request bodies, so a difference between the two
  // routes' reading would show in the same row.
  const struct {
    const char* rangement;
    const char* fiche;  // "genre|nom" of the sheet the idea is filed in; nullptr when refused
    std::string raison;
  } cas[] = {
      {R"({"vers":"nouvelle_fiche","genre":{"univers":{}},"nom":"Port"})", "univers|Port", ""},
      {R"(["nouvelle_fiche",{"personnage":{}},"Kael"])", "personnage|Kael", ""},
      {R"({"vers":"nouvelle_fiche","genre":{"personnage":null},"nom":"Rin"})", "personnage|Rin", ""},
      // Members of another choice are skipped, given twice or not.
      {R"({"vers":"nouvelle_fiche","genre":"univers","nom":"Mer","fiche_id":1,"fiche_id":2})", "univers|Mer", ""},
      {R"({"vers":"Reserve"})", nullptr, vers_inconnu},
      {R"(["tiroir"])", nullptr, vers_inconnu},
      {R"({"vers":"fiche","vers":"reserve","fiche_id":1})", nullptr, "« rangement » : champ « vers » en double"},
      {R"({"vers":"nouvelle_fiche","genre":"univers","nom":"a","nom":"b"})", nullptr,
       "« rangement » : champ « nom » en double"},
      {R"({"vers":"nouvelle_fiche","genre":{"univers":{"a":1}},"nom":"Port"})", nullptr,
       "« rangement » : « genre » doit être personnage ou univers"},
  };
  // The highest id is the notebook idea, which is inserted after the typed answer, so this reads
  // the sheet chosen by the session filing. The inner join gives no row for an idea without a
  // sheet.
  const auto rangee = [&] {
    return e.b.ligne(
        "SELECT f.genre, f.nom FROM idee i JOIN fiche f ON f.id = i.fiche_id WHERE i.id = (SELECT max(id) FROM idee)");
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.rangement);
    // The cases share one database and each leaves rows behind, so the count is compared with its
    // value just before. Notebook ideas are left out because each case adds one, even when its
    // filing is refused.
    const auto avant = e.b.entier("SELECT count(*) FROM idee WHERE statut != 'carnet'");
    // heros.faiblesse is the first step, open whatever the earlier cases did, so only the filing
    // choice can decide the outcome.
    auto reponse = e.post("/api/mangas/1/histoire/reponses",
                          std::string(R"({"etape":"heros.faiblesse","texte":"x","rangement":)") + c.rangement + "}");
    // A new session for each case, so that the request below files just this case's idea.
    const auto seance = e.b.seance(1);
    const auto idee = e.b.note(1, seance, "Une idée du carnet.");
    auto rangement = e.post("/api/mangas/1/seance/" + std::to_string(seance) + "/rangement",
                            "[{\"idee_id\":" + std::to_string(idee) + ",\"rangement\":" + c.rangement + "}]");
    if (c.fiche) {
      EXPECT_EQ(reponse.statut, 200) << reponse.corps;
      EXPECT_EQ(rangement.statut, 200) << rangement.corps;
      EXPECT_EQ(rangee(), c.fiche);
      // One for the typed answer and one for the notebook idea, which leaves the notebook status
      // once filed.
      EXPECT_EQ(e.b.entier("SELECT count(*) FROM idee WHERE statut != 'carnet'"), avant + 2);
    } else {
      attendre_refus_texte(reponse, 422, std::string(test::FORME) + ": " + c.raison);
      // The session route takes a list of decisions, so it names the faulty one by its index from
      // 0 before the same reason.
      attendre_refus_texte(rangement, 422, std::string(test::FORME) + ": décision 0 : " + c.raison);
      // Neither request may have written: no answer was added and the notebook idea kept its
      // status.
      EXPECT_EQ(e.b.entier("SELECT count(*) FROM idee WHERE statut != 'carnet'"), avant);
    }
  }
}

}  // namespace
