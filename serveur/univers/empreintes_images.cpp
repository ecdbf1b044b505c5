#include "serveur/univers/empreintes_images.hpp"

#include <sqlite3.h>

#include "noyau/base/ligne.hpp"

namespace zarn::univers {

namespace {

constexpr const char* SQL_PRESENTS =
    "SELECT count(*) FROM temp.sqlite_schema WHERE name IN ('zarn_empreinte_image', 'zarn_empreinte_version',\n"
    "  'zarn_empreinte_image_i', 'zarn_empreinte_image_u', 'zarn_empreinte_image_d')";
constexpr std::int64_t PRESENTS = 5;
// The connection's own writes to a row forget its key, whatever they change: an insert may take
// the number of a row removed, an update may change the bytes or the number.
constexpr const char* SQL_CREER =
    "DROP TRIGGER IF EXISTS temp.zarn_empreinte_image_i;\n"
    "DROP TRIGGER IF EXISTS temp.zarn_empreinte_image_u;\n"
    "DROP TRIGGER IF EXISTS temp.zarn_empreinte_image_d;\n"
    "DROP TABLE IF EXISTS temp.zarn_empreinte_image;\n"
    "DROP TABLE IF EXISTS temp.zarn_empreinte_version;\n"
    "CREATE TEMP TABLE zarn_empreinte_image (id INTEGER PRIMARY KEY, empreinte TEXT NOT NULL);\n"
    "CREATE TEMP TABLE zarn_empreinte_version (v INTEGER NOT NULL);\n"
    "INSERT INTO zarn_empreinte_version (v) VALUES (-1);\n"
    "CREATE TEMP TRIGGER zarn_empreinte_image_i AFTER INSERT ON main.lore_image BEGIN\n"
    "  DELETE FROM zarn_empreinte_image WHERE id = NEW.id; END;\n"
    "CREATE TEMP TRIGGER zarn_empreinte_image_u AFTER UPDATE ON main.lore_image BEGIN\n"
    "  DELETE FROM zarn_empreinte_image WHERE id IN (OLD.id, NEW.id); END;\n"
    "CREATE TEMP TRIGGER zarn_empreinte_image_d AFTER DELETE ON main.lore_image BEGIN\n"
    "  DELETE FROM zarn_empreinte_image WHERE id = OLD.id; END;\n";
constexpr const char* SQL_VERSION_BASE = "PRAGMA main.data_version";
constexpr const char* SQL_VERSION_GARDEE = "SELECT v FROM temp.zarn_empreinte_version";
constexpr const char* SQL_OUBLIER = "DELETE FROM temp.zarn_empreinte_image";
constexpr const char* SQL_NOTER_VERSION = "UPDATE temp.zarn_empreinte_version SET v = ?1";
constexpr const char* SQL_LIGNE =
    "SELECT i.largeur, i.hauteur, k.empreinte FROM main.lore_image i\n"
    "  LEFT JOIN temp.zarn_empreinte_image k ON k.id = i.id WHERE i.id = ?1 AND i.manga_id = ?2";
constexpr const char* SQL_LIGNE_SANS_CLES =
    "SELECT largeur, hauteur, NULL FROM main.lore_image WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_OCTETS = "SELECT image FROM main.lore_image WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_GARDER =
    "INSERT INTO temp.zarn_empreinte_image (id, empreinte) VALUES (?1, ?2)\n"
    "  ON CONFLICT (id) DO UPDATE SET empreinte = excluded.empreinte";
constexpr const char* SQL_CLE = "SELECT empreinte FROM temp.zarn_empreinte_image WHERE id = ?1";

// Runs `ecrire` all or nothing; false when it failed (nothing of it kept). It writes the temporary
// schema alone, so a savepoint, not a write transaction: the file is not locked for it.
template <class F>
bool dans_le_schema_temporaire(Connexion& c, F&& ecrire) {
  c.exec("SAVEPOINT zarn_empreintes");
  try {
    ecrire();
    c.exec("RELEASE zarn_empreintes");
    return true;
  } catch (const SQLite::Exception&) {
    c.exec("ROLLBACK TO zarn_empreintes");
    c.exec("RELEASE zarn_empreintes");
    return false;
  }
}

// Whether the kept keys are there and hold for the file as this connection sees it now (those of
// a time before another connection's commit are forgotten); false when they cannot be kept now.
bool cles_a_jour(Connexion& c) {
  if (entier_seul(c, SQL_PRESENTS) != PRESENTS) {
    if (instruction_en_cours(c)) return false;
    // Never a trigger without its table.
    if (!dans_le_schema_temporaire(c, [&] { c.exec(SQL_CREER); })) return false;
  }
  const std::int64_t version = entier_seul(c, SQL_VERSION_BASE);
  if (entier_seul(c, SQL_VERSION_GARDEE) != version)
    return dans_le_schema_temporaire(c, [&] {
      c.preparer(SQL_OUBLIER).exec();
      auto& st = c.preparer(SQL_NOTER_VERSION);
      const RemiseAZero raz(st);
      st.bind(1, version);
      st.exec();
    });
  return true;
}

MarqueLecture marque(Connexion& c) { return {entier_seul(c, SQL_VERSION_BASE), sqlite3_total_changes64(c.poignee())}; }

Resultat<std::string> octets(Connexion& c, std::int64_t manga_id, std::int64_t image_id) {
  auto& st = c.preparer(SQL_OCTETS);
  const RemiseAZero raz(st);
  st.bind(1, image_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  auto [image] = TRY((lire_ligne<OctetsBlob>(st)));
  return std::move(image.octets);
}

}  // namespace

Resultat<ImageADessiner> lire_image_a_dessiner(Connexion& c, std::int64_t manga_id, std::int64_t image_id) {
  const bool cles = cles_a_jour(c);
  ImageADessiner image;
  {
    auto& st = c.preparer(cles ? SQL_LIGNE : SQL_LIGNE_SANS_CLES);
    const RemiseAZero raz(st);
    st.bind(1, image_id);
    st.bind(2, manga_id);
    if (!st.executeStep()) return Echec(Erreur::introuvable());
    auto [largeur, hauteur, empreinte] = TRY((lire_ligne<double, double, TexteNul>(st)));
    image.largeur = largeur;
    image.hauteur = hauteur;
    image.empreinte = std::move(empreinte);
  }
  if (image.empreinte) return image;
  image.marque = marque(c);
  image.octets = TRY(octets(c, manga_id, image_id));
  return image;
}

Resultat<void> garder_empreinte_image(Connexion& c, std::int64_t image_id, const MarqueLecture& lue,
                                      const std::string& empreinte) {
  if (!cles_a_jour(c) || marque(c) != lue) return {};
  auto& st = c.preparer(SQL_GARDER);
  const RemiseAZero raz(st);
  st.bind(1, image_id);
  st.bind(2, empreinte);
  st.exec();
  return {};
}

Resultat<OctetsAVerifier> octets_de_l_empreinte(Connexion& c, std::int64_t manga_id, std::int64_t image_id,
                                                const std::string& empreinte) {
  bool sures = false;
  if (cles_a_jour(c)) {
    auto& st = c.preparer(SQL_CLE);
    const RemiseAZero raz(st);
    st.bind(1, image_id);
    if (st.executeStep()) sures = st.getColumn(0).getString() == empreinte;
  }
  return OctetsAVerifier{TRY(octets(c, manga_id, image_id)), sures};
}

}  // namespace zarn::univers
