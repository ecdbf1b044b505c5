// The idea, sheet and session routes through the real server: golden replies for their key
// order, the domain's refusals as JSON (404 or 422), and the transport's as plain text.
#include <filesystem>

#include <gtest/gtest.h>

#include "serveur/idees/tests/idees_outils.hpp"
#include "serveur/sauvegarde/dossier.hpp"

using namespace zarn;
using test::attendre_erreur;
using test::attendre_refus_texte;
using test::ServeurIdees;

namespace {

// Manga 1 "Essai": character Rin (1) with the kept idea 1, world sheet Port (2), the reserve idea 2.
// Manga 2 "Autre": character Loin (3).
struct Essai : ServeurIdees {
  // The ids written in the golden replies come from the order of these insertions, so a row added
  // in between would shift them. Creation times are set to one fixed value at the end, otherwise
  // the replies could not be compared byte for byte. Without a backup folder the server starts
  // with none.
  explicit Essai(std::optional<std::filesystem::path> sauvegardes = {}) : ServeurIdees(std::move(sauvegardes)) {
    const auto m = b.manga("Essai");
    const auto rin = b.fiche(m, "Rin");
    b.fiche(m, "Port", "univers");
    b.idee(m, "Elle a peur de la mer.", "brouillon", rin);
    b.idee(m, "Une île.", "reserve");
    b.fiche(b.manga("Autre"), "Loin");
    b.sql("UPDATE idee SET cree_le = '2024-05-01T10:00:00Z'");
  }
};

// These strings are compared as raw bytes, so a change in the order of the keys fails the cases
// even when the JSON means the same.
constexpr const char* RIN = R"({"id":1,"manga_id":1,"genre":"personnage","nom":"Rin","statut":"brouillon"})";
constexpr const char* PORT = R"({"id":2,"manga_id":1,"genre":"univers","nom":"Port","statut":"brouillon"})";
constexpr const char* IDEE_1 =
    R"({"id":1,"manga_id":1,"texte":"Elle a peur de la mer.","origine":"auteur","statut":"brouillon",)"
    R"("cree_le":"2024-05-01T10:00:00Z","seance_id":null,"fiche_id":1})";
constexpr const char* IDEE_2 = R"({"id":2,"manga_id":1,"texte":"Une île.","origine":"auteur","statut":"reserve",)"
                               R"("cree_le":"2024-05-01T10:00:00Z","seance_id":null,"fiche_id":null})";

TEST(RoutesIdees, Listes) {
  Essai e;
  const struct {
    const char* cible;
    int statut;
    std::string corps;
  } cas[] = {
      {"/api/mangas/1/idees", 200, std::string("[") + IDEE_1 + "," + IDEE_2 + "]"},
      {"/api/mangas/1/reserve", 200, std::string("[") + IDEE_2 + "]"},
      {"/api/mangas/1/fiches", 200, std::string("[") + RIN + "," + PORT + "]"},
      {"/api/mangas/1/fiches/1", 200, std::string(R"({"fiche":)") + RIN + R"(,"idees":[)" + IDEE_1 + "]}"},
      {"/api/mangas/1/fiches/2", 200, std::string(R"({"fiche":)") + PORT + R"(,"idees":[]})"},
      // A project that does not exist: empty lists here, 404 for the sheets.
      {"/api/mangas/9/idees", 200, "[]"},
      {"/api/mangas/9/reserve", 200, "[]"},
  };
  for (const auto& c : cas) {
    auto r = e.get(c.cible);
    EXPECT_EQ(r.statut, c.statut) << c.cible;
    EXPECT_EQ(test::type_contenu(r), "application/json") << c.cible;
    EXPECT_EQ(r.corps, c.corps) << c.cible;
  }
  // Sheet 3 exists but belongs to manga 2, and sheet 1 exists but is asked through a missing
  // project. Both get the same answer as sheet 99, which does not exist at all.
  for (const char* cible :
       {"/api/mangas/9/fiches", "/api/mangas/1/fiches/3", "/api/mangas/9/fiches/1", "/api/mangas/1/fiches/99"})
    attendre_erreur(e.get(cible), 404, "introuvable", "Cet élément n'existe pas ou plus.");
  // An id in the path that does not read as a number is turned away by the transport, as plain
  // text, where an unknown but well-formed id gets the domain's JSON.
  attendre_refus_texte(e.get("/api/mangas/un/idees"), 400);
  attendre_refus_texte(e.get("/api/mangas/+-1/idees"), 400);  // one sign at most
  attendre_refus_texte(e.get("/api/mangas/1/fiches/x"), 400);
}

TEST(RoutesIdees, CreationDeFiche) {
  Essai e;
  // The name is stored without its surrounding blanks, and the unknown key "note" is ignored. The
  // id is 4 because the fixture made three sheets.
  auto r = e.post("/api/mangas/1/fiches", R"({"nom":"  Kai \n","genre":"personnage","note":1})");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, R"({"id":4,"manga_id":1,"genre":"personnage","nom":"Kai","statut":"brouillon"})");
  // Same name again: a second sheet; the object form of the genre, the positional body.
  EXPECT_EQ(e.post("/api/mangas/1/fiches", R"({"nom":"Kai","genre":{"univers":null}})").corps,
            R"({"id":5,"manga_id":1,"genre":"univers","nom":"Kai","statut":"brouillon"})");
  EXPECT_EQ(e.post("/api/mangas/1/fiches", R"(["Kai","personnage"])").corps,
            R"({"id":6,"manga_id":1,"genre":"personnage","nom":"Kai","statut":"brouillon"})");
  // The name is tested before the project.
  attendre_erreur(e.post("/api/mangas/9/fiches", R"({"nom":" ","genre":"univers"})"), 422, "refuse",
                  "Le nom de la fiche est vide.");
  attendre_erreur(e.post("/api/mangas/9/fiches", R"({"nom":"Kai","genre":"univers"})"), 404, "introuvable",
                  "Cet élément n'existe pas ou plus.");
  // In turn: an unknown genre, no genre, no name, a name that is a number, and a positional body
  // with one value too many. Extra values are refused in the positional form although an extra key
  // is accepted in the object form.
  for (const char* corps : {R"({"nom":"Kai","genre":"lieu"})", R"({"nom":"Kai"})", R"({"genre":"univers"})",
                            R"({"nom":3,"genre":"univers"})", R"(["Kai","personnage",1])"})
    attendre_refus_texte(e.post("/api/mangas/1/fiches", corps), 422, "Failed to deserialize the JSON body");
  attendre_refus_texte(e.post("/api/mangas/1/fiches", R"({"nom":"a","nom":"b","genre":"univers"})"), 422,
                       "Failed to deserialize the JSON body into the target type: champ « nom » en double");
  // Three sheets from the fixture and three created above: none of the refused bodies stored
  // anything.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM fiche"), 6);
}

