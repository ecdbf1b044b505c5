/*
 * Exports one manga as a .zarn archive held in memory. exporter_projet migrates an empty temporary
 * database, attaches it as kx and copies the manga's rows into it with the images emptied. In the
 * same transaction, empreinte_table computes the content digest and notes each non-empty image
 * with its own digest. Once kx is detached, the copy is compacted and read back, and the manifest
 * is filled from these digests. The archive writer then reads the images again from main through
 * LecteurBlob, which compares them with the digests noted earlier.
 */
#include "noyau/fichier_zarn/export.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>

#include "noyau/base/ligne.hpp"
#include "noyau/base/migrations.hpp"
#include "noyau/fichier_zarn/copie.hpp"
#include "noyau/fichier_zarn/ecriture.hpp"
#include "noyau/fichier_zarn/format.hpp"

namespace zarn {

namespace {

// Writes the number lowest byte first whatever the machine's own order, so the digest is the same
// everywhere: 258 gives 02 01 followed by six zero bytes.
void ajouter_le64(Sha256& h, std::uint64_t v) {
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  h.ajouter(b, 8);
}

// A blob column counts as an image only if the table has a single integer key, since the entry's
// name and the blob reads need that id. Otherwise its value stays in the copied database like any
// other.
bool colonne_image(const TableProjet& t, const std::string& col) {
  if (!t.cle_primaire) return false;
  for (const auto& b : t.colonnes_blob)
    if (b == col) return true;
  return false;
}

bool a_des_images(const TableProjet& t) { return t.cle_primaire && !t.colonnes_blob.empty(); }

// An image found while fingerprinting; its bytes are read again from main by the archive writer.
struct ImageTrouvee {
  std::string table;
  std::string colonne;
  // The primary-key value, which is also the rowid used to open the blob.
  std::int64_t id = 0;
  std::uint64_t taille = 0;
  std::string nom;
  std::string empreinte;
};

// Reads one blob of main in pieces into a buffer kept across images: a fresh multi-megabyte
// allocation per image costs more than the hashing.
template <class F>
Resultat<void> lire_blob(sqlite3* db, const std::string& table, const std::string& colonne, std::int64_t rowid,
                         std::uint64_t taille, std::vector<char>& tampon, F&& morceau) {
  sqlite3_blob* blob = nullptr;
  if (int rc = sqlite3_blob_open(db, "main", table.c_str(), colonne.c_str(), rowid, 0, &blob); rc != SQLITE_OK) {
    if (blob) sqlite3_blob_close(blob);
    return Echec(erreur_sqlite(db, rc));
  }
  std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> garde(blob, &sqlite3_blob_close);
  // The size comes from length() in the row query. A different size now means the value is no
  // longer the one announced to the digest.
  if (static_cast<std::uint64_t>(sqlite3_blob_bytes(blob)) != taille)
    return Echec(Erreur::interne("image modifiée pendant l'export"));
  // With a 1 MiB buffer, an image of 2.5 MiB arrives as two pieces of 1048576 bytes and one of
  // 524288.
  for (std::uint64_t lu = 0; lu < taille;) {
    const int n = static_cast<int>(std::min<std::uint64_t>(tampon.size(), taille - lu));
    if (int rc = sqlite3_blob_read(blob, tampon.data(), n, static_cast<int>(lu)); rc != SQLITE_OK)
      return Echec(erreur_sqlite(db, rc));
    morceau(tampon.data(), static_cast<std::size_t>(n));
    lu += static_cast<std::uint64_t>(n);
  }
  return {};
}

// Feeds the content digest with one table as copied, in rowid order, and notes its images.
// Tables with images are read from main (their copy in kx already holds empty blobs), limited
// to the rows that were copied: the values are the same, ids included. Their image values
// are read piece by piece, once, for both digests.
Resultat<void> empreinte_table(Connexion& c, const TableProjet& t, Sha256& contenu, std::vector<ImageTrouvee>& images,
                               std::vector<char>& tampon) {
  const bool images_ici = a_des_images(t);
  std::size_t indice_cle = 0;
  std::vector<int> indices_images;
  std::string liste;
  // The type and length columns go after all the table's columns, so that result column i remains
  // table column i. For columns id, nom and image, n is 3 and the query selects "id", "nom", NULL,
  // typeof("image"), length("image"): the k-th image has its type at n + 2k and its length just
  // after.
  std::string en_plus;
  for (std::size_t i = 0; i < t.colonnes.size(); ++i) {
    const std::string q = guillemets(t.colonnes[i]);
    if (images_ici && t.colonnes[i] == *t.cle_primaire) indice_cle = i;
    if (!liste.empty()) liste += ", ";
    if (images_ici && colonne_image(t, t.colonnes[i])) {
      indices_images.push_back(static_cast<int>(i));
      // typeof and length do not load the value.
      liste += "NULL";
      en_plus += ", typeof(" + q + "), length(" + q + ")";
    } else {
      liste += q;
    }
  }
  std::string sql = "SELECT " + liste + en_plus + " FROM ";
  if (images_ici)
    sql += "main." + guillemets(t.nom) + " WHERE rowid IN (SELECT rowid FROM kx." + guillemets(t.nom) + ")";
  else
    sql += "kx." + guillemets(t.nom);
  // The digest depends on the order of the rows, so the order must be fixed.
  sql += " ORDER BY rowid";
  contenu.ajouter(t.nom);
  std::vector<std::vector<ImageTrouvee>> par_colonne(indices_images.size());

  sqlite3_stmt* s = nullptr;
  if (int rc = sqlite3_prepare_v2(c.poignee(), sql.c_str(), -1, &s, nullptr); rc != SQLITE_OK)
    return Echec(erreur_sqlite(c.poignee(), rc));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> garde(s, &sqlite3_finalize);
  const int n = static_cast<int>(t.colonnes.size());
  // Each value is preceded by a type byte: 0 null, 1 integer, 2 float, 3 text, 4 blob. Texts and
  // blobs also give their length first, so "ab" then "c" cannot hash like "a" then "bc", and a
  // null differs from an empty blob.
  auto tag = [&](unsigned char v) { contenu.ajouter(&v, 1); };
  for (;;) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return Echec(erreur_sqlite(c.poignee(), rc));
    std::size_t k_image = 0;
    for (int i = 0; i < n; ++i) {
      // indices_images is in ascending order, so a single cursor advancing with i is enough to
      // recognise the image columns.
      if (k_image < indices_images.size() && indices_images[k_image] == i) {
        const int col_type = n + 2 * static_cast<int>(k_image);
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, col_type));
        const std::uint64_t len = static_cast<std::uint64_t>(sqlite3_column_int64(s, col_type + 1));
        const std::size_t k = k_image++;
        if (type == "null") {
          tag(0);
          continue;
        }
        // A value of an image column that is not a blob (only possible outside STRICT tables).
        if (type != "blob")
          return Echec(
              Erreur::interne("valeur non binaire dans " + t.nom + "." + t.colonnes[static_cast<std::size_t>(i)]));
        // Hashed with the same tag and length as an ordinary blob, so the content digest does not
        // show that the image travels outside the database.
        tag(4);
        ajouter_le64(contenu, len);
        // An empty image gets no entry of its own: the copied row already holds an empty blob,
        // which says everything.
        if (len == 0) continue;
        ImageTrouvee im;
        im.table = t.nom;
        im.colonne = t.colonnes[static_cast<std::size_t>(i)];
        im.id = sqlite3_column_int64(s, static_cast<int>(indice_cle));
        im.taille = len;
        Sha256 h;
        std::string debut;
        // One read serves both digests, and the first 12 bytes are kept for extension_image to
        // choose the file extension.
        TRY(lire_blob(c.poignee(), im.table, im.colonne, im.id, len, tampon, [&](const char* d, std::size_t m) {
          contenu.ajouter(d, m);
          h.ajouter(d, m);
          if (debut.size() < 12) debut.append(d, std::min<std::size_t>(m, 12 - debut.size()));
        }));
        // Row 42 of table page, column image, gives the prefix followed by page/image/42. and the
        // extension. Table, column and id together keep the names distinct.
        im.nom = std::string(PREFIXE_IMAGES) + im.table + "/" + im.colonne + "/" + std::to_string(im.id) + "." +
                 std::string(extension_image(debut));
        im.empreinte = h.hex();
        par_colonne[k].push_back(std::move(im));
        continue;
      }
      switch (sqlite3_column_type(s, i)) {
        case SQLITE_NULL: tag(0); break;
        case SQLITE_INTEGER:
          tag(1);
          ajouter_le64(contenu, static_cast<std::uint64_t>(sqlite3_column_int64(s, i)));
          break;
        case SQLITE_FLOAT: {
          tag(2);
          const double d = sqlite3_column_double(s, i);
          // The exact bits are hashed, which avoids any rounding through a text form.
          std::uint64_t bits;
          std::memcpy(&bits, &d, 8);
          ajouter_le64(contenu, bits);
          break;
        }
        case SQLITE_TEXT: {
          // The text is asked for before its size, so that sqlite3_column_bytes counts the UTF-8
          // form that is hashed.
          const auto* p = sqlite3_column_text(s, i);
          const auto len = static_cast<std::uint64_t>(sqlite3_column_bytes(s, i));
          tag(3);
          ajouter_le64(contenu, len);
          contenu.ajouter(p, len);
          break;
        }
        default: {
          const void* p = sqlite3_column_blob(s, i);
          const auto len = static_cast<std::uint64_t>(sqlite3_column_bytes(s, i));
          tag(4);
          ajouter_le64(contenu, len);
          contenu.ajouter(p, len);
        }
      }
    }
  }
  // Entries come column by column, each by ascending key: rows were read by rowid, which is
  // the key.
  for (auto& v : par_colonne)
    for (auto& im : v) images.push_back(std::move(im));
  return {};
}

