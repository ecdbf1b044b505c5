#pragma once
// One command of the catalogue run directly by the interface, by its exact name, through the
// action runner: journalled, confirmable and undoable like any action of the agent, and listed
// in the thread as an exchange of its own.
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "types/json.hpp"

namespace zarn::agent {

struct Lancer {
  std::string commande;                      // the exact catalogue name
  json::Json params = json::Json::object();  // the command's arguments
  std::string ecran;                         // the route the author is on
  bool confirme = false;                     // a destructive command runs at once
};

tl::expected<Lancer, std::string> lancer_depuis_json(const json::Json& corps);

// Refuse "Commande inconnue : {}." before anything is written when no command has that name.
Resultat<VueFil> commande_directe(Connexion& c, std::int64_t manga_id, const Lancer& lancer, const OutilsAgent* outils);

}  // namespace zarn::agent
