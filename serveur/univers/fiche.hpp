#pragma once
// Reading lore sheets: the stored answers in either of their two forms, one row, one sheet, a
// manga's sheets in the world's order, and the proof that a sheet belongs to a manga.
#include <cstdint>
#include <string_view>
#include <vector>

#include <SQLiteCpp/Statement.h>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/univers.hpp"

namespace zarn::univers {

// An object of texts as it is (the last of a repeated key wins); the older array form gives
// its elements 1 to 4 to the kind's first four questions, for the seven kinds that had them;
// anything else, no answers. Never fails.
Reponses lire_reponses_fiche(GenreLore genre, std::string_view texte);

// A row of (id, genre, nom, resume, reponses, secret, couleur).
Resultat<FicheLore> fiche_lore_depuis_ligne(SQLite::Statement& st);

// The sheet's kind when it is a sheet of the manga; Introuvable otherwise.
Resultat<GenreLore> genre_de_fiche_lore(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);

// A sheet known to exist (its manga is not looked at).
Resultat<FicheLore> lire_fiche_lore(Connexion& c, std::int64_t fiche_id);

// By kind text, then name without regard to case, then id.
Resultat<std::vector<FicheLore>> lister_fiches_lore(Connexion& c, std::int64_t manga_id);

// A stored colour 0..255 modulo 8, any other value 0.
std::uint8_t couleur_lue(std::int64_t stockee);

}  // namespace zarn::univers
