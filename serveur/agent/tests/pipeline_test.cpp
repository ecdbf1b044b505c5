// The agent request pipeline on a real database with the real tools, the model played by the
// scripted chat object: every path, with the calls made (count, size, texts) and the rows stored.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "serveur/agent/actions.hpp"
#include "serveur/agent/choix_pris.hpp"
#include "serveur/agent/consigne.hpp"
#include "serveur/agent/decisions.hpp"
#include "serveur/agent/lecture_reponse.hpp"
#include "serveur/agent/pipeline.hpp"
#include "serveur/agent/tests/agent_scripte.hpp"
#include "serveur/agent/textes.hpp"
#include "serveur/memoire/choix_skills.hpp"

using namespace zarn;
using namespace zarn::agent;
using test::DiscussionScriptee;

namespace {

// Scripted model replies drive real requests, and each test then checks the returned thread, the
// calls the model received and the rows stored. Replies are queued with modele->repondre before
// the request and are used in call order. demander builds the request and hands back the raw
// result, for tests that expect a refusal; ok unwraps it for the others. The SQL helpers look at
// the newest exchange only. The last tests swap the scripted model for one that blocks, so that
// the author can leave in the middle of a call.
struct Pipeline : test::AgentScripte {
  // The place text has two lines on purpose: only the first, "Mode Histoire", must reach the
  // model's message and the stored ecran column.
  Resultat<VueFil> demander(std::string message, bool direct = false, std::string ecran = "#/m/1/histoire") const {
    DemandeAgent d;
    d.message = std::move(message);
    d.ecran = std::move(ecran);
    d.lieu = "Mode Histoire\ndétails";
    d.direct = direct;
    return traiter_demande_agent(etat, b.manga, d);
  }
  VueFil ok(std::string message, bool direct = false) const {
    // A failure becomes an exception carrying the error text, so a test stops there instead of
    // reading an empty result.
    auto r = demander(std::move(message), direct);
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }

  std::int64_t discussions() const { return b.entier("SELECT COUNT(*) FROM discussion"); }
  // "rang:outil:etat", space-separated, of the actions of the last exchange, by rang.
  std::string actions() const {
    // Two actions read as "0:creer_chapitre:fait 1:renommer:refuse". The string is empty both when
    // the last exchange has no action and when there is no exchange.
    return b.ids_rangs(
        "SELECT rang, outil || ':' || etat FROM agent_action "
        "WHERE discussion_id = (SELECT MAX(id) FROM discussion) ORDER BY rang");
  }
  std::string reponse() const { return b.ligne("SELECT reponse FROM discussion ORDER BY id DESC LIMIT 1"); }
};

// The local reader does not settle this question, so it goes on to the model.
const std::string QUESTION = "Que penses-tu du tournoi ?";

TEST(Pipeline, MessageVideRienNiAppel) {
  Pipeline p;
  // Spaces and line breaks alone count as empty; the refusal comes before any row is written or
  // any call made.
  auto r = p.demander(" \n ");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), Erreur::refuse(std::string(manager::MESSAGE_VIDE)));
  EXPECT_EQ(p.discussions(), 0);
  EXPECT_TRUE(p.modele->appels().empty());
}

TEST(Pipeline, CheminLocalSansModele) {
  struct Cas {
    std::string message;
    std::string outil;
  };
  for (const Cas& c : std::vector<Cas>{{"Où j'en suis ?", "etat_projet"},
                                       {"note : le marché flotte", "noter_idee"},
                                       {"crée un personnage nommé Rin", "creer_personnage"}}) {
    // A new fixture for each message keeps the discussion count at 1.
    Pipeline p;
    p.etat.agent = nullptr;  // no model at all: the local path does not need one
    const auto vue = p.ok(c.message);
    EXPECT_EQ(p.discussions(), 1) << c.message;
    ASSERT_EQ(vue.repliques.size(), 1u);
    ASSERT_EQ(vue.repliques[0].actions.size(), 1u) << c.message;
    EXPECT_EQ(vue.repliques[0].actions[0].outil, c.outil);
    // The project summary command is not built yet; the other two really ran.
    if (c.outil != "etat_projet") {
      EXPECT_NE(vue.repliques[0].actions[0].etat, EtatAction::refuse) << vue.repliques[0].actions[0].note.value_or("");
    }
  }
  // Here the model is present and still receives no call: the local reading comes first and is not
  // just a fallback.
  Pipeline p;
  p.ok("crée un personnage nommé Rin");
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM fiche WHERE nom = 'Rin'"), 1);
  EXPECT_TRUE(p.modele->appels().empty());
}