// Builds the INSERT ... SELECT that copies one table from main to kx. The column list is written
// out on both sides, so the copy does not depend on the physical column order of the two
// databases.
std::string copie_export(const TableProjet& t, const std::vector<TableProjet>& plan) {
  std::string expressions;
  for (const auto& col : t.colonnes) {
    if (!expressions.empty()) expressions += ", ";
    // The images leave the copy at once as empty blobs; they travel as entries of their own.
    if (colonne_image(t, col))
      expressions += "CASE WHEN " + guillemets(col) + " IS NULL THEN NULL ELSE X'' END";
    else
      expressions += guillemets(col);
  }
  std::string condition;
  // manga is the root of the project and takes its id as parameter ?1. The other tables are not
  // given that binding by exporter_projet.
  if (t.nom == "manga") {
    condition = "\"id\" = ?1";
  } else {
    // A row is copied as soon as one of its conditions holds. A table without conditions gets 0,
    // which is false for each row, and so stays empty.
    for (const auto& cnd : condition_copie(t, plan)) condition += (condition.empty() ? "" : " OR ") + cnd;
    if (condition.empty()) condition = "0";
  }
  return "INSERT INTO kx." + guillemets(t.nom) + " (" + liste_colonnes(t.colonnes) + ") SELECT " + expressions +
         " FROM main." + guillemets(t.nom) + " WHERE " + condition + " ORDER BY rowid";
}

