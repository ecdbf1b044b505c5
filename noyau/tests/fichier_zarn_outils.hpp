/*
 * Builds a valid project file and gives tests the means to change one chosen part of it.
 * remplir_projet fills a live database, ProjetExporte exports one of its projects into `bon`, and
 * a test sends `bon` through ouvrir_fichier, a change and refaire_fichier. Recomputed digests keep
 * the rebuilt file consistent, so a refusal comes from the change and not from a stale digest.
 * empreinte_live and TemporairePrive then show whether an import left a trace in the live file or
 * the temporary folder. Several helpers throw when a step of their own fails, which ends the test
 * before it judges a bad input.
 */
#pragma once
// Fixtures of the project-file tests: a live database with a rich project, the file's parts
// taken apart and put back together, and a fingerprint of the live database's bytes.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <zip.h>

#include "kit_test/repertoire.hpp"
#include "kit_test/zip.hpp"
#include "noyau/base/base.hpp"
#include "noyau/fichier_zarn/ecriture.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn::test {

// Only the eight signature bytes are real PNG; the rest is filler that depends on `graine`, so two
// seeds give different pictures. With 'a' (97), byte 8 is 97 + 8 * 7 = 153, and larger sums wrap
// in the cast to char. `taille` has to be at least 8, or resize cuts the signature.
inline std::string png(std::size_t taille, char graine) {
  std::string s = "\x89PNG\r\n\x1a\n";
  s.resize(taille);
  for (std::size_t i = 8; i < taille; ++i) s[i] = static_cast<char>(graine + i * 7);
  return s;
}

// `sql` has to be a single INSERT: the rowid belongs to the connection's last insert, so another
// statement would return an older id.
inline std::int64_t inserer(Connexion& c, const std::string& sql) {
  c.exec(sql);
  return c.getLastInsertRowid();
}

