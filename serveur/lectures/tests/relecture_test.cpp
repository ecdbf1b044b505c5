// The bible review: reading the model's proposals, the prompt it is sent, what is stored (all of
// the proposals or none, the exchange after them), the fallback texts, and the model's failures
// through a fake model server.
#include "serveur/lectures/relecture.hpp"

#include <gtest/gtest.h>

#include "kit_test/espaces.hpp"

#include <memory>
#include <string>
#include <vector>

#include "kit_test/faux_serveur.hpp"
#include "serveur/bible/tests/bible_outils.hpp"
#include "serveur/ia/fournisseurs.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"

using namespace zarn;
using test::BaseBible;
using test::DiscussionScriptee;
using test::ServeurBible;

namespace {

// "f:" or "c:" and the text of each proposal kept, in order.
std::vector<std::string> lues(std::string_view reponse) {
  std::vector<std::string> v;
  for (const auto& p : lire_relecture(reponse)) v.push_back((p.contradiction ? "c:" : "f:") + p.texte);
  return v;
}

std::string faits_json(std::initializer_list<const char*> textes) {
  json::Json liste = json::Json::array();
  for (const char* t : textes) liste.push_back({{"classe", "monde"}, {"texte", t}});
  return json::ecrire(liste);
}

struct Revue {
  std::shared_ptr<DiscussionScriptee> ia = std::make_shared<DiscussionScriptee>();
  ServeurBible e{ia};
  std::int64_t m = e.b.manga("Le Sabre");

  test::ReponseTest relire(std::int64_t manga) const {
    return e.post("/api/mangas/" + std::to_string(manga) + "/bible/relire");
  }
  test::ReponseTest relire() const { return relire(m); }
  std::string discussion() const {
    return e.b.ligne("SELECT genre, ecran, demande, reponse FROM discussion ORDER BY id DESC");
  }
};

}  // namespace

