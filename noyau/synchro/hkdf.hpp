#pragma once
// HKDF with HMAC-SHA-256 (RFC 5869), extract then expand, through OpenSSL.
#include <cstddef>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"

namespace zarn::synchro {

// `longueur` bytes (at most 255 × 32) derived from the input key, the salt and the info (both may
// be empty). Fails only when OpenSSL cannot run the derivation (Erreur::Synchro "dérivation").
Resultat<std::string> hkdf_sha256(std::string_view sel, std::string_view cle, std::string_view info,
                                  std::size_t longueur);

}  // namespace zarn::synchro
