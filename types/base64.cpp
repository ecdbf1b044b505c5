#include "types/base64.hpp"

#include <algorithm>
#include <cstring>

#include <sodium.h>

namespace zarn {

namespace {

constexpr int STANDARD = sodium_base64_VARIANT_ORIGINAL;
constexpr int URL = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

void ajouter_base64(std::string& sortie, const unsigned char* octets, std::size_t n, int variante) {
  const std::size_t debut = sortie.size();
  // The encoder ends its text with a NUL, which goes again once written.
  sortie.resize(debut + sodium_base64_ENCODED_LEN(n, variante));
  sodium_bin2base64(sortie.data() + debut, sortie.size() - debut, octets, n, variante);
  sortie.resize(debut + std::char_traits<char>::length(sortie.c_str() + debut));
}

std::string encoder_base64(const unsigned char* octets, std::size_t n, int variante) {
  std::string sortie;
  ajouter_base64(sortie, octets, n, variante);
  return sortie;
}

// Whole groups of four characters, none of them padding, decoded and appended; false when one is
// not of the alphabet.
bool decoder_groupes(std::string_view b64, int variante, std::string& sortie) {
  if (b64.empty()) return true;
  const std::size_t debut = sortie.size();
  sortie.resize(debut + b64.size() / 4 * 3);
  std::size_t n = 0;
  const char* fin = nullptr;
  const bool lu = sodium_base642bin(reinterpret_cast<unsigned char*>(sortie.data() + debut), sortie.size() - debut,
                                    b64.data(), b64.size(), nullptr, &n, &fin, variante) == 0 &&
                  fin == b64.data() + b64.size() && n == b64.size() / 4 * 3;
  if (!lu) sortie.resize(debut);
  return lu;
}

// The text's last group (with its padding, or shorter when the variant has none), decoded and
// appended when it is the one text that encodes its bytes: the decoder lets the unused bits of
// its last character through. The groups before it always are.
bool decoder_fin(std::string_view b64, int variante, std::string& sortie) {
  if (b64.empty()) return true;
  unsigned char octets[3];
  std::size_t n = 0;
  const char* fin = nullptr;
  if (sodium_base642bin(octets, sizeof octets, b64.data(), b64.size(), nullptr, &n, &fin, variante) != 0 ||
      fin != b64.data() + b64.size() || encoder_base64(octets, n, variante) != b64)
    return false;
  sortie.append(reinterpret_cast<const char*>(octets), n);
  return true;
}

// The whole text: every group but the last read as they come, the last one checked as well.
std::optional<std::string> lire_base64_canonique(std::string_view b64, int variante) {
  const std::size_t reste = b64.size() % 4;
  // Padded, the last group has four characters; unpadded, two to four.
  if (variante == STANDARD ? reste != 0 : reste == 1) return std::nullopt;
  const std::size_t dernier = b64.empty() ? 0 : (reste ? reste : 4);
  std::string octets;
  octets.reserve(b64.size() / 4 * 3 + 3);
  if (!decoder_groupes(b64.substr(0, b64.size() - dernier), variante, octets) ||
      !decoder_fin(b64.substr(b64.size() - dernier), variante, octets))
    return std::nullopt;
  return octets;
}

}  // namespace

std::string base64url(const unsigned char* octets, std::size_t n) { return encoder_base64(octets, n, URL); }

std::string base64_standard(std::string_view octets) {
  return encoder_base64(reinterpret_cast<const unsigned char*>(octets.data()), octets.size(), STANDARD);
}

void ajouter_base64_standard(std::string& sortie, std::string_view octets) {
  ajouter_base64(sortie, reinterpret_cast<const unsigned char*>(octets.data()), octets.size(), STANDARD);
}

void extrait_base64_standard(std::string_view octets, std::uint64_t debut, char* sortie, std::size_t n) {
  // A thousand groups at a time, each as the whole text writes it (the last one padded).
  constexpr std::size_t GROUPES = 1024;
  char tampon[GROUPES * 4 + 1];
  while (n > 0) {
    const std::uint64_t premier = debut / 4 * 3;
    const std::size_t decalage = static_cast<std::size_t>(debut % 4);
    const std::size_t groupes = std::min<std::size_t>(GROUPES, (decalage + n + 3) / 4);
    const std::size_t nombre = static_cast<std::size_t>(std::min<std::uint64_t>(groupes * 3, octets.size() - premier));
    sodium_bin2base64(tampon, sizeof tampon, reinterpret_cast<const unsigned char*>(octets.data()) + premier, nombre,
                      STANDARD);
    const std::size_t pris = std::min(n, static_cast<std::size_t>(longueur_base64_standard(nombre)) - decalage);
    std::memcpy(sortie, tampon + decalage, pris);
    sortie += pris;
    debut += pris;
    n -= pris;
  }
}

std::optional<std::string> lire_base64_standard(std::string_view b64) { return lire_base64_canonique(b64, STANDARD); }

std::optional<std::string> lire_base64url(std::string_view b64) { return lire_base64_canonique(b64, URL); }

bool LecteurBase64::ajouter(std::string_view morceau) {
  if (echec_) return false;
  // The last group read so far is kept back: only the end of the text says whether it is the last.
  while (!morceau.empty()) {
    if (n_reste_ == 4) {
      if (!decoder_groupes(std::string_view(reste_, 4), STANDARD, sortie_)) return !(echec_ = true);
      n_reste_ = 0;
    }
    if (n_reste_ > 0 || morceau.size() <= 4) {
      const std::size_t pris = std::min(4 - n_reste_, morceau.size());
      std::memcpy(reste_ + n_reste_, morceau.data(), pris);
      n_reste_ += pris;
      morceau.remove_prefix(pris);
      continue;
    }
    // Straight from the piece: its whole groups but the last one it ends with.
    const std::size_t groupes = (morceau.size() - 1) / 4 * 4;
    if (!decoder_groupes(morceau.substr(0, groupes), STANDARD, sortie_)) return !(echec_ = true);
    morceau.remove_prefix(groupes);
  }
  return true;
}

bool LecteurBase64::finir() {
  if (echec_ || (n_reste_ != 0 && n_reste_ != 4)) return false;
  return decoder_fin(std::string_view(reste_, n_reste_), STANDARD, sortie_);
}

}  // namespace zarn
