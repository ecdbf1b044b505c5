#include "noyau/fichier_zarn/import.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/base/migrations.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/fichier_zarn/copie.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "types/image.hpp"
#include "types/image_svg.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn {

namespace {

Echec abime() { return Echec(Erreur::fichier(ZARN_ABIME)); }
Echec recent() { return Echec(Erreur::fichier(ZARN_RECENT)); }

struct ReferenceJson {
  const char* table;
  const char* colonne;
  const char* chemin;
  const char* cible;
};

// Ids kept inside JSON documents instead of columns.
constexpr ReferenceJson REFERENCES_JSON[] = {
    {"lore_carte", "donnees", "fond", "carte"},
    {"lore_carte", "donnees", "image", "lore_image"},
    {"lore_carte", "donnees", "style", "lore_image"},
    {"lore_carte", "donnees", "zones[].fiche_id", "lore_fiche"},
    {"lore_carte", "donnees", "reperes[].fiche_id", "lore_fiche"},
    {"lore_carte", "donnees", "chemins[].fiche_id", "lore_fiche"},
    {"pouvoir_systeme", "donnees", "lore_id", "lore_fiche"},
    {"pouvoir_technique", "donnees", "branche_id", "pouvoir_branche"},
    {"pouvoir_technique", "donnees", "vue_au", "chapitre"},
    {"pouvoir_technique", "donnees", "decide_au", "chapitre"},
    {"pouvoir_utilisateur", "donnees", "montees[].chapitre", "chapitre"},
};

// Ids held in plain columns without a foreign key. They follow their target's shift, and
// are emptied when they point at no row of this import (never at another project's row).
struct LienLibre {
  const char* table;
  const char* colonne;
  const char* cible;
};
constexpr LienLibre LIENS_LIBRES[] = {{"idee", "scene_id", "scene"}};

bool nom_sql_sur(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_')) return false;
  return true;
}

std::vector<std::string> decouper(std::string_view chemin) {
  std::vector<std::string> segments;
  std::size_t debut = 0;
  for (;;) {
    auto p = chemin.find('.', debut);
    segments.emplace_back(chemin.substr(debut, p == std::string_view::npos ? std::string_view::npos : p - debut));
    if (p == std::string_view::npos) break;
    debut = p + 1;
  }
  return segments;
}

std::optional<std::int64_t> decalage_de(const Decalages& d, std::string_view table) {
  auto it = d.find(table);
  if (it == d.end()) return std::nullopt;
  return it->second;
}

std::string expressions_copie(const TableProjet& t, const Decalages& decalages) {
  std::string s;
  for (const auto& col : t.colonnes) {
    std::string e;
    const std::pair<std::string, std::string>* cle = nullptr;
    for (const auto& ce : t.cles_etrangeres)
      if (ce.first == col) {
        cle = &ce;
        break;
      }
    if (cle) {
      e = expression_decalee(decalages, cle->second, col);
    } else if (t.cle_primaire && *t.cle_primaire == col) {
      e = expression_decalee(decalages, t.nom, col);
    } else if (t.nom == "fait" && col == "source_id") {
      e = "CASE \"source_genre\"";
      for (const auto& [table, decalage] : decalages)
        e += " WHEN '" + table + "' THEN \"source_id\" + " + std::to_string(decalage);
      e += " ELSE \"source_id\" END";
    } else if (t.nom == "resume" && col == "idee_max" && decalage_de(decalages, "idee")) {
      // The newest idea a summary covered: it must keep naming the same idea.
      e = "CASE WHEN \"idee_max\" > 0 THEN \"idee_max\" + " + std::to_string(*decalage_de(decalages, "idee")) +
          " ELSE \"idee_max\" END";
    } else {
      e = guillemets(col);
      for (const auto& l : LIENS_LIBRES)
        if (t.nom == l.table && col == l.colonne) e = expression_decalee(decalages, l.cible, col);
    }
    if (!s.empty()) s += ", ";
    s += e;
  }
  return s;
}

Resultat<std::int64_t> lire_entier(Connexion& c, const std::string& sql) {
  SQLite::Statement st(c, sql);
  if (!st.executeStep()) return Echec(Erreur::interne("aucune ligne : " + sql));
  return lire_ligne_seule<std::int64_t>(st);
}

// The file's database written as the archive hands it over, never held whole: a new private file,
// its first write error kept and said at the end.
class FichierNeuf {
 public:
  explicit FichierNeuf(const std::filesystem::path& chemin)
      : fd_(::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)),
        erreur_(fd_ < 0 ? errno : 0) {}
  ~FichierNeuf() {
    if (fd_ >= 0) ::close(fd_);
  }
  FichierNeuf(const FichierNeuf&) = delete;
  FichierNeuf& operator=(const FichierNeuf&) = delete;