TEST(Pipeline, SuccesSimple) {
  Pipeline p;
  p.modele->repondre(R"({"actions":[{"outil":"creer_chapitre","titre":"Le tournoi"}],"texte":"✅ Chapitre **créé**."})");
  const auto vue = p.ok(QUESTION);
  const auto appels = p.modele->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Grand);
  const auto& m = appels[0].messages;
  EXPECT_TRUE(m.front().content.starts_with(OUVERTURE_CONSIGNE));  // a question: the skills come
  EXPECT_NE(m.front().content.find(manager::TACHE_MANAGER), std::string::npos);
  // The model sees the question behind its screen label, while the demande column checked below
  // keeps the author's words without it.
  EXPECT_EQ(m.back().content, "[Écran : Mode Histoire] " + QUESTION);
  EXPECT_EQ(p.actions(), "0:creer_chapitre:fait");
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM chapitre WHERE titre = 'Le tournoi'"), 1);
  EXPECT_EQ(p.reponse(), "✅ Chapitre **créé**.");
  EXPECT_EQ(p.b.ligne("SELECT genre, ecran, demande FROM discussion"), "aide|Mode Histoire|" + QUESTION);
  EXPECT_EQ(vue.repliques.back().reponse, "✅ Chapitre **créé**.");
}

TEST(Pipeline, LignesDeCommandesEtProse) {
  Pipeline p;
  // The reply is not JSON, but a line made of a tool name and its JSON arguments is read as an
  // action, so no second call is needed.
  p.modele->repondre("Je crée.\ncreer_chapitre {\"titre\":\"X\"}");
  p.ok("Fais ce qu'il faut pour la suite");
  EXPECT_EQ(p.modele->appels().size(), 1u);
  EXPECT_EQ(p.actions(), "0:creer_chapitre:fait");
}

TEST(Pipeline, RelanceUneSeuleFois) {
  Pipeline p;
  // Text that opens like JSON but does not parse is unreadable, unlike plain prose, and triggers
  // one new call.
  p.modele->repondre("{ pas du json");
  p.modele->repondre(R"({"texte":"Compris."})");
  p.ok(QUESTION);
  auto appels = p.modele->appels();
  ASSERT_EQ(appels.size(), 2u);
  EXPECT_EQ(appels[1].taille, TailleModele::Grand);
  const auto& m = appels[1].messages;
  // The second call repeats the first conversation and adds two messages: the unreadable reply,
  // under the assistant role, then the request to answer again.
  ASSERT_EQ(m.size(), appels[0].messages.size() + 2);
  EXPECT_EQ(m[m.size() - 2].role, "assistant");
  EXPECT_EQ(m[m.size() - 2].content, "{ pas du json");
  EXPECT_EQ(m.back().content, manager::RELANCE);
  EXPECT_EQ(p.reponse(), "Compris.");

  // Both unreadable: no third call, and the exchange is still stored with a text of its own.
  Pipeline q;
  q.modele->repondre("{ pas du json");
  q.modele->repondre("{ toujours pas");
  q.ok(QUESTION);
  EXPECT_EQ(q.modele->appels().size(), 2u);
  EXPECT_EQ(q.discussions(), 1);
  EXPECT_EQ(q.actions(), "");
}

TEST(Pipeline, CorrectionDesRefus) {
  Pipeline p;
  // Chapter 99 does not exist, so the action of rank 1 is refused; the creations of ranks 0 and 2
  // run all the same.
  p.modele->repondre(
      R"({"actions":[{"outil":"creer_chapitre","titre":"A"},{"outil":"renommer","cible":"chapitre 99","titre":"X"},)"
      R"({"outil":"creer_chapitre","titre":"B"}],"texte":"Trois actions."})");
  p.modele->repondre(R"({"actions":[{"outil":"renommer","cible":"chapitre 1","titre":"X"}],"texte":"Corrigé."})");
  p.ok(QUESTION);
  const auto appels = p.modele->appels();
  ASSERT_EQ(appels.size(), 2u);
  const std::string& suite = appels[1].messages.back().content;
  EXPECT_TRUE(suite.starts_with(std::string(manager::CORRECTION) + "\n- renommer : ")) << suite;
  // One line break in the whole message means that a single refusal is listed under the heading;
  // the two successes are not sent back.
  EXPECT_EQ(std::count(suite.begin(), suite.end(), '\n'), 1);
  // The corrected action takes the next free rank, 3, after 0, 1 and 2. The refused row of rank 1
  // is removed, which leaves a gap in the ranks.
  EXPECT_EQ(p.actions(), "0:creer_chapitre:fait 2:creer_chapitre:fait 3:renommer:fait");
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM agent_action WHERE etat = 'refuse'"), 0);
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM chapitre WHERE titre = 'X'"), 1);
  EXPECT_EQ(p.reponse(), "Corrigé.");
}

