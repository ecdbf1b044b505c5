/*
 * Derives a version from the written map, hands it out inside the document, and lets a save
 * carrying a version through only while the stored map still matches it.
 */
#include "serveur/carte_monde/version.hpp"

#include "noyau/base/base.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/communs/version_lue.hpp"
#include "types/json.hpp"

namespace zarn::carte_monde {

std::string version_carte_monde(const CarteMonde& carte) {
  return version_enregistrement(ecrire_carte_monde_json(carte));
}

std::string ecrire_carte_monde_versionnee_json(const CarteMonde& carte) {
  std::string s = ecrire_carte_monde_json(carte);
  // Computed before the key is appended, so it equals version_carte_monde of the same map.
  const std::string version = version_enregistrement(s);
  // The document is one object: its closing brace is its last byte.
  s.pop_back();
  s += R"(,"version":)";
  json::ajouter_texte(s, version);
  s += '}';
  return s;
}

Resultat<CarteMonde> enregistrer_carte_monde_lue(Connexion& c, std::int64_t manga_id, CarteMonde carte,
                                                 const std::optional<std::string>& version) {
  // Opened before the comparison so that check and save form one unit; an early return through TRY
  // never reaches valider.
  PointDeReprise reprise(c);
  if (version) TRY(verifier_version(version, version_carte_monde(TRY(charger_carte_monde(c, manga_id)))));
  auto enregistree = TRY(enregistrer_carte_monde(c, manga_id, std::move(carte)));
  reprise.valider();
  return enregistree;
}

}  // namespace zarn::carte_monde
