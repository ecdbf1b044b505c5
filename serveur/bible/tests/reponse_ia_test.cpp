// Reading model replies: the fence, the prose chosen by the kind of JSON value, and the refusals
// that keep a broken JSON reply away from the author.
#include "serveur/bible/reponse_ia.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "serveur/http/reponse.hpp"

using namespace zarn;

namespace {

// Wraps the core in that many arrays: 2 and "1" give [[1]]. An empty core makes the innermost
// array empty.
std::string imbrique(int niveaux, const std::string& coeur) {
  return std::string(niveaux, '[') + coeur + std::string(niveaux, ']');
}

}  // namespace

TEST(ClotureCode, Table) {
  struct Cas {
    const char* nom;
    std::string brut;
    std::string attendu;
  };
  // Only the lower-case label "json" goes away with the fence, and any other label stays as part
  // of the text. A missing closing fence is tolerated, and fences in the middle of a sentence are
  // left alone.
  const Cas cas[] = {
      {"sans clôture", "  {\"a\":1}\n", "{\"a\":1}"},
      {"json", "```json\n{\"a\":1}\n```", "{\"a\":1}"},
      {"sans étiquette", "```\nUne ligne.\n```", "Une ligne."},
      {"étiquette en capitales gardée", "```JSON\n{\"a\":1}\n```", "JSON\n{\"a\":1}"},
      {"autre étiquette gardée", "```text\nBonjour\n```", "text\nBonjour"},
      {"pas de clôture fermante", "```json\n{\"a\":1}", "{\"a\":1}"},
      {"clôture intérieure intacte", "Avant ```code``` après", "Avant ```code``` après"},
      {"espaces Unicode autour", "\u00a0\u2003```json {\"a\":1} ```\u3000", "{\"a\":1}"},
      {"vide", "", ""},
      {"blanc", " \n\t\u2028", ""},
      {"clôture seule", "```", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(retirer_cloture_code(c.brut), c.attendu);
  }
}

TEST(ClotureCode, VueDansLeMemeTexte) {
  // The text needs a name of its own: the view returned below points into it and would dangle if
  // it came from a temporary.
  const std::string brut = "```json\n{}\n```";
  const std::string_view v = retirer_cloture_code(brut);
  // With the next line, this checks both ends: the view starts no earlier than the input and ends
  // no later, so it is a part of it and not a copy.
  EXPECT_GE(v.data(), brut.data());
  EXPECT_LE(v.data() + v.size(), brut.data() + brut.size());
}

TEST(TexteReponseIa, Table) {
  struct Cas {
    const char* nom;
    std::string brut;
    std::optional<std::string> attendu;  // none: "réponse illisible"
  };
  // The keys are tried in the order texte, reponse, message. A value that is not a string is
  // passed over, but a blank string ends the search and makes the reply unreadable. Text that
  // opens like an object or an array and does not parse is refused instead of being shown as
  // prose. The outer object counts as one level: with 127 arrays it reaches the limit of 128, with
  // 128 it goes over.
  const Cas cas[] = {
      {"objet dans une clôture json", "```json\n{\"texte\":\"Voici ma phrase.\"}\n```", "Voici ma phrase."},
      {"prose dans une clôture", "```\nUne ligne de prose.\n```", "Une ligne de prose."},
      {"étiquette en capitales: prose", "```JSON\n{\"texte\":\"x\"}\n```", "JSON\n{\"texte\":\"x\"}"},
      {"clôture ouverte seulement", "```json\n{\"texte\":\"Ouvert.\"}", "Ouvert."},
      {"chaîne JSON", "\"  Une chaîne.  \"", "Une chaîne."},
      {"nombre", "42", std::nullopt},
      {"booléen", "true", std::nullopt},
      {"null", "null", std::nullopt},
      {"tableau", "[\"texte\"]", std::nullopt},
      {"texte nombre puis reponse", "{\"texte\":3,\"reponse\":\"La phrase.\"}", "La phrase."},
      {"message seul", "{\"message\":\"Le message.\"}", "Le message."},
      {"reponse avant message", "{\"message\":\"non\",\"reponse\":\"oui\"}", "oui"},
      {"Texte en capitale", "{\"Texte\":\"non\"}", std::nullopt},
      {"texte blanc masque reponse", "{\"texte\":\"   \",\"reponse\":\"La phrase.\"}", std::nullopt},
      {"clé en double: la dernière", "{\"texte\":\"premier\",\"texte\":\"dernier\"}", "dernier"},
      {"objet sans clé connue", "{}", std::nullopt},
      {"objet suivi d'un mot", "{\"texte\":\"a\"} fin", std::nullopt},
      {"JSON cassé", "{\"texte\":\"a\"", std::nullopt},
      {"tableau cassé", "[1,", std::nullopt},
      {"prose", "  Une réponse en prose.\n", "Une réponse en prose."},
      {"prose avec accolade plus loin", "Voici : {\"a\":1}", "Voici : {\"a\":1}"},
      {"vide", "", std::nullopt},
      {"blanc", " \n\t ", std::nullopt},
      {"objet à 128 niveaux", "{\"texte\":\"profond\",\"n\":" + imbrique(127, "1") + "}", "profond"},
      {"objet à 129 niveaux", "{\"texte\":\"profond\",\"n\":" + imbrique(128, "1") + "}", std::nullopt},
      {"très profond", imbrique(5000, ""), std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto r = texte_reponse_ia(c.brut);
    if (c.attendu) {
      ASSERT_TRUE(r) << debug_erreur(r.error());
      EXPECT_EQ(*r, *c.attendu);
    } else {
      // The streamed *r is evaluated only if the assertion fails, that is when r does hold a text,
      // so reading it is valid.
      ASSERT_FALSE(r) << *r;
      // Every refusal gives this same error, whatever the cause: a wrong kind of value, broken
      // JSON, blank text or too much depth.
      EXPECT_EQ(r.error(), Erreur::agent("réponse illisible"));
    }
  }
}

TEST(TexteProposes, ReponseEtErreur) {
  // The quotes inside the text check that the body is escaped as JSON.
  const auto ok = ecrire_texte_proposes(TexteProposes{"Un \"mot\".", 0});
  EXPECT_EQ(ok.statut, 200);
  EXPECT_EQ(ok.corps, R"({"texte":"Un \"mot\".","proposes":0})");
  // The header comes back as a pointer, so the test must stop here on null before the next line
  // reads through it.
  ASSERT_NE(ok.entete("content-type"), nullptr);
  EXPECT_EQ(*ok.entete("content-type"), "application/json");

  // The same writer takes a result or a failure: an agent error becomes a 502 whose body carries
  // the code "agent_muet".
  const auto ko = ecrire_texte_proposes(Echec(Erreur::agent("réponse illisible")));
  EXPECT_EQ(ko.statut, 502);
  EXPECT_EQ(json::lire(ko.corps)->at("code"), "agent_muet");
}
