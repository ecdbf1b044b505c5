#pragma once
// The agent's tools over the story, the sheets, the ideas and the memory. Each reads its
// arguments, finds what they name, calls the feature's own operation and reports the change; a
// refusal is an Erreur::refuse sentence. The executor loads the story map and the sheets once
// per action and hands them to the tool.
#include <cstdint>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "serveur/carte_histoire/monde.hpp"
#include "serveur/commandes/resultats.hpp"
#include "serveur/communs/fiches.hpp"
#include "types/json.hpp"

namespace zarn::commandes {

struct ContexteOutil {
  Connexion& c;
  std::int64_t manga_id;
  const json::Json& arguments;
  const LieuVu& vu;
  const Monde& monde;
  const std::vector<Fiche>& fiches;
};

using Outil = ResultatOutil (*)(const ContexteOutil&);

// The tool of exactly that name, or none.
Outil outil_nomme(std::string_view nom);

// Structure and relations.
ResultatOutil creer_partie(const ContexteOutil& x);
ResultatOutil creer_arc(const ContexteOutil& x);
ResultatOutil creer_chapitre(const ContexteOutil& x);
ResultatOutil renommer(const ContexteOutil& x);
ResultatOutil resumer(const ContexteOutil& x);
ResultatOutil retirer(const ContexteOutil& x);
ResultatOutil deplacer(const ContexteOutil& x);
ResultatOutil marquer(const ContexteOutil& x);
ResultatOutil etoile(const ContexteOutil& x);
ResultatOutil creer_relation(const ContexteOutil& x);
ResultatOutil changer_relation(const ContexteOutil& x);
ResultatOutil evolution_relation(const ContexteOutil& x);

// Ideas, sheets, memory and facts.
ResultatOutil noter_idee(const ContexteOutil& x);
ResultatOutil ranger_idee(const ContexteOutil& x);
ResultatOutil creer_fiche(const ContexteOutil& x);
ResultatOutil retenir(const ContexteOutil& x);
ResultatOutil proposer_fait_outil(const ContexteOutil& x);

// Power systems (every pouvoir_ tool but the proposal), and the proposal left for the author.
ResultatOutil outil_pouvoir(const ContexteOutil& x);
ResultatOutil proposer_pouvoir(const ContexteOutil& x);
// The branch, field or power that pouvoir_retirer_rubrique, _champ or _fiche would remove,
// found now and changing nothing, with a note whenever it is not the name asked for.
Resultat<agent::IssueCible> cible_retrait_pouvoir(Connexion& c, std::int64_t manga_id, std::string_view outil,
                                                  const json::Json& arguments);
// The world, the map, and the screen to open.
ResultatOutil outil_monde(const ContexteOutil& x);
ResultatOutil outil_carte(const ContexteOutil& x);
ResultatOutil aller_a(const ContexteOutil& x);

// The agent's memory of decisions: trimmed and cut to 300 characters, not stored twice (case
// aside), only the newest 40 kept.
Resultat<void> retenir_memo(Connexion& c, std::int64_t manga_id, std::string_view texte);

}  // namespace zarn::commandes