TEST(Pipeline, CorrectionSansActionGardeLePremierPassage) {
  Pipeline p;
  p.modele->repondre(R"({"actions":[{"outil":"renommer","cible":"chapitre 99","titre":"X"}],"texte":"Fait !"})");
  // The second reply has a text but no action, so it replaces nothing: the refused row and its
  // rank stay.
  p.modele->repondre(R"({"texte":"Je ne vois pas."})");
  p.ok(QUESTION);
  EXPECT_EQ(p.modele->appels().size(), 2u);
  EXPECT_EQ(p.actions(), "0:renommer:refuse");
  // Every action refused: the answer is their summary, not the model's claim.
  EXPECT_NE(p.reponse(), "Fait !");
  EXPECT_TRUE(p.reponse().starts_with("⚠️ ")) << p.reponse();
}

TEST(Pipeline, ChoixPuisChoixPris) {
  Pipeline p;
  // Each choice carries its own actions. Without direct mode none of them runs, not even those of
  // the choice marked exact.
  p.modele->repondre(
      R"({"texte":"Lequel ?","choix":[{"libelle":"Un chapitre Y","exact":true,"actions":[{"outil":"creer_chapitre","titre":"Y"}]},)"
      R"({"libelle":"Deux","actions":[{"outil":"creer_chapitre","titre":"Z"}]}]})");
  const auto vue = p.ok(QUESTION);
  ASSERT_EQ(vue.repliques.back().choix.size(), 2u);
  EXPECT_TRUE(vue.repliques.back().choix[0].exact);
  EXPECT_EQ(p.actions(), "");
  // The pick is made by exchange id and by position in the list, here 0 for chapter Y, and runs
  // the actions stored with that choice.
  const auto apres = p.b.ok(
      [&](Connexion& c) { return prendre_choix(c, p.b.manga, vue.repliques.back().id, 0, p.etat.outils_agent.get()); });
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM chapitre WHERE titre = 'Y'"), 1);
  EXPECT_EQ(p.modele->appels().size(), 1u);  // the pick calls no model
}

TEST(Pipeline, DirectLanceLeChoixExact) {
  Pipeline p;
  // The exact choice comes second, so the test shows that the mark decides and not the position.
  p.modele->repondre(
      R"({"texte":"Voilà.","choix":[{"libelle":"Variante","actions":[{"outil":"creer_chapitre","titre":"Z"}]},)"
      R"({"libelle":"Exact","exact":true,"actions":[{"outil":"creer_chapitre","titre":"Y"}]}]})");
  const auto vue = p.ok(QUESTION, true);
  EXPECT_NE(p.modele->appels()[0].messages[0].content.find(manager::MODE_DIRECT), std::string::npos);
  // Once the exact choice has run, the exchange offers no choices any more; its action is stored
  // like an ordinary one.
  EXPECT_TRUE(vue.repliques.back().choix.empty());
  EXPECT_EQ(p.actions(), "0:creer_chapitre:fait");
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM chapitre WHERE titre = 'Y'"), 1);
}

TEST(Pipeline, SuppressionAttendLeOui) {
  Pipeline p;
  p.modele->repondre(R"({"actions":[{"outil":"retirer","cible":"chapitre 1"}],"texte":"Je le retire ?"})");
  const auto vue = p.ok(QUESTION);
  ASSERT_EQ(vue.repliques.back().actions.size(), 1u);
  // A removal is stored as a proposal and the chapter is still there. Only the answer true given
  // to trancher_proposition below deletes it.
  EXPECT_EQ(vue.repliques.back().actions[0].etat, EtatAction::a_confirmer);
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM chapitre"), 1);
  p.b.ok([&](Connexion& c) {
    return trancher_proposition(c, p.b.manga, vue.repliques.back().actions[0].id, true, p.etat.outils_agent.get());
  });
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM chapitre"), 0);
}

