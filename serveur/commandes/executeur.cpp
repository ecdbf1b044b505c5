#include "serveur/commandes/executeur.hpp"

#include <array>
#include <string_view>

#include "serveur/agent/arguments.hpp"
#include "serveur/commandes/outils.hpp"

namespace zarn::commandes {

namespace {

struct OutilNomme {
  std::string_view nom;
  Outil outil;
};

// The power-system, world, map and navigation tools join this table with their own features.
constexpr std::array<OutilNomme, 17> OUTILS{{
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
}};

}  // namespace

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
  if (!outil) return refus("Je n'ai pas d'outil « " + nom + " ».");
  return outil(ContexteOutil{c, manga_id, arguments, vu, monde, fiches});
}

}  // namespace zarn::commandes
