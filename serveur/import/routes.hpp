#pragma once
// The routes of a manuscript import: open it, upload the files one request each, start and
// cancel the analysis, poll it, have the model review the result, validate it into a manga.
#include <cstddef>

#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// An upload: 60 MiB of file and 1 KiB of margin, so that a file just over 60 MiB gets the
// route's own sentence rather than the transport's 413.
inline constexpr std::size_t LIMITE_FICHIER_IMPORT = 60 * 1024 * 1024 + 1024;
inline constexpr std::size_t OCTETS_FICHIER_IMPORT_MAX = 60 * 1024 * 1024;
// The review and the validation carry a whole analysis back, which each scene's excerpt makes
// far larger than the default limit: this fits the largest analysis a session can produce.
inline constexpr std::size_t LIMITE_ANALYSE_IMPORT = 256 * 1024 * 1024;

void inscrire_routes_import(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn
