/*
 * Converts the account key between its 16 raw bytes, its recovery phrase and the data key derived
 * from it, and checks a witness against that data key. A new key and a typed phrase both end in
 * deriver_cle_donnees, so the two halves of a CleCompte match. A phrase is first brought back to
 * the exact words of the list, then decoded and checked by entropie_bip39. Several temporary
 * copies of key material are wiped once used.
 */
#include "noyau/synchro/cle.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <sodium.h>

#include "noyau/empreinte.hpp"
#include "noyau/synchro/hkdf.hpp"
#include "noyau/synchro/mots_francais.hpp"
#include "noyau/synchro/pliage_secours.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::synchro {

namespace {

using Index = std::unordered_map<std::string_view, std::uint16_t>;

// List word -> its place, and folded list word -> its place; built once.
const Index& index_mots() {
  // The keys are views of the list's words, whose text must therefore outlive the index.
  static const Index index = [] {
    Index i;
    const auto mots = mots_francais();
    for (std::size_t k = 0; k < mots.size(); ++k) i.emplace(mots[k], static_cast<std::uint16_t>(k));
    return i;
  }();
  return index;
}

const std::unordered_map<std::string, std::uint16_t>& index_plies() {
  static const std::unordered_map<std::string, std::uint16_t> index = [] {
    // The folded forms are new strings, so this index owns its keys. If two words folded alike,
    // emplace would keep the first.
    std::unordered_map<std::string, std::uint16_t> i;
    const auto mots = mots_francais();
    for (std::size_t k = 0; k < mots.size(); ++k)
      i.emplace(plier_mot_secours(minuscules_unicode(mots[k])), static_cast<std::uint16_t>(k));
    return i;
  }();
  return index;
}

Erreur invalide() { return Erreur::synchro("phrase de secours invalide", CauseSynchro::CleInvalide); }

// The entropy of a BIP39 phrase of the French list (words separated by single spaces): 12, 15,
// 18, 21 or 24 list words whose last count/3 bits are the start of the entropy's SHA-256.
std::optional<std::string> entropie_bip39(std::string_view phrase) {
  std::vector<std::uint16_t> indices;
  // Two spaces in a row, or one at either end, give an empty word, which is not in the list, so
  // the phrase is refused.
  for (std::size_t debut = 0;;) {
    const auto fin = std::min(phrase.find(' ', debut), phrase.size());
    const auto it = index_mots().find(phrase.substr(debut, fin - debut));
    if (it == index_mots().end()) return std::nullopt;
    indices.push_back(it->second);
    if (fin == phrase.size()) break;
    debut = fin + 1;
  }
  const std::size_t n = indices.size();
  if (n < 12 || n > 24 || n % 3 != 0) return std::nullopt;
  // 12 words carry 132 bits: 4 of checksum and 128 of entropy, so 16 bytes. 24 words carry 264: 8
  // and 256, so 32 bytes.
  const std::size_t bits_somme = n / 3;
  const std::size_t bits_entropie = n * 11 - bits_somme;
  std::vector<bool> bits;
  bits.reserve(n * 11);
  // Each index gives its 11 bits highest first, the order in which phrase_de_cle cuts them.
  for (auto i : indices)
    for (int b = 10; b >= 0; --b) bits.push_back(((i >> b) & 1) != 0);
  std::string entropie(bits_entropie / 8, '\0');
  for (std::size_t k = 0; k < bits_entropie; ++k)
    if (bits[k]) entropie[k / 8] = static_cast<char>(entropie[k / 8] | (0x80 >> (k % 8)));
  const auto somme = sha256(entropie);
  for (std::size_t k = 0; k < bits_somme; ++k)
    if (bits[bits_entropie + k] != (((somme[k / 8] >> (7 - k % 8)) & 1) != 0)) return std::nullopt;
  return entropie;
}

}  // namespace

Resultat<CleCompte> deriver_cle_donnees(const CleBrute& brute) {
  auto cle = TRY(
      hkdf_sha256(CLE_SEL, std::string_view(reinterpret_cast<const char*>(brute.data()), brute.size()), CLE_INFO, 32));
  CleCompte compte;
  std::copy(cle.begin(), cle.end(), compte.donnees.begin());
  compte.brute = brute;
  sodium_memzero(cle.data(), cle.size());
  return compte;
}