  void ecrire(const char* octets, std::size_t n) {
    while (n > 0 && erreur_ == 0) {
      const ssize_t fait = ::write(fd_, octets, n);
      if (fait < 0) {
        if (errno != EINTR) erreur_ = errno;
        continue;
      }
      octets += fait;
      n -= static_cast<std::size_t>(fait);
    }
  }

  Resultat<void> fermer() {
    if (fd_ >= 0 && ::close(fd_) != 0 && erreur_ == 0) erreur_ = errno;
    fd_ = -1;
    if (erreur_ != 0) return Echec(Erreur::interne(std::strerror(erreur_)));
    return {};
  }

 private:
  int fd_;
  int erreur_;
};

// The largest row (a table's or an index's entry, with all its columns) of the file's database
// and all its rows together, from its pages' headers: nothing is loaded, however long the rows.
struct TaillesLignes {
  std::uint64_t plus_grande = 0;
  std::uint64_t total = 0;
};
Resultat<TaillesLignes> tailles_lignes(Connexion& t) {
  SQLite::Statement st(t, "SELECT coalesce(max(mx_payload), 0), coalesce(sum(payload), 0) FROM dbstat('main', 1)");
  if (!st.executeStep()) return abime();
  const auto [plus_grande, total] = TRY((lire_ligne<std::int64_t, std::int64_t>(st)));
  const auto positif = [](std::int64_t n) { return n < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(n); };
  return TaillesLignes{positif(plus_grande), positif(total)};
}

// Every row of a pragma, columns from `premiere` on, as one text.
std::string lignes(Connexion& c, const std::string& requete, int premiere = 0) {
  SQLite::Statement st(c, requete);
  std::string s;
  while (st.executeStep()) {
    for (int i = premiere; i < st.getColumnCount(); ++i) {
      auto col = st.getColumn(i);
      s += col.isNull() ? std::string("\x01") : col.getString();
      s += '\x1f';
    }
    s += '\x1e';
  }
  return s;
}

// Runs of white space outside quoted text and names become one space.
std::string plier_blancs(std::string_view sql) {
  std::string s;
  char guillemet = 0;
  bool blanc = false;
  for (char c : sql) {
    if (guillemet) {
      s += c;
      if (c == guillemet) guillemet = 0;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      blanc = true;
      continue;
    }
    if (blanc && !s.empty()) s += ' ';
    blanc = false;
    if (c == '\'' || c == '"' || c == '`')
      guillemet = c;
    else if (c == '[')
      guillemet = ']';
    s += c;
  }
  return s;
}

bool virtuelle(std::string_view sql) {
  std::string debut;
  for (char c : plier_blancs(sql).substr(0, 14))
    debut += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return debut == "CREATE VIRTUAL";
}

Resultat<SchemaBase> lire_schema(Connexion& c, const char* base) {
  std::vector<std::tuple<std::string, std::string, std::string, TexteNul>> objets;
  {
    SQLite::Statement st(c, std::string("SELECT type, name, tbl_name, sql FROM ") + base + ".sqlite_master");
    while (st.executeStep()) objets.push_back(TRY(lire_ligne<std::string, std::string, std::string, TexteNul>(st)));
  }
  const std::string prefixe = std::string("PRAGMA ") + base + ".";
  SchemaBase s;
  for (const auto& [type, nom, table, sql] : objets) {
    if (nom.starts_with("sqlite_stat")) continue;
    std::string d;
    if (type == "table" && !(sql && virtuelle(*sql))) {
      // table_list without its schema column: type, columns, WITHOUT ROWID, STRICT.
      d = lignes(c, prefixe + "table_list(" + identifiant_sql(nom) + ")", 2) + "|" +
          lignes(c, prefixe + "table_xinfo(" + identifiant_sql(nom) + ")") + "|" +
          lignes(c, prefixe + "foreign_key_list(" + identifiant_sql(nom) + ")");
    } else if (type == "index") {
      bool partiel = false;
      SQLite::Statement st(c, prefixe + "index_list(" + identifiant_sql(table) + ")");
      while (st.executeStep())
        if (st.getColumn("name").getString() == nom) {
          d = st.getColumn("unique").getString() + "," + st.getColumn("origin").getString();
          partiel = st.getColumn("partial").getInt() != 0;
        }
      d += "|" + lignes(c, prefixe + "index_xinfo(" + identifiant_sql(nom) + ")");
      // A partial index's condition shows only in its text.
      if (partiel && sql) d += "|" + plier_blancs(*sql);
    } else {
      d = sql ? plier_blancs(*sql) : std::string("\x01");
    }
    s.emplace(nom, ObjetSchema{type, table, std::move(d)});
  }
  return s;
}

// Every object of the file's schema is one of ours, the same.
bool schema_inclus(const SchemaBase& sien, const SchemaBase& notre) {
  for (const auto& [nom, objet] : sien) {
    auto it = notre.find(nom);
    if (it == notre.end() || !(it->second == objet)) return false;
  }
  return true;
}

// Our own schema at an older version, made once per version by running the migrations on
// an empty file.
Resultat<SchemaBase> schema_de_version(std::int64_t version) {
  static std::mutex verrou;
  static std::map<std::int64_t, SchemaBase> faits;
  std::lock_guard garde(verrou);
  if (auto it = faits.find(version); it != faits.end()) return it->second;
  if (version < 0 || version > static_cast<std::int64_t>(liste_migrations().size())) return abime();
  auto temporaire = TRY(chemin_base_temporaire());
  auto c = TRY(ouvrir_connexion(temporaire.chemin()));
  TRY(executer_migrations(*c, std::span(liste_migrations()).first(static_cast<std::size_t>(version))));
  return faits[version] = TRY(lire_schema(*c, "main"));
}

// Checks that make a crafted file unable to reach the author's other projects, on the
// migrated copy: its schema is part of ours (no view, trigger or altered table of its
// own), every reference holds inside the file, and no key or reference is 0 or below
// (shifted by an offset, such a value would land on an existing row).
bool copie_saine(const SchemaBase& live, Connexion& t, const std::vector<TableProjet>& plan) {
  const auto lu = lire_schema(t, "main");
  if (!lu) return false;
  const SchemaBase& sien = *lu;
  if (!schema_inclus(sien, live)) return false;
  for (const auto& table : plan) {
    auto objet = sien.find(table.nom);
    if (objet == sien.end() || objet->second.type != "table") return false;
    {
      SQLite::Statement st(t, "PRAGMA foreign_key_check(" + guillemets(table.nom) + ")");
      if (st.executeStep()) return false;
    }
    std::vector<std::string> ids;
    if (table.cle_primaire) ids.push_back(*table.cle_primaire);
    for (const auto& [col, parent] : table.cles_etrangeres) ids.push_back(col);
    for (const auto& l : LIENS_LIBRES)
      if (table.nom == l.table) ids.push_back(l.colonne);
    if (ids.empty()) continue;
    std::string condition;
    for (const auto& col : ids) condition += (condition.empty() ? "" : " OR ") + guillemets(col) + " <= 0";
    SQLite::Statement st(t, "SELECT 1 FROM " + guillemets(table.nom) + " WHERE " + condition + " LIMIT 1");
    if (st.executeStep()) return false;
  }
  return true;
}

// Images of the columns that the export takes out (a planned table's BLOB column with an
// INTEGER key) can go straight into the live rows once copied, when the file is at the live
// version: the same end, without writing every image twice more through the temporary
// database. Only checked here: the row must exist, as the UPDATE would require.
bool images_directes(const std::vector<ImageProjet>& images, const std::vector<TableProjet>& plan) {
  for (const auto& im : images) {
    const TableProjet* t = trouver_table(plan, im.table);
    if (!t || !t->cle_primaire ||
        std::find(t->colonnes_blob.begin(), t->colonnes_blob.end(), im.colonne) == t->colonnes_blob.end())
      return false;
  }
  return true;
}

// The pictures a project keeps: every BLOB column holds one. SVG is allowed only where Zarn itself
// stores it (world pictures); anything that is no picture could become a page of the studio's
// origin when served, so the whole file is refused.
bool image_admise(std::string_view table, std::string_view colonne, std::string_view debut) {
  const auto genre = reconnaitre_image(debut);
  if (!genre) return false;
  return *genre != GenreImage::Svg || (table == "lore_image" && colonne == "image");
}