TEST(RoutesIdees, SeanceEtCarnet) {
  Essai e;
  auto ouverte = e.post("/api/mangas/1/seance");
  ASSERT_EQ(ouverte.statut, 200) << ouverte.corps;
  // The day depends on when the suite runs, so it is read back from the row and put into the
  // expected reply. The same is done below for the idea's creation time.
  const auto jour = e.b.ligne("SELECT jour FROM seance WHERE id = 1");
  EXPECT_EQ(ouverte.corps, R"({"seance":{"id":1,"manga_id":1,"jour":")" + jour + R"(","etat":"ouverte"},"idees":[]})");

  auto idee = e.post("/api/mangas/1/seance/1/idees", R"({"texte":" Un phare "})");
  ASSERT_EQ(idee.statut, 200) << idee.corps;
  const auto cree_le = e.b.ligne("SELECT cree_le FROM idee WHERE id = 3");
  // Unlike a sheet's name, the text of an idea keeps its blanks; they are only looked at to refuse
  // a text made of nothing else.
  EXPECT_EQ(idee.corps,
            R"({"id":3,"manga_id":1,"texte":" Un phare ","origine":"auteur","statut":"carnet","cree_le":")" + cree_le +
                R"(","seance_id":1,"fiche_id":null})");
  auto lue = test::corps_json(idee);
  EXPECT_EQ(lue["texte"], " Un phare ");
  EXPECT_EQ(lue["origine"], "auteur");
  EXPECT_EQ(lue["statut"], "carnet");
  EXPECT_EQ(lue["seance_id"], 1);
  // A lead is sent here in the positional form. It enters the same notebook as an idea, and its
  // origin is what tells them apart.
  auto piste = test::corps_json(e.post("/api/mangas/1/seance/1/pistes", R"(["Une tempête"])"));
  EXPECT_EQ(piste["origine"], "agent");
  // Posting again while a session is open returns that session with its notebook, here the idea
  // and the lead, instead of opening another.
  auto reprise = test::corps_json(e.post("/api/mangas/1/seance"));
  EXPECT_EQ(reprise["seance"]["id"], 1);
  EXPECT_EQ(reprise["idees"].size(), 2u);

  attendre_erreur(e.post("/api/mangas/9/seance"), 404, "introuvable", "Cet élément n'existe pas ou plus.");
  attendre_erreur(e.post("/api/mangas/1/seance/1/idees", R"({"texte":"  "})"), 422, "refuse", "L'idée est vide.");
  attendre_erreur(e.post("/api/mangas/1/seance/1/pistes", R"({"texte":""})"), 422, "refuse", "La piste est vide.");
  // Same status as the two refusals above but not the same source: a body of the wrong shape is
  // refused by the transport in plain text, a blank one by the domain in JSON.
  attendre_refus_texte(e.post("/api/mangas/1/seance/1/idees", R"({"texte":1})"), 422);
  attendre_refus_texte(e.post("/api/mangas/1/seance/1/idees", R"({})"), 422);
  attendre_refus_texte(e.post("/api/mangas/1/seance/deux/idees", R"({"texte":"x"})"), 400);
  // The JSON here is valid, and 415 is about the media type of the request, not about its content.
  attendre_refus_texte(e.s.envoyer(e.s.requete("POST", "/api/mangas/1/seance/1/idees", R"({"texte":"x"})")), 415);
  // The idea and the lead accepted at the start are still the only notes after the refusals.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM idee WHERE statut = 'carnet'"), 2);
}

