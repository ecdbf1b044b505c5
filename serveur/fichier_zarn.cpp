/*
 * Opens project files, named by path or uploaded, as new mangas, and sends a manga back as a
 * download. A path goes through verifier_chemin_zarn before the database is touched, then
 * lire_fichier_borne reads the file and ouvrir_octets_projet imports the bytes; an uploaded body
 * enters at that last step. Errors travel as Resultat up to the functions that build the reply.
 */
#include "serveur/fichier_zarn.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>

#include <cerrno>
#include <filesystem>

#include "noyau/base/lectures.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "noyau/journal.hpp"
#include "types/json.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr const char* CIBLE = "zarn_serveur::fichier_zarn";

bool est_espace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

ReponseHttp repondre_ouverture(const Resultat<std::pair<std::string, std::int64_t>>& r) {
  if (!r) return reponse_erreur(r.error());
  return json_manga_cree(r->first, r->second);
}

}  // namespace

bool caractere_interdit(char32_t c) {
  // Characters Windows does not accept in a file name. Control characters are not listed, since
  // nom_fichier_telechargement tests them by range.
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*':
      return true;
    default:
      return false;
  }
}

// Turns a title into a file name in passes: replace, collapse spaces, trim, cut, then add the
// extension. "..Tome 1: le/la." becomes "..Tome 1  le la.", then "..Tome 1 le la.", then "Tome 1
// le la".
std::string nom_fichier_telechargement(std::string_view titre) {
  std::u32string t = utf8::decoder(titre);
  // A space takes the place of the character, so the words around it stay apart: "a/b" gives "a
  // b", not "ab".
  for (auto& c : t)
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || caractere_interdit(c)) c = U' ';
  std::u32string s;
  std::size_t i = 0;
  // Each turn skips a run of whitespace and copies one word. Whitespace at the end leaves j equal
  // to i, so no separator is added for it.
  while (i < t.size()) {
    while (i < t.size() && est_espace(t[i])) ++i;
    std::size_t j = i;
    while (j < t.size() && !est_espace(t[j])) ++j;
    if (j > i) {
      if (!s.empty()) s += U' ';
      s.append(t, i, j - i);
    }
    i = j;
  }
  // Dots go before spaces because removing a dot can bare a space: ". a ." becomes " a " and then
  // "a".
  std::size_t debut = 0, fin = s.size();
  while (debut < fin && s[debut] == U'.') ++debut;
  while (fin > debut && s[fin - 1] == U'.') --fin;
  while (debut < fin && est_espace(s[debut])) ++debut;
  while (fin > debut && est_espace(s[fin - 1])) --fin;
  // The cut counts code points, not bytes, so it cannot split a UTF-8 sequence. A title of dots
  // alone leaves debut equal to fin, which gives an empty slice.
  s = s.substr(debut, std::min<std::size_t>(fin - debut, 80));
  std::string nom;
  for (char32_t c : s) utf8::ajouter(nom, c);
  // Reached by an empty title, or one made only of spaces, dots or replaced characters.
  if (nom.empty()) nom = "projet";
  return nom + "." + std::string(EXTENSION_ZARN);
}

