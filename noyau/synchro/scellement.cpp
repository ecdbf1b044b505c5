#include "noyau/synchro/scellement.hpp"

#include <cstring>

#include <sodium.h>

namespace zarn::synchro {

namespace {

const unsigned char* u(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

Erreur modifie() {
  return Erreur::synchro("paquet illisible : clé différente ou paquet modifié", CauseSynchro::CleInvalide);
}

}  // namespace

namespace detail {

Resultat<std::string> sceller_avec_nonce(const CleDonnees& cle, const NoncePaquet& nonce, std::string_view clair,
                                         std::string_view donnees_associees) {
  if (clair.size() >= LIMITE_CLAIR || sodium_init() < 0)
    return Echec(Erreur::synchro("chiffrement", CauseSynchro::Interne));
  std::string paquet(SURCOUT_PAQUET + clair.size(), '\0');
  auto* sortie = reinterpret_cast<unsigned char*>(paquet.data());
  sortie[0] = VERSION_PAQUET;
  std::memcpy(sortie + 1, nonce.data(), nonce.size());
  unsigned long long ecrits = 0;
  // libsodium keeps the key in its own state for the call and wipes that copy before returning.
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(sortie + ENTETE_PAQUET, &ecrits, u(clair), clair.size(),
                                                 u(donnees_associees), donnees_associees.size(), nullptr, nonce.data(),
                                                 cle.data()) != 0)
    return Echec(Erreur::synchro("chiffrement", CauseSynchro::Interne));
  paquet.resize(ENTETE_PAQUET + static_cast<std::size_t>(ecrits));
  return paquet;
}

}  // namespace detail

Resultat<std::string> sceller_paquet(const CleDonnees& cle, std::string_view clair,
                                     std::string_view donnees_associees) {
  if (sodium_init() < 0) return Echec(Erreur::synchro("chiffrement", CauseSynchro::Interne));
  NoncePaquet nonce;
  randombytes_buf(nonce.data(), nonce.size());
  return detail::sceller_avec_nonce(cle, nonce, clair, donnees_associees);
}

Resultat<std::string> ouvrir_paquet(const CleDonnees& cle, std::string_view paquet,
                                    std::string_view donnees_associees) {
  if (paquet.size() < ENTETE_PAQUET || static_cast<unsigned char>(paquet[0]) != VERSION_PAQUET)
    return Echec(Erreur::synchro("paquet illisible", CauseSynchro::PaquetIllisible));
  const std::string_view chiffre = paquet.substr(ENTETE_PAQUET);
  if (chiffre.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES ||
      chiffre.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES >= LIMITE_CLAIR || sodium_init() < 0)
    return Echec(modifie());
  std::string clair(chiffre.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long lus = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(clair.data()), &lus, nullptr,
                                                 u(chiffre), chiffre.size(), u(donnees_associees),
                                                 donnees_associees.size(), u(paquet.substr(1, 24)), cle.data()) != 0) {
    sodium_memzero(clair.data(), clair.size());
    return Echec(modifie());
  }
  clair.resize(static_cast<std::size_t>(lus));
  return clair;
}

}  // namespace zarn::synchro