TEST(LireRelecture, Table) {
  using V = std::vector<std::string>;
  struct Cas {
    const char* nom;
    std::string reponse;
    V attendu;
  };
  const Cas cas[] = {
      {"cinq faits: les trois premiers", R"({"faits":)" + faits_json({"a", "b", "c", "d", "e"}) + "}",
       V{"f:a", "f:b", "f:c"}},
      {"deux blancs puis quatre", R"({"faits":)" + faits_json({" ", "", "c", "d", "e", "f"}) + "}",
       V{"f:c", "f:d", "f:e"}},
      {"faits et contradictions",
       R"({"texte":"x","contradictions":)" + faits_json({"k1", "k2", "k3", "k4"}) + R"(,"faits":)" + faits_json({"a"}) +
           "}",
       V{"f:a", "c:k1", "c:k2", "c:k3"}},
      {"clôture json", "```json\n{\"faits\":" + faits_json({"a"}) + "}\n```", V{"f:a"}},
      {"tableau des deux listes", "[" + faits_json({"a"}) + "," + faits_json({"k"}) + "]", V{"f:a", "c:k"}},
      {"tableau d'une liste", "[" + faits_json({"a"}) + "]", V{"f:a"}},
      {"tableau de trois éléments", "[[],[],[]]", V{}},
      {"entrée sans texte", R"({"faits":[{"classe":"monde"},{"texte":"b"}]})", V{"f:b"}},
      {"clés inconnues ignorées", R"({"faits":[{"texte":"a","poids":3}],"autre":null})", V{"f:a"}},
      {"liste nulle", R"({"faits":null,"contradictions":[{"texte":"k"}]})", V{}},
      {"liste objet", R"({"faits":{"texte":"a"}})", V{}},
      {"entrée pas un objet", R"({"faits":["a"]})", V{}},
      {"texte nombre", R"({"faits":[{"texte":3}]})", V{}},
      {"source nulle", R"({"faits":[{"texte":"a","source":null}]})", V{}},
      {"clé en double dans une entrée", R"({"faits":[{"texte":"a","texte":"b"}]})", V{}},
      {"objet suivi d'un mot", R"({"faits":[{"texte":"a"}]} voilà)", V{}},
      {"prose", "Rien à signaler.", V{}},
      {"objet vide", "{}", V{}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(lues(c.reponse), c.attendu);
  }
}

TEST(RelectureHttp, SansAgentPuisProjetAbsent) {
  ServeurBible sans;
  const auto r = sans.post("/api/mangas/404/bible/relire");
  test::attendre_erreur(r, 503, "cle_agent", "L'agent n'est pas branché. Connecte ton IA dans Réglages › Mon IA.");

  Revue v;
  test::attendre_erreur(v.relire(v.m + 100), 404, "introuvable", "Cet élément n'existe pas ou plus.");
  EXPECT_TRUE(v.ia->appels().empty());
}

TEST(RelectureHttp, PromptPropositionsEtEchange) {
  Revue v;
  const auto rin = v.e.b.fiche(v.m, "Rin");
  v.e.b.fait(v.m, "Le Ki a un prix.", "ecarte");
  v.ia->repondre(R"({"faits":[
      {"classe":"Personnage","texte":"Rin a peur du noir.","source":"[fiche Rin]"},
      {"classe":"astronomie","texte":"Le Ki a un prix."},
      {"classe":"regle","texte":"Deux lunes.","source":"chapitre 12"}],
    "contradictions":[{"classe":"monde","texte":"Deux lunes.","source":"a / b"},
      {"classe":"monde","texte":"Rin est morte au chapitre 2 mais parle au 5.","source":"[chapitre 2] / [chapitre 5]"}]})");
  const auto r = v.relire();
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(
      r.corps,
      R"({"texte":"Voici ce que je propose. Tu décides.","proposes":3,"texte_cle":{"cle":"bible.voici","valeur":""}})");

  // The refused fact and the contradiction repeating a fact are not stored again; only the
  // brackets at the two ends of a source go.
  EXPECT_EQ(test::espaces_ordinaires(
                v.e.b.ligne("SELECT group_concat(classe || '/' || genre || '/' || texte || '/' || source || '/' || "
                            "ifnull(source_genre, '-') || '/' || ifnull(source_id, '-'), ' ; ') FROM "
                            "(SELECT * FROM fait WHERE statut = 'propose' AND origine = 'agent' ORDER BY id)")),
            test::espaces_ordinaires(
                "personnages/fait/Rin a peur du noir./fiche Rin/fiche/" + std::to_string(rin) +
                " ; regles/fait/Deux lunes./chapitre 12/-/- ; "
                "monde/contradiction/Rin est morte au chapitre 2 mais parle au 5./chapitre 2] / [chapitre 5/-/-"));
  EXPECT_EQ(v.discussion(), "bible|La Bible du manga|Relis la Bible et propose.|Voici ce que je propose. Tu décides.");

  const auto appels = v.ia->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  ASSERT_EQ(appels[0].messages.size(), 2u);
  EXPECT_EQ(appels[0].messages[0].role, "system");
  EXPECT_TRUE(appels[0].messages[0].content.ends_with(CONSIGNE_RELECTURE));
  EXPECT_EQ(appels[0].messages[1].role, "user");
  const std::string& utilisateur = appels[0].messages[1].content;
  EXPECT_TRUE(utilisateur.starts_with("Manga : ")) << utilisateur;
  EXPECT_NE(
      utilisateur.find("\n\nLa Bible, telle que l'auteur l'a validée :\n(vide pour l'instant)\n\n\nCe que tu sais "
                       "du manga (le plus utile d'abord) :\n"),
      std::string::npos)
      << utilisateur;

  // Once the bible holds a canon fact, it is sent in place of the empty mark.
  v.e.b.fait(v.m, "Le soleil ne se couche jamais.", "canon");
  v.ia->repondre("{}");
  EXPECT_EQ(
      v.relire().corps,
      R"({"texte":"Je n'ai rien trouvé de sûr à proposer.","proposes":0,"texte_cle":{"cle":"bible.rien","valeur":""}})");
  const auto second = v.ia->appels()[1].messages[1].content;
  EXPECT_EQ(second.find("(vide pour l'instant)"), std::string::npos);
  EXPECT_NE(second.find("Le soleil ne se couche jamais."), std::string::npos);
  EXPECT_EQ(v.discussion(),
            "bible|La Bible du manga|Relis la Bible et propose.|Je n'ai rien trouvé de sûr à proposer.");
}

