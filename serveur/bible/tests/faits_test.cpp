// The bible screen on a real database and through the real server: adding (cuts, designated
// sources, refusals in their order), deciding and removing (another project's fact is never
// touched), and the link each kind of source gives.
#include "serveur/bible/faits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "serveur/bible/tests/bible_outils.hpp"

using namespace zarn;
using test::BaseBible;
using test::ServeurBible;

namespace {

// Uses EXPECT because an ASSERT can't be used in a function that returns a value. Parsing
// therefore goes on after a wrong status, with the body already printed in the failure.
json::Json bible(const test::ReponseTest& r) {
  EXPECT_EQ(r.statut, 200) << r.corps;
  return test::corps_json(r);
}

}  // namespace

TEST(AjouterFait, SourcesEtCoupes) {
  BaseBible b;
  const auto m = b.manga("Le Sabre");
  const auto rin = b.fiche(m, "Rin");
  const auto arc1 = b.arc(m, 1);
  const auto arc2 = b.arc(m, 2);
  // No call here passes 3, so "chapitre 3" below must count through the project's chapters, the
  // first arc's before the second's. The chapters are deliberately not created in arc order.
  b.chapitre(arc2, 1);
  b.chapitre(arc1, 2);
  const auto troisieme = b.chapitre(arc2, 2);
  const auto ms = std::to_string(m);
  struct Cas {
    std::string source;
    std::string source_gardee;
    std::optional<std::string> aller;
  };
  // The source is kept as typed, apart from trimming and the cut at 120 characters. Finding its
  // target is looser: brackets, letter case and what follows the comma don't matter. With three
  // chapters, 0 and 4 fall outside the range, and a source without a target is still kept, with no
  // link.
  const Cas cas[] = {
      {"fiche Rin", "fiche Rin", "#/m/" + ms + "/fiche/" + std::to_string(rin)},
      {" [Fiche RIN, scène 2] ", "[Fiche RIN, scène 2]", "#/m/" + ms + "/fiche/" + std::to_string(rin)},
      {"chapitre 3", "chapitre 3", "#/m/" + ms + "/histoire/chapitre/" + std::to_string(troisieme)},
      {"chapitre 0", "chapitre 0", std::nullopt},
      {"chapitre 4", "chapitre 4", std::nullopt},
      {"fiche Personne", "fiche Personne", std::nullopt},
      {"", "", std::nullopt},
      {std::string(200, 's'), std::string(119, 's') + "…", std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.source);
    const auto r = b.faire([&](Connexion& cx) {
      return ajouter_fait(cx, m, {ClasseFait::Personnages, " Un fait. ", c.source});
    });
    ASSERT_TRUE(r) << debug_erreur(r.error());
    // The reply is the whole bible and the new fact is its last one. The reference points into r,
    // so it is valid until the end of this turn of the loop.
    const Fait& f = r->faits.back();
    EXPECT_EQ(f.source, c.source_gardee);
    EXPECT_EQ(f.aller, c.aller);
    EXPECT_EQ(f.texte, "Un fait.");
    EXPECT_EQ(f.origine, Origine::Auteur);
    EXPECT_EQ(f.statut, StatutFait::Canon);
  }
  // The same text twice is two facts: no duplicate check for the author.
  EXPECT_EQ(b.compte("fait WHERE texte = 'Un fait.' AND valide_par_auteur = 1"), 8);

  const auto long_fait = b.faire([&](Connexion& cx) {
    return ajouter_fait(cx, m, {ClasseFait::Regles, std::string(1500, 'x'), ""});
  });
  // The text is cut at 1000 characters, ellipsis included: 999 letters and "…".
  EXPECT_EQ(long_fait->faits.back().texte, std::string(999, 'x') + "…");

  // The project first, then the text.
  const auto absent = b.faire([&](Connexion& cx) { return ajouter_fait(cx, m + 100, {ClasseFait::Monde, "  ", ""}); });
  EXPECT_EQ(absent.error(), Erreur::introuvable());
  // The source is valid here, so the refusal can come from the text alone: a space, an ideographic
  // space and a newline count as empty.
  const auto vide = b.faire([&](Connexion& cx) {
    return ajouter_fait(cx, m, {ClasseFait::Monde, " \u3000\n", "fiche Rin"});
  });
  EXPECT_EQ(vide.error(), Erreur::refuse("Le fait est vide."));
  // Eight facts from the table and the long one: neither refused call wrote a row.
  EXPECT_EQ(b.compte("fait"), 9);
}

