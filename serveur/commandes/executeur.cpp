/*
 * Runs one action of the agent by looking up its tool name in a fixed table and calling the
 * function found there. executer_outil loads the story map and the sheets first, then hands them
 * to the tool with the connection, the project, the arguments and the viewed place. The wrappers
 * for the world and the map pass the call on to their own modules, with the tool name read again
 * from the arguments.
 */
#include "serveur/commandes/executeur.hpp"

#include <array>
#include <string_view>

#include "serveur/carte_monde_agent/outils.hpp"
#include "serveur/commandes/outils.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/univers_agent/outils.hpp"

namespace zarn::commandes {

namespace {

struct OutilNomme {
  std::string_view nom;
  Outil outil;
};

// Several names may share one function, which then has to tell them apart by the name in the
// arguments. The size is written by hand: too small does not compile, too large leaves entries
// with an empty name and a null function.
constexpr std::array<OutilNomme, 43> OUTILS{{
    {"creer_partie", creer_partie},
    {"creer_arc", creer_arc},
    {"creer_chapitre", creer_chapitre},
    {"renommer", renommer},
    {"resumer", resumer},
    {"retirer", retirer},
    {"deplacer", deplacer},
    {"marquer_chapitre", marquer},
    {"poser_etoile", etoile},
    {"creer_relation", creer_relation},
    {"changer_relation", changer_relation},
    {"evolution_relation", evolution_relation},
    {"noter_idee", noter_idee},
    {"ranger_idee", ranger_idee},
    {"creer_fiche", creer_fiche},
    {"retenir", retenir},
    {"proposer_fait", proposer_fait_outil},
    {"pouvoir_creer_systeme", outil_pouvoir},
    {"pouvoir_niveaux", outil_pouvoir},
    {"pouvoir_creer_rubrique", outil_pouvoir},
    {"pouvoir_changer_rubrique", outil_pouvoir},
    {"pouvoir_deplacer_rubrique", outil_pouvoir},
    {"pouvoir_retirer_rubrique", outil_pouvoir},
    {"pouvoir_ajouter_champ", outil_pouvoir},
    {"pouvoir_retirer_champ", outil_pouvoir},
    {"pouvoir_creer_fiche", outil_pouvoir},
    {"pouvoir_changer_fiche", outil_pouvoir},
    {"pouvoir_retirer_fiche", outil_pouvoir},
    {"pouvoir_remplir", outil_pouvoir},
    {"pouvoir_proposer", proposer_pouvoir},
    {"creer_fiche_lore", outil_monde},
    {"remplir_fiche_lore", outil_monde},
    {"dater_lore", outil_monde},
    {"lier_lore", outil_monde},
    {"creer_ere", outil_monde},
    {"repondre_monde", outil_monde},
    {"proposer_style", outil_monde},
    {"proposer_etiquette", outil_monde},
    {"proposer_repere", outil_monde},
    {"carte_ajouter_lieu", outil_carte},
    {"carte_relier", outil_carte},
    {"carte_renommer", outil_carte},
    {"aller_a", aller_a},
}};

}  // namespace

// The context does not carry the tool name, so it is read from the arguments to say which of the
// world tools is wanted.
ResultatOutil outil_monde(const ContexteOutil& x) {
  return univers_agent::executer_outil_monde(x.c, x.manga_id, agent::nom_outil(x.arguments), x.arguments);
}

ResultatOutil outil_carte(const ContexteOutil& x) {
  return carte_monde_agent::executer_outil_carte(x.c, x.manga_id, agent::nom_outil(x.arguments), x.arguments);
}

// A null result means an unknown name; executer_outil tests for it before calling.
Outil outil_nomme(std::string_view nom) {
  for (const OutilNomme& o : OUTILS)
    if (o.nom == nom) return o.outil;
  return nullptr;
}

ResultatOutil executer_outil(Connexion& c, std::int64_t manga_id, const json::Json& arguments, const LieuVu& vu) {
  const std::string nom = agent::nom_outil(arguments);
  const Monde monde = TRY(charger_squelette(c, manga_id));
  const std::vector<Fiche> fiches = TRY(lister_fiches(c, manga_id));
  if (nom.empty()) return refus("Action sans outil.");
  const Outil outil = outil_nomme(nom);
  if (!outil) return refus("Je n'ai pas d'outil « " + nom + " ».");
  // The context holds references to monde and fiches, which are locals here, so a tool must not
  // keep it after returning.
  return outil(ContexteOutil{c, manga_id, arguments, vu, monde, fiches});
}

}  // namespace zarn::commandes
