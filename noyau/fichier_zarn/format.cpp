/*
 * Builds the manifest's JSON text piece by piece, and tells a picture's type from its first bytes
 * alone; neither function keeps any state.
 */
#include "noyau/fichier_zarn/format.hpp"

#include <new>

#include "types/json.hpp"

namespace zarn {

std::string ecrire_manifeste(const Manifeste& m) {
  using json::ecrire_texte;
  std::string s = "{\n";
  s += "  \"format\": " + std::to_string(m.format) + ",\n";
  s += "  \"zarn\": " + ecrire_texte(m.zarn) + ",\n";
  s += "  \"schema\": " + std::to_string(m.schema) + ",\n";
  s += "  \"projet\": " + ecrire_texte(m.projet) + ",\n";
  s += "  \"titre\": " + ecrire_texte(m.titre) + ",\n";
  s += "  \"cree_ms\": " + std::to_string(m.cree_ms) + ",\n";
  s += "  \"contenu\": " + ecrire_texte(m.contenu) + ",\n";
  // Without this early return, an empty map would leave a blank line between its braces.
  if (m.fichiers.empty()) {
    s += "  \"fichiers\": {}\n}";
    return s;
  }
  s += "  \"fichiers\": {\n";
  bool premier = true;
  for (const auto& [nom, empreinte] : m.fichiers) {
    if (!premier) s += ",\n";
    premier = false;
    s += "    " + ecrire_texte(nom) + ": " + ecrire_texte(empreinte);
  }
  s += "\n  }\n}";
  return s;
}

std::string_view extension_image(std::string_view o) {
  // Plain char may be signed: without the cast, byte 0x89 could read as -119 and never match.
  auto octet = [&](std::size_t i) { return static_cast<unsigned char>(o[i]); };
  if (o.size() >= 4 && octet(0) == 0x89 && o.substr(1, 3) == "PNG") return "png";
  if (o.size() >= 3 && octet(0) == 0xFF && octet(1) == 0xD8 && octet(2) == 0xFF) return "jpg";
  // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped.
  if (o.size() >= 12 && o.substr(0, 4) == "RIFF" && o.substr(8, 4) == "WEBP") return "webp";
  // Only the very first byte counts: leading white space before the '<' gives "bin".
  if (!o.empty() && o[0] == '<') return "svg";
  return "bin";
}

}  // namespace zarn
