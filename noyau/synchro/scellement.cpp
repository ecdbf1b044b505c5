/*
 * Seals and opens byte strings with libsodium's XChaCha20-Poly1305, turning plaintext into a
 * versioned blob and back. The copying forms fill a string of their own and hand it to the
 * in-place forms, so the layout is written in one function and read back in one. No state is
 * shared between calls, and sodium_init is reached before the first use of the cipher or the
 * random source.
 */
#include "noyau/synchro/scellement.hpp"

#include <cstring>

#include <sodium.h>

namespace zarn::synchro {

namespace {

const unsigned char* u(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* u(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// One error for a blob too short to hold its tag and for one whose tag does not match: a failed
// tag cannot tell a wrong key from altered bytes.
Erreur modifie() {
  return Erreur::synchro("paquet illisible : clé différente ou paquet modifié", CauseSynchro::CleInvalide);
}

}  // namespace

namespace detail {

// The cipher works in place (libsodium reads each block before writing it): the plaintext moves
// behind the header, and its ciphertext replaces it there.
Resultat<void> sceller_sur_place_avec_nonce(const CleDonnees& cle, const NoncePaquet& nonce, std::string& tampon,
                                            std::string_view donnees_associees) {
  const std::size_t n = tampon.size();
  // Tested before the buffer changes, so a refusal here leaves the plaintext intact. sodium_init
  // gives 1 when it has already run, hence the test for a negative result.
  if (n >= LIMITE_CLAIR || sodium_init() < 0) return Echec(Erreur::synchro("chiffrement", CauseSynchro::Interne));
  // 100 bytes of plaintext become 141: 25 of header, 100 of ciphertext, 16 of tag. Growing may
  // move the buffer, so its pointer is taken afterwards.
  tampon.resize(SURCOUT_PAQUET + n);
  unsigned char* p = u(tampon);
  // The ranges overlap (bytes 0 to 99 go to 25 to 124), which memcpy does not allow. The header
  // comes after, as it would overwrite the first 25 bytes of plaintext.
  std::memmove(p + ENTETE_PAQUET, p, n);
  p[0] = VERSION_PAQUET;
  std::memcpy(p + 1, nonce.data(), nonce.size());
  unsigned long long ecrits = 0;
  // libsodium keeps the key in its own state for the call and wipes that copy before returning.
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(p + ENTETE_PAQUET, &ecrits, p + ENTETE_PAQUET, n, u(donnees_associees),
                                                 donnees_associees.size(), nullptr, nonce.data(), cle.data()) != 0 ||
      ecrits != n + crypto_aead_xchacha20poly1305_ietf_ABYTES) {
    // Never fails on a plaintext within the limit; the text would be gone otherwise.
    tampon.clear();
    return Echec(Erreur::synchro("chiffrement", CauseSynchro::Interne));
  }
  return {};
}

// A nonce must not serve twice under the same key: two plaintexts would then share one keystream.
Resultat<std::string> sceller_avec_nonce(const CleDonnees& cle, const NoncePaquet& nonce, std::string_view clair,
                                         std::string_view donnees_associees) {
  if (clair.size() >= LIMITE_CLAIR) return Echec(Erreur::synchro("chiffrement", CauseSynchro::Interne));
  std::string paquet;
  // Room for the whole blob at once, so that the resize while sealing does not reallocate.
  paquet.reserve(SURCOUT_PAQUET + clair.size());
  paquet.assign(clair);
  TRY(sceller_sur_place_avec_nonce(cle, nonce, paquet, donnees_associees));
  return paquet;
}

}  // namespace detail

namespace {

Resultat<NoncePaquet> nonce_frais() {
  if (sodium_init() < 0) return Echec(Erreur::synchro("chiffrement", CauseSynchro::Interne));
  NoncePaquet nonce;
  randombytes_buf(nonce.data(), nonce.size());
  return nonce;
}

}  // namespace

Resultat<std::string> sceller_paquet(const CleDonnees& cle, std::string_view clair,
                                     std::string_view donnees_associees) {
  return detail::sceller_avec_nonce(cle, TRY(nonce_frais()), clair, donnees_associees);
}

Resultat<void> sceller_sur_place(const CleDonnees& cle, std::string& tampon, std::string_view donnees_associees) {
  // The nonce is drawn before the buffer is touched.
  return detail::sceller_sur_place_avec_nonce(cle, TRY(nonce_frais()), tampon, donnees_associees);
}

// Authenticated before a byte is written (libsodium checks the tag first): a blob that does not open
// gives no plaintext.
Resultat<void> ouvrir_sur_place(const CleDonnees& cle, std::string& tampon, std::string_view donnees_associees) {
  // The size comes first: an empty blob has no version byte to read.
  if (tampon.size() < ENTETE_PAQUET || static_cast<unsigned char>(tampon[0]) != VERSION_PAQUET)
    return Echec(Erreur::synchro("paquet illisible", CauseSynchro::PaquetIllisible));
  const std::size_t chiffre = tampon.size() - ENTETE_PAQUET;
  // The tag's size is tested before it is subtracted, which would wrap otherwise. A blob of 40
  // bytes leaves 15 and is refused; one of 41 leaves 16 and can open to an empty plaintext.
  if (chiffre < crypto_aead_xchacha20poly1305_ietf_ABYTES ||
      chiffre - crypto_aead_xchacha20poly1305_ietf_ABYTES >= LIMITE_CLAIR || sodium_init() < 0)
    return Echec(modifie());
  unsigned char* p = u(tampon);
  NoncePaquet nonce;
  std::memcpy(nonce.data(), p + 1, nonce.size());
  unsigned long long lus = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(p + ENTETE_PAQUET, &lus, nullptr, p + ENTETE_PAQUET, chiffre,
                                                 u(donnees_associees), donnees_associees.size(), nonce.data(),
                                                 cle.data()) != 0) {
    // Wiped at full size first, since clear() only resets the length.
    sodium_memzero(p, tampon.size());
    tampon.clear();
    return Echec(modifie());
  }
  // The plaintext is 16 bytes shorter than `chiffre`: a 141-byte blob gives 100, moved from offset
  // 25 to 0 before the tail is cut.
  std::memmove(p, p + ENTETE_PAQUET, static_cast<std::size_t>(lus));
  tampon.resize(static_cast<std::size_t>(lus));
  return {};
}

Resultat<std::string> ouvrir_paquet(const CleDonnees& cle, std::string_view paquet,
                                    std::string_view donnees_associees) {
  std::string clair(paquet);
  TRY(ouvrir_sur_place(cle, clair, donnees_associees));
  return clair;
}

}  // namespace zarn::synchro
