#pragma once
// Serving the interface files built into the program: every path outside /api ends here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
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
  // The same bytes compressed at build time, empty when the kind of file does not gain by it.
  std::string_view brotli;
  std::string_view gzip;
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

enum class Encodage : std::uint8_t { Aucun, Brotli, Gzip };
// What to send for an Accept-Encoding value: brotli, else gzip, when the client takes it (its
// own entry, or "*", with a weight above zero) and the file has that variant; otherwise the
// bytes as they are.
Encodage choisir_encodage(std::string_view accepte, const FichierIntegre& fichier);

// Reply for a served file: type, cache rule, and an entity tag for names without a build hash.
// A file with a compressed variant says "Vary: Accept-Encoding", and is sent compressed as
// `accepte` allows; each variant has its own entity tag.
ReponseHttp reponse_fichier(const FichierIntegre& fichier, std::string_view accepte = {});

// A file of an installed interface package: nothing for an empty path, one holding '\' or ':',
// or a component that is not a plain name ('..', or '.' first), and nothing when it does not read.
std::optional<std::string> lire_fichier_paquet(const std::filesystem::path& dossier, std::string_view chemin);

// The router's fallback. Works the same for every method; the address is not decoded. An unknown
// path gets the page. `si_aucune` is the request's If-None-Match value: a matching entity tag
// gets 304 without a body. `accepte` is its Accept-Encoding value. `paquet`: the folder of the
// active interface package, whose files (or, failing them, its page) come before the built-in ones.
ReponseHttp servir_statique(std::string_view methode, std::string_view adresse, std::string_view si_aucune = {},
                            std::string_view accepte = {},
                            const std::optional<std::filesystem::path>& paquet = std::nullopt);
ReponseHttp servir_statique(std::span<const FichierIntegre> table, std::string_view methode, std::string_view adresse,
                            std::string_view si_aucune = {}, std::string_view accepte = {},
                            const std::optional<std::filesystem::path>& paquet = std::nullopt);

}  // namespace zarn
