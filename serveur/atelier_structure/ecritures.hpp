#pragma once
// The writes of the structure workshop: saving a place, a symbol with its appearances, a
// revelation, a voice or an exchange, and removing or moving an item of the four ordered lists.
// Each answers the workshop reloaded after its change. An id of 0 creates; any other id names
// the item of the manga to update.
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/atelier_structure/etat.hpp"
#include "types/json.hpp"

namespace zarn {

inline constexpr std::string_view PHRASE_NOM_LIEU = "Donne un nom au lieu.";
inline constexpr std::string_view PHRASE_NOM_SYMBOLE = "Donne un nom au symbole.";
inline constexpr std::string_view PHRASE_NOM_ECHANGE = "Donne un nom à l'échange (qui parle à qui).";
inline constexpr std::string_view PHRASE_REVELATION_VIDE = "Dis en quelques mots ce qui est révélé.";

// Request bodies: an object, or an array of the values in field order; absent members take their
// defaults, unknown members are ignored.
tl::expected<LieuDrame, std::string> lieu_depuis_json(const json::Json& corps);
tl::expected<Symbole, std::string> symbole_depuis_json(const json::Json& corps);
tl::expected<Revelation, std::string> revelation_depuis_json(const json::Json& corps);
tl::expected<Voix, std::string> voix_depuis_json(const json::Json& corps);
tl::expected<Echange, std::string> echange_depuis_json(const json::Json& corps);

// Trimmed, cut to 200 characters; Refuse with the caller's sentence when nothing is left.
Resultat<std::string> nom_requis(std::string_view texte, std::string_view message);

// The name of a character sheet of the manga; Introuvable for a lore sheet or another manga's.
Resultat<std::string> lire_nom_personnage(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);

Resultat<EtatTovik> enregistrer_lieu(Connexion& c, std::int64_t manga_id, const LieuDrame& lieu);
Resultat<EtatTovik> enregistrer_symbole(Connexion& c, std::int64_t manga_id, const Symbole& symbole);
Resultat<EtatTovik> enregistrer_revelation(Connexion& c, std::int64_t manga_id, const Revelation& revelation);
Resultat<EtatTovik> enregistrer_voix(Connexion& c, std::int64_t manga_id, const Voix& voix);
Resultat<EtatTovik> enregistrer_echange(Connexion& c, std::int64_t manga_id, const Echange& echange);

// `genre`: the path word naming the list (lieu, symbole, revelation, echange).
Resultat<void> retirer_element_tovik(Connexion& c, std::int64_t manga_id, std::string_view genre, std::int64_t id);
// One place earlier (sens < 0) or later (sens >= 0), then the list renumbered 1..n; an item
// already at that end writes nothing.
Resultat<void> deplacer_element_tovik(Connexion& c, std::int64_t manga_id, std::string_view genre, std::int64_t id,
                                      std::int64_t sens);

}  // namespace zarn