// A session that is not the manga's open one is a 422 on every route that names it, never a 404.
TEST(RoutesIdees, SeanceFermeeOuEtrangere) {
  Essai e;
  // Manga 2 opens first so that session 1 exists and is open, but for the other manga.
  e.post("/api/mangas/2/seance");  // session 1, manga 2
  e.post("/api/mangas/1/seance");  // session 2, manga 1
  // An empty list of decisions is complete for an empty notebook, so it succeeds with nothing put
  // away and closes session 2, which the cases below need closed.
  ASSERT_EQ(e.post("/api/mangas/1/seance/2/rangement", "[]").corps, R"({"rangees":0,"sauvegarde_impossible":null})");
  // The four paths are a closed session, another manga's open session, a missing project with a
  // real session, and a missing session. Each is tried with both routes and must give the same
  // code and message.
  for (const char* route : {"idees", "pistes"})
    for (const char* base :
         {"/api/mangas/1/seance/2/", "/api/mangas/1/seance/1/", "/api/mangas/9/seance/1/", "/api/mangas/1/seance/99/"})
      attendre_erreur(e.post(std::string(base) + route, R"({"texte":"x"})"), 422, "seance_pas_ouverte",
                      "Cette séance n'est pas ouverte pour ce manga.");
  attendre_erreur(e.post("/api/mangas/1/seance/2/rangement", "[]"), 422, "seance_pas_ouverte",
                  "Cette séance n'est pas ouverte pour ce manga.");
  attendre_erreur(e.post("/api/mangas/9/seance/1/rangement", "[]"), 422, "seance_pas_ouverte",
                  "Cette séance n'est pas ouverte pour ce manga.");
}

