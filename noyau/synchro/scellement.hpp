#pragma once
// The sealed blob: everything that leaves the machine for sync is encrypted end to end under the
// account's data key. Layout: the version byte 0x01, a fresh 24-byte random nonce, then the
// XChaCha20-Poly1305 (IETF) ciphertext and its 16-byte tag: always 41 bytes longer than the
// plaintext. The associated data is authenticated but not stored: the opener gives the same bytes
// as the sealer (a packet: the sending device's identifier; the key witness: TEMOIN_ROLE, cle.hpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"

namespace zarn::synchro {

using CleDonnees = std::array<unsigned char, 32>;
using NoncePaquet = std::array<unsigned char, 24>;

inline constexpr unsigned char VERSION_PAQUET = 0x01;
inline constexpr std::size_t ENTETE_PAQUET = 1 + 24;
inline constexpr std::size_t SURCOUT_PAQUET = ENTETE_PAQUET + 16;
// The cipher's limit: plaintexts of this size or more are refused.
inline constexpr std::uint64_t LIMITE_CLAIR = (std::uint64_t{1} << 38) - 64;

// Erreur::Synchro "chiffrement" when the plaintext reaches LIMITE_CLAIR or the system has no
// random source.
Resultat<std::string> sceller_paquet(const CleDonnees& cle, std::string_view clair, std::string_view donnees_associees);

// "paquet illisible" for a blob shorter than 25 bytes or of another version; "paquet illisible :
// clé différente ou paquet modifié" when it does not authenticate (other key, other associated
// data, altered or truncated). No plaintext is given on failure.
Resultat<std::string> ouvrir_paquet(const CleDonnees& cle, std::string_view paquet, std::string_view donnees_associees);

// The same two in place, for a blob too large to hold twice (a packet carrying a picture, a
// project's copy). Sealing: `tampon` holds the plaintext and becomes the sealed blob, SURCOUT_PAQUET
// bytes longer (reserved beforehand, they spare a copy); a plaintext past the cipher's limit is
// refused and left as it was.
Resultat<void> sceller_sur_place(const CleDonnees& cle, std::string& tampon, std::string_view donnees_associees);
// Opening: `tampon` holds the sealed blob and becomes its plaintext; on failure its bytes are lost.
Resultat<void> ouvrir_sur_place(const CleDonnees& cle, std::string& tampon, std::string_view donnees_associees);

namespace detail {
// sceller_paquet with the nonce given, for known-answer tests of the layout.
Resultat<std::string> sceller_avec_nonce(const CleDonnees& cle, const NoncePaquet& nonce, std::string_view clair,
                                         std::string_view donnees_associees);
Resultat<void> sceller_sur_place_avec_nonce(const CleDonnees& cle, const NoncePaquet& nonce, std::string& tampon,
                                            std::string_view donnees_associees);
}  // namespace detail

}  // namespace zarn::synchro