// Gives the name twice: a plain ASCII form for clients that do not read filename*, and the exact
// name percent-encoded. The first works by code point, the second by byte, so "é" becomes one "_"
// in the first and "%C3%A9" in the second. Quotes and backslashes also become "_", which keeps the
// quoted form from ending early.
std::string disposition_telechargement(std::string_view nom) {
  std::string ascii;
  for (char32_t c : utf8::decoder(nom)) {
    const bool garde = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U' ' ||
                       c == U'.' || c == U'-' || c == U'_';
    ascii += garde ? static_cast<char>(c) : '_';
  }
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string code;
  // The byte must be unsigned: a negative char would index HEX out of range. 0xC3 gives HEX[12]
  // and HEX[3], so "C3".
  for (unsigned char o : nom) {
    const bool garde = (o >= 'a' && o <= 'z') || (o >= 'A' && o <= 'Z') || (o >= '0' && o <= '9') || o == '-' ||
                       o == '.' || o == '_' || o == '~';
    if (garde) {
      code += static_cast<char>(o);
    } else {
      code += '%';
      code += HEX[o >> 4];
      code += HEX[o & 0xF];
    }
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + code;
}

ReponseHttp json_manga_cree(std::string_view titre, std::int64_t manga_id) {
  json::JsonOrdonne o;
  o["manga_id"] = manga_id;
  o["titre"] = std::string(titre);
  return reponse_json_texte(json::ecrire(o));
}

Resultat<std::pair<std::string, std::int64_t>> ouvrir_octets_projet(Connexion& c, std::string_view octets) {
  auto r = importer_projet(c, octets);
  if (!r) return Echec(r.error());
  journal::info(CIBLE, "fichier .zarn ouvert : projet n° " + std::to_string(r->manga_id));
  return std::pair{std::move(r->titre), r->manga_id};
}

// The checks on the name come first and need no disk access; stat runs only for a name with the
// right extension.
Resultat<void> verifier_chemin_zarn(const std::string& chemin) {
  const std::filesystem::path p(chemin);
  const std::string nom = p.filename().string();
  if (nom.empty() || nom == "..") return Echec(Erreur::introuvable());
  const auto point = nom.rfind('.');
  // A name whose only dot is the first character counts as having no extension.
  if (point == std::string::npos || point == 0) return Echec(Erreur::introuvable());
  const std::string ext = nom.substr(point + 1);
  if (ext.size() != EXTENSION_ZARN.size()) return Echec(Erreur::introuvable());
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char ch = ext[i];
    // Only the path's side is lowered, and only for ASCII letters, so EXTENSION_ZARN has to be in
    // lower case. The equal sizes checked above keep the index in range for both.
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch != EXTENSION_ZARN[i]) return Echec(Erreur::introuvable());
  }
  // A path that cannot be looked at is not an existing file, as far as this route knows.
  struct stat st {};
  // stat follows symbolic links: the extension is judged on the link's name, the type and size on
  // its target.
  if (::stat(chemin.c_str(), &st) != 0) return Echec(Erreur::introuvable());
  if (!S_ISREG(st.st_mode)) return Echec(Erreur::introuvable());
  if (static_cast<std::uint64_t>(st.st_size) > TAILLE_MAX_FICHIER_ZARN) return Echec(Erreur::fichier(ZARN_ABIME));
  return {};
}

Resultat<std::string> lire_fichier_borne(const std::string& chemin, std::uint64_t limite) {
  // Non-blocking open: a path swapped for a pipe since the check must not hang the request.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Echec(Erreur::introuvable());
  // Closes the descriptor on every return below, errors included.
  struct Fermer {
    int fd;
    ~Fermer() { ::close(fd); }
  } fermer{fd};
  struct stat st {};
  // The type is checked again on the open descriptor, so the answer is about the file being read,
  // whatever the path names by now.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Echec(Erreur::introuvable());
  std::string octets;
  octets.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), limite) + 1));
  char tampon[1 << 16];
  // Reads up to one byte past the bound to tell a full file from one too large. With limite 10 and
  // 10 bytes held, one more byte is asked for: getting none accepts the file, getting one makes 11
  // and refuses it.
  while (octets.size() <= limite) {
    const std::size_t demande = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof tampon, limite + 1 - octets.size()));
    const ssize_t n = ::read(fd, tampon, demande);
    if (n < 0) {
      // A signal interrupted the call before any byte was read, so the same read is tried again.
      if (errno == EINTR) continue;
      return Echec(Erreur::introuvable());
    }
    if (n == 0) break;
    octets.append(tampon, static_cast<std::size_t>(n));
  }
  // The file grew past the bound since it was checked.
  if (octets.size() > limite) return Echec(Erreur::fichier(ZARN_ABIME));
  return octets;
}

