#pragma once
// The two first-use hints of the Google card: the welcome, then the reminder once the welcome was
// put off; both stay dismissed across restarts through google.json.
#include <optional>

#include "serveur/google/etat.hpp"
#include "types/json.hpp"

namespace zarn::google {

enum class ChoixAccueil { PlusTard, RappelVu };

// The JSON text "plus_tard" or "rappel_vu", or an object holding one of those keys with null.
std::optional<ChoixAccueil> lire_choix_accueil(const json::Json& corps);

// Sets accueil_vu (and rappel_vu for RappelVu) and writes google.json under the lock.
void choisir_accueil(EtatGoogle& etat, ChoixAccueil choix);

}  // namespace zarn::google