TEST(RelectureHttp, TextesDeLaReponse) {
  Revue v;
  struct Cas {
    const char* nom;
    std::string reponse;
    std::string corps;
  };
  const Cas cas[] = {
      {"prose", "  Tout est cohérent.  ", R"({"texte":"Tout est cohérent.","proposes":0,"texte_cle":null})"},
      {"texte et un fait dans une clôture",
       "```json\n{\"texte\":\"Un fait à voir.\",\"faits\":[{\"texte\":\"Le ciel est vert.\"}]}\n```",
       R"({"texte":"Un fait à voir.","proposes":1,"texte_cle":null})"},
      {"le même fait encore", R"({"texte":"Encore.","faits":[{"texte":"Le ciel est vert."}]})",
       R"({"texte":"Encore.","proposes":0,"texte_cle":null})"},
      {"JSON cassé", R"({"texte":"a",)",
       R"({"texte":"Je n'ai rien trouvé de sûr à proposer.","proposes":0,"texte_cle":{"cle":"bible.rien","valeur":""}})"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    v.ia->repondre(c.reponse);
    const auto r = v.relire();
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps, c.corps);
  }
  EXPECT_EQ(v.e.b.compte("discussion WHERE genre = 'bible'"), 4);
}

TEST(RelectureHttp, EchecsNeLaissentRien) {
  Revue v;
  v.ia->echouer(Erreur::quota_atteint());
  test::attendre_erreur(
      v.relire(), 429, "quota_atteint",
      "Quota du jour atteint pour ce modèle gratuit. Réessaie plus tard ou choisis un autre modèle dans "
      "Réglages › Mon IA. Tes idées sont gardées.");
  // A store that fails half-way keeps none of the proposals, and no exchange.
  v.e.b.sql(
      "CREATE TRIGGER boum BEFORE INSERT ON fait WHEN NEW.texte = 'Boum.' BEGIN SELECT RAISE(ABORT, 'boum'); END");
  v.ia->repondre(R"({"texte":"Deux faits.","faits":[{"texte":"Premier."},{"texte":"Boum."}]})");
  test::attendre_erreur(v.relire(), 500, "interne", "Un problème est survenu. Rien n'a été perdu.");
  EXPECT_EQ(v.e.b.compte("fait"), 0);
  EXPECT_EQ(v.e.b.compte("discussion"), 0);
}

TEST(RelectureHttp, ContreUnFauxServeurDeModeles) {
  test::effacer_variables_fournisseurs();
  test::FauxServeur faux;
  auto fournisseur = creer_fournisseur(GenreFournisseur::Mistral, "cle-de-test");
  ASSERT_TRUE(fournisseur);
  fournisseur->adresse = faux.adresse() + "/v1/chat/completions";
  ServeurBible e(fournisseur);
  const auto m = e.b.manga("Le Sabre");
  const auto cible = "/api/mangas/" + std::to_string(m) + "/bible/relire";
  const auto contenu = [](const std::string& texte) {
    return json::ecrire(json::Json{{"choices", {{{"message", {{"role", "assistant"}, {"content", texte}}}}}}});
  };

  struct Cas {
    int statut_modele;
    std::string corps_modele;
    int statut;
    std::string code;
  };
  const Cas cas[] = {
      {401, R"({"error":"cle"})", 503, "cle_agent"},
      {429, R"({"error":"quota"})", 429, "quota_atteint"},
      {500, R"({"error":"panne"})", 502, "agent_muet"},
      {200, contenu(R"({"texte":"Un fait trouvé.","faits":[{"classe":"monde","texte":"Le ciel est vert."}]})"), 200,
       ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.statut_modele);
    faux.repondre("POST", "/v1/chat/completions", test::json_statut(c.statut_modele, c.corps_modele));
    const auto r = e.post(cible);
    EXPECT_EQ(r.statut, c.statut) << r.corps;
    if (!c.code.empty()) {
      EXPECT_EQ(test::corps_json(r)["code"], c.code);
      EXPECT_EQ(e.b.compte("fait"), 0);
      EXPECT_EQ(e.b.compte("discussion"), 0);
    } else {
      EXPECT_EQ(r.corps, R"({"texte":"Un fait trouvé.","proposes":1,"texte_cle":null})");
    }
  }
  const auto derniere = faux.requetes().back();
  ASSERT_NE(derniere.entete("authorization"), nullptr);
  EXPECT_EQ(*derniere.entete("authorization"), "Bearer cle-de-test");
  EXPECT_NE(derniere.corps.find("RELECTURE DE LA BIBLE"), std::string::npos);
  EXPECT_EQ(e.b.compte("discussion WHERE genre = 'bible'"), 1);
}