// A project with characters, a story skeleton, ideas, facts, a summary, images, an old map,
// a world map document and a power system; every JSON id and loose link set.
inline std::int64_t remplir_projet(Connexion& c, const std::string& titre, char graine = 'a') {
  SQLite::Statement m(c, "INSERT INTO manga (titre) VALUES (?1)");
  m.bind(1, titre);
  m.exec();
  const auto id = c.getLastInsertRowid();
  // Ids are pasted into the SQL as decimal text, while the title and the picture bytes are bound,
  // since those may hold quotes or zero bytes.
  const auto M = std::to_string(id);
  const auto hero =
      std::to_string(inserer(c, "INSERT INTO fiche (manga_id, genre, nom) VALUES (" + M + ", 'personnage', 'Aiko')"));
  const auto rival =
      std::to_string(inserer(c, "INSERT INTO fiche (manga_id, genre, nom) VALUES (" + M + ", 'personnage', 'Ren')"));
  const auto partie =
      std::to_string(inserer(c, "INSERT INTO partie (manga_id, rang, titre) VALUES (" + M + ", 1, 'Partie un')"));
  const auto arc = std::to_string(inserer(
      c, "INSERT INTO arc (manga_id, rang, titre, partie_id) VALUES (" + M + ", 1, 'Arc du port', " + partie + ")"));
  const auto ch1 =
      std::to_string(inserer(c, "INSERT INTO chapitre (arc_id, rang, titre) VALUES (" + arc + ", 1, 'Le départ')"));
  const auto ch2 =
      std::to_string(inserer(c, "INSERT INTO chapitre (arc_id, rang, titre) VALUES (" + arc + ", 2, 'La tempête')"));
  inserer(c, "INSERT INTO relation (manga_id, de, vers, nature, debut) VALUES (" + M + ", " + hero + ", " + rival +
                 ", 'rivaux', " + ch1 + ")");
  const auto scene =
      std::to_string(inserer(c, "INSERT INTO scene (manga_id, chapitre_id, rang, titre, texte) VALUES (" + M + ", " +
                                    ch2 + ", 1, 'Quai', 'Il pleut.')"));
  const auto idee = std::to_string(
      inserer(c, "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id, place, scene_id) VALUES (" + M +
                     ", 'Une cicatrice', 'auteur', 'carnet', " + hero + ", 'scene', " + scene + ")"));
  // This idea has no sheet, place or scene, so the optional links of the table are also covered
  // when empty.
  inserer(c, "INSERT INTO idee (manga_id, texte, origine, statut) VALUES (" + M + ", 'Un orage', 'auteur', 'canon')");
  inserer(c, "INSERT INTO fait (manga_id, classe, texte, origine, statut, source_genre, source_id) VALUES (" + M +
                 ", 'personnages', 'Aiko a peur', 'auteur', 'canon', 'chapitre', " + ch2 + ")");
  // Source 77 comes without a source_genre, so the row does not say which table the number points
  // into.
  inserer(c, "INSERT INTO fait (manga_id, classe, texte, origine, statut, source_id) VALUES (" + M +
                 ", 'monde', 'La mer monte', 'auteur', 'canon', 77)");
  inserer(c, "INSERT INTO resume (manga_id, fiche_id, texte, idees, idee_max) VALUES (" + M + ", " + hero +
                 ", 'Aiko grandit', 1, " + idee + ")");
  SQLite::Statement carte(
      c, "INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, 'Vieille carte', 'image/png', ?2)");
  carte.bind(1, id);
  const auto octets_carte = png(3000, graine);
  carte.bind(2, octets_carte.data(), static_cast<int>(octets_carte.size()));
  carte.exec();
  const auto id_carte = std::to_string(c.getLastInsertRowid());
  inserer(c, "INSERT INTO epingle (carte_id, x, y, fiche_id, libelle) VALUES (" + id_carte + ", 0.5, 0.25, " + hero +
                 ", 'Port')");
  SQLite::Statement image(c,
                          "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                          "VALUES (?1, ?2, 'image/png', 800, 600, 'import', ?3)");
  image.bind(1, id);
  image.bind(2, "fond");
  // The next seed makes these bytes differ from the old map's, so a mix-up of the two pictures
  // would show.
  const auto octets_image = png(5000, static_cast<char>(graine + 1));
  image.bind(3, octets_image.data(), static_cast<int>(octets_image.size()));
  image.exec();
  const auto id_image = std::to_string(c.getLastInsertRowid());
  const auto ville = std::to_string(
      inserer(c, "INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (" + M + ", 'lieu', 'Port-Brume')"));
  // The JSON mixes live links with gaps: `ville` is used in a zone and a landmark, one zone has no
  // fiche_id, the style is null, and the path points at 424242, which no row inserted here has.
  inserer(c, "INSERT INTO lore_carte (manga_id, donnees) VALUES (" + M + ", '{\"largeur\": 800, \"fond\": " + id_carte +
                 ", \"image\": " + id_image + ", \"style\": null, \"zones\": [{\"nom\": \"Baie\", \"fiche_id\": " +
                 ville + "}, {\"nom\": \"Large\"}], \"reperes\": [{\"nom\": \"Phare\", \"fiche_id\": " + ville +
                 ", \"x\": 0.5}], \"chemins\": [{\"fiche_id\": 424242}]}')");
  const auto systeme = std::to_string(inserer(c, "INSERT INTO pouvoir_systeme (manga_id, nom, donnees) VALUES (" + M +
                                                     ", 'Souffle', '{\"lore_id\": " + ville + "}')"));
  const auto branche = std::to_string(inserer(c, "INSERT INTO pouvoir_branche (systeme_id) VALUES (" + systeme + ")"));
  inserer(c, "INSERT INTO pouvoir_technique (systeme_id, donnees) VALUES (" + systeme + ", '{\"branche_id\": " +
                 branche + ", \"vue_au\": " + ch1 + ", \"decide_au\": null, \"nom\": \"Vague\"}')");
  // One step names a chapter and the other holds null, so a rewrite of ids has to cope with both.
  inserer(c, "INSERT INTO pouvoir_utilisateur (systeme_id, fiche_id, donnees) VALUES (" + systeme + ", " + hero +
                 ", '{\"montees\": [{\"chapitre\": " + ch2 + "}, {\"chapitre\": null}]}')");
  SQLite::Statement rubrique(c, "INSERT INTO pouvoir_rubrique (systeme_id, nom, image) VALUES (?1, 'Eau', ?2)");
  rubrique.bind(1, static_cast<std::int64_t>(std::stoll(systeme)));
  const std::string jpeg = "\xFF\xD8\xFF\xE0jpeg-data";
  rubrique.bind(2, jpeg.data(), static_cast<int>(jpeg.size()));
  rubrique.exec();
  // The last rowid is read while the string is being built, before this insert runs, so it is
  // still the id of the rubrique above. X'' is an empty picture, which differs from NULL.
  inserer(c, "INSERT INTO pouvoir_fiche (systeme_id, rubrique_id, nom, fiche_id, image) VALUES (" + systeme + ", " +
                 std::to_string(c.getLastInsertRowid()) + ", 'Marée', " + hero + ", X'')");
  return id;
}

// The file taken apart: manifest and entries by name.
struct FichierOuvert {
  // refaire_fichier writes this parsed manifest; the raw manifest text also sits in `entrees`, but
  // changing it there has no effect on the rebuilt file.
  Manifeste manifeste;
  std::map<std::string, std::string> entrees;
};

inline FichierOuvert ouvrir_fichier(const std::string& octets) {
  FichierOuvert f;
  auto a = ouvrir_archive(octets);
  if (!a) throw std::runtime_error("archive illisible");
  zip_t* za = a->poignee();
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    // The raw flag returns the name as stored, without conversion to another encoding.
    const std::string nom = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    auto e = lire_entree_zip(*a, nom, BUDGET_LECTURE);
    if (!e) throw std::runtime_error("entrée illisible : " + nom);
    f.entrees[nom] = *e;
  }
  auto m = lire_manifeste(*a);
  if (!m) throw std::runtime_error("manifeste illisible");
  f.manifeste = *m;
  return f;
}

