// The advice of the day: the user message from the dashboard's state, the strict reading of the
// two texts, and the route with a scripted chat object.
#include "serveur/bord/conseil.hpp"

#include <gtest/gtest.h>

#include "serveur/bord/tests/lectures_outils.hpp"
#include "types/json_direct.hpp"

namespace zarn::test {
namespace {

// Feeds the reader the very form that the task text asks the model for, so a change to one that
// the other does not follow fails here.
TEST(TacheConseil, LaFormeDemandeeEstLue) {
  const auto conseil = bord::lire_conseil(forme_demandee(bord::TACHE_CONSEIL));
  ASSERT_TRUE(conseil) << conseil.error().texte;
  EXPECT_EQ(conseil->titre, "l'étape à faire, en moins de dix mots, à l'impératif");
}

TEST(TexteConseil, ChiffresParcoursPointsEtDerniereSeance) {
  const MangaLu m{1, "Braises", std::nullopt};
  bord::TableauDeBord t;
  t.chiffres = {12, 3, 2};
  // The count and the list disagree on purpose: the text must say 7, from idees_en_reserve, and
  // not 1, the size of the list.
  t.idees_en_reserve = 7;
  t.reserve = {"seulement trois"};
  // With no points and no last session, their headings are left out, while the path's heading
  // stays even without a chapter.
  EXPECT_EQ(bord::texte_conseil(m, t),
            "Manga : Braises\n\nEn chiffres : 12 idées, 3 fiches, 2 séances terminées, 7 idées en réserve.\n"
            "\nParcours du mode Histoire (vide, commencée ou solide) :\n");
  // The third step is closed yet still listed with its gauge, and a chapter without steps keeps
  // its line, ending at the colon.
  bord::ChapitreBord ch;
  ch.numero = 1;
  ch.titre = "Le héros";
  ch.etapes = {{1, "Sa faiblesse", Jauge::Solide, true},
               {2, "Son besoin", Jauge::Commencee, true},
               {3, "Son désir", Jauge::Vide, false}};
  bord::ChapitreBord vide;
  vide.numero = 2;
  vide.titre = "Les autres";
  t.chapitres = {ch, vide};
  // The two leading blanks are dropped before the cut: 450 letters become 399 plus the ellipsis,
  // 400 characters in all. The short point passes whole.
  t.points = {{"Le héros", "  " + std::string(450, 'p'), 1}, {"Le but", "Trouver sa sœur", 2}};
  // A last session without lines still gets its heading; neither its day nor its idea count
  // appears in the text.
  t.derniere = bord::DerniereSeance{"2026-03-01", 0, {}};
  EXPECT_EQ(bord::texte_conseil(m, t),
            "Manga : Braises\n\nEn chiffres : 12 idées, 3 fiches, 2 séances terminées, 7 idées en réserve.\n"
            "\nParcours du mode Histoire (vide, commencée ou solide) :\n"
            "Chapitre 1 — Le héros : Sa faiblesse (Solide) ; Son besoin (Commencée) ; Son désir (Vide) ;\n"
            "Chapitre 2 — Les autres :\n"
            "\nCe que l'auteur a déjà décidé :\n- Le héros : " +
                std::string(399, 'p') +
                "…\n- Le but : Trouver sa sœur\n"
                "\nSa dernière séance :\n");
  t.derniere->lignes = {"Un duel", "Une fuite"};
  EXPECT_TRUE(bord::texte_conseil(m, t).ends_with("\nSa dernière séance :\n- Un duel\n- Une fuite\n"));
}

TEST(LireConseil, LectureStricte) {
  struct Cas {
    const char* quoi;
    std::string reponse;
    std::string attendu;  // the advice written back, or the Agent error's text
  };
  // The first row shows what is tolerated: blanks around the object, the ideographic space
  // included, keys in either order, an unknown key and an empty reason. The title's own blanks are
  // kept. Anything else around the JSON is refused, even a code fence, and so are a missing or
  // repeated key and an array whose size is not two.
  const Cas cas[] = {
      {"objet entouré de blancs", "\n {\"pourquoi\":\"\",\"titre\":\" Nomme le rival \",\"cible\":[1]}\u3000",
       R"({"titre":" Nomme le rival ","pourquoi":""})"},
      {"tableau de deux textes", R"(["Écris la fin","Pour savoir où aller."])",
       R"({"titre":"Écris la fin","pourquoi":"Pour savoir où aller."})"},
      {"tableau de trois", R"(["a","b","c"])", "réponse illisible"},
      {"tableau d'un", R"(["a"])", "réponse illisible"},
      {"pourquoi absent", R"({"titre":"a"})", "réponse illisible"},
      {"titre deux fois", R"({"titre":"a","titre":"b","pourquoi":""})", "réponse illisible"},
      {"titre nombre", R"({"titre":1,"pourquoi":""})", "réponse illisible"},
      {"clôture de code", "```json\n{\"titre\":\"a\",\"pourquoi\":\"b\"}\n```", "réponse illisible"},
      {"phrase avant", "Voici : {\"titre\":\"a\",\"pourquoi\":\"b\"}", "réponse illisible"},
      {"texte après", "{\"titre\":\"a\",\"pourquoi\":\"b\"} !", "réponse illisible"},
      {"titre blanc", R"({"titre":" \t","pourquoi":"b"})", "réponse vide"},
  };
  for (const auto& c : cas) {
    const auto r = bord::lire_conseil(c.reponse);
    // The outcome is not stated separately: a reply read by mistake would compare its JSON with an
    // error text, and a refused one its error with JSON, so both fail.
    if (r)
      EXPECT_EQ(texte_json(*r), c.attendu) << c.quoi;
    else
      EXPECT_EQ(r.error(), Erreur::agent(c.attendu)) << c.quoi;
  }
}

TEST(RouteConseil, MessagesReponseEtHistorique) {
  BaseLectures b;
  const auto m = b.manga("Braises");
  // The reply is scripted before the request, and its blanks around the reason must come back
  // untouched in the body.
  b.ia->repondre(R"({"titre":"Nomme l'adversaire","pourquoi":" Il donne un but. "})");
  const auto chemin = "/api/mangas/" + std::to_string(m) + "/bord/conseil";
  const auto r = b.poster(chemin);
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"({"titre":"Nomme l'adversaire","pourquoi":" Il donne un but. "})");
  const auto appels = b.ia->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  EXPECT_TRUE(appels[0].messages[0].content.ends_with(bord::TACHE_CONSEIL));
  // The expected user message is rebuilt from a dashboard read after the call, which works because
  // asking for advice changes nothing that the text shows.
  const auto bord = b.valeur(b.faire([&](Connexion& c) { return bord::charger_bord(c, m); }));
  EXPECT_EQ(appels[0].messages[1], (MessageIa{"user", bord::texte_conseil({m, "Braises", std::nullopt}, bord)}));
  EXPECT_TRUE(appels[0].messages[1].content.starts_with(
      "Manga : Braises\n\nEn chiffres : 0 idées, 0 fiches, 0 séances terminées, 0 idées en réserve.\n"
      "\nParcours du mode Histoire (vide, commencée ou solide) :\nChapitre 1 — Le héros : Sa faiblesse (Vide) ;"));
  // Title and reason are joined by a dash; the second space after it is the reason's own leading
  // blank.
  EXPECT_EQ(b.derniere_discussion(),
            "conseil|Tableau de bord|Par où continuer ?|Nomme l'adversaire —  Il donne un but.");

  // 503 before anything, 404 without a model call, the model's and the reader's errors.
  EXPECT_EQ(b.poster("/api/mangas/999/bord/conseil", false).statut, 503);
  EXPECT_EQ(b.poster("/api/mangas/999/bord/conseil").statut, 404);
  // Still the single call of the first request: neither refusal above reached the model.
  EXPECT_EQ(b.ia->appels().size(), 1u);
  // Taken after the successful advice, so the last check proves that neither a blank title nor a
  // reached quota adds to the history.
  const auto avant = b.discussions();
  b.ia->repondre(R"({"titre":"  ","pourquoi":"b"})");
  EXPECT_EQ(code_erreur(b.poster(chemin)), "agent_muet");
  b.ia->echouer(Erreur::quota_atteint());
  EXPECT_EQ(b.poster(chemin).statut, 429);
  EXPECT_EQ(b.discussions(), avant);
}

// The missing model is told before the missing project, whether the state holds no chat object
// or one with no provider (as the program does without any); the model is never called.
TEST(RouteConseil, SansModeleLaCleManquanteEstDiteDAbord) {
  BaseLectures b;
  const auto m = std::to_string(b.manga("Braises"));
  // One object serves both rows that lack a provider, so its calls can be checked once after the
  // loop.
  auto sans_fournisseur = std::make_shared<DiscussionScriptee>(false);
  struct Cas {
    const char* quoi;
    std::shared_ptr<DiscussionScriptee> ia;
    std::string manga;
    int statut;
    std::string code;
  };
  // The last row is the control: the same absent project with a working model gives 404, so the
  // 503 of the other rows comes from the model check and not from the project.
  const Cas cas[] = {
      {"aucun objet, projet absent", nullptr, "999", 503, "cle_agent"},
      {"aucun objet, projet présent", nullptr, m, 503, "cle_agent"},
      {"aucun fournisseur, projet absent", sans_fournisseur, "999", 503, "cle_agent"},
      {"aucun fournisseur, projet présent", sans_fournisseur, m, 503, "cle_agent"},
      {"un modèle, projet absent", b.ia, "999", 404, "introuvable"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    // Each case changes its own copy of the state, so one row's agent does not carry over to the
    // next.
    EtatServeur e = b.etat_serveur();
    e.agent = c.ia;
    const auto r = b.appeler_sur(e, http::Methode::Post, "/api/mangas/" + c.manga + "/bord/conseil");
    EXPECT_EQ(r.statut, c.statut) << r.corps;
    EXPECT_EQ(code_erreur(r), c.code);
  }
  // Even the row with a model leaves no call, since the absent project stops it first.
  EXPECT_TRUE(b.ia->appels().empty());
  EXPECT_TRUE(sans_fournisseur->appels().empty());
  EXPECT_EQ(b.discussions(), 0);
}

}  // namespace
}  // namespace zarn::test
