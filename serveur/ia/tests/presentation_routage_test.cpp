/*
 * Checks three layers between a caller and a model: the choice of a reply-language line, the
 * presentation and line added to the system message, and the route a call takes. A recording fake
 * sits at the inner end of the chain, so the tests compare the exact messages that came through. A
 * fake HTTP server plays the marketplace, and its address is put in an environment variable before
 * the state under test is built. The routing tests then count requests on both sides, which shows
 * where a call went and also where it did not go.
 */
#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "serveur/ia/etat_mon_ia.hpp"
#include "serveur/ia/presentation.hpp"
#include "serveur/ia/routeur.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"

namespace zarn {
namespace {

using test::json_statut;

using json::Json;
using test::FauxServeur;
using test::RequeteRecue;

// Records what reached it and answers a fixed text.
class Enregistreuse : public Discussion {
 public:
  // By default the fake is available and succeeds with "{}"; a test passes an error and false
  // together to play a provider that is down.
  explicit Enregistreuse(Resultat<std::string> reponse = std::string("{}"), bool dispo = true)
      : reponse_(std::move(reponse)), dispo_(dispo) {}
  Resultat<std::string> discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages, std::string_view,
                                      const OptionsAppel&) const override {
    // discuter_brut is const, so the log and its mutex have to be mutable. The lock covers a call
    // that arrives from another thread while appels() reads.
    std::lock_guard<std::mutex> g(m_);
    appels_.push_back({taille, messages});
    return reponse_;
  }
  bool disponible() const override { return dispo_; }
  std::vector<std::pair<TailleModele, std::vector<MessageIa>>> appels() const {
    // Returns a copy taken under the lock, so a test can index it freely afterwards.
    std::lock_guard<std::mutex> g(m_);
    return appels_;
  }

 private:
  Resultat<std::string> reponse_;
  bool dispo_;
  mutable std::mutex m_;
  mutable std::vector<std::pair<TailleModele, std::vector<MessageIa>>> appels_;
};

// An owned string, so the expected texts in the tables can be built with +.
const std::string PRES(PRESENTATION_ASSISTANT);

TEST(ConsigneLangueReponse, Table) {
  struct Cas {
    std::string code;
    std::optional<std::string> ligne;
  };
  // The rows pin a match on the first two letters whatever their case, so "EN-us" and "English"
  // both give the English line while "e" is too short. French gets no line, and neither does a
  // language without an entry, such as "ja".
  const Cas cas[] = {
      {"fr", std::nullopt},
      {"", std::nullopt},
      {"e", std::nullopt},
      {"en", "Réponds en English."},
      {"EN-us", "Réponds en English."},
      {"English", "Réponds en English."},
      {"pt-BR", "Réponds en português."},
      {"es", "Réponds en español."},
      {"de", "Réponds en Deutsch."},
      {"it", "Réponds en italiano."},
      {"ja", std::nullopt},
      // The third byte continues a character that starts in the first two.
      {"e\xC3\xA9", std::nullopt},
      {"\xC3\xA9n", std::nullopt},
  };
  for (const auto& c : cas) {
    auto l = consigne_langue_reponse(c.code);
    // Both sides are optionals, so one comparison covers the text and its absence: two empty
    // values are equal, and a line where none is expected fails.
    EXPECT_EQ(l ? std::optional<std::string>(std::string(*l)) : std::nullopt, c.ligne) << c.code;
  }
}

TEST(DiscussionAssistant, PresentationEtLigneDeLangue) {
  struct Cas {
    const char* nom;
    std::vector<MessageIa> entree;
    std::string langue;
    std::vector<MessageIa> recu;
  };
  // The expected list is the whole conversation in order. "Court." in German becomes the
  // presentation, a blank line, "Court.", a blank line, the German line and a final newline, while
  // the user message ahead of it keeps its place. Without a system message nothing is added, even
  // in English. Text that already holds the presentation or the line does not get it twice, and a
  // second system message stays as it was.
  const Cas cas[] = {
      {"sans système, même en anglais", {{"user", "u"}}, "en", {{"user", "u"}}},
      {"allemand",
       {{"user", "u"}, {"system", "Court."}},
       "de",
       {{"user", "u"}, {"system", PRES + "\n\nCourt.\n\nRéponds en Deutsch.\n"}}},
      {"français : pas de ligne", {{"system", "S"}}, "fr", {{"system", PRES + "\n\nS"}}},
      {"déjà présentée",
       {{"system", "avant " + PRES + " après"}},
       "it",
       {{"system", "avant " + PRES + " après\n\nRéponds en italiano.\n"}}},
      {"déjà tout",
       {{"system", PRES + "\n\nS\n\nRéponds en English.\n"}},
       "en",
       {{"system", PRES + "\n\nS\n\nRéponds en English.\n"}}},
      {"seul le premier système",
       {{"system", "A"}, {"system", "B"}},
       "es",
       {{"system", PRES + "\n\nA\n\nRéponds en español.\n"}, {"system", "B"}}},
  };
  for (const auto& c : cas) {
    // A fresh recorder for each row keeps the count below at exactly one call.
    auto interieur = std::make_shared<Enregistreuse>();
    DiscussionAssistant assistant(interieur);
    ASSERT_TRUE(assistant.discuter(TailleModele::Grand, c.entree, c.langue)) << c.nom;
    auto appels = interieur->appels();
    ASSERT_EQ(appels.size(), 1u) << c.nom;
    EXPECT_EQ(appels[0].first, TailleModele::Grand);
    EXPECT_EQ(appels[0].second, c.recu) << c.nom;
  }
  // The decorator has to pass on both the unavailability and the error of what it wraps: the quota
  // error must come out with its own kind.
  auto interieur = std::make_shared<Enregistreuse>(Echec(Erreur::quota_atteint()), false);
  DiscussionAssistant assistant(interieur);
  EXPECT_FALSE(assistant.disponible());
  auto r = assistant.discuter(TailleModele::Petit, {{"system", "S"}}, "fr");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::QuotaAtteint);
}