// The pictures left inside the copy (after the migrations) and those that go straight from the
// archive to the live rows. An empty value holds no picture: nothing is ever served from it.
bool images_admises(Connexion& t, const std::vector<TableProjet>& plan, const std::vector<ImageProjet>& directes) {
  for (const auto& table : plan)
    for (const auto& colonne : table.colonnes_blob) {
      SQLite::Statement st(t, "SELECT substr(CAST(" + guillemets(colonne) + " AS BLOB), 1, " +
                                  std::to_string(TETE_IMAGE) + ") FROM " + guillemets(table.nom) +
                                  " WHERE length(CAST(" + guillemets(colonne) + " AS BLOB)) > 0");
      while (st.executeStep()) {
        const auto debut = lire_ligne_seule<OctetsBlob>(st);
        if (!debut || !image_admise(table.nom, colonne, debut->octets)) return false;
      }
    }
  for (const auto& im : directes)
    if (im.taille > 0 && !image_admise(im.table, im.colonne, im.debut)) return false;
  return true;
}

Resultat<void> verifier_lignes_images(Connexion& t, const std::vector<ImageProjet>& images) {
  for (const auto& im : images) {
    SQLite::Statement st(t, "SELECT count(*) FROM " + guillemets(im.table) + " WHERE rowid = ?1");
    st.bind(1, static_cast<std::int64_t>(im.id));
    if (!st.executeStep() || TRY(lire_ligne_seule<std::int64_t>(st)) != 1) return abime();
  }
  return {};
}

// One image entry read again from the archive into a buffer kept across images.
bool relire_image(const ArchiveZip& archive, const ImageProjet& im, std::string& tampon) {
  tampon.clear();
  auto lu = lire_entree_zip_morceaux(archive, im.entree, im.taille,
                                     [&](const char* d, std::size_t n) { tampon.append(d, n); });
  return lu && *lu == im.taille;
}

// Puts the images back into the file's own database, before its migrations.
Resultat<void> remettre_images(Connexion& t, const ArchiveZip& archive, const std::vector<ImageProjet>& images) {
  std::string octets;
  for (const auto& im : images) {
    if (!relire_image(archive, im, octets)) return abime();
    try {
      SQLite::Statement st(
          t, "UPDATE " + guillemets(im.table) + " SET " + guillemets(im.colonne) + " = ?1 WHERE rowid = ?2");
      st.bindNoCopy(1, static_cast<const void*>(octets.data()), static_cast<int>(octets.size()));
      st.bind(2, static_cast<std::int64_t>(im.id));
      if (st.exec() != 1) return abime();
    } catch (const SQLite::Exception&) {
      return abime();
    }
  }
  return {};
}

