// The model's readings of an open session: the context and the notebook as the model sees them,
// the rebound and the recap through their routes with a scripted chat object.
#include <gtest/gtest.h>

#include "serveur/bord/tests/lectures_outils.hpp"
#include "serveur/lectures/rebond.hpp"
#include "serveur/lectures/recap.hpp"
#include "serveur/memoire/contexte_ecran.hpp"
#include "serveur/memoire/memoire_agent.hpp"
#include "types/utf8.hpp"

namespace zarn::test {
namespace {

using http::Methode;

std::string repeter(std::string_view motif, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += motif;
  return s;
}

Idee idee_carnet(std::int64_t id, std::string texte, Origine origine = Origine::Auteur) {
  Idee i;
  i.id = id;
  i.manga_id = 1;
  i.texte = std::move(texte);
  i.origine = origine;
  i.statut = StatutIdee::Carnet;
  return i;
}

struct Seances : BaseLectures {
  std::int64_t manga = 0;
  std::int64_t rin = 0;
  std::int64_t seance_id = 0;
  Seances() {
    manga = this->BaseLectures::manga("Les Braises");
    rin = fiche(manga, "Rin");
    fiche(manga, "Port", "univers");
    seance_id = seance(manga);
  }
  std::string chemin(const std::string& fin, std::int64_t m = 0, std::int64_t s = 0) const {
    return "/api/mangas/" + std::to_string(m ? m : manga) + "/seance/" + std::to_string(s ? s : seance_id) + fin;
  }
  ContexteSeance contexte() const { return valeur(charger_contexte_seance(base, manga, seance_id)); }
  std::int64_t piste(const std::string& texte) const {
    return valeur(faire([&](Connexion& c) { return garder_piste(c, manga, seance_id, texte); })).id;
  }
};

TEST(ContexteSeance, CarnetNumeroteParPosition) {
  MangaLu m{1, "Les Braises", std::nullopt};
  const Idee a = idee_carnet(40, "  Rin part\nau nord");
  const Idee b = idee_carnet(41, "Un pont", Origine::Agent);
  EXPECT_EQ(texte_carnet(m, "CTX\n", {a, b}),
            "Manga : Les Braises\n\nCe que tu sais du manga (le plus utile d'abord) :\nCTX\n"
            "\nCarnet de la séance, dans l'ordre :\n1. [auteur]   Rin part\nau nord\n"
            "2. [piste de toi, gardée par l'auteur] Un pont\n");
  EXPECT_EQ(texte_carnet(m, "", {}),
            "Manga : Les Braises\n\nCe que tu sais du manga (le plus utile d'abord) :\n"
            "\nCarnet de la séance, dans l'ordre :\n");
}

TEST(ContexteSeance, BudgetSelonLeCarnet) {
  const auto budget = [](std::vector<std::string> textes) {
    std::vector<Idee> carnet;
    for (auto& t : textes) carnet.push_back(idee_carnet(0, std::move(t)));
    return budget_contexte_seance(carnet);
  };
  EXPECT_EQ(budget({}), 12000u);
  EXPECT_EQ(budget({std::string(100, 'x'), std::string(50, 'y') + repeter("é", 25) + std::string(25, 'z')}), 11740u);
  EXPECT_EQ(budget({std::string(8969, 'x')}), 3001u);
  EXPECT_EQ(budget({std::string(8970, 'x')}), 3000u);
  EXPECT_EQ(budget({std::string(11970, 'x')}), 3000u);
  EXPECT_EQ(budget({std::string(13000, 'x')}), 3000u);
}

// The sheets the notebook names (its ideas joined by line breaks) are the context's cited ones.
TEST(ContexteSeance, FichesCiteesParLeCarnet) {
  Seances b;
  const auto kael = b.fiche(b.manga, "Kael");
  b.idee(b.manga, "Kael a peur du feu", "canon", kael);
  b.idee(b.manga, "Rin est née au port", "canon", b.rin);
  const auto fiches = b.valeur(b.faire([&](Connexion& c) { return lister_fiches(c, b.manga); }));
  const auto ecran = [&](std::vector<std::int64_t> cites, std::size_t budget) {
    Regard r;
    r.fiches_citees = std::move(cites);
    return b.valeur(b.faire([&](Connexion& c) { return contexte_ecran(c, b.manga, r, budget); }));
  };
  const auto carnet = std::vector<Idee>{idee_carnet(1, "Demain, Ka"), idee_carnet(2, "el rencontre rin")};
  const auto texte = b.valeur(b.faire([&](Connexion& c) { return texte_contexte_seance(c, b.manga, fiches, carnet); }));
  EXPECT_EQ(texte, ecran({b.rin}, 12000 - 10 - 16 - 60));
  EXPECT_NE(texte, ecran({}, 12000 - 10 - 16 - 60));
  EXPECT_EQ(b.contexte().contexte, ecran({}, 12000));
}

TEST(ContexteSeance, SeanceFermeeOuEtrangere) {
  Seances b;
  const auto autre = b.BaseLectures::manga("Autre");
  for (auto [m, s] : {std::pair{b.manga, b.seance_id + 1}, std::pair{autre, b.seance_id},
                      std::pair{std::int64_t{999}, b.seance_id}}) {
    const auto r = charger_contexte_seance(b.base, m, s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Erreur::refuse(CODE_SEANCE_PAS_OUVERTE, "Cette séance n'est pas ouverte pour ce manga."));
  }
}

TEST(RouteRebond, MessagesReponseEtHistorique) {
  Seances b;
  b.note(b.manga, b.seance_id, "Rin perd son sabre");
  b.piste("Un duel au port");
  b.note(b.manga, b.seance_id, "  Kael trahit Rin ");
  b.ia->repondre(
      R"({"blocs":[{"type":"reformulation","texte":" Kael change de camp. "},)"
      R"({"type":"schema","schema":["avant_apres","ami","ennemi"]},{"type":"question","texte":"Pourquoi ?"}]})");
  const auto r = b.poster(b.chemin("/rebond"));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"([{"type":"reformulation","texte":" Kael change de camp. "},)"
                     R"({"type":"schema","schema":{"forme":"avant_apres","avant":"ami","apres":"ennemi"}},)"
                     R"({"type":"question","texte":"Pourquoi ?"}])");
  const auto appels = b.ia->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  const auto& m = appels[0].messages;
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].role, "system");
  EXPECT_TRUE(m[0].content.ends_with(TACHE_REBOND));
  const auto x = b.contexte();
  EXPECT_EQ(m[1], (MessageIa{"user", texte_carnet(x.manga, x.contexte, x.carnet) + "\nRéponds à l'idée n° 3."}));
  EXPECT_TRUE(
      m[1].content.ends_with("2. [piste de toi, gardée par l'auteur] Un duel au port\n"
                             "3. [auteur]   Kael trahit Rin \n\nRéponds à l'idée n° 3."));
  EXPECT_EQ(b.derniere_discussion(), "rebond|Séance d'idées en vrac|Kael trahit Rin|Kael change de camp. \nPourquoi ?");
}