// Takes the size from the end position, then reads the file in one go; a shorter read is an error,
// not a truncated result.
Resultat<std::string> lire_fichier(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return Echec(Erreur::interne("lecture de la base temporaire impossible : " + chemin.string()));
  f.seekg(0, std::ios::end);
  const auto taille = f.tellg();
  f.seekg(0);
  std::string s(static_cast<std::size_t>(taille), '\0');
  if (!f.read(s.data(), taille)) return Echec(Erreur::interne("lecture de la base temporaire incomplète"));
  return s;
}

// Reads a blob of main piece by piece while the archive is written. The export may run beside
// the shared connection's writes (it has a connection of its own), and the archive is written
// after the copy's transaction ended: the bytes are checked against the digest taken in it, so
// a picture changed meanwhile fails the export instead of disagreeing with its manifest.
struct LecteurBlob {
  LecteurBlob(sqlite3* d, const ImageTrouvee* i) : db(d), image(i) {}
  LecteurBlob(const LecteurBlob&) = delete;
  LecteurBlob& operator=(const LecteurBlob&) = delete;
  sqlite3* db;
  // Points into the exporter's image list, which must not change while the archive is being
  // written.
  const ImageTrouvee* image;
  // Opened at the first read and closed after the last byte, so that images read one after another
  // do not all keep a handle open.
  sqlite3_blob* blob = nullptr;
  std::unique_ptr<Sha256> empreinte;
  // Tells the exporter that the picture changed, a cause that the archive writer's general error
  // cannot express.
  bool modifiee = false;
  ~LecteurBlob() {
    if (blob) sqlite3_blob_close(blob);
  }
  // Calls must follow one another from offset 0 to the end, because the digest is fed in the order
  // of the calls. rappel_image reads in that way.
  std::int64_t lire(std::uint64_t decalage, char* tampon, std::size_t n) {
    // A read from the start begins a new digest, so an entry that is reopened is not hashed on top
    // of an earlier partial pass.
    if (decalage == 0) empreinte = std::make_unique<Sha256>();
    if (!blob &&
        sqlite3_blob_open(db, "main", image->table.c_str(), image->colonne.c_str(), image->id, 0, &blob) != SQLITE_OK) {
      blob = nullptr;
      modifiee = true;
      return -1;
    }
    if (static_cast<std::uint64_t>(sqlite3_blob_bytes(blob)) != image->taille) {
      modifiee = true;
      return -1;
    }
    if (sqlite3_blob_read(blob, tampon, static_cast<int>(n), static_cast<int>(decalage)) != SQLITE_OK) return -1;
    if (empreinte) empreinte->ajouter(tampon, n);
    // The check comes with the last piece, before it is handed over: for 2500 bytes read by 1000,
    // at offset 2000 with n = 500. Returning -1 there makes the whole archive fail even though the
    // earlier pieces were already delivered.
    if (decalage + n == image->taille) {
      sqlite3_blob_close(blob);
      blob = nullptr;
      if (!empreinte || empreinte->hex() != image->empreinte) {
        modifiee = true;
        return -1;
      }
      empreinte.reset();
    }
    return static_cast<std::int64_t>(n);
  }
};

}  // namespace

