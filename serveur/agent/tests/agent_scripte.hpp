#pragma once
// The agent fixture with a model: the fixture database, the scripted chat object in the server
// state, and the real tools behind the action runner.
#include <memory>

#include "serveur/agent/tests/agent_outils.hpp"
#include "serveur/commandes/outils_agent.hpp"
#include "serveur/etat.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"

namespace zarn::test {

struct AgentScripte {
  BaseAgent b;
  std::shared_ptr<DiscussionScriptee> modele = std::make_shared<DiscussionScriptee>();
  EtatServeur etat;

  AgentScripte() {
    etat = b.etat_serveur();
    etat.agent = modele;
    etat.outils_agent = std::make_shared<commandes::OutilsCommandes>();
  }
};

}  // namespace zarn::test
