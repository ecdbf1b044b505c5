/*
 * Converts the account key between its stored phrase, its QR text and its drawing. texte_qr_cle
 * writes the raw bytes behind the prefix, qr_cle_svg draws a text as one black path on a white
 * square, and cle_du_texte_qr goes back from text to key. cle_affichee chains the vault, the
 * phrase reader and the drawing, and answers Introuvable if any step fails.
 */
#include "serveur/communs/qr_cle.hpp"

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "noyau/secret.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr int MARGE = 4;
constexpr int LARGEUR_MIN = 260;

}  // namespace

std::string texte_qr_cle(const synchro::CleCompte& cle) {
  return std::string(PREFIXE_QR_CLE) + base64url(cle.brute.data(), cle.brute.size());
}

std::optional<std::string> qr_cle_svg(std::string_view texte) {
  using qrcodegen::QrCode;
  std::optional<QrCode> qr;
  try {
    const auto segments = qrcodegen::QrSegment::makeSegments(std::string(texte).c_str());
    // No boost of the level: the code is M as fixed, in the smallest version that holds it.
    qr.emplace(
        QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, QrCode::MIN_VERSION, QrCode::MAX_VERSION, -1, false));
  } catch (const std::exception&) {
    // The library throws when the text is too long for its largest version.
    return std::nullopt;
  }
  const int modules = qr->getSize() + 2 * MARGE;
  // Division rounded up: a 29-module code is 37 wide with its margins, so 296 / 37 gives 8 pixels
  // a module and a 296-pixel side.
  const int pixel = std::max(1, (LARGEUR_MIN + modules - 1) / modules);
  const std::string cote = std::to_string(modules * pixel);
  const std::string p = std::to_string(pixel);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
      "version=\"1.1\" width=\"" +
      cote + "\" height=\"" + cote + "\" viewBox=\"0 0 " + cote + " " + cote +
      "\" shape-rendering=\"crispEdges\"><rect width=\"" + cote + "\" height=\"" + cote +
      "\" fill=\"#ffffff\"/><path fill=\"#000000\" d=\"";
  // Each dark module is its own closed square, shifted by the margin; at 8 pixels, module (0, 0)
  // starts at 32 32.
  for (int y = 0; y < qr->getSize(); ++y)
    for (int x = 0; x < qr->getSize(); ++x)
      if (qr->getModule(x, y))
        svg += "M" + std::to_string((x + MARGE) * pixel) + " " + std::to_string((y + MARGE) * pixel) + "h" + p + "v" +
               p + "h-" + p + "z";
  svg += "\"/></svg>";
  return svg;
}

std::optional<synchro::CleCompte> cle_du_texte_qr(std::string_view texte) {
  const std::string_view t = retirer_blancs_unicode(texte);
  if (!t.starts_with(PREFIXE_QR_CLE)) return std::nullopt;
  const auto octets = lire_base64url(t.substr(PREFIXE_QR_CLE.size()));
  synchro::CleBrute brute;
  // The size must be checked before the copy, since the destination is a fixed array.
  if (!octets || octets->size() != brute.size()) return std::nullopt;
  std::copy(octets->begin(), octets->end(), brute.begin());
  auto cle = synchro::deriver_cle_donnees(brute);
  if (!cle) return std::nullopt;
  return *cle;
}

void champs_json(EcrivainJson& e, const CleAffichee& c) {
  e("phrase", c.phrase);
  e("qr_svg", c.qr_svg);
}

Resultat<CleAffichee> cle_affichee(const Coffre& coffre, std::string_view entree) {
  const auto texte = coffre.lire_coffre(entree);
  if (!texte) return Echec(Erreur::introuvable());
  const auto cle = synchro::lire_phrase_secours(*texte);
  if (!cle) return Echec(Erreur::introuvable());
  auto svg = qr_cle_svg(texte_qr_cle(*cle));
  // The phrase is rebuilt from the parsed key, not copied from the vault, so the words and the
  // drawing come from the same key.
  std::string phrase = synchro::phrase_de_cle(*cle);
  if (!svg || phrase.empty()) return Echec(Erreur::introuvable());
  return CleAffichee{std::move(phrase), std::move(*svg)};
}

}  // namespace zarn
