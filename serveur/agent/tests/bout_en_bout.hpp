#pragma once
// The agent route end to end: the real server on an ephemeral port with the real provider chain
// (assistant, router, OpenAI-style provider) and the real tools, and a fake model server on
// 127.0.0.1 behind the provider's address. `Base` is the database fixture the project lives in.
#include <chrono>
#include <memory>
#include <string>

#include "kit_test/faux_serveur.hpp"
#include "serveur/agent/tests/agent_outils.hpp"
#include "serveur/commandes/outils_agent.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/ia/fournisseurs.hpp"
#include "serveur/ia/presentation.hpp"
#include "serveur/ia/routeur.hpp"

namespace zarn::test {

// The provider's body for a model reply of that content.
inline std::string reponse_modele(const std::string& contenu) {
  return json::Json{
      {"choices", json::Json::array({json::Json{{"message", {{"role", "assistant"}, {"content", contenu}}}}})}}
      .dump();
}

inline constexpr const char* CHEMIN_MODELE = "/v1/chat/completions";

template <class Base = BaseAgent>
struct BoutEnBout {
  Base b;
  FauxServeur faux;
  std::unique_ptr<ServeurEssai> s;

  explicit BoutEnBout(std::chrono::milliseconds delai = std::chrono::seconds(20), unsigned fils = 4) {
    auto f = creer_fournisseur(GenreFournisseur::Openai, "cle-essai");
    f->adresse = faux.adresse() + CHEMIN_MODELE;
    http_client::OptionsClient o;
    o.delai = delai;
    o.suivre_redirections = false;
    o.corps_des_refus = false;
    f->client = std::make_shared<http_client::ClientHttp>(o);
    EtatServeur etat = b.etat_serveur();
    etat.agent = std::make_shared<DiscussionAssistant>(std::make_shared<DiscussionRoutee>(nullptr, f));
    etat.outils_agent = std::make_shared<commandes::OutilsCommandes>();
    s = std::make_unique<ServeurEssai>(
        routeur_api(etat),
        http::OptionsServeur{.fils_reseau = 2, .fils_bloquants = fils, .delai_arret = std::chrono::milliseconds(3000)});
  }

  std::string corps(std::string message, std::string ecran = "#/m/1/histoire") const {
    return json::Json{{"message", std::move(message)}, {"ecran", std::move(ecran)}, {"lieu", "Mode Histoire"}}.dump();
  }
  ReponseTest demander(std::string message, std::string ecran = "#/m/1/histoire") const {
    return s->envoyer(s->requete("POST", "/api/mangas/1/agent", corps(std::move(message), std::move(ecran)),
                                 {{"Content-Type", "application/json"}}));
  }
  ReponseTest poster(const std::string& chemin) const { return s->envoyer(s->requete("POST", chemin)); }
  std::string reponse() const { return b.ligne("SELECT reponse FROM discussion ORDER BY id DESC LIMIT 1"); }
};

}  // namespace zarn::test