ReponseHttp ouvrir_fichier_chemin(const BasePartagee& base, const Chemin& corps) {
  // A path refused here never reaches avec_base.
  if (auto v = verifier_chemin_zarn(corps.chemin); !v) return reponse_erreur(v.error());
  auto r = avec_base(base, [&](Connexion& c) -> Resultat<std::pair<std::string, std::int64_t>> {
    auto octets = lire_fichier_borne(corps.chemin, TAILLE_MAX_FICHIER_ZARN);
    if (!octets) return Echec(octets.error());
    return ouvrir_octets_projet(c, *octets);
  });
  return repondre_ouverture(r);
}

ReponseHttp ouvrir_fichier_envoye(const BasePartagee& base, std::string_view corps) {
  return repondre_ouverture(avec_base(base, [&](Connexion& c) { return ouvrir_octets_projet(c, corps); }));
}

ReponseHttp telecharger_projet(const BasePartagee& base, std::int64_t manga_id) {
  auto r = avec_base(base, [&](Connexion& c) -> Resultat<std::pair<std::string, std::string>> {
    // Looks the manga up first, so that an unknown id gives the error of lire_manga before any
    // export work.
    if (auto m = lire_manga(c, manga_id); !m) return Echec(m.error());
    auto octets = exporter_projet(c, manga_id);
    if (!octets) return Echec(octets.error());
    // The title comes from the exported bytes themselves, so the file name agrees with the
    // manifest inside the file.
    auto manifeste = lire_manifeste_octets(*octets);
    if (!manifeste) return Echec(manifeste.error());
    return std::pair{std::move(manifeste->titre), std::move(*octets)};
  });
  if (!r) return reponse_erreur(r.error());
  ReponseHttp rep;
  rep.entetes.emplace_back("content-type", std::string(TYPE_FICHIER_ZARN));
  rep.entetes.emplace_back("content-disposition", disposition_telechargement(nom_fichier_telechargement(r->first)));
  rep.entetes.emplace_back("cache-control", "no-store");
  rep.corps = std::move(r->second);
  return rep;
}

namespace {

// The body {"chemin": text}; refusals as the JSON extractor gives them.
tl::expected<Chemin, ReponseHttp> corps_chemin(const http::Requete& r) {
  auto j = http::corps_json(r);
  if (!j) return tl::unexpected(std::move(j.error()));
  const std::string prefixe = "Failed to deserialize the JSON body into the target type: ";
  if (!j->is_object()) return tl::unexpected(http::refus_texte(422, prefixe + "expected an object"));
  // Only this key is looked up, so other keys in the object are ignored. A null value is present
  // but not a string, and gets the refusal for the wrong type.
  auto c = j->find("chemin");
  if (c == j->end()) return tl::unexpected(http::refus_texte(422, prefixe + "missing field `chemin`"));
  if (!c->is_string()) return tl::unexpected(http::refus_texte(422, prefixe + "`chemin`: expected a string"));
  return Chemin{c->get<std::string>()};
}

}  // namespace

void enregistrer_routes_fichier_zarn(http::Routeur& routeur, const BasePartagee& base) {
  using http::Methode;
  // The handlers capture base by value because they run after this function has returned, when its
  // reference argument may no longer be valid.
  routeur.ajouter(Methode::Get, "/api/mangas/{manga_id}/fichier-zarn", [base](const http::Requete& r) {
    auto id = http::entier_chemin(r, "manga_id");
    if (!id) return std::move(id.error());
    return telecharger_projet(base, *id);
  });
  routeur.ajouter(Methode::Post, "/api/fichier-zarn",
                  [base](const http::Requete& r) { return ouvrir_fichier_envoye(base, r.corps); });
  routeur.ajouter(Methode::Post, "/api/fichier-zarn/chemin", [base](const http::Requete& r) {
    auto c = corps_chemin(r);
    if (!c) return std::move(c.error());
    return ouvrir_fichier_chemin(base, *c);
  });
}

}  // namespace zarn