TEST(RoutesIdees, Rangement) {
  test::RepertoireTemporaire dossier;
  // The folder is given but does not exist yet, so its presence later tells whether a backup was
  // attempted.
  Essai e(dossier.chemin() / "sauvegardes");
  e.post("/api/mangas/1/seance");
  e.post("/api/mangas/1/seance/1/idees", R"({"texte":"a"})");  // idea 3
  e.post("/api/mangas/1/seance/1/idees", R"({"texte":"b"})");  // idea 4
  // The front end's former one-object-per-idea form is refused whole.
  attendre_refus_texte(e.post("/api/mangas/1/seance/1/rangement", R"({"idee_id":3,"rangement":{"vers":"reserve"}})"),
                       422);
  // The list is right here but the decision is a bare word, where an object with "vers" or a
  // positional array is expected.
  attendre_refus_texte(e.post("/api/mangas/1/seance/1/rangement", R"([{"idee_id":3,"rangement":"reserve"}])"), 422);
  // The decisions must cover the whole notebook: idea 4 is still in it, so deciding idea 3 alone
  // is refused and the message names the one left over.
  attendre_erreur(e.post("/api/mangas/1/seance/1/rangement", R"([{"idee_id":3,"rangement":{"vers":"reserve"}}])"), 422,
                  "refuse", "L'idée 4 n'a pas encore de décision.");
  // Sheet 3 belongs to manga 2, so it cannot receive an idea of manga 1. One bad target refuses
  // the whole request, including the valid decision for idea 4.
  attendre_erreur(e.post("/api/mangas/1/seance/1/rangement", R"([[3,["fiche",3]],[4,{"vers":"reserve"}]])"), 404,
                  "introuvable", "Cet élément n'existe pas ou plus.");
  // None of the refusals above got as far as a backup: even the folder has not been created.
  EXPECT_FALSE(std::filesystem::exists(dossier.chemin() / "sauvegardes"));

  // The new sheet is named "rin" while "Rin" already exists with the same genre. Idea 4 is
  // expected on sheet 1, so the name is matched without regard to case and no second sheet is
  // made. The decisions are given in another order than the ideas, which is allowed.
  auto r = e.post("/api/mangas/1/seance/1/rangement",
                  R"([{"idee_id":4,"rangement":{"vers":"nouvelle_fiche","genre":"personnage","nom":"rin"}},)"
                  R"({"idee_id":3,"rangement":["ecarter"]}])");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(test::type_contenu(r), "application/json");
  EXPECT_EQ(r.corps, R"({"rangees":2,"sauvegarde_impossible":null})");
  // The dash stands for a null sheet: idea 3 is set aside without one, and idea 4 becomes a draft
  // on sheet 1.
  EXPECT_EQ(e.b.ligne("SELECT group_concat(statut || ':' || ifnull(fiche_id, '-'), ' ') FROM idee WHERE id IN (3, 4)"),
            "ecarte:- brouillon:1");
  EXPECT_EQ(sauvegarde::lister_sauvegardes(dossier.chemin() / "sauvegardes")->size(), 1u);
  // Putting the notebook away closed session 1, so the next call opens a new session instead of
  // resuming it.
  EXPECT_EQ(test::corps_json(e.post("/api/mangas/1/seance"))["seance"]["id"], 2);
}

