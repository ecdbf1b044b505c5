/*
 * Turns a request address into a reply carrying an interface file, taken from a package folder
 * first and from a sorted table in memory after that. servir_statique strips the query and the
 * leading slashes, then tries the package file, the package page, the table entry and the table
 * page, and answers 404 when all fail. Whatever is found goes through reponse_fichier, which sets
 * the headers and picks the variant, and then through avec_validation, which may reduce it to a
 * 304. Package files are wrapped in a temporary FichierIntegre so that both sources share that
 * path.
 */
#include "serveur/interface/statique.hpp"

#include "noyau/empreinte.hpp"
#include "serveur/http/politique_page.hpp"
#include "serveur/http/requete.hpp"
#include "types/entetes.hpp"
#include "types/hexa.hpp"
#include "types/texte.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zarn {

namespace {

// Byte order: unsigned comparison, a prefix sorts first.
int comparer_octets(std::string_view a, std::string_view b) {
  // Only the common length is compared byte by byte, and the sizes settle the rest: "a.js" and
  // "a.js.map" agree on four bytes, then 4 < 8 puts the first one ahead.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Where char is signed, the bytes of an accented letter are negative and would sort before
    // ASCII without this cast, which would break the order the binary search relies on.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Without a '/', the whole name is the last component. The result is a view into `nom` and must
// not outlive it.
std::string_view dernier_composant(std::string_view nom) {
  const auto barre = nom.find_last_of('/');
  return barre == std::string_view::npos ? nom : nom.substr(barre + 1);
}

std::string en_minuscules(std::string_view s) {
  std::string r(s);
  // std::tolower is undefined for negative values other than EOF, hence the passage through
  // unsigned char.
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The digest is that of the uncompressed bytes and is the same for all three variants, so the
// suffix inside the quotes is what tells them apart: "<hex>", "<hex>.br" or "<hex>.gz".
std::string etiquette(const FichierIntegre& f, Encodage e) {
  std::string r = en_hexa(f.empreinte.data(), f.empreinte.size());
  r.insert(r.begin(), '"');
  if (e == Encodage::Brotli) r += ".br";
  if (e == Encodage::Gzip) r += ".gz";
  r.push_back('"');
  return r;
}

// The weight an Accept-Encoding value gives a coding: its own entry, else "*", else 0. A weight
// that does not read as a number counts as 1, as a missing one does.
double poids_encodage(std::string_view accepte, std::string_view codage) {
  // Kept as optionals so that a weight of zero differs from no entry: for "br" in "br;q=0, *",
  // propre is 0 and wins over the 1 of the star. When a coding is listed twice, the last entry
  // counts.
  std::optional<double> propre;
  std::optional<double> etoile;
  while (!accepte.empty()) {
    const auto virgule = accepte.find(',');
    std::string_view entree = accepte.substr(0, virgule);
    // Without a comma the rest becomes empty, which ends the loop. Otherwise each turn drops one
    // entry and its comma.
    accepte = virgule == std::string_view::npos ? std::string_view{} : accepte.substr(virgule + 1);
    const auto point_virgule = entree.find(';');
    const std::string_view nom = rogner(entree.substr(0, point_virgule), " \t");
    double q = 1;
    if (point_virgule != std::string_view::npos) {
      std::string_view param = rogner(entree.substr(point_virgule + 1), " \t");
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        // A NaN would make `br > 0` false in choisir_encodage, so it is dropped and q stays at 1.
        if (const auto v = http::reel_decimal(rogner(param.substr(2), " \t")); v && !std::isnan(*v)) q = *v;
      }
    }
    if (meme_nom_entete(nom, codage))  // codings are case-insensitive, as header names
      propre = q;
    else if (nom == "*")
      etoile = q;
  }
  return propre.value_or(etoile.value_or(0));
}

}  // namespace

// The table must be sorted by comparer_octets, or entries will be missed. The pointer returned
// points into the table's storage, and nullptr means no exact match.
const FichierIntegre* chercher_fichier_integre(std::span<const FichierIntegre> table, std::string_view chemin) {
  std::string p(chemin);
  std::replace(p.begin(), p.end(), '\\', '/');
  const auto it = std::lower_bound(table.begin(), table.end(), p, [](const FichierIntegre& f, const std::string& cle) {
    return comparer_octets(f.chemin, cle) < 0;
  });
  // lower_bound gives the first entry not below the key, which may be a different name, so
  // equality still has to be checked.
  if (it == table.end() || comparer_octets(it->chemin, p) != 0) return nullptr;
  return &*it;
}

std::string type_contenu(std::string_view nom) {
  const std::string_view dernier = dernier_composant(nom);
  const auto point = dernier.find_last_of('.');
  // No dot, or a name whose only dot is its first character (".x", ".."): no extension.
  if (point == std::string_view::npos || point == 0 || dernier == "..") return "application/octet-stream";
  // Only the last extension counts and its case does not: "logo.PNG" gives "png", while "a.tar.gz"
  // gives "gz", which is not listed and falls back to the generic type.
  const std::string ext = en_minuscules(dernier.substr(point + 1));
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {"css", "text/css"},          {"gif", "image/gif"},       {"htm", "text/html"},
      {"html", "text/html"},        {"ico", "image/x-icon"},    {"jpeg", "image/jpeg"},
      {"jpg", "image/jpeg"},        {"js", "text/javascript"},  {"json", "application/json"},
      {"map", "application/json"},  {"mjs", "text/javascript"}, {"mp3", "audio/mpeg"},
      {"ogg", "audio/ogg"},         {"otf", "font/otf"},        {"png", "image/png"},
      {"svg", "image/svg+xml"},     {"ttf", "font/ttf"},        {"txt", "text/plain"},
      {"wasm", "application/wasm"}, {"wav", "audio/wav"},       {"webp", "image/webp"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},
  };
  for (const auto& [e, t] : types)
    if (e == ext) return std::string(t);
  return "application/octet-stream";
}

