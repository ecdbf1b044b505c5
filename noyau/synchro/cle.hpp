#pragma once
// The account key. The author holds it as a 12-word recovery phrase of the BIP39 French list
// (the 16 bytes of `brute` and 4 checksum bits); every device given the same phrase derives the
// same data key and opens what the others sealed. Keys never go to the log or a reply.
#include <array>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "noyau/synchro/scellement.hpp"

namespace zarn::synchro {

using CleBrute = std::array<unsigned char, 16>;

struct CleCompte {
  CleDonnees donnees{};  // the key of every sealed blob: always deriver_cle_donnees of `brute`
  CleBrute brute{};      // the account key itself, the phrase's entropy
};

// The fixed inputs of the derivation and of the key witness. Every device of every account uses
// these same bytes: changing one makes every phrase give another data key, or every stored
// witness unreadable. A test freezes them.
inline constexpr std::string_view CLE_SEL = "zarn-synchro-v1";            // 15 bytes: scheme and version
inline constexpr std::string_view CLE_INFO = "cle des donnees du manga";  // 24 bytes: what the key is for
inline constexpr std::string_view TEMOIN_ROLE = "temoin";                 // 6 bytes: the witness's associated data
inline constexpr std::string_view TEMOIN_PHRASE = "cle du compte zarn valide.";  // 26 bytes: the witness's text

// HKDF-SHA-256 of `brute` with CLE_SEL and CLE_INFO, 32 bytes. Fails only when OpenSSL cannot
// derive at all.
Resultat<CleCompte> deriver_cle_donnees(const CleBrute& brute);

// 16 bytes from the system's random source, derived; fails only without a random source.
Resultat<CleCompte> nouvelle_cle_compte();

// The 12 words of the key, in NFKD, separated by single spaces.
std::string phrase_de_cle(const CleCompte& cle);

// Reads a phrase as typed or stored: any Unicode white space separates words, capitals and missing
// or other accents among the folded letters are forgiven. Erreur::Synchro "phrase de secours
// invalide" when the words are no BIP39 French phrase, "la phrase de secours doit avoir 12 mots"
// for a valid longer one.
Resultat<CleCompte> lire_phrase_secours(std::string_view texte);

// The same account key.
bool meme_cle(const CleCompte& a, const CleCompte& b);

// True only when the witness opens under the key's data key to exactly TEMOIN_PHRASE; never an
// error.
bool verifier_temoin(const CleCompte& cle, std::string_view temoin);

// The two codes the account services recognise.
Erreur erreur_cle_absente();
Erreur erreur_cle_differente();

}  // namespace zarn::synchro