TEST(RoutesIdees, PageDIdees) {
  Essai e;
  for (const char* texte : {"a b", "a+b", "50% sûr", "ab"}) e.b.idee(1, texte, "reserve");  // ideas 3 to 6
  // With the same time on all the ideas, the order rests on the ids alone, highest first: "ab" (6)
  // down to "Une île." (2).
  e.b.sql("UPDATE idee SET cree_le = '2024-05-01T10:00:00Z'");
  // Renders a page as its texts joined by bars, then the start and the total, so one string checks
  // content, order and counts together.
  const auto textes = [&](const std::string& requete) {
    auto r = e.get("/api/mangas/1/idees/page?" + requete);
    EXPECT_EQ(r.statut, 200) << requete << " : " << r.corps;
    auto j = test::corps_json(r);
    std::string s;
    for (const auto& i : j["idees"]) s += (s.empty() ? "" : "|") + i["texte"].get<std::string>();
    return s + " (" + std::to_string(j["debut"].get<std::uint64_t>()) + "/" +
           std::to_string(j["total"].get<std::uint64_t>()) + ")";
  };
  EXPECT_EQ(e.get("/api/mangas/1/idees/page?liste=fiche:1").corps,
            std::string(R"({"idees":[)") + IDEE_1 + R"(],"debut":0,"total":1})");
  // The total counts the whole filtered list, whatever the page. A page size of 0 still gives one
  // idea. A start at or past the end gives an empty page and is echoed as received, up to
  // 18446744073709551615, the largest 64-bit unsigned value. A search made of blanks filters
  // nothing, and "fiche:" accepts a sign before the id once decoded.
  const struct {
    const char* requete;
    const char* vu;
  } cas[] = {
      {"liste=reserve", "ab|50% sûr|a+b|a b|Une île. (0/5)"},
      {"liste=reserve&nombre=2&debut=1", "50% sûr|a+b (1/5)"},
      {"liste=reserve&nombre=%2B2&debut=%2B1&autre=x&autre=y", "50% sûr|a+b (1/5)"},  // an encoded sign
      {"liste=reserve&nombre=0", "ab (0/5)"},
      {"liste=reserve&debut=5", " (5/5)"},
      {"liste=reserve&debut=18446744073709551615", " (18446744073709551615/5)"},
      {"liste=reserve&cherche=a+b", "a b (0/1)"},    // "+" is a space
      {"liste=reserve&cherche=a%2Bb", "a+b (0/1)"},  // an encoded "+" is itself
      {"liste=reserve&cherche=50%25", "50% sûr (0/1)"},
      {"liste=reserve&cherche=S%C3%9BR", " (0/0)"},  // only ASCII letters ignore case
      {"liste=reserve&cherche=S%C3%BBR", "50% sûr (0/1)"},
      {"liste=reserve&cherche=+++", "ab|50% sûr|a+b|a b|Une île. (0/5)"},
      {"liste=rangees", "Elle a peur de la mer. (0/1)"},
      {"liste=fiche%3A%2B1", "Elle a peur de la mer. (0/1)"},
      {"liste=fiche:2", " (0/0)"},
  };
  for (const auto& c : cas) EXPECT_EQ(textes(c.requete), c.vu) << c.requete;

  // The query that does not read: the transport's 400, before the list and the project.
  const struct {
    // With "liste=x&debut=-1" both values are wrong and the number is the one reported: the query
    // is read in full before the list's name is looked at. 18446744073709551616 is one more than
    // the largest start accepted above, so it is refused as too large, not wrapped round to 0.
    const char* requete;
    const char* raison;
  } refus[] = {
      {"", "missing field `liste`"},
      {"debut=1", "missing field `liste`"},
      {"liste=reserve&liste=rangees", "duplicate field `liste`"},
      {"liste=reserve&debut=1&debut=2", "duplicate field `debut`"},
      {"liste=reserve&cherche=a&cherche=b", "duplicate field `cherche`"},
      {"liste=x&debut=-1", "debut: invalid digit found in string"},
      {"liste=reserve&debut=+1", "debut: invalid digit found in string"},  // a bare "+" is a space
      {"liste=reserve&nombre=", "nombre: cannot parse integer from empty string"},
      {"liste=reserve&nombre=1.5", "nombre: invalid digit found in string"},
      {"liste=reserve&debut=18446744073709551616", "debut: number too large to fit in target type"},
      {"liste=reserve&debut=%2", "invalid escape"},
  };
  for (const auto& c : refus)
    attendre_refus_texte(e.get(std::string("/api/mangas/1/idees/page?") + c.requete), 400,
                         std::string("Failed to deserialize query string: ") + c.raison);

  // Project 9 does not exist, yet the answer is about the list: its name is checked first. The
  // names are case-sensitive, and a space before the sheet's id is not skipped.
  for (const char* liste : {"Reserve", "fiche:", "fiche:abc", "fiche:%201"})
    attendre_erreur(e.get(std::string("/api/mangas/9/idees/page?liste=") + liste), 422, "refuse",
                    "Cette liste n'existe pas.");
  attendre_erreur(e.get("/api/mangas/9/idees/page?liste=reserve"), 404, "introuvable",
                  "Cet élément n'existe pas ou plus.");
  // Sheet 3 exists in manga 2 only, so through manga 1 it is as good as missing, not an empty
  // list.
  attendre_erreur(e.get("/api/mangas/1/idees/page?liste=fiche:3"), 404, "introuvable",
                  "Cet élément n'existe pas ou plus.");
  attendre_refus_texte(e.get("/api/mangas/x/idees/page?liste=reserve"), 400);
}

}  // namespace
