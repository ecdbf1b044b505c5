#pragma once
// The account key as a QR code, for carrying it to another device: its text form
// "zarn-cle:1:" + the 16 key bytes in unpadded base64url, drawn as a standalone SVG. Shared by the
// key readings of every sync transport.
#include <optional>
#include <string>
#include <string_view>

#include "noyau/synchro/cle.hpp"

namespace zarn {

inline constexpr std::string_view PREFIXE_QR_CLE = "zarn-cle:1:";

std::string texte_qr_cle(const synchro::CleCompte& cle);

// Level M, smallest version; a 4-module quiet zone; square modules of the smallest whole number
// of pixels that makes the image at least 260 px wide. Nothing when the text does not fit a code.
std::optional<std::string> qr_cle_svg(std::string_view texte);

}  // namespace zarn
