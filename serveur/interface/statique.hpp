#pragma once
// Serving the interface files built into the program: every path outside /api ends here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "serveur/http/reponse.hpp"

namespace zarn {

// One built interface file. The table is sorted by `chemin` in byte order.
struct FichierIntegre {
  std::string_view chemin;  // relative, '/' separated, no leading '/'
  std::string_view octets;
  std::array<std::uint8_t, 32> empreinte;  // SHA-256 of the bytes
  std::optional<std::int64_t> modifie;     // Unix seconds
  std::optional<std::int64_t> cree;
};

// The table generated at build time from the front end's output, linked into the program only
// (empty elsewhere, and when the build had no front end).
std::span<const FichierIntegre> fichiers_integres();

// Exact, case-sensitive binary search; '\' counts as '/'.
const FichierIntegre* chercher_fichier_integre(std::span<const FichierIntegre> table, std::string_view chemin);

// "text/html", "font/woff2"... from the last extension, "application/octet-stream" otherwise.
std::string type_contenu(std::string_view nom);

// True when the file name carries a build hash ("jetons-4410e7c40c9e0fbf.css"): such a name
// changes with its contents, so it may be cached for good.
bool porte_empreinte(std::string_view nom);

// Reply for a served file: type, cache rule, and an entity tag for names without a build hash.
ReponseHttp reponse_fichier(const FichierIntegre& fichier);

// The router's fallback. Works the same for every method; the address is not decoded. An unknown
// path gets the page. `si_aucune` is the request's If-None-Match value: a matching entity tag
// gets 304 without a body.
ReponseHttp servir_statique(std::string_view methode, std::string_view adresse, std::string_view si_aucune = {});
ReponseHttp servir_statique(std::span<const FichierIntegre> table, std::string_view methode, std::string_view adresse,
                            std::string_view si_aucune = {});

}  // namespace zarn
