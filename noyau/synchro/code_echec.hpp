#pragma once
// The account status code of the engine's own failures that are neither the network's nor the
// key's, so that the author is not told to check their key or their connection for them.
#include <optional>
#include <string_view>

#include "noyau/erreur.hpp"

namespace zarn::synchro {

// "ligne_trop_grande": the push refused a row too large for the store (envoi.hpp).
// "paquet_illisible": a packet or a change in it that does not read (bad base64, not the JSON of
//   changes, a broken picture); a packet that does not open under the key stays the key's.
// "serveur": the service sent a page larger than the client reads (the push never stores a
//   packet that makes one: the service grouped too many).
// Nothing for any other failure.
std::optional<std::string_view> code_echec_synchro(const Erreur& e);

}  // namespace zarn::synchro