TEST(Pipeline, SansModele) {
  struct Cas {
    std::string nom;
    std::optional<Erreur> echec;  // none: no chat object at all
    bool disponible = true;
    std::string_view texte;
  };
  // The first three rows fail during a call, each with its own error. The last two have nothing to
  // call: either no object at all, or one that reports itself unavailable.
  const std::vector<Cas> cas = {
      {"quota", Erreur::quota_atteint(), true, manager::QUOTA},
      {"cle", Erreur::cle_agent(), true, manager::SANS_MODELE},
      {"panne", Erreur::agent("réponse 500"), true, manager::SANS_REPONSE},
      {"aucun objet", std::nullopt, true, manager::SANS_MODELE},
      {"indisponible", std::nullopt, false, manager::SANS_MODELE},
  };
  for (const auto& c : cas) {
    Pipeline p;
    p.modele = std::make_shared<DiscussionScriptee>(c.disponible);
    // Only "aucun objet" gives nullptr, being available without a failure. "quota" has a failure
    // and "indisponible" is not available, so both keep the scripted object.
    p.etat.agent = c.disponible && !c.echec ? nullptr : p.modele;
    if (c.echec) p.modele->echouer(*c.echec);
    // The first clause is understood, the second is not: the first is offered, never run.
    const std::string message = "crée un personnage nommé Rin, crée deux chapitres pour l'arc du tournoi";
    const auto vue = p.ok(message);
    EXPECT_EQ(p.reponse(), std::string(c.texte)) << c.nom;
    EXPECT_EQ(p.actions(), "0:faire_a_la_main:navigation") << c.nom;
    // The expected link is computed from the same message and route: it leads to the screen of the
    // first useful command.
    const GenreEcran ecran = manager::commandes_utiles(message, "#/m/1/histoire").front().get().ecran;
    EXPECT_EQ(p.b.ligne("SELECT lien FROM agent_action"), lien_ecran(p.b.manga, ecran)) << c.nom;
    // The clause understood locally comes back as a choice, so the author can still accept it
    // without a model.
    ASSERT_EQ(vue.repliques.back().choix.size(), 1u) << c.nom;
    EXPECT_EQ(vue.repliques.back().choix[0].libelle, LIBELLE_EXACT);
    EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM fiche"), 0) << c.nom;
    // A failed call is not tried again, and the rows without a usable model may make none.
    EXPECT_LE(p.modele->appels().size(), 1u) << c.nom;
  }
}

TEST(Pipeline, ProjetInconnu) {
  Pipeline p;
  DemandeAgent d;
  d.message = QUESTION;
  EXPECT_EQ(traiter_demande_agent(p.etat, 99, d).error(), Erreur::introuvable());
  // The local reader could answer this message alone, so the unknown project must be refused on
  // that path too, not only before a model call.
  d.message = "Où j'en suis ?";
  EXPECT_EQ(traiter_demande_agent(p.etat, 99, d).error(), Erreur::introuvable());
  EXPECT_TRUE(p.modele->appels().empty());
}

TEST(Pipeline, ChapitreALEcranSertDePlace) {
  Pipeline p;
  // A second arc with its own chapter gives the new chapter another place to land. The base class
  // is named because arc, in the fixture itself, is the first arc's id, as the last check uses it.
  const auto arc2 = p.b.BaseHistoire::arc(p.b.manga, 2, std::nullopt, "Tournoi");
  p.b.BaseHistoire::chapitre(arc2, 1, "Ouverture");
  // The action names no arc and the request sets no place, so the route is the only hint.
  p.modele->repondre(R"({"actions":[{"outil":"creer_chapitre","titre":"Demi-finale"}]})");
  DemandeAgent d;
  d.message = QUESTION;
  d.ecran = "#/m/1/histoire/arc/1";  // the route shows the first arc
  ASSERT_TRUE(traiter_demande_agent(p.etat, p.b.manga, d));
  EXPECT_EQ(p.b.entier("SELECT arc_id FROM chapitre WHERE titre = 'Demi-finale'"), p.b.arc);
}

