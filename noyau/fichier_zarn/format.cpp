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
  auto octet = [&](std::size_t i) { return static_cast<unsigned char>(o[i]); };
  if (o.size() >= 4 && octet(0) == 0x89 && o.substr(1, 3) == "PNG") return "png";
  if (o.size() >= 3 && octet(0) == 0xFF && octet(1) == 0xD8 && octet(2) == 0xFF) return "jpg";
  if (o.size() >= 12 && o.substr(0, 4) == "RIFF" && o.substr(8, 4) == "WEBP") return "webp";
  if (!o.empty() && o[0] == '<') return "svg";
  return "bin";
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::ajouter(const void* donnees, std::size_t n) {
  if (n > 0) EVP_DigestUpdate(ctx_, donnees, n);
}

std::string Sha256::hex() {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx_, d, &n);
  static constexpr char CHIFFRES[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (unsigned int i = 0; i < n; ++i) {
    s += CHIFFRES[d[i] >> 4];
    s += CHIFFRES[d[i] & 0xF];
  }
  return s;
}

std::string empreinte_hex(std::string_view octets) {
  Sha256 h;
  h.ajouter(octets);
  return h.hex();
}

}  // namespace zarn