Resultat<CleCompte> nouvelle_cle_compte() {
  // Must come before randombytes_buf. A positive result means the library was already initialised,
  // so only a negative one is a failure.
  if (sodium_init() < 0) return Echec(Erreur::synchro("aléa indisponible", CauseSynchro::Interne));
  CleBrute brute;
  randombytes_buf(brute.data(), brute.size());
  auto cle = deriver_cle_donnees(brute);
  // Wiped whether or not the derivation succeeded; a successful result holds its own copy.
  sodium_memzero(brute.data(), brute.size());
  return cle;
}

std::string phrase_de_cle(const CleCompte& cle) {
  const auto somme = sha256(std::string_view(reinterpret_cast<const char*>(cle.brute.data()), cle.brute.size()));
  // 128 bits of the key and the 4 first bits of its digest, cut in twelve 11-bit indexes.
  auto bit = [&](std::size_t k) {
    // Bits 128 to 131 are the top four of the digest's first byte, as k % 8 runs from 0 to 3
    // there.
    const unsigned char octet = k < 128 ? cle.brute[k / 8] : somme[0];
    return (octet >> (7 - k % 8)) & 1;
  };
  std::string phrase;
  const auto mots = mots_francais();
  for (std::size_t m = 0; m < 12; ++m) {
    // Word 0 takes bits 0 to 10, and word 11 takes bits 121 to 131: the last 7 of the key, then
    // the 4 of checksum.
    std::size_t index = 0;
    for (std::size_t b = 0; b < 11; ++b) index = (index << 1) | static_cast<std::size_t>(bit(m * 11 + b));
    if (m) phrase += ' ';
    phrase += mots[index];
  }
  return phrase;
}

Resultat<CleCompte> lire_phrase_secours(std::string_view texte) {
  std::vector<std::string> mots;
  for (auto& mot : decouper_mots(texte, [](char32_t c) { return !blanc_unicode(c); })) {
    std::string minuscule = minuscules_unicode(mot);
    const auto it = index_plies().find(plier_mot_secours(minuscule));
    // A word that matches nothing is kept in lower case, and entropie_bip39 then refuses the
    // phrase.
    mots.push_back(it != index_plies().end() ? std::string(mots_francais()[it->second]) : std::move(minuscule));
  }
  if (mots.empty()) return Echec(invalide());
  auto entropie = entropie_bip39(normaliser_nfkd(joindre(mots, " ")));
  if (!entropie) return Echec(invalide());
  // A valid phrase of 15 to 24 words gives 20 to 32 bytes, which would overrun `brute`. Since the
  // checksum was tested first, a long phrase with a wrong word is reported as invalid, not as too
  // long.
  if (entropie->size() != 16) {
    sodium_memzero(entropie->data(), entropie->size());
    return Echec(Erreur::synchro("la phrase de secours doit avoir 12 mots", CauseSynchro::CleInvalide));
  }
  CleBrute brute;
  std::copy(entropie->begin(), entropie->end(), brute.begin());
  sodium_memzero(entropie->data(), entropie->size());
  return deriver_cle_donnees(brute);
}

bool meme_cle(const CleCompte& a, const CleCompte& b) {
  // Compares in constant time. The data keys need no comparison, since they follow from `brute`.
  return sodium_memcmp(a.brute.data(), b.brute.data(), a.brute.size()) == 0;
}

bool verifier_temoin(const CleCompte& cle, std::string_view temoin) {
  // A witness sealed under another role does not open even with the right key, and gives false.
  auto clair = ouvrir_paquet(cle.donnees, temoin, TEMOIN_ROLE);
  return clair && *clair == TEMOIN_PHRASE;
}

Erreur erreur_cle_absente() { return Erreur::synchro("cle_absente", CauseSynchro::CleAbsente); }
Erreur erreur_cle_differente() { return Erreur::synchro("cle_differente", CauseSynchro::CleDifferente); }

}  // namespace zarn::synchro