TEST(RouteRebond, LaFormeDemandeeEstLue) {
  const auto blocs = lire_blocs_rebond(forme_demandee(TACHE_REBOND));
  ASSERT_TRUE(blocs) << blocs.error().texte;
  std::vector<SorteBloc> sortes;
  for (const auto& b : *blocs) sortes.push_back(b.sorte);
  EXPECT_EQ(sortes, (std::vector{SorteBloc::Reformulation, SorteBloc::CeQuiMarche, SorteBloc::PointARegarder,
                                 SorteBloc::Piste, SorteBloc::Question}));
}

TEST(RouteRebond, RefusDansLOrdre) {
  Seances b;
  // The chat object is looked for first: 503 even for a project that does not exist.
  EXPECT_EQ(b.poster(b.chemin("/rebond", 999), false).statut, 503);
  auto vide = b.poster(b.chemin("/rebond"));
  EXPECT_EQ(vide.statut, 422);
  EXPECT_EQ(corps_json(vide)["message"], "Le carnet est vide.");
  EXPECT_EQ(corps_json(b.poster(b.chemin("/rebond", 999)))["message"], "Cette séance n'est pas ouverte pour ce manga.");
  EXPECT_TRUE(b.ia->appels().empty());

  b.note(b.manga, b.seance_id, "Une idée");
  struct Cas {
    std::function<void()> script;
    int statut;
    std::int64_t historique;  // rows added
  };
  const Cas cas[] = {
      {[&] { b.ia->echouer(Erreur::quota_atteint()); }, 429, 0},
      {[&] { b.ia->repondre("```json\n[{\"type\":\"piste\",\"texte\":\"x\"}]\n```"); }, 502, 0},
      {[&] { b.ia->repondre(R"([{"type":"piste","texte":"  "}])"); }, 502, 0},
      {[&] { b.ia->repondre(R"([{"type":"schema","schema":["etapes",["a","b"]]}])"); }, 200, 0},
      {[&] { b.ia->repondre(R"([{"type":"piste","texte":"p"}])"); }, 200, 1},
  };
  for (const auto& c : cas) {
    const auto avant = b.discussions();
    c.script();
    EXPECT_EQ(b.poster(b.chemin("/rebond")).statut, c.statut);
    EXPECT_EQ(b.discussions() - avant, c.historique);
  }
}

