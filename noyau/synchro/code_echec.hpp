#pragma once
// The status code of a sync or outside-service failure, read from the cause it was given where it
// was seen; the detail's wording never decides it.
#include <string_view>

#include "noyau/erreur.hpp"

namespace zarn::synchro {

// "cle_invalide", "paquet_illisible", "ligne_trop_grande", "hors_ligne", "lien_trop_lent", "session_expiree",
// "trop_de_demandes", "serveur", "pas_connecte", "coffre", "cle_absente", "cle_differente",
// "interne".
std::string_view code_de_cause(CauseSynchro cause);

// The code of the failure's cause; "interne" for any failure that is not a sync's.
std::string_view code_echec_synchro(const Erreur& e);

}  // namespace zarn::synchro
