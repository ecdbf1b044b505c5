/*
 * Gathers the route registrars of the features in one constant table and runs them over a new
 * router. Every entry has the same signature, so a registrar that takes other parameters stops the
 * build. Including a feature's header is not enough: without its table entry, its routes are not
 * served. One feature may hold several entries, as google does with its main routes and its
 * synchro routes.
 */
#include "serveur/fonctionnalites.hpp"

#include "serveur/agent/routes.hpp"
#include "serveur/atelier/routes.hpp"
#include "serveur/atelier_structure/routes.hpp"
#include "serveur/bible/routes.hpp"
#include "serveur/bord/routes.hpp"
#include "serveur/campagne/routes.hpp"
#include "serveur/carte_histoire/routes.hpp"
#include "serveur/carte_monde/routes.hpp"
#include "serveur/compte/routes.hpp"
#include "serveur/dictee/routes.hpp"
#include "serveur/fichier_zarn/routes.hpp"
#include "serveur/google/routes.hpp"
#include "serveur/google/routes_synchro.hpp"
#include "serveur/idees/routes.hpp"
#include "serveur/import/routes.hpp"
#include "serveur/lectures/routes.hpp"
#include "serveur/mise_a_jour/routes.hpp"
#include "serveur/mon_ia/routes.hpp"
#include "serveur/musique/routes.hpp"
#include "serveur/parcours/routes.hpp"
#include "serveur/personnages/routes.hpp"
#include "serveur/pouvoir/routes.hpp"
#include "serveur/pouvoir_libre/routes.hpp"
#include "serveur/projets/routes.hpp"
#include "serveur/rendus/routes.hpp"
#include "serveur/rythme/routes.hpp"
#include "serveur/sauvegarde/routes.hpp"
#include "serveur/scenes/routes.hpp"
#include "serveur/univers/routes.hpp"

namespace zarn {

namespace {

// One line per feature. Each declares its routes (method, path, body limit, session rule) in its
// own routes file; the order here is the order of registration.
using Inscription = void (*)(http::Routeur&, const EtatServeur&);
// One entry per line, so that adding a feature touches one line.
// clang-format off
constexpr Inscription FONCTIONNALITES[] = {
    inscrire_routes_projets,
    inscrire_routes_personnages,
    inscrire_routes_carte_histoire,
    inscrire_routes_mon_ia,
    inscrire_routes_sauvegarde,
    inscrire_routes_fichier_zarn,
    inscrire_routes_campagne,
    inscrire_routes_scenes,
    inscrire_routes_univers,
    inscrire_routes_rendus,
    inscrire_routes_carte_monde,
    inscrire_routes_idees,
    inscrire_routes_parcours,
    inscrire_routes_atelier,
    inscrire_routes_atelier_structure,
    inscrire_routes_bord,
    inscrire_routes_agent,
    inscrire_routes_pouvoir,
    inscrire_routes_pouvoir_libre,
    inscrire_routes_bible,
    inscrire_routes_import,
    inscrire_routes_rythme,
    inscrire_routes_dictee,
    inscrire_routes_mise_a_jour,
    inscrire_routes_musique,
    inscrire_routes_compte,
    inscrire_routes_lectures,
    inscrire_routes_google,
    inscrire_routes_google_synchro,
};
// clang-format on

}  // namespace

// The caller fills etat first: a registrar may copy what it needs at once, as the project-file
// routes do with etat.base, and a later change to that field would not reach their handlers.
http::Routeur routeur_api(const EtatServeur& etat) {
  http::Routeur r;
  // Each registrar adds to the same local router, which is then returned by value, so none may
  // keep a reference to r for later use.
  for (Inscription inscrire : FONCTIONNALITES) inscrire(r, etat);
  return r;
}

}  // namespace zarn