ContexteSeance carnet_de(std::vector<std::string> textes, std::vector<Fiche> fiches = {}) {
  ContexteSeance x;
  x.manga = {1, "M", std::nullopt};
  x.seance = {5, 1, "2026-03-01", EtatSeance::Ouverte};
  x.fiches = std::move(fiches);
  std::int64_t id = 10;
  for (auto& t : textes) x.carnet.push_back(idee_carnet(id++, std::move(t)));
  return x;
}

std::string rangements(const RecapSeance& r) {
  std::string s;
  for (const auto& a : r.actions) s += (s.empty() ? "" : " ") + texte_json(a.rangement);
  return s;
}

TEST(ConstruireRecap, UneActionParIdeeEtRangementsReparés) {
  const std::vector<Fiche> fiches{{7, 1, GenreFiche::Univers, "Port", StatutIdee::Brouillon},
                                  {8, 1, GenreFiche::Personnage, "Élise", StatutIdee::Brouillon}};
  struct Cas {
    const char* quoi;
    std::string brut;
    std::string attendu;
  };
  const Cas cas[] = {
      {"oubliée, hors plage, doublon", R"({"actions":[{"idee":3,"vers":"fiche","fiche":"Port"},{"idee":0},{"idee":4},
          {"idee":1,"vers":"fiche","fiche":"port"},{"idee":1,"vers":"fiche","fiche":"Élise"}]})",
       R"({"vers":"fiche","fiche_id":7} {"vers":"reserve"} {"vers":"fiche","fiche_id":7})"},
      {"vers exact seulement",
       R"({"actions":[{"idee":1,"vers":"Fiche","fiche":"Port"},{"idee":2,"vers":"reserve","fiche":"Port"},
          {"idee":3,"vers":" fiche ","fiche":"  "}]})",
       R"({"vers":"reserve"} {"vers":"reserve"} {"vers":"reserve"})"},
      {"nom en minuscules complètes, rogné", R"({"actions":[{"idee":1,"vers":" fiche","fiche":"  éLISE "}]})",
       R"({"vers":"fiche","fiche_id":8} {"vers":"reserve"} {"vers":"reserve"})"},
      {"nouvelles fiches", R"({"actions":[{"idee":1,"vers":"fiche","fiche":" Kael ","genre":"Personnage"},
          {"idee":2,"vers":"fiche","fiche":"Kael","genre":" personnage "},{"idee":3,"vers":"fiche","fiche":"Cité"}]})",
       R"({"vers":"nouvelle_fiche","genre":"univers","nom":"Kael"} {"vers":"nouvelle_fiche","genre":"personnage","nom":"Kael"} )"
       R"({"vers":"nouvelle_fiche","genre":"univers","nom":"Cité"})"},
  };
  const auto x = carnet_de({"a", "b", "c"}, fiches);
  for (const auto& c : cas) {
    const auto brut = lire_recap_brut(c.brut);
    ASSERT_TRUE(brut) << c.quoi << " : " << brut.error();
    EXPECT_EQ(rangements(construire_recap(x, *brut, std::nullopt)), c.attendu) << c.quoi;
  }
}