// Stage 2: the file's database in a private temporary file, checked and migrated.
Resultat<void> preparer_copie(const ReferenceImport& live, const BaseTemporaire& temporaire, const ArchiveZip& archive,
                              const std::vector<ImageProjet>& images, const Manifeste& manifeste, bool directes) {
  const std::int64_t version_live = live.version;
  auto ouverte = ouvrir_connexion(temporaire.chemin(), Confiance::FichierEtranger);
  if (!ouverte) return abime();
  Connexion& t = **ouverte;
  try {
    t.exec("PRAGMA cell_size_check = ON");
    // References are checked once, whole, after the migrations (foreign_key_check).
    t.exec("PRAGMA foreign_keys = OFF");
    // A throw-away copy: no need to wait for the disk.
    t.exec("PRAGMA synchronous = OFF");
    // Before any value is read (the integrity check reads those its constraints name): a row
    // larger than the studio writes, or rows larger together than a project it is built for, are
    // refused unread.
    const auto tailles = TRY(tailles_lignes(t));
    if (tailles.plus_grande > LIGNE_MAX_PROJET || tailles.total > TEXTE_MAX_PROJET) return abime();
    {
      SQLite::Statement st(t, "PRAGMA integrity_check");
      if (!st.executeStep() || TRY(lire_ligne_seule<std::string_view>(st)) != "ok") return abime();
    }
    auto v = version_schema_main(t);
    if (!v) return abime();
    if (*v > version_live) return recent();
    if (*v != manifeste.schema) return abime();
    // Until its schema is known to be ours at its version, the file runs without trust: its
    // triggers and views can call nothing unsafe. After that, our own triggers (the search
    // index) may run during the images' return and the migrations.
    SchemaBase ancienne;
    if (*v != version_live) ancienne = TRY(schema_de_version(*v));
    const auto sien = lire_schema(t, "main");
    if (!sien || !schema_inclus(*sien, *v == version_live ? live.schema : ancienne)) return abime();
    if (sqlite3_db_config(t.poignee(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 1, nullptr) != SQLITE_OK) return abime();
    TRY(directes ? verifier_lignes_images(t, images) : remettre_images(t, archive, images));
    if (auto m = migrer(t); !m) return abime();
    {
      SQLite::Statement st(t, "SELECT count(*) FROM manga");
      if (!st.executeStep() || TRY(lire_ligne_seule<std::int64_t>(st)) != 1) return abime();
    }
    if (!copie_saine(live.schema, t, live.plan)) return abime();
    if (!images_admises(t, live.plan, directes ? images : std::vector<ImageProjet>{})) return abime();
  } catch (const SQLite::Exception&) {
    return abime();
  }
  return {};
}

// The world pictures of this import that are SVG, written again as drawing only: one that an
// older Zarn kept with a script would otherwise run when opened as a page. One the cleaner refuses
// (an older version stored it as it came) is left empty, as a receive leaves it, and named: the
// rest of the project comes in all the same. Heads first, so that only SVG pictures are read whole.
Resultat<std::vector<ImageLaisseeVide>> assainir_svg_importes(Connexion& c, std::int64_t decalage) {
  std::vector<std::int64_t> svg;
  {
    SQLite::Statement st(
        c, "SELECT id, substr(image, 1, " + std::to_string(TETE_IMAGE) + ") FROM main.lore_image WHERE id > ?1");
    st.bind(1, decalage);
    while (st.executeStep()) {
      auto [id, tete] = TRY((lire_ligne<std::int64_t, OctetsBlob>(st)));
      if (reconnaitre_image(tete.octets) == GenreImage::Svg) svg.push_back(id);
    }
  }
  std::vector<ImageLaisseeVide> vides;
  for (const auto id : svg) {
    SQLite::Statement st(c, "SELECT image, nom FROM main.lore_image WHERE id = ?1");
    st.bind(1, id);
    if (!st.executeStep()) return abime();
    auto [octets, nom] = TRY((lire_ligne<OctetsBlob, std::string>(st)));
    std::string propre;
    if (auto lu = assainir_svg(octets.octets)) {
      propre = std::move(*lu);
    } else {
      propre = std::string(SVG_VIDE);
      vides.push_back({"lore_image", id, std::move(nom)});
    }
    SQLite::Statement maj(c, "UPDATE main.lore_image SET image = ?1 WHERE id = ?2");
    maj.bindNoCopy(1, static_cast<const void*>(propre.data()), static_cast<int>(propre.size()));
    maj.bind(2, id);
    maj.exec();
  }
  return vides;
}

// The emblems of this import written again as a save here would write them, their picture cleaned.
void nettoyer_emblemes_importes(Connexion& c, const Decalages& decalages) {
  for (const auto& [table, colonne] : COLONNES_EMBLEMES) {
    const auto decalage = decalage_de(decalages, table);
    if (!decalage) continue;
    std::vector<std::pair<std::int64_t, std::string>> propres;
    {
      SQLite::Statement st(
          c, "SELECT rowid, " + guillemets(colonne) + " FROM main." + guillemets(table) + " WHERE rowid > ?1");
      st.bind(1, *decalage);
      while (st.executeStep())
        if (!st.getColumn(1).isNull())
          if (auto propre = texte_embleme_nettoye(table, colonne, st.getColumn(1).getString()))
            propres.emplace_back(st.getColumn(0).getInt64(), std::move(*propre));
    }
    SQLite::Statement maj(
        c, "UPDATE main." + guillemets(table) + " SET " + guillemets(colonne) + " = ?1 WHERE rowid = ?2");
    for (const auto& [rowid, texte] : propres) {
      maj.reset();
      maj.bind(1, texte);
      maj.bind(2, rowid);
      maj.exec();
    }
  }
}

// Stage 3, inside the live transaction.
Resultat<ProjetImporte> copier_dans_live(Connexion& c, const std::vector<TableProjet>& plan, Manifeste manifeste,
                                         const ArchiveZip& archive, const std::vector<ImageProjet>& directes) {
  // IMMEDIATE: the import reads the live keys, then writes; a read lock upgraded later would
  // fail at once when another connection writes, instead of waiting the busy time-out.
  TransactionEcriture tx(c);
  c.exec("PRAGMA defer_foreign_keys = ON");
  Decalages decalages;
  for (const auto& t : plan)
    if (t.cle_primaire)
      decalages[t.nom] = TRY(lire_entier(
          c, "SELECT COALESCE(MAX(" + guillemets(*t.cle_primaire) + "), 0) FROM main." + guillemets(t.nom)));
  for (const auto& t : plan) {
    SQLite::Statement st(c, "INSERT INTO main." + guillemets(t.nom) + " (" + liste_colonnes(t.colonnes) + ") SELECT " +
                                expressions_copie(t, decalages) + " FROM kx." + guillemets(t.nom) + " ORDER BY rowid");
    st.exec();
  }

  {
    std::string octets;
    for (const auto& im : directes) {
      // The archive was read and checked whole before; reading it again cannot differ.
      if (!relire_image(archive, im, octets)) return Echec(Erreur::interne("image illisible : " + im.entree));
      SQLite::Statement st(
          c, "UPDATE main." + guillemets(im.table) + " SET " + guillemets(im.colonne) + " = ?1 WHERE rowid = ?2");
      st.bindNoCopy(1, static_cast<const void*>(octets.data()), static_cast<int>(octets.size()));
      st.bind(2, im.id + decalages.at(im.table));
      if (st.exec() != 1) return Echec(Erreur::interne("image sans ligne : " + im.entree));
    }
  }

  std::vector<ImageLaisseeVide> images_vides;
  if (auto d = decalage_de(decalages, "lore_image")) images_vides = TRY(assainir_svg_importes(c, *d));
  nettoyer_emblemes_importes(c, decalages);

  auto cle_de = [&](std::string_view table) {
    const TableProjet* t = trouver_table(plan, table);
    return guillemets(t && t->cle_primaire ? *t->cle_primaire : "rowid");
  };
  // A row of this import: shifted past the offset and present.
  auto ligne_importee = [&](std::string_view table, const std::string& valeur) {
    auto d = decalage_de(decalages, table);
    if (!d) return std::string("0");
    const std::string cle = cle_de(table);
    return "EXISTS (SELECT 1 FROM main." + guillemets(table) + " WHERE " + cle + " = " + valeur + " AND " + cle +
           " > " + std::to_string(*d) + ")";
  };
  for (const auto& l : LIENS_LIBRES) {
    auto d = decalage_de(decalages, l.table);
    if (!d) continue;
    c.exec("UPDATE main." + guillemets(l.table) + " SET " + guillemets(l.colonne) + " = NULL WHERE " + cle_de(l.table) +
           " > " + std::to_string(*d) + " AND " + guillemets(l.colonne) + " IS NOT NULL AND NOT " +
           ligne_importee(l.cible, "main." + guillemets(l.table) + "." + guillemets(l.colonne)));
  }
  if (auto d = decalage_de(decalages, "fait")) {
    std::string cas = "CASE \"source_genre\"";
    for (const auto& [table, decalage] : decalages)
      cas += " WHEN '" + table + "' THEN " + ligne_importee(table, "main.\"fait\".\"source_id\"");
    cas += " ELSE 0 END";
    c.exec("UPDATE main.\"fait\" SET \"source_id\" = NULL WHERE \"id\" > " + std::to_string(*d) +
           " AND \"source_genre\" IS NOT NULL AND \"source_id\" IS NOT NULL AND NOT (" + cas + ")");
  }

  for (const auto& ref : REFERENCES_JSON) {
    auto d_table = decalage_de(decalages, ref.table);
    auto d_cible = decalage_de(decalages, ref.cible);
    if (!d_table || !d_cible) continue;
    const auto segments = decouper(ref.chemin);
    const std::string cle = cle_de(ref.cible);
    SQLite::Statement existe(
        c, "SELECT 1 FROM main." + guillemets(ref.cible) + " WHERE " + cle + " = ?1 AND " + cle + " > ?2");
    auto garder = [&](std::int64_t id) {
      existe.reset();
      existe.bind(1, static_cast<std::int64_t>(id));
      existe.bind(2, static_cast<std::int64_t>(*d_cible));
      return existe.executeStep();
    };
    std::vector<std::pair<std::int64_t, std::string>> lignes;
    {
      SQLite::Statement st(
          c, "SELECT rowid, " + guillemets(ref.colonne) + " FROM main." + guillemets(ref.table) + " WHERE rowid > ?1");
      st.bind(1, static_cast<std::int64_t>(*d_table));
      while (st.executeStep()) {
        auto [rowid, texte] = TRY(lire_ligne<std::int64_t, TexteNul>(st));
        if (texte) lignes.emplace_back(rowid, std::move(*texte));  // no document, nothing to shift
      }
    }
    SQLite::Statement maj(
        c, "UPDATE main." + guillemets(ref.table) + " SET " + guillemets(ref.colonne) + " = ?1 WHERE rowid = ?2");
    for (auto& [rowid, texte] : lignes) {
      // The last of two equal keys counts, as for every reader of these documents.
      auto valeur = json::lire(texte, json::Doublons::GarderDernier);
      if (!valeur) continue;
      decaler_json(*valeur, segments, *d_cible, garder);
      maj.reset();
      maj.bind(1, json::ecrire(*valeur));
      maj.bind(2, static_cast<std::int64_t>(rowid));
      maj.exec();
    }
  }

  const std::int64_t ancien = TRY(lire_entier(c, "SELECT id FROM kx.manga"));
  const std::int64_t nouveau = ancien + decalage_de(decalages, "manga").value_or(0);
  if (TRY(projet_deja_present(c, manifeste.projet))) {
    SQLite::Statement st(c, "UPDATE manga SET titre = titre || ' (copie)' WHERE id = ?1");
    st.bind(1, static_cast<std::int64_t>(nouveau));
    st.exec();
  }
  std::string titre;
  {
    SQLite::Statement st(c, "SELECT titre FROM manga WHERE id = ?1");
    st.bind(1, static_cast<std::int64_t>(nouveau));
    if (!st.executeStep()) return Echec(Erreur::interne("projet importé introuvable"));
    titre = TRY(lire_ligne_seule<std::string>(st));
  }
  tx.valider();
  return ProjetImporte{std::move(titre), std::move(manifeste), nouveau, std::move(images_vides)};
}

}  // namespace

