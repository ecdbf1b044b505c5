#pragma once
// The advice of the day: from the dashboard's state, the model proposes one small, feasible next
// step and what it unlocks. Only the discussion history keeps a trace.
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/lectures.hpp"
#include "serveur/bord/bord.hpp"
#include "serveur/etat.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::bord {

using zarn::ecrire_json;
using zarn::to_json;

// Texts exactly as the model gave them.
struct Conseil {
  std::string titre;
  std::string pourquoi;
};

// {"titre","pourquoi"}
void champs_json(EcrivainJson& e, const Conseil& c);

extern const std::string_view TACHE_CONSEIL;

// The profile, the counters, the path's gauges, what the author settled, the last session.
std::string texte_conseil(const MangaLu& manga, const TableauDeBord& bord);

// The trimmed reply as one Conseil (an object, or the array of its two texts) and nothing else:
// Agent "réponse illisible"; a blank title: Agent "réponse vide".
Resultat<Conseil> lire_conseil(std::string_view reponse);

// CleAgent without a route to a model (no chat object, or one with no provider), before anything
// is read.
Resultat<Conseil> conseil_du_jour(const EtatServeur& etat, std::int64_t manga_id, std::string_view langue);

}  // namespace zarn::bord
