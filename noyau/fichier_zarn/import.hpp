#pragma once
// A project file turned into a new manga of the live database, with every id shifted past
// the existing ones. All or nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "types/json.hpp"

namespace zarn {

struct ProjetImporte {
  std::string titre;
  Manifeste manifeste;
  std::int64_t manga_id = 0;
};

// One image entry waiting to be put back; its bytes stay in the archive until then.
struct ImageProjet {
  std::string table;
  std::string colonne;
  std::int64_t id = 0;
  std::string entree;
  std::uint64_t taille = 0;
};

// On the live connection, already locked by avec_base. `octets` is the whole file.
Resultat<ProjetImporte> importer_projet(Connexion& c, std::string_view octets);

// The same with a smaller reading budget (tests of the budget).
Resultat<ProjetImporte> importer_projet(Connexion& c, std::string_view octets, std::uint64_t budget);

// images/<table>/<column>/<id>[.<ext>]; absent when the name breaks the rule.
std::optional<ImageProjet> lire_nom_image(std::string_view nom);

// Shifts the integers found at the path by `decalage`. An id whose shifted value `garder`
// refuses (it points at no row of this import) becomes null.
void decaler_json(json::Json& valeur, std::span<const std::string> segments, std::int64_t decalage,
                  const std::function<bool(std::int64_t)>& garder);

using Decalages = std::map<std::string, std::int64_t, std::less<>>;

// "col" + offset when the target table is shifted, else the quoted column.
std::string expression_decalee(const Decalages& decalages, std::string_view cible, std::string_view colonne);

// True when a live manga carries this sync uuid.
Resultat<bool> projet_deja_present(Connexion& c, std::string_view uuid);

}  // namespace zarn