std::optional<ImageProjet> lire_nom_image(std::string_view nom) {
  if (nom.substr(0, PREFIXE_IMAGES.size()) != PREFIXE_IMAGES) return std::nullopt;
  std::string_view reste = nom.substr(PREFIXE_IMAGES.size());
  const auto a = reste.find('/');
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = reste.find('/', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const std::string_view table = reste.substr(0, a);
  const std::string_view colonne = reste.substr(a + 1, b - a - 1);
  const std::string_view fichier = reste.substr(b + 1);
  if (fichier.find('/') != std::string_view::npos) return std::nullopt;
  if (!nom_sql_sur(table) || !nom_sql_sur(colonne)) return std::nullopt;
  std::string_view id = fichier.substr(0, fichier.find('.'));
  bool negatif = false;
  if (!id.empty() && (id[0] == '+' || id[0] == '-')) {
    negatif = id[0] == '-';
    id.remove_prefix(1);
  }
  if (id.empty()) return std::nullopt;
  for (char ch : id)
    if (ch < '0' || ch > '9') return std::nullopt;
  // Read with the sign, so that the most negative value stays readable.
  const std::string signe = (negatif ? "-" : "") + std::string(id);
  std::int64_t valeur = 0;
  auto [fin, ec] = std::from_chars(signe.data(), signe.data() + signe.size(), valeur);
  if (ec != std::errc() || fin != signe.data() + signe.size()) return std::nullopt;
  ImageProjet im;
  im.table = std::string(table);
  im.colonne = std::string(colonne);
  im.id = valeur;
  im.entree = std::string(nom);
  return im;
}

void decaler_json(json::Json& v, std::span<const std::string> segments, std::int64_t decalage,
                  const std::function<bool(std::int64_t)>& garder) {
  if (segments.empty()) {
    std::int64_t id = 0;
    if (v.is_number_integer() && !v.is_number_unsigned())
      id = v.get<std::int64_t>();
    else if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
      id = static_cast<std::int64_t>(v.get<std::uint64_t>());
    else
      return;
    std::int64_t nouveau = 0;
    if (__builtin_add_overflow(id, decalage, &nouveau) || !garder(nouveau)) {
      v = nullptr;
      return;
    }
    v = nouveau;
    return;
  }
  const std::string& seg = segments.front();
  if (!v.is_object()) return;
  if (seg.size() >= 2 && seg.ends_with("[]")) {
    auto it = v.find(seg.substr(0, seg.size() - 2));
    if (it == v.end() || !it->is_array()) return;
    for (auto& element : *it) decaler_json(element, segments.subspan(1), decalage, garder);
    return;
  }
  auto it = v.find(seg);
  if (it == v.end()) return;
  decaler_json(*it, segments.subspan(1), decalage, garder);
}

std::string expression_decalee(const Decalages& decalages, std::string_view cible, std::string_view colonne) {
  auto d = decalage_de(decalages, cible);
  if (!d) return guillemets(colonne);
  return guillemets(colonne) + " + " + std::to_string(*d);
}

Resultat<bool> projet_deja_present(Connexion& c, std::string_view uuid) {
  SQLite::Statement st(c,
                       "SELECT 1 FROM synchro_ligne WHERE table_nom = 'manga' AND uuid = ?1\n"
                       "AND rowid_local IS NOT NULL");
  st.bind(1, std::string(uuid));
  return st.executeStep();
}

Resultat<ProjetImporte> importer_projet(Connexion& c, std::string_view octets) {
  return importer_projet(c, octets, BUDGET_LECTURE);
}

Resultat<ReferenceImport> lire_reference_import(Connexion& c) {
  try {
    ReferenceImport r;
    r.version = TRY(version_schema_main(c));
    r.schema = TRY(lire_schema(c, "main"));
    r.plan = TRY(copier_tables_projet(c));
    return r;
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

Resultat<CopieImport> preparer_import(const ReferenceImport& reference, std::string_view octets, std::uint64_t budget) {
  // Stage 1: the file in memory, checked; nothing written.
  auto archive = TRY(ouvrir_archive(octets));
  auto manifeste = TRY(lire_manifeste(archive));
  if (manifeste.schema > reference.version) return recent();
  if (manifeste.fichiers.empty() || !manifeste.fichiers.contains(std::string(ENTREE_PROJET))) return abime();

  // The file's database goes straight to its private copy as it is inflated: memory stays a
  // buffer's, whatever the entry's size within the budget.
  auto temporaire = TRY(chemin_base_temporaire());
  std::uint64_t total = 0;
  std::vector<ImageProjet> images;
  for (const auto& [nom, empreinte] : manifeste.fichiers) {
    Sha256 h;
    std::uint64_t longueur = 0;
    if (nom == ENTREE_PROJET) {
      FichierNeuf copie(temporaire.chemin());
      auto lu = lire_entree_zip_morceaux(archive, nom, budget - total, [&](const char* d, std::size_t n) {
        h.ajouter(d, n);
        copie.ecrire(d, n);
      });
      TRY(copie.fermer());
      if (!lu) return abime();
      longueur = *lu;
    } else {
      auto im = lire_nom_image(nom);
      if (!im) return abime();
      // Images are only hashed here, their first bytes kept to tell what they are; they are
      // read again, one at a time, when put back.
      auto lu = lire_entree_zip_morceaux(archive, nom, budget - total, [&](const char* d, std::size_t n) {
        h.ajouter(d, n);
        if (im->debut.size() < TETE_IMAGE) im->debut.append(d, std::min(n, TETE_IMAGE - im->debut.size()));
      });
      if (!lu) return abime();
      longueur = *lu;
      im->taille = longueur;
      images.push_back(std::move(*im));
    }
    if (h.hex() != empreinte) return abime();
    total += longueur;
  }

  // Stage 2.
  const bool directes = manifeste.schema == reference.version && images_directes(images, reference.plan);
  TRY(preparer_copie(reference, temporaire, archive, images, manifeste, directes));
  return CopieImport{std::move(manifeste),
                     reference.plan,
                     reference.version,
                     std::move(archive),
                     directes ? std::move(images) : std::vector<ImageProjet>{},
                     std::move(temporaire)};
}

Resultat<ProjetImporte> attacher_import(Connexion& c, const CopieImport& copie) {
  // Migrations run only at start: a copy checked against another version cannot happen, but
  // must never be attached.
  if (TRY(version_schema_main(c)) != copie.version) return Echec(Erreur::interne("version du schéma changée"));
  TRY(attacher_kx(c, copie.temporaire.chemin()));
  KxAttache attache(c);
  return copier_dans_live(c, copie.plan, copie.manifeste, copie.archive, copie.directes);
}

Resultat<ProjetImporte> importer_projet(Connexion& c, std::string_view octets, std::uint64_t budget) {
  const auto reference = TRY(lire_reference_import(c));
  const auto copie = TRY(preparer_import(reference, octets, budget));
  return attacher_import(c, copie);
}

}  // namespace zarn