// The smallest chat completion body: the reply text sits at choices[0].message.content. The
// content is a string, so "{}" travels as text and not as a nested object.
std::string reponse_compatible(const std::string& contenu) {
  return Json{{"choices", Json::array({Json{{"message", Json{{"content", contenu}}}}})}}.dump();
}

TEST(DiscussionRoutee, ChoixDeLaRoute) {
  // own: the vault entry (absent, blank or a key); env: an environment provider exists.
  enum class Propre { Aucun, Blanc, Cle };
  struct Cas {
    const char* nom;
    Propre propre;
    bool env;
    int statut_marche;  // what the marketplace answers
    bool disponible;
    std::optional<Erreur::Genre> erreur;
    // Exact number of calls expected on each side, zero included.
    std::size_t vers_marche, vers_env;
  };
  // A usable key wins over the environment, and its failure is final: after 429 or 402 the caller
  // gets the quota error with one marketplace request and no environment call. A blank entry still
  // counts as available when alone, yet the call ends in a key error before any request is sent;
  // with an environment provider present, the call goes there.
  const Cas cas[] = {
      {"rien", Propre::Aucun, false, 200, false, Erreur::Genre::CleAgent, 0, 0},
      {"environnement seul", Propre::Aucun, true, 200, true, std::nullopt, 0, 1},
      {"compte propre seul", Propre::Cle, false, 200, true, std::nullopt, 1, 0},
      {"compte propre avant environnement", Propre::Cle, true, 200, true, std::nullopt, 1, 0},
      {"pas de repli après 429", Propre::Cle, true, 429, true, Erreur::Genre::QuotaAtteint, 1, 0},
      {"pas de repli après 402", Propre::Cle, true, 402, true, Erreur::Genre::QuotaAtteint, 1, 0},
      {"entrée blanche seule", Propre::Blanc, false, 200, true, Erreur::Genre::CleAgent, 0, 0},
      {"entrée blanche puis environnement", Propre::Blanc, true, 200, true, std::nullopt, 0, 1},
  };
  for (const auto& c : cas) {
    FauxServeur marche;
    marche.par_defaut([&](const RequeteRecue&) { return json_statut(c.statut_marche, reponse_compatible("{}")); });
    test::Variable v("ZARN_OPENROUTER_ADRESSE", marche.adresse());
    auto coffre = std::make_shared<CoffreMemoire>();
    if (c.propre == Propre::Blanc) coffre->ecrire_coffre(ENTREE_MON_IA, "   ");
    if (c.propre == Propre::Cle) coffre->ecrire_coffre(ENTREE_MON_IA, "sk-or");
    auto etat = creer_etat_mon_ia(std::nullopt, coffre, std::make_shared<OuvreurJournal>(), 4710);
    // Null stands for no environment provider, which is why the count below tests the pointer
    // first.
    auto env = c.env ? std::make_shared<Enregistreuse>() : nullptr;
    DiscussionRoutee routee(etat, env);
    EXPECT_EQ(routee.disponible(), c.disponible) << c.nom;
    auto r = routee.discuter(TailleModele::Petit, {{"user", "u"}}, "fr");
    if (c.erreur) {
      ASSERT_FALSE(r) << c.nom;
      EXPECT_EQ(r.error().genre, *c.erreur) << c.nom;
    } else {
      EXPECT_TRUE(r) << c.nom;
    }
    EXPECT_EQ(marche.nombre_requetes(), c.vers_marche) << c.nom;
    EXPECT_EQ(env ? env->appels().size() : 0u, c.vers_env) << c.nom;
    // The count check above does not stop the test when it fails, so this guard keeps
    // requetes()[0] from reading an empty list.
    if (c.vers_marche == 1) {
      const auto q = marche.requetes()[0];
      EXPECT_EQ(q.cible, "/api/v1/chat/completions");
      EXPECT_EQ(*q.entete("authorization"), "Bearer sk-or");
      EXPECT_EQ(Json::parse(q.corps)["model"], "openrouter/free");
    }
  }
}

// One routed object serves both calls, so the route has to be chosen at each call and not at
// construction. The first call uses the stored key; after the disconnection the second goes to the
// environment, leaving one call on each side.
TEST(DiscussionRoutee, DelierEntreDeuxAppelsPasseALEnvironnement) {
  FauxServeur marche;
  marche.par_defaut([](const RequeteRecue&) { return json_statut(200, reponse_compatible("{}")); });
  test::Variable v("ZARN_OPENROUTER_ADRESSE", marche.adresse());
  auto coffre = std::make_shared<CoffreMemoire>();
  coffre->ecrire_coffre(ENTREE_MON_IA, "sk-or");
  auto etat = creer_etat_mon_ia(std::nullopt, coffre, std::make_shared<OuvreurJournal>(), 4710);
  auto env = std::make_shared<Enregistreuse>();
  DiscussionRoutee routee(etat, env);
  ASSERT_TRUE(routee.discuter(TailleModele::Petit, {{"user", "u"}}, "fr"));
  deconnecter_mon_ia(*etat);
  ASSERT_TRUE(routee.discuter(TailleModele::Petit, {{"user", "u"}}, "fr"));
  EXPECT_EQ(marche.nombre_requetes(), 1u);
  EXPECT_EQ(env->appels().size(), 1u);
}

}  // namespace
}  // namespace zarn
