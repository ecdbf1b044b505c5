/*
 * Judges marketplace entries by their price texts and model identifiers by their bytes, and writes
 * one listed model as JSON. An absent price is taken as free, while a price text that cannot be
 * read is not.
 */
#include "serveur/ia/modeles.hpp"

#include <charconv>

namespace zarn {

bool identifiant_modele_valide(std::string_view id) {
  if (id.empty() || id.size() > 100) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '.' || c == '_' || c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace {
// Text must parse to its last byte: "0.000" is zero, but "", "0 EUR" and "0.0001" are not.
bool prix_nul(const json::Json& entree, const char* nom) {
  auto prix = entree.find("pricing");
  if (prix == entree.end() || !prix->is_object()) return true;
  auto it = prix->find(nom);
  if (it == prix->end()) return true;
  const auto& v = *it;
  if (!v.is_string()) return true;
  const auto& t = v.get_ref<const std::string&>();
  std::string_view s = t;
  // std::from_chars accepts no leading plus sign, so "+0" would fail to parse without this.
  if (s.starts_with('+')) s.remove_prefix(1);
  double d = 0;
  auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec != std::errc() || fin != s.data() + s.size() || s.empty()) return false;
  return d == 0.0;
}
}  // namespace

bool modele_gratuit(const json::Json& entree) {
  if (!entree.is_object()) return true;
  return prix_nul(entree, "prompt") && prix_nul(entree, "completion");
}

bool identifiant_gratuit(std::string_view id) { return id == "openrouter/free" || id.ends_with(":free"); }

void champs_json(EcrivainJson& e, const ModeleIa& m) {
  e("id", m.id);
  e("nom", m.nom);
  e("famille", m.famille);
  e("conseille", m.conseille);
  e("outils", m.outils);
}

}  // namespace zarn