// Milliseconds since 1970, with a clock set before that date giving 0 instead of a negative
// number.
std::int64_t maintenant_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// Gives the uuid recorded for this manga in synchro_ligne, or a name made from its local id when
// there is none: manga 7 becomes local-7.
Resultat<std::string> uuid_manga(Connexion& c, std::int64_t manga_id) {
  try {
    SQLite::Statement st(c, "SELECT uuid FROM synchro_ligne WHERE table_nom = 'manga' AND rowid_local = ?1");
    st.bind(1, static_cast<std::int64_t>(manga_id));
    if (st.executeStep()) return lire_ligne_seule<std::string>(st);
    return "local-" + std::to_string(manga_id);
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

Resultat<std::string> exporter_projet(Connexion& c, std::int64_t manga_id) {
  try {
    std::string titre;
    {
      SQLite::Statement st(c, "SELECT titre FROM manga WHERE id = ?1");
      st.bind(1, static_cast<std::int64_t>(manga_id));
      // An unknown id ends here, before any temporary file is made.
      if (!st.executeStep()) return Echec(Erreur::introuvable());
      titre = TRY(lire_ligne_seule<std::string>(st));
    }
    auto projet = TRY(uuid_manga(c, manga_id));
    auto version = TRY(version_schema_main(c));

    auto temporaire = TRY(chemin_base_temporaire());
    const auto& chemin = temporaire.chemin();
    {
      // This connection is closed at the end of the block, before the file is attached to c.
      auto t = TRY(ouvrir_connexion(chemin));
      TRY(migrer(*t));
      auto v = TRY(version_schema_main(*t));
      // The copy uses the table and column names read from main, so kx must have the same schema
      // version.
      if (v != version) return Echec(Erreur::interne("schéma de la base pas à jour"));
    }

    Sha256 contenu;
    std::vector<ImageTrouvee> images;
    {
      TRY(attacher_kx(c, chemin));
      KxAttache attache(c);
      auto plan = TRY(copier_tables_projet(c));
      // Declared after attache so that an early return rolls back before kx is detached: SQLite
      // refuses to detach a database that has a transaction open on it.
      TransactionDifferee tx(c);
      for (const auto& t : plan) {
        SQLite::Statement st(c, copie_export(t, plan));
        if (t.nom == "manga") st.bind(1, static_cast<std::int64_t>(manga_id));
        st.exec();
      }
      // Emptied after the copy and before the digests, so that these synchronisation rows neither
      // leave with the project nor count in its content.
      c.exec(
          "DELETE FROM kx.synchro_ligne; DELETE FROM kx.synchro_journal;\n"
          "             DELETE FROM kx.synchro_attente; DELETE FROM kx.synchro_etat;");
      std::vector<char> tampon(1 << 20);
      // Must stay inside the copy's transaction: main is then read from the same snapshot as the
      // rows just copied. The plan's order also enters the digest.
      for (const auto& t : plan) TRY(empreinte_table(c, t, contenu, images, tampon));
      tx.valider();
    }
    {
      // Reopened only after kx is detached, because leaving WAL mode needs the database to itself.
      // VACUUM then drops free pages, and closing this connection lets lire_fichier read a
      // finished file.
      auto t = TRY(ouvrir_connexion(chemin));
      // A rollback journal: a file in WAL mode cannot be read where its -shm cannot be made.
      (t)->exec("PRAGMA journal_mode = DELETE");
      (t)->exec("VACUUM");
    }
    auto base = TRY(lire_fichier(chemin));

    Manifeste m;
    m.format = FORMAT_FICHIER_ZARN;
    m.zarn = std::string(VERSION_ZARN);
    m.schema = version;
    m.projet = std::move(projet);
    m.titre = std::move(titre);
    m.cree_ms = maintenant_ms();
    m.contenu = contenu.hex();
    // contenu covers the values of the rows and images, while fichiers covers the exact bytes of
    // each entry. VACUUM may rearrange the database file and change the second without changing
    // the first.
    m.fichiers[std::string(ENTREE_PROJET)] = empreinte_hex(base);
    for (const auto& im : images) m.fichiers[im.nom] = im.empreinte;

    std::vector<std::unique_ptr<LecteurBlob>> lecteurs;
    std::vector<ImageSortante> sorties;
    for (const auto& im : images) {
      // Each reader is allocated on its own because the lambda keeps its address, which must
      // remain valid while the vector grows.
      lecteurs.push_back(std::make_unique<LecteurBlob>(c.poignee(), &im));
      LecteurBlob* l = lecteurs.back().get();
      sorties.push_back({im.nom, im.taille, [l](std::uint64_t d, char* t, std::size_t n) { return l->lire(d, t, n); }});
    }
    auto archive = ecrire_zip_projet(m, base, sorties);
    // Looked at before the archive's result, so that a changed picture is reported as such and not
    // as a general writing error.
    for (const auto& l : lecteurs)
      if (l->modifiee) return Echec(Erreur::interne("image modifiée pendant l'export"));
    return archive;
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

}  // namespace zarn