// A chat object that answers its first calls from a script, then holds the next one until the
// request is abandoned.
class DiscussionAbandonnee final : public Discussion {
 public:
  explicit DiscussionAbandonnee(std::vector<std::string> avant = {}) : avant_(std::move(avant)) {}
  Resultat<std::string> discuter_brut(TailleModele, const std::vector<MessageIa>&, std::string_view,
                                      const OptionsAppel& options) const override {
    const Abandon* abandon = options.abandon;
    // Without an abandon object nothing could end the wait early, so the call fails at once.
    if (!abandon) return Echec(Erreur::agent("jamais sans abandon"));
    std::unique_lock<std::mutex> l(verrou_);
    // Scripted replies are used up first, one per call; the call after the last one is held.
    if (rang_ < avant_.size()) return avant_[rang_++];
    appele_ = true;
    // One condition variable serves both directions: this wakes attendre_appel, and the wait below
    // then releases the lock so that the test can go on. The wait ends after 30 seconds at most,
    // and the call returns an error either way.
    signal_.notify_all();
    signal_.wait_for(l, std::chrono::seconds(30), [&] { return abandon->demande(); });
    return Echec(Erreur::agent("appel abandonné"));
  }
  bool disponible() const override { return true; }
  bool attendre_appel() const {
    std::unique_lock<std::mutex> l(verrou_);
    // False means that no call was held within 30 seconds. The flag is never reset, so a call held
    // before this wait still counts.
    return signal_.wait_for(l, std::chrono::seconds(30), [&] { return appele_; });
  }
  // The abandon flag lives outside this object, so the held call needs this signal to test it
  // again.
  void reveiller() const { signal_.notify_all(); }

 private:
  std::vector<std::string> avant_;
  // Mutable because the chat interface is const; the counter and appele_ change only under
  // verrou_.
  mutable std::size_t rang_ = 0;
  mutable std::mutex verrou_;
  mutable std::condition_variable signal_;
  mutable bool appele_ = false;
};

// The request, left by the author while the model holds the call it does not answer.
Resultat<VueFil> partir_pendant_l_appel(Pipeline& p, std::shared_ptr<DiscussionAbandonnee> modele) {
  p.etat.agent = modele;
  Abandon abandon;
  DemandeAgent d;
  d.message = QUESTION;
  // The request runs on another thread with references to this function's locals. The future is
  // declared after them, and its get or its destructor waits for that thread, so they outlive it.
  auto fin = std::async(std::launch::async, [&] { return traiter_demande_agent(p.etat, p.b.manga, d, &abandon); });
  // Leaving before the call is held would test another moment of the request. EXPECT is used
  // because ASSERT cannot return from a function that gives back a value.
  EXPECT_TRUE(modele->attendre_appel());
  // The flag must be set before the wake-up, or the held call would find it still false and go
  // back to sleep.
  abandon.demander();
  modele->reveiller();
  return fin.get();
}

TEST(Pipeline, AbandonNeGardeRien) {
  Pipeline p;
  // With an empty script the very first call is held, so no action has run when the author leaves.
  const auto r = partir_pendant_l_appel(p, std::make_shared<DiscussionAbandonnee>());
  ASSERT_FALSE(r);
  // The pipeline gives its own error, not the "appel abandonné" returned by the chat object.
  EXPECT_EQ(r.error(), Erreur::agent("demande abandonnée"));
  EXPECT_EQ(p.discussions(), 0);
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM agent_action"), 0);
}

// The author leaves while the model corrects its refused actions: what the first pass did stays
// in the thread, with its exchange, and can be undone from it.
TEST(Pipeline, AbandonPendantLaCorrectionGardeLesActions) {
  Pipeline p;
  // The single scripted reply feeds the first pass. Its refused renaming leads to a correction
  // call, and that is the one held.
  const auto r = partir_pendant_l_appel(
      p,
      std::make_shared<DiscussionAbandonnee>(std::vector<std::string>{
          R"({"actions":[{"outil":"creer_fiche","nom":"Rin"},{"outil":"renommer","cible":"chapitre 99","titre":"X"}],)"
          R"("texte":"Deux actions."})"}));
  ASSERT_FALSE(r);
  // The caller gets the same error as for an exchange that was dropped, although this one is
  // stored.
  EXPECT_EQ(r.error(), Erreur::agent("demande abandonnée"));
  ASSERT_EQ(p.discussions(), 1);
  // With no correction to replace it, the refused row stays at rank 1, and the text kept is that
  // of the first reply.
  EXPECT_EQ(p.actions(), "0:creer_fiche:fait 1:renommer:refuse");
  EXPECT_EQ(p.reponse(), "Deux actions.");
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM fiche WHERE nom = 'Rin'"), 1);
  const auto id = p.b.entier("SELECT id FROM agent_action WHERE outil = 'creer_fiche'");
  // The stored row is enough to undo the action by its id after the abandoned request, and the
  // sheet goes away with it.
  ASSERT_TRUE(p.b.faire([&](Connexion& c) { return defaire_action(c, p.b.manga, id, true); }));
  EXPECT_EQ(p.b.entier("SELECT COUNT(*) FROM fiche WHERE nom = 'Rin'"), 0);
}

}  // namespace