// Rebuilt from parts; the digests are recomputed unless asked otherwise.
inline std::string refaire_fichier(FichierOuvert f, bool recalculer = true) {
  // `f` is a copy, so the caller's parts keep their digests. Recomputing sets the digest of each
  // entry present but removes nothing: a listed name whose entry is gone stays listed.
  std::vector<std::pair<std::string, std::string>> images;
  for (const auto& [nom, octets] : f.entrees) {
    if (nom == ENTREE_MANIFESTE || nom == ENTREE_PROJET) continue;
    images.emplace_back(nom, octets);
    if (recalculer) f.manifeste.fichiers[nom] = empreinte_hex(octets);
  }
  if (recalculer)
    f.manifeste.fichiers[std::string(ENTREE_PROJET)] = empreinte_hex(f.entrees[std::string(ENTREE_PROJET)]);
  auto z = ecrire_zip_projet(f.manifeste, f.entrees[std::string(ENTREE_PROJET)], images);
  if (!z) throw std::runtime_error("écriture impossible");
  return *z;
}

// The whole file, read in one go (some are hundreds of megabytes).
inline std::string lire_octets(const std::filesystem::path& p) {
  // The buffer is sized first and filled by one read; file_size throws if the file is missing.
  std::ifstream f(p, std::ios::binary);
  std::string octets(std::filesystem::file_size(p), '\0');
  f.read(octets.data(), static_cast<std::streamsize>(octets.size()));
  return octets;
}

