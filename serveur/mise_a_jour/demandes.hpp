#pragma once
// What the update routes do, apart from HTTP: the check the interface asks for (with a platform,
// automatic checks reuse one under a day old from derniere.json), the test channel, and the news.
#include <cstdint>
#include <optional>

#include "serveur/mise_a_jour/moteur.hpp"
#include "serveur/mise_a_jour/verification.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::maj {

using zarn::ecrire_json;
using zarn::to_json;

inline constexpr std::uint64_t DUREE_DERNIERE = 86'400;  // seconds

// GET /mise-a-jour. `maintenant`: seconds since 1970 (tests pass their own).
EtatMiseAJour verifier_a_la_demande(MiseAJour& maj, bool automatique, std::uint64_t maintenant);
std::uint64_t secondes_unix();

// POST /mise-a-jour/canal: the flag read back after the change.
bool changer_canal(MiseAJour& maj, bool essai);

struct Nouveautes {
  std::optional<QuoiDeNeuf> quoi_de_neuf;
  bool retour = false;
};
Nouveautes lire_nouveautes(MiseAJour& maj);
void marquer_nouveautes_vues(MiseAJour& maj);

void champs_json(EcrivainJson& e, const QuoiDeNeuf& q);
void champs_json(EcrivainJson& e, const Nouveautes& n);

}  // namespace zarn::maj