TEST(ConstruireRecap, TitresAvisPistesEtQuestions) {
  const auto x = carnet_de({" " + std::string(44, 'e') + " ", "court"});
  const auto brut = lire_recap_brut(R"({"questions":["q1"," ","q2","q3","q4","q5","q6"],
      "actions":[{"idee":2,"titre":" Le pont ","avis":" Bien. ","regle":"  ","pistes":["a"," ","b","c","d"]},{"idee":1,"titre":"  "}]})");
  ASSERT_TRUE(brut);
  const auto r = construire_recap(x, *brut, std::nullopt);
  EXPECT_EQ(
      texte_json(r),
      R"({"seance":{"id":5,"manga_id":1,"jour":"2026-03-01","etat":"ouverte"},"actions":[)"
      R"({"idee":{"id":10,"manga_id":1,"texte":" )" +
          std::string(44, 'e') +
          R"( ","origine":"auteur","statut":"carnet","cree_le":"","seance_id":null,"fiche_id":null},)"
          R"("titre":")" +
          std::string(39, 'e') +
          R"(…","rangement":{"vers":"reserve"},"avis":null,"regle":null,"pistes":[]},)"
          R"({"idee":{"id":11,"manga_id":1,"texte":"court","origine":"auteur","statut":"carnet","cree_le":"","seance_id":null,"fiche_id":null},)"
          R"("titre":"Le pont","rangement":{"vers":"reserve"},"avis":"Bien.","regle":null,"pistes":["a","b","c"]}],)"
          R"("questions":["q1","q2","q3","q4","q5"],"sans_agent":null,"sans_agent_code":null})");
  EXPECT_EQ(texte_historique_recap(r),
            "- " + std::string(39, 'e') + "…\n- Le pont : Bien.\n? q1\n? q2\n? q3\n? q4\n? q5");
}

TEST(LireRecapBrut, LecturesStrictes) {
  for (const char* illisible :
       {R"({"actions":[{"idee":"2"}]})", R"({"actions":[{"idee":2.5}]})", R"({"actions":[{"idee":-1}]})",
        R"({"actions":[{"avis":null}]})", R"({"questions":null})", R"({"actions":[],"actions":[]})", R"({} merci)",
        R"(```{}```)", R"([[],[]])", "\"texte\""})
    EXPECT_FALSE(lire_recap_brut(illisible)) << illisible;
  for (const char* lisible : {" {} \n", R"({"autre":null,"actions":[{"idee":1,"inconnu":[1]}]})"})
    EXPECT_TRUE(lire_recap_brut(lisible)) << lisible;
}

TEST(RouteRecap, AvecLeModele) {
  Seances b;
  b.note(b.manga, b.seance_id, "Rin entre au port");
  b.piste("Une tempête");
  b.ia->repondre(R"({"actions":[{"idee":1,"titre":"Arrivée","vers":"fiche","fiche":"rin","avis":"Clair."},
      {"idee":2,"titre":"Tempête","vers":"reserve"}],"questions":["Qui l'attend ?"]})");
  const auto r = b.demander(Methode::Get, b.chemin("/recap"));
  ASSERT_EQ(r.statut, 200) << r.corps;
  const auto j = corps_json(r);
  EXPECT_EQ(j["actions"][0]["rangement"], lire_json(R"({"vers":"fiche","fiche_id":)" + std::to_string(b.rin) + "}"));
  EXPECT_EQ(j["actions"][1]["idee"]["origine"], "agent");
  EXPECT_EQ(j["sans_agent"], nullptr);
  const auto appels = b.ia->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Grand);
  EXPECT_TRUE(appels[0].messages[0].content.ends_with(TACHE_RECAP));
  const auto x = b.contexte();
  EXPECT_EQ(appels[0].messages[1], (MessageIa{"user", texte_carnet(x.manga, x.contexte, x.carnet)}));
  EXPECT_EQ(b.derniere_discussion(),
            "recap|Récap de la séance|2 idée(s) à ranger|- Arrivée : Clair.\n- Tempête\n? Qui l'attend ?");
}