bool porte_empreinte(std::string_view nom) {
  // Build names end in "-" + 16 lower-case hex digits before the extension.
  const std::string_view dernier = dernier_composant(nom);
  const auto point = dernier.find_last_of('.');
  // The dash and the 16 digits need 17 characters before the dot, and below that the unsigned
  // `point - 17` would wrap around. In "jetons-4410e7c40c9e0fbf.css" the dot is at 23, so the dash
  // is expected at 6 and the digits from 7 to 22.
  if (point == std::string_view::npos || point < 17) return false;
  if (dernier[point - 17] != '-') return false;
  for (std::size_t i = point - 16; i < point; ++i) {
    const char c = dernier[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Encodage choisir_encodage(std::string_view accepte, const FichierIntegre& fichier) {
  // A variant the file lacks weighs 0, so it cannot be chosen whatever the client accepts.
  const double br = fichier.brotli.empty() ? 0 : poids_encodage(accepte, "br");
  const double gz =
      fichier.gzip.empty() ? 0 : std::max(poids_encodage(accepte, "gzip"), poids_encodage(accepte, "x-gzip"));
  // Brotli wins a tie: "gzip, br" gives 1 and 1 and sends brotli, but "gzip, br;q=0.5" sends gzip.
  if (br > 0 && br >= gz) return Encodage::Brotli;
  if (gz > 0) return Encodage::Gzip;
  return Encodage::Aucun;
}

ReponseHttp reponse_fichier(const FichierIntegre& fichier, std::string_view accepte) {
  ReponseHttp r;
  r.statut = 200;
  r.poser_entete("Content-Type", type_contenu(fichier.chemin));
  const Encodage e = choisir_encodage(accepte, fichier);
  const bool sans_cache =
      fichier.chemin == "index.html" || fichier.chemin.ends_with("sw.js") || !porte_empreinte(fichier.chemin);
  if (sans_cache) {
    // Unhashed names are revalidated on every load so that an upgrade never leaves stale files.
    r.poser_entete("Cache-Control", "no-cache");
    // Only this branch sets a tag, so avec_validation never turns the reply for a hashed name into
    // a 304.
    r.poser_entete("ETag", etiquette(fichier, e));
  } else {
    r.poser_entete("Cache-Control", "public, max-age=31536000, immutable");
  }
  // A cache keeps one copy per Accept-Encoding for the files that have variants.
  if (!fichier.brotli.empty() || !fichier.gzip.empty()) r.poser_entete("Vary", "Accept-Encoding");
  const std::string_view corps = e == Encodage::Brotli ? fichier.brotli
                                 : e == Encodage::Gzip ? fichier.gzip
                                                       : fichier.octets;
  if (e != Encodage::Aucun) r.poser_entete("Content-Encoding", e == Encodage::Brotli ? "br" : "gzip");
  if (fichier.chemin.ends_with(".html"))
    r.poser_entete("content-security-policy", http::politique_contenu_page(fichier.octets));
  // The reply takes its own bytes, since for a package file `corps` views a buffer that is gone
  // once servir_statique returns.
  r.corps.assign(corps.data(), corps.size());
  return r;
}

std::optional<std::string> lire_fichier_paquet(const std::filesystem::path& dossier, std::string_view chemin) {
  // Windows reads '\' as a separator and ':' as part of a drive name, so either could lead out of
  // the folder without showing up in the split on '/' below.
  if (chemin.empty() || chemin.find_first_of("\\:") != std::string_view::npos) return std::nullopt;
  std::filesystem::path cible = dossier;
  bool premier = true;
  std::size_t debut = 0;
  // Runs one step past the end so that the last component, which has no '/' after it, is handled
  // like the others.
  for (std::size_t i = 0; i <= chemin.size(); ++i) {
    if (i < chemin.size() && chemin[i] != '/') continue;
    const auto c = chemin.substr(debut, i - debut);
    debut = i + 1;
    if (c.empty() && i == 0) return std::nullopt;  // a root
    if (c == ".." || (c == "." && premier)) return std::nullopt;
    premier = false;
    // Empty and "." components after the first are skipped: "a//b.txt" and "a/./b.txt" both read
    // a/b.txt.
    if (c.empty() || c == ".") continue;
    // Appending an absolute path would replace `cible` altogether. The checks above keep a leading
    // '/', '\' and ':' out, so each component can only go deeper.
    cible /= std::string(c);
  }
  std::error_code ec;
  // A folder is refused here, and the error_code form makes a missing path return false instead of
  // throwing.
  if (!std::filesystem::is_regular_file(cible, ec)) return std::nullopt;
  std::ifstream f(cible, std::ios::binary);
  if (!f) return std::nullopt;
  std::string octets{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (f.bad()) return std::nullopt;
  return octets;
}

namespace {

ReponseHttp avec_validation(ReponseHttp r, std::string_view si_aucune) {
  // Replies without a tag and requests without a value pass through unchanged. On a match the
  // headers stay and only the status and the body change.
  if (const auto* tag = r.entete("ETag"); tag && !si_aucune.empty() && etiquette_correspond(si_aucune, *tag)) {
    r.statut = 304;
    r.corps.clear();
  }
  return r;
}

// A package file carries its own digest, computed as it is served.
ReponseHttp reponse_paquet(std::string_view nom, const std::string& octets, std::string_view si_aucune) {
  const auto e = sha256(octets);
  // The compressed variants stay empty, so the reply is sent uncompressed, without a Vary header
  // and with an unsuffixed tag. `f` only views `nom` and `octets`, which must live until the reply
  // is built.
  FichierIntegre f{};
  f.chemin = nom;
  f.octets = octets;
  std::copy(e.begin(), e.end(), f.empreinte.begin());
  return avec_validation(reponse_fichier(f), si_aucune);
}

}  // namespace

ReponseHttp servir_statique(std::span<const FichierIntegre> table, std::string_view /*methode*/,
                            std::string_view adresse, std::string_view si_aucune, std::string_view accepte,
                            const std::optional<std::filesystem::path>& paquet) {
  // Without a '?', find returns npos and substr keeps the whole address.
  std::string_view chemin = adresse.substr(0, adresse.find('?'));
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);

  if (paquet) {
    if (auto octets = lire_fichier_paquet(*paquet, chemin)) return reponse_paquet(chemin, *octets, si_aucune);
    // As long as the package has a readable page, the table is not consulted, even for a path that
    // it holds. The page is named "index.html" here so that it gets the type and cache rule of a
    // page, not those of the requested path.
    if (auto page = lire_fichier_paquet(*paquet, "index.html")) return reponse_paquet("index.html", *page, si_aucune);
  }

  const FichierIntegre* f = chemin.empty() ? nullptr : chercher_fichier_integre(table, chemin);
  // An unknown path gets the page with status 200. The 404 below is reached only when the table
  // has no index.html, as with the empty default table.
  if (!f) f = chercher_fichier_integre(table, "index.html");
  if (!f) {
    ReponseHttp r;
    r.statut = 404;
    r.poser_entete("Content-Type", "text/plain; charset=utf-8");
    r.corps = "Interface absente : construis d'abord l'interface (npm run build dans ui/, ou cmake --build).";
    return r;
  }
  return avec_validation(reponse_fichier(*f, accepte), si_aucune);
}

// The program links the table built from the front end (app/CMakeLists.txt), which replaces this
// empty one; the libraries and the test binaries do not, so a change of the interface relinks the
// program alone.
[[gnu::weak]] std::span<const FichierIntegre> fichiers_integres() { return {}; }

ReponseHttp servir_statique(std::string_view methode, std::string_view adresse, std::string_view si_aucune,
                            std::string_view accepte, const std::optional<std::filesystem::path>& paquet) {
  return servir_statique(fichiers_integres(), methode, adresse, si_aucune, accepte, paquet);
}

}  // namespace zarn
