#pragma once
// The account key as a QR code, for carrying it to another device: its text form
// "zarn-cle:1:" + the 16 key bytes in unpadded base64url, drawn as a standalone SVG. Shared by the
// key readings of every sync transport, with the reading of a stored key for the author.
#include <optional>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "serveur/plateforme/coffre.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

inline constexpr std::string_view PREFIXE_QR_CLE = "zarn-cle:1:";

std::string texte_qr_cle(const synchro::CleCompte& cle);

// Level M, smallest version; a 4-module quiet zone; square modules of the smallest whole number
// of pixels that makes the image at least 260 px wide. Nothing when the text does not fit a code.
std::optional<std::string> qr_cle_svg(std::string_view texte);

// The key of a QR text form: white space trimmed at both ends, the prefix exactly, then strict
// unpadded base64url of exactly 16 bytes. Nothing for anything else.
std::optional<synchro::CleCompte> cle_du_texte_qr(std::string_view texte);

// A stored key as the author reads it: its 12 words and its QR drawing.
struct CleAffichee {
  std::string phrase;
  std::string qr_svg;
};

void champs_json(EcrivainJson& e, const CleAffichee& c);

// The vault entry's phrase read back and drawn; Introuvable when the entry is missing, does not
// read as a phrase, or cannot be drawn.
Resultat<CleAffichee> cle_affichee(const Coffre& coffre, std::string_view entree);

}  // namespace zarn