TEST(RouteRecap, SansAgentToujoursUneReponse) {
  Seances b;
  // An empty notebook never reaches the model, with or without a chat object.
  for (bool avec : {true, false}) {
    const auto vide = b.demander(Methode::Get, b.chemin("/recap"), avec);
    ASSERT_EQ(vide.statut, 200);
    EXPECT_EQ(corps_json(vide)["actions"], json::Json::array());
    EXPECT_EQ(corps_json(vide)["sans_agent"], nullptr);
  }
  EXPECT_TRUE(b.ia->appels().empty());

  b.note(b.manga, b.seance_id, "  Une idée de quarante-cinq caractères, ou presque ");
  b.note(b.manga, b.seance_id, "b");
  struct Cas {
    const char* quoi;
    std::function<void()> script;
    bool avec_ia;
    std::string sans_agent;
    std::string code;  // what the interface says it by, in the author's language
  };
  const Cas cas[] = {
      {"aucun objet de discussion", [] {}, false, "L'agent n'est pas branché. Connecte ton IA dans Réglages › Mon IA.",
       "cle_agent"},
      {"échec du modèle", [&] { b.ia->echouer(Erreur::agent("délai")); }, true,
       "L'agent ne répond pas pour l'instant. Réessaie dans un moment.", "agent_muet"},
      {"quota", [&] { b.ia->echouer(Erreur::quota_atteint()); }, true,
       "Quota du jour atteint pour ce modèle gratuit. Réessaie plus tard ou choisis un autre modèle dans Réglages › "
       "Mon IA. Tes idées sont gardées.",
       "quota_atteint"},
      {"réponse de travers", [&] { b.ia->repondre(R"({"actions":[{"idee":1,"avis":null}]})"); }, true,
       std::string(RECAP_DE_TRAVERS), "reponse_de_travers"},
      {"objet coupé", [&] { b.ia->repondre(R"(Voici : {"actions":[{"idee":1,)"); }, true, std::string(RECAP_DE_TRAVERS),
       "reponse_de_travers"},
  };
  for (const auto& c : cas) {
    c.script();
    const auto r = b.demander(Methode::Get, b.chemin("/recap"), c.avec_ia);
    ASSERT_EQ(r.statut, 200) << c.quoi;
    const auto j = corps_json(r);
    EXPECT_EQ(j["sans_agent"], c.sans_agent) << c.quoi;
    EXPECT_EQ(j["sans_agent_code"], c.code) << c.quoi;
    ASSERT_EQ(j["actions"].size(), 2u);
    EXPECT_EQ(j["actions"][0]["titre"], "Une idée de quarante-cinq caractères, o…") << c.quoi;
    EXPECT_EQ(j["actions"][0]["rangement"], lire_json(R"({"vers":"reserve"})"));
    EXPECT_EQ(j["actions"][1]["pistes"], json::Json::array());
    EXPECT_EQ(j["questions"], json::Json::array());
  }
  EXPECT_EQ(b.discussions(), 0);
  // A readable but empty proposal is the model's, prose around it or not: no sans_agent, and the
  // history keeps it.
  b.ia->repondre(R"({"actions":[]} fin)");
  const auto r = b.demander(Methode::Get, b.chemin("/recap"));
  EXPECT_EQ(corps_json(r)["sans_agent"], nullptr);
  EXPECT_EQ(b.derniere_discussion(),
            "recap|Récap de la séance|2 idée(s) à ranger|- Une idée de quarante-cinq caractères, o…\n- b");
  // A session that is not open is refused, never a fallback.
  EXPECT_EQ(b.demander(Methode::Get, b.chemin("/recap", 999)).statut, 422);
}

}  // namespace
}  // namespace zarn::test

namespace zarn::test {
namespace {

TEST(RouteRecap, LaFormeDemandeeEstLue) {
  const auto recap = lire_recap_brut(forme_demandee(TACHE_RECAP));
  ASSERT_TRUE(recap) << recap.error();
  ASSERT_EQ(recap->actions.size(), 1u);
  EXPECT_EQ(recap->actions[0].idee, 1u);
  EXPECT_EQ(recap->questions.size(), 1u);
}

}  // namespace
}  // namespace zarn::test