// Runs SQL on the file's database (foreign keys off, as a hand-made file would be).
inline std::string modifier_base(const std::string& base, const std::string& sql) {
  // Declared first, so the folder outlives the database and the final read, then goes away with
  // its contents before a test looks for leftovers.
  RepertoireTemporaire d;
  const auto chemin = d.chemin() / "p.sqlite";
  { std::ofstream(chemin, std::ios::binary) << base; }
  {
    // The inner blocks matter: the stream has to be flushed before SQLite opens the file, and the
    // database closed before its bytes are read. Leaving WAL mode keeps the result in one file.
    SQLite::Database db(chemin.string(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA journal_mode = DELETE");
    // A throw-away file: no need to wait for the disk (some cases write hundreds of megabytes).
    db.exec("PRAGMA synchronous = OFF");
    db.exec(sql);
  }
  return lire_octets(chemin);
}

// The live database's bytes after a full checkpoint.
inline std::string empreinte_live(const BasePartagee& base, const std::filesystem::path& fichier) {
  // Without the checkpoint, committed pages could still sit in the -wal file, and the digest of
  // the main file would miss them. `fichier` must be the file `base` has open.
  auto r = avec_base(base, [](Connexion& c) { c.exec("PRAGMA wal_checkpoint(TRUNCATE)"); });
  if (!r) throw std::runtime_error("checkpoint");
  return empreinte_hex(lire_octets(fichier));
}

// TMPDIR pointed at a private folder for the test, so that leftovers show.
class TemporairePrive {
 public:
  TemporairePrive() {
    // The old value is copied, because setenv may invalidate the pointer getenv returned.
    if (const char* t = std::getenv("TMPDIR")) ancien_ = t;
    ::setenv("TMPDIR", dossier_.chemin().c_str(), 1);
  }
  ~TemporairePrive() {
    // Restored before `dossier_` is destroyed, so TMPDIR does not point at a deleted folder.
    if (ancien_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", ancien_.c_str(), 1);
  }
  // Names left in the folder, "" when it is empty.
  std::string reste() const {
    std::string s;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dossier_.chemin())) s += e.path().string() + " ";
    return s;
  }
  bool vide() const { return reste().empty(); }

 private:
  RepertoireTemporaire dossier_;
  std::string ancien_;
};

// A live database holding two projects, one of them exported into `bon`.
class ProjetExporte : public ::testing::Test {
 protected:
  // "Autre" goes in first, so the exported project and its picture both have id 2; the tests' SQL
  // and entry names rely on that.
  void SetUp() override {
    auto c = base_en_version(fichier_live, VERSION_SCHEMA);
    remplir_projet(*c, "Autre");
    manga = remplir_projet(*c, "Le projet");
    auto e = exporter_projet(*c, manga);
    ASSERT_TRUE(e.has_value());
    bon = *e;
    // The first connection is closed before ouvrir_base opens the same file.
    c.reset();
    auto b = ouvrir_base(dossier.chemin());
    ASSERT_TRUE(b.has_value());
    live = *b;
  }

  Resultat<ProjetImporte> importer(const std::string& octets, std::uint64_t budget = BUDGET_LECTURE) {
    return avec_base(live, [&](Connexion& c) { return importer_projet(c, octets, budget); });
  }

  // The order of these members counts: `fichier_live` reads `dossier`, which exists before TMPDIR
  // changes. Destruction runs backwards, so `live` goes before its folder is deleted.
  RepertoireTemporaire dossier;
  TemporairePrive tmp;
  std::filesystem::path fichier_live = dossier.chemin() / FICHIER_BASE;
  BasePartagee live;
  std::int64_t manga = 0;
  std::string bon;
};

// The file with its database changed by `sql`.
inline std::string avec_base_modifiee(const std::string& bon, const std::string& sql) {
  auto f = ouvrir_fichier(bon);
  f.entrees["projet.sqlite"] = modifier_base(f.entrees["projet.sqlite"], sql);
  return refaire_fichier(f);
}

// SQL that adds to a project file's database ideas of 15 MiB each (below LIGNE_MAX_PROJET), as
// many as take all its rows past TEXTE_MAX_PROJET: deflate packs them a thousand to one.
inline std::string idees_longues_au_dela_du_projet() {
  // Dividing rounds down, so adding one always passes the bound: for a bound of 100 MiB, 100 / 15
  // gives 6, and 7 ideas make 105 MiB. SQLite's printf repeats the character, which keeps the SQL
  // itself short.
  constexpr std::uint64_t taille = 15ull << 20;
  static_assert(taille < LIGNE_MAX_PROJET);
  const auto nombre = std::to_string(TEXTE_MAX_PROJET / taille + 1);
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + nombre +
         ") INSERT INTO idee (manga_id, texte, origine, statut) SELECT (SELECT min(id) FROM manga), printf('%.*c', " +
         std::to_string(taille) + ", 'x'), 'auteur', 'canon' FROM n";
}

}  // namespace zarn::test
