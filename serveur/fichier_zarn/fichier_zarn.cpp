/*
 * Opens project files into the database and exports a manga as a named file, giving results that
 * hold no HTTP reply. ouvrir_fichier_chemin reads the bytes first and hands them to
 * ouvrir_octets_projet, which goes to the shared base only before and after preparing the import.
 * Exports use a connection from ouvrir_a_part instead. A path that leads to the database in
 * service gets its own refusal, both in the path check and in the read.
 */
#include "serveur/fichier_zarn/fichier_zarn.hpp"

#include <sys/stat.h>
#include <unicode/uchar.h>

#include <filesystem>

#include "noyau/base/lectures.hpp"
#include "noyau/fichier_exterieur.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "noyau/journal.hpp"
#include "types/json.hpp"
#include "types/url.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr const char* CIBLE = "zarn_serveur::fichier_zarn";

Erreur refus_base_vive() {
  return Erreur::refuse(
      "Ce fichier est la base de données de Zarn en service, pas un fichier de projet : il n'a pas été ouvert.");
}

bool est_espace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

}  // namespace

bool caractere_interdit(char32_t c) {
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*': return true;
    default: return false;
  }
}

// Replaces, collapses, trims, then cuts: "Nuit: tome 2..." becomes "Nuit  tome 2...", then "Nuit
// tome 2...", then "Nuit tome 2", before the extension is added.
std::string nom_fichier_telechargement(std::string_view titre) {
  std::u32string t = utf8::decoder(titre);
  for (auto& c : t)
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || caractere_interdit(c)) c = U' ';
  std::u32string s;
  std::size_t i = 0;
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
  // The order matters: trimming the dots can leave a space at either end, which the next two loops
  // remove.
  std::size_t debut = 0, fin = s.size();
  while (debut < fin && s[debut] == U'.') ++debut;
  while (fin > debut && s[fin - 1] == U'.') --fin;
  while (debut < fin && est_espace(s[debut])) ++debut;
  while (fin > debut && est_espace(s[fin - 1])) --fin;
  // 80 code points, so the UTF-8 name can be longer than 80 bytes.
  s = s.substr(debut, std::min<std::size_t>(fin - debut, 80));
  std::string nom;
  for (char32_t c : s) utf8::ajouter(nom, c);
  if (nom.empty()) nom = "projet";
  return nom + "." + std::string(EXTENSION_ZARN);
}

// The ASCII form puts one "_" for each code point outside its small set, so "Été 1" becomes "_t_
// 1"; the true name travels in filename*.
std::string disposition_telechargement(std::string_view nom) {
  std::string ascii;
  for (char32_t c : utf8::decoder(nom)) {
    const bool garde = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U' ' ||
                       c == U'.' || c == U'-' || c == U'_';
    ascii += garde ? static_cast<char>(c) : '_';
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoder_url(nom);
}

Resultat<void> verifier_chemin_zarn(const std::string& chemin, const std::filesystem::path& chemin_base) {
  const std::filesystem::path p(chemin);
  const std::string nom = p.filename().string();
  if (nom.empty() || nom == "..") return Echec(Erreur::introuvable());
  const auto point = nom.rfind('.');
  // rfind gives the last dot, so "a.b.c" is judged on "c", and a name with just a leading dot is
  // refused.
  if (point == std::string::npos || point == 0) return Echec(Erreur::introuvable());
  const std::string ext = nom.substr(point + 1);
  if (ext.size() != EXTENSION_ZARN.size()) return Echec(Erreur::introuvable());
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char ch = ext[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch != EXTENSION_ZARN[i]) return Echec(Erreur::introuvable());
  }
  // A path that cannot be looked at is not an existing file, as far as this route knows.
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0) return Echec(Erreur::introuvable());
  if (!S_ISREG(st.st_mode)) return Echec(Erreur::introuvable());
  // Comes before the size check, so a database over the limit is still named as the database and
  // not reported as a damaged file. It works on the stat result, not on the spelling of the path.
  if (est_fichier_de_la_base(st, chemin_base)) return Echec(refus_base_vive());
  if (static_cast<std::uint64_t>(st.st_size) > TAILLE_MAX_FICHIER_ZARN) return Echec(Erreur::fichier(ZARN_ABIME));
  return {};
}

Resultat<std::string> lire_fichier_borne(const std::string& chemin, const std::filesystem::path& chemin_base,
                                         std::uint64_t limite) {
  auto octets = lire_fichier_exterieur(chemin, chemin_base, limite);
  if (octets) return std::move(*octets);
  // Turns each read refusal into the error verifier_chemin_zarn gives for the same case, so a file
  // that changes between check and read is reported in the same terms.
  switch (octets.error()) {
    case RefusLecture::BaseVive: return Echec(refus_base_vive());
    case RefusLecture::TropGrand: return Echec(Erreur::fichier(ZARN_ABIME));
    case RefusLecture::Introuvable: break;
  }
  return Echec(Erreur::introuvable());
}

// Imports in three steps: read a reference from the base, prepare a copy from the bytes, attach
// that copy. preparer_import gets no connection and runs outside avec_base, so its work does not
// occupy the base. The base may change between the two avec_base calls, so the reference is a view
// from before the preparation.
Resultat<ProjetOuvert> ouvrir_octets_projet(const BasePartagee& base, std::string_view octets) {
  const auto reference = TRY(avec_base(base, [](Connexion& c) { return lire_reference_import(c); }));
  const auto copie = TRY(preparer_import(reference, octets));
  auto r = TRY(avec_base(base, [&](Connexion& c) { return attacher_import(c, copie); }));
  journal::info(CIBLE, "fichier .zarn ouvert : projet n° " + std::to_string(r.manga_id));
  // An image left empty does not fail the opening: it is logged here and also returned to the
  // caller.
  for (const auto& i : r.images_vides)
    journal::avert(CIBLE, "image du fichier refusée par le nettoyage : laissée vide",
                   {{"table", i.table}, {"id", std::to_string(i.id)}});
  return ProjetOuvert{r.manga_id, std::move(r.titre), std::move(r.images_vides)};
}

Resultat<ProjetOuvert> ouvrir_fichier_chemin(const BasePartagee& base, const std::string& chemin,
                                             const std::filesystem::path& chemin_base) {
  // The whole file is in memory before the shared base is used, so a slow disk does not hold it.
  auto octets = TRY(lire_fichier_borne(chemin, chemin_base, TAILLE_MAX_FICHIER_ZARN));
  return ouvrir_octets_projet(base, octets);
}

Resultat<ProjetExporte> exporter_projet_nomme(const BasePartagee& base, std::int64_t manga_id) {
  auto connexion = TRY(ouvrir_a_part(base));
  // c refers to what connexion holds, so connexion has to live until the export is done.
  Connexion& c = *connexion;
  // lire_manga is called directly on this connection, so an SQLite exception is turned into an
  // error here.
  try {
    TRY(lire_manga(c, manga_id));
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
  auto octets = TRY(exporter_projet(c, manga_id));
  auto manifeste = TRY(lire_manifeste_octets(octets));
  return ProjetExporte{nom_fichier_telechargement(manifeste.titre), std::move(octets)};
}

void champs_json(EcrivainJson& e, const ImageLaisseeVide& i) {
  e("table", i.table);
  e("id", i.id);
  e("nom", i.nom);
}

// The keys are spelled out, so renaming a member leaves the JSON unchanged.
void champs_json(EcrivainJson& e, const ProjetOuvert& p) {
  e("manga_id", p.manga_id);
  e("titre", p.titre);
  e("images_vides", p.images_vides);
}

}  // namespace zarn
