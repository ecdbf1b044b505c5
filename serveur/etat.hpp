#pragma once
// The application state handed to every feature when it registers its routes. Built once by the
// server start; its parts are shared handles, so handlers copy what they need, and nothing in it
// is replaced after start.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "noyau/abandon.hpp"
#include "noyau/base/base.hpp"
#include "serveur/communs/etat_dictee.hpp"
#include "serveur/ia/discussion.hpp"
#include "serveur/ia/etat_mon_ia.hpp"
#include "serveur/plateforme/rendu_svg.hpp"

namespace zarn {

namespace agent {
class OutilsAgent;
}  // namespace agent
namespace rythme {
class HubRythme;
}  // namespace rythme
namespace dictee {
class HubDicteeNative;
}  // namespace dictee
namespace maj {
struct MiseAJour;
}  // namespace maj
namespace musique {
struct EtatSpotify;
}  // namespace musique
namespace compte {
struct EtatCompte;
}  // namespace compte
namespace google {
struct EtatGoogle;
}  // namespace google

struct EtatServeur {
  std::filesystem::path donnees;                             // the data directory
  std::optional<std::filesystem::path> chemin_base;          // zarn.sqlite
  BasePartagee base;                                         // the one connection
  std::optional<std::filesystem::path> dossier_sauvegardes;  // absent: backups not active
  EtatMonIaPartage mon_ia;                                   // the author's own model account
  // The routing chat object; the router hands handlers its assistant wrapper.
  DiscussionPartagee agent;
  // Why the provider the environment names was not built (RefusFournisseur's code); nothing when
  // it was, or when none is named.
  std::optional<std::string> fournisseur_refuse;
  // The agent's tools, which the action runner calls; absent, every action is refused.
  std::shared_ptr<const agent::OutilsAgent> outils_agent;
  // The rhythm hub and its capture engine; absent, the stream answers without an engine.
  std::shared_ptr<rythme::HubRythme> rythme;
  // Cloud dictation (engines and key) and the built-in dictation hub; absent in tests of other
  // features, where the dictation routes answer as a machine without either.
  std::shared_ptr<dictee::EtatDictee> dictee;
  std::shared_ptr<dictee::HubDicteeNative> dictee_native;
  // The update engine; absent, the update routes are not offered.
  std::shared_ptr<maj::MiseAJour> mise_a_jour;
  // The music service account; absent in tests that build a bare state.
  std::shared_ptr<musique::EtatSpotify> musique;
  // The cloud account; absent in tests that build a bare state.
  std::shared_ptr<compte::EtatCompte> compte;
  // The Google connection; absent in tests that build a bare state.
  std::shared_ptr<google::EtatGoogle> google;
  // What draws the author's SVG pictures for the screens; in tests that build a bare state, the
  // renderer beside the test program, keeping nothing.
  RenduSvgPartage rendu_svg = std::make_shared<const RenduSvg>(reglages_rendu_du_programme());
  // Raised at the closing deadline: every outside call still going through the clients built
  // with it (the music service, transcription, the models and the map's drawing) stops then.
  // Absent in tests that build a bare state.
  AbandonPartage arret;
};

}  // namespace zarn
