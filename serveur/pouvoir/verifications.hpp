#pragma once
// The checks every power write makes before it touches anything: that a system, a row of the
// free-form tree or a sheet belongs to the manga of the path, the name rule, and the per-system
// count and next rang of the tree's tables. They run on the caller's locked connection and
// write nothing; SQLite failures propagate to the caller's avec_base.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

// The tables of the free-form tree whose rows hang off a system. Their names come only from
// here: never from a request.
enum class TableArbre : std::uint8_t { Rubrique, Fiche, Champ };

inline constexpr std::size_t NOM_POUVOIR_MAX = 120;

// Introuvable unless the system is one of the manga's (a missing manga included).
Resultat<void> verifier_systeme(Connexion& c, std::int64_t manga_id, std::int64_t systeme_id);
// The row's system, when that system is one of the manga's; Introuvable otherwise.
Resultat<std::int64_t> systeme_de(Connexion& c, std::int64_t manga_id, TableArbre table, std::int64_t id);
// Introuvable unless the id is a sheet (of any kind) of the manga.
Resultat<void> verifier_fiche_du_manga(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);
// Trimmed and cut to 120 characters; "Donne un nom à {libelle}." when nothing is left.
Resultat<std::string> nom_requis_pouvoir(std::string_view texte, std::string_view libelle);
Resultat<std::int64_t> compter_par_systeme(Connexion& c, TableArbre table, std::int64_t systeme_id);
// 0 for the first row, else the system's largest rang plus one (siblings may have gaps).
Resultat<std::int64_t> rang_suivant(Connexion& c, TableArbre table, std::int64_t systeme_id);

// A move: the id put at the position among the destination's other rows (0 first; none, or a
// position past the end, puts it last), then those rows' rang rewritten 0, 1, 2...
void ranger_a_la_position(Connexion& c, TableArbre table, std::vector<std::int64_t> autres, std::int64_t id,
                          std::optional<std::uint64_t> position);

}  // namespace zarn