TEST(DeciderEtRetirer, TableDEtats) {
  BaseBible b;
  const auto m = b.manga("Le Sabre");
  const auto autre = b.manga("Autre");
  const auto propose = b.fait(m, "Proposé.", "propose");
  const auto contradiction = b.fait(m, "Se contredit.", "propose", "contradiction");
  const auto canon = b.fait(m, "Établi.", "canon");
  const auto ecarte = b.fait(m, "Écarté.", "ecarte");
  // This one stays a proposal to the end, so a missing project filter in either operation would
  // show in its row.
  const auto etranger = b.fait(autre, "Ailleurs.", "propose");

  enum Op { Oui, Non, Retirer };
  struct Cas {
    const char* nom;
    Op op;
    std::int64_t manga, id;
    std::optional<std::string> statut_apres;  // none: 404 expected
  };
  // The cases share one database and must run in this order. The second gets its 404 because the
  // first has already made the fact canon, and "retirer encore" fails because the line before it
  // removed the row. An empty expected status means that the row is gone.
  const Cas cas[] = {
      {"oui sur une contradiction", Oui, m, contradiction, "canon"},
      {"une seconde décision", Non, m, contradiction, std::nullopt},
      {"non sur une proposition", Non, m, propose, "ecarte"},
      {"décider un fait canon", Oui, m, canon, std::nullopt},
      {"décider un fait écarté", Oui, m, ecarte, std::nullopt},
      {"décider le fait d'un autre projet", Oui, m, etranger, std::nullopt},
      {"décider dans un projet absent", Oui, m + 100, propose, std::nullopt},
      {"retirer un fait d'un autre projet", Retirer, m, etranger, std::nullopt},
      {"retirer un fait écarté", Retirer, m, ecarte, ""},
      {"retirer encore", Retirer, m, ecarte, std::nullopt},
      {"retirer un fait canon", Retirer, m, canon, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto r = b.faire([&](Connexion& cx) {
      // Oui and Non both go to decider_fait, which receives true for Oui and false for Non.
      return c.op == Retirer ? retirer_fait(cx, c.manga, c.id) : decider_fait(cx, c.manga, c.id, c.op == Oui);
    });
    // A 404 is expected here, and the status query is skipped since the call should have changed
    // nothing.
    if (!c.statut_apres) {
      EXPECT_EQ(r.error(), Erreur::introuvable());
      continue;
    }
    ASSERT_TRUE(r) << debug_erreur(r.error());
    // Reading the table itself tells a refused fact, which stays with the status "ecarte", from a
    // removed one, for which the query finds no row.
    EXPECT_EQ(b.ligne("SELECT statut FROM fait WHERE id = " + std::to_string(c.id)), *c.statut_apres);
  }
  EXPECT_EQ(b.ligne("SELECT statut, valide_par_auteur FROM fait WHERE id = " + std::to_string(etranger)), "propose|0");
  // The refused proposal is still in the table but shows in neither list. The canon and discarded
  // facts were removed, which leaves the accepted contradiction.
  const auto fin = BaseBible::valeur(b.faire([&](Connexion& cx) { return lire_bible(cx, m); }));
  ASSERT_EQ(fin.faits.size(), 1u);
  EXPECT_EQ(fin.faits[0].id, contradiction);
  // Accepting changes the status but not the kind: it remains a contradiction.
  EXPECT_EQ(fin.faits[0].genre, GenreFait::Contradiction);
  EXPECT_TRUE(fin.proposes.empty());
  // An accepted contradiction is searchable; the refused proposal is not.
  EXPECT_EQ(b.compte("cherche WHERE rowid = " + std::to_string(contradiction * 16 + 11)), 1);
  // A fact's index row is id * 16 + 11, beside the + 10 of discussions, so the kinds share one
  // index without clashing.
  EXPECT_EQ(b.compte("cherche WHERE rowid = " + std::to_string(propose * 16 + 11)), 0);
}

TEST(BibleHttp, LienDeChaqueSorteDeSource) {
  ServeurBible e;
  const auto m = e.b.manga("Le Sabre");
  const auto ms = std::to_string(m);
  struct Cas {
    std::optional<std::string> genre;
    std::optional<std::int64_t> id;
    json::Json aller;
  };
  // None of these ids belongs to a row created here, so the link is built from the kind and the id
  // without looking the target up. An idea gets no link, and neither does a source that lacks its
  // kind or its id.
  const Cas cas[] = {
      {"fiche", 7, "#/m/" + ms + "/fiche/7"},
      {"chapitre", 8, "#/m/" + ms + "/histoire/chapitre/8"},
      {"arc", 9, "#/m/" + ms + "/histoire/arc/9"},
      {"partie", 10, "#/m/" + ms + "/histoire/partie/10"},
      {"idee", 11, nullptr},
      {"fiche", std::nullopt, nullptr},
      {std::nullopt, 12, nullptr},
      {std::nullopt, std::nullopt, nullptr},
  };
  // Inserts straight into the table, which allows pairs that adding a fact by its source text
  // would not give, such as a kind without an id.
  for (const auto& c : cas)
    e.b.inserer(
        "INSERT INTO fait (manga_id, classe, texte, origine, statut, valide_par_auteur, source_genre, source_id) "
        "VALUES (?1, 'monde', 'Un fait.', 'auteur', 'canon', 1, ?2, CAST(?3 AS INTEGER))",
        {BaseBible::n(m), c.genre, BaseBible::n(c.id)});
  const auto j = bible(e.get("/api/mangas/" + ms + "/bible"));
  // Stops the test on a wrong count, so that the loop below can't index past the end of the array.
  ASSERT_EQ(j["faits"].size(), std::size(cas));
  // Facts come back in the order of insertion, which lets the row number pair each link with its
  // case.
  for (std::size_t i = 0; i < std::size(cas); ++i) EXPECT_EQ(j["faits"][i]["aller"], cas[i].aller) << i;
}

TEST(BibleHttp, RoutesEtRefus) {
  ServeurBible e;
  const auto m = e.b.manga("Le Sabre");
  const auto chemin = "/api/mangas/" + std::to_string(m) + "/bible";
  EXPECT_EQ(e.get(chemin).corps, R"({"faits":[],"proposes":[]})");

  // The unknown key "autre" is ignored, and the missing source becomes an empty text with a null
  // link.
  const auto ajout = e.post(chemin, R"({"classe":"pouvoirs","texte":"Le Ki ne ressuscite pas.","autre":1})");
  const auto j = bible(ajout);
  ASSERT_EQ(j["faits"].size(), 1u);
  const auto id = j["faits"][0]["id"].get<std::int64_t>();
  // The id and the creation time change from run to run, so they are taken from the reply. All the
  // rest, key order included, is fixed text.
  const std::string attendu =
      R"({"faits":[{"id":)" + std::to_string(id) +
      R"(,"classe":"pouvoirs","genre":"fait","texte":"Le Ki ne ressuscite pas.","origine":"auteur","statut":"canon","source":"","aller":null,"cree_le":")" +
      j["faits"][0]["cree_le"].get<std::string>() + R"("}],"proposes":[]})";
  EXPECT_EQ(ajout.corps, attendu);
  // The same record as an array in field order.
  EXPECT_EQ(bible(e.post(chemin, R"(["monde","Le ciel est vert.","chapitre 1"])"))["faits"][1]["source"], "chapitre 1");

  const auto proposition = e.b.fait(m, "Rin a peur du noir.", "propose");
  const auto decision = chemin + "/" + std::to_string(proposition) + "/decision";
  // The two facts added above and the accepted proposal make three.
  EXPECT_EQ(bible(e.post(decision, R"({"oui":true})"))["faits"].size(), 3u);
  test::attendre_erreur(e.post(decision, R"({"oui":false})"), 404, "introuvable", "Cet élément n'existe pas ou plus.");
  EXPECT_EQ(bible(e.post(chemin + "/" + std::to_string(id) + "/retirer"))["faits"].size(), 2u);
  test::attendre_erreur(e.post(chemin + "/" + std::to_string(id) + "/retirer"), 404, "introuvable",
                        "Cet élément n'existe pas ou plus.");

  // A well-formed record with a blank text gets the JSON error with its code, unlike the malformed
  // bodies further down, which are refused in plain text.
  test::attendre_erreur(e.post(chemin, R"({"classe":"monde","texte":"   "})"), 422, "refuse", "Le fait est vide.");
  // Both the project and the text are wrong, and the missing project is the one reported.
  test::attendre_erreur(e.post("/api/mangas/404/bible", R"({"classe":"monde","texte":"  "})"), 404, "introuvable",
                        "Cet élément n'existe pas ou plus.");
  test::attendre_erreur(e.get("/api/mangas/404/bible"), 404, "introuvable", "Cet élément n'existe pas ou plus.");

  struct Refus {
    std::string cible, corps;
    int statut;
  };
  // 422 is for valid JSON that does not fit the record, 400 for broken JSON or an id that is not a
  // number. A source may be left out but not be null, and a repeated key is refused. The proposal
  // was already decided above, so a 422 on its route shows that the body is checked before the
  // fact is looked up.
  const Refus refus[] = {
      {chemin, R"({"texte":"Sans classe."})", 422},
      {chemin, R"({"classe":"Monde","texte":"Classe en capitale."})", 422},
      {chemin, R"({"classe":"monde","texte":"a","source":null})", 422},
      {chemin, R"({"classe":"monde","texte":3})", 422},
      {chemin, R"({"classe":"monde","texte":"a","texte":"b"})", 422},
      {chemin, R"({"classe":"monde",)", 400},
      {decision, R"({"oui":"oui"})", 422},
      {decision, R"({})", 422},
      {"/api/mangas/x/bible", R"({"classe":"monde","texte":"a"})", 400},
      {chemin + "/x/retirer", "", 400},
  };
  for (const auto& r : refus) {
    SCOPED_TRACE(r.cible + " " + r.corps);
    test::attendre_refus_texte(e.post(r.cible, r.corps), r.statut);
  }
  const auto classe = e.post(chemin, R"({"classe":"lieux","texte":"a"})");
  // The message has to name the accepted classes, so that the sender can correct the value.
  EXPECT_NE(classe.corps.find("personnages, monde, pouvoirs, chronologie, regles"), std::string::npos) << classe.corps;
  // The fact about the sky and the accepted proposal remain: none of the refused requests wrote
  // anything.
  EXPECT_EQ(e.b.compte("fait"), 2);
}
