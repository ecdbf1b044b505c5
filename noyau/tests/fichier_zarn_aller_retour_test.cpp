// Export then import: every row and image comes back, ids shifted past the live ones, ids
// inside JSON and loose links following their rows.
#include <algorithm>

#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/tests/fichier_zarn_outils.hpp"

namespace zarn {
namespace {

using test::remplir_projet;

// Name of a row by id, or "null" when there is none.
std::string nom_de(Connexion& c, const std::string& table, const std::string& colonne, const json::Json& id) {
  // A value that is not an integer gives the same "null" as an id with no row behind it, so a
  // dangling link in the source and the cleared one left by the import compare equal in the view.
  if (!id.is_number_integer()) return "null";
  // Table and column names cannot be bound as SQL parameters, so they are spliced in as text; the
  // callers here pass literals, and only the id is bound.
  SQLite::Statement st(c, "SELECT " + colonne + " FROM " + table + " WHERE id = ?1");
  st.bind(1, id.get<std::int64_t>());
  return st.executeStep() ? st.getColumn(0).getString() : "null";
}

std::string nom_de(Connexion& c, const std::string& table, const std::string& colonne, const SQLite::Column& id) {
  // SQL NULL has to be caught first: getInt64 would turn it into 0, which would then be looked up
  // as a real id.
  if (id.isNull()) return "null";
  return nom_de(c, table, colonne, json::Json(id.getInt64()));
}

// Everything a project holds, with ids replaced by the names of what they point at.
std::vector<std::string> vue_projet(Connexion& c, std::int64_t manga) {
  // Each row becomes one text line that starts with its kind, so two projects with different ids
  // can be compared as plain lists of strings.
  std::vector<std::string> v;
  auto requete = [&](const std::string& sql, auto&& ligne) {
    SQLite::Statement st(c, sql);
    // The project id is the only parameter, which is why the queries below all spell it ?1 and
    // none of them may add a second one.
    st.bind(1, manga);
    while (st.executeStep()) v.push_back(ligne(st));
  };
  // This is the text of the placeholder, not the id itself; requete binds the value.
  const auto M = "?1";
  requete(std::string("SELECT titre FROM manga WHERE id = ") + M,
          [](auto& s) { return "manga|" + s.getColumn(0).getString(); });
  requete(std::string("SELECT genre, nom, statut FROM fiche WHERE manga_id = ") + M, [](auto& s) {
    return "fiche|" + s.getColumn(0).getString() + "|" + s.getColumn(1).getString() + "|" + s.getColumn(2).getString();
  });
  // The project is reached through the arc, and partie_id goes through nom_de, which also copes
  // with an arc that belongs to no part.
  requete(
      std::string(
          "SELECT c.titre, a.titre, a.partie_id FROM chapitre c JOIN arc a ON a.id = c.arc_id WHERE a.manga_id = ") +
          M,
      [&](auto& s) {
        return "chapitre|" + s.getColumn(0).getString() + "|" + s.getColumn(1).getString() + "|" +
               nom_de(c, "partie", "titre", s.getColumn(2));
      });
  // debut holds a chapter id, so it is shown as the chapter's title; printed raw, it would differ
  // after a shift even when the link is right.
  requete(std::string("SELECT de, vers, nature, debut FROM relation WHERE manga_id = ") + M, [&](auto& s) {
    return "relation|" + nom_de(c, "fiche", "nom", s.getColumn(0)) + "|" + nom_de(c, "fiche", "nom", s.getColumn(1)) +
           "|" + s.getColumn(2).getString() + "|" + nom_de(c, "chapitre", "titre", s.getColumn(3));
  });
  requete(std::string("SELECT titre, chapitre_id, texte FROM scene WHERE manga_id = ") + M, [&](auto& s) {
    return "scene|" + s.getColumn(0).getString() + "|" + nom_de(c, "chapitre", "titre", s.getColumn(1)) + "|" +
           s.getColumn(2).getString();
  });
  requete(std::string("SELECT texte, fiche_id, scene_id, place, statut FROM idee WHERE manga_id = ") + M, [&](auto& s) {
    return "idee|" + s.getColumn(0).getString() + "|" + nom_de(c, "fiche", "nom", s.getColumn(1)) + "|" +
           nom_de(c, "scene", "titre", s.getColumn(2)) + "|" + s.getColumn(3).getString() + "|" +
           s.getColumn(4).getString();
  });
  // source_id is a chapter id only when source_genre is "chapitre". With any other kind, or none,
  // the number itself goes into the view, so an import that shifted it by mistake would show as a
  // difference.
  requete(std::string("SELECT texte, source_genre, source_id FROM fait WHERE manga_id = ") + M, [&](auto& s) {
    std::string source = s.getColumn(2).isNull() ? "null" : s.getColumn(2).getString();
    if (!s.getColumn(1).isNull() && s.getColumn(1).getString() == "chapitre")
      source = nom_de(c, "chapitre", "titre", s.getColumn(2));
    return "fait|" + s.getColumn(0).getString() + "|" + source;
  });
  // idee_max is shown as the text of the idea it points at, so the view checks that it moved
  // together with the idea rows.
  requete(std::string("SELECT texte, fiche_id, idee_max FROM resume WHERE manga_id = ") + M, [&](auto& s) {
    return "resume|" + s.getColumn(0).getString() + "|" + nom_de(c, "fiche", "nom", s.getColumn(1)) + "|" +
           nom_de(c, "idee", "texte", s.getColumn(2));
  });
  // Images enter the view as a digest of their bytes. The length is passed explicitly because
  // image data can contain zero bytes, where a plain C string would stop.
  requete(std::string("SELECT nom, image FROM carte WHERE manga_id = ") + M, [](auto& s) {
    return "carte|" + s.getColumn(0).getString() + "|" +
           empreinte_hex(std::string(static_cast<const char*>(s.getColumn(1).getBlob()), s.getColumn(1).getBytes()));
  });
  requete(
      std::string(
          "SELECT e.libelle, e.fiche_id, k.nom FROM epingle e JOIN carte k ON k.id = e.carte_id WHERE k.manga_id = ") +
          M,
      [&](auto& s) {
        return "epingle|" + s.getColumn(0).getString() + "|" + nom_de(c, "fiche", "nom", s.getColumn(1)) + "|" +
               s.getColumn(2).getString();
      });
  requete(std::string("SELECT nom, image FROM lore_image WHERE manga_id = ") + M, [](auto& s) {
    return "lore_image|" + s.getColumn(0).getString() + "|" +
           empreinte_hex(std::string(static_cast<const char*>(s.getColumn(1).getBlob()), s.getColumn(1).getBytes()));
  });
  // These ids live inside the JSON text, out of reach of foreign keys, so they are replaced one by
  // one. Indexing a missing key creates a null, so an absent id and a null one both end up as
  // "null".
  requete(std::string("SELECT donnees FROM lore_carte WHERE manga_id = ") + M, [&](auto& s) {
    auto j = *json::lire(s.getColumn(0).getString());
    j["fond"] = nom_de(c, "carte", "nom", j["fond"]);
    j["image"] = nom_de(c, "lore_image", "nom", j["image"]);
    j["style"] = nom_de(c, "lore_image", "nom", j["style"]);
    // Entries of these lists point at lore_fiche, not at fiche. The contains test keeps an entry
    // without the key as it is, so an import that added the key would be noticed.
    for (const char* liste : {"zones", "reperes", "chemins"})
      for (auto& e : j[liste])
        if (e.contains("fiche_id")) e["fiche_id"] = nom_de(c, "lore_fiche", "nom", e["fiche_id"]);
    return "lore_carte|" + json::ecrire(j);
  });
  // lore_id is another id held only in the document; replacing it by the name leaves the rest of
  // the JSON to be compared literally.
  requete(std::string("SELECT nom, donnees FROM pouvoir_systeme WHERE manga_id = ") + M, [&](auto& s) {
    auto j = *json::lire(s.getColumn(1).getString());
    j["lore_id"] = nom_de(c, "lore_fiche", "nom", j["lore_id"]);
    return "systeme|" + s.getColumn(0).getString() + "|" + json::ecrire(j);
  });
  requete(std::string("SELECT t.donnees FROM pouvoir_technique t JOIN pouvoir_systeme s ON s.id = t.systeme_id WHERE "
                      "s.manga_id = ") +
              M,
          [&](auto& s) {
            auto j = *json::lire(s.getColumn(0).getString());
            // Only the presence of a branch is kept: the view tells a set id from an empty one,
            // but not which branch it points to.
            j["branche_id"] = j["branche_id"].is_number_integer() ? "branche" : "null";
            j["vue_au"] = nom_de(c, "chapitre", "titre", j["vue_au"]);
            j["decide_au"] = nom_de(c, "chapitre", "titre", j["decide_au"]);
            return "technique|" + json::ecrire(j);
          });
  requete(std::string("SELECT u.donnees, u.fiche_id FROM pouvoir_utilisateur u JOIN pouvoir_systeme s ON s.id = "
                      "u.systeme_id WHERE s.manga_id = ") +
              M,
          [&](auto& s) {
            auto j = *json::lire(s.getColumn(0).getString());
            // Entries of montees carry a chapter id of their own, replaced in place before the
            // document is written back as text.
            for (auto& e : j["montees"]) e["chapitre"] = nom_de(c, "chapitre", "titre", e["chapitre"]);
            return "utilisateur|" + nom_de(c, "fiche", "nom", s.getColumn(1)) + "|" + json::ecrire(j);
          });
  // The rubric's image is compared by digest, the power's own image by its length alone.
  requete(std::string("SELECT r.nom, r.image, f.nom, f.fiche_id, length(f.image) FROM pouvoir_fiche f "
                      "JOIN pouvoir_rubrique r ON r.id = f.rubrique_id JOIN pouvoir_systeme s ON s.id = f.systeme_id "
                      "WHERE s.manga_id = ") +
              M,
          [&](auto& s) {
            return "pouvoir|" + s.getColumn(0).getString() + "|" +
                   empreinte_hex(
                       std::string(static_cast<const char*>(s.getColumn(1).getBlob()), s.getColumn(1).getBytes())) +
                   "|" + s.getColumn(2).getString() + "|" + nom_de(c, "fiche", "nom", s.getColumn(3)) + "|" +
                   s.getColumn(4).getString();
          });
  // The queries have no ORDER BY, so the row order is left to SQLite; sorting makes the comparison
  // independent of it.
  std::sort(v.begin(), v.end());
  return v;
}

// Members are built in this order and destroyed in reverse: the folder must exist before source
// opens its file in it, and the connection closes before the folder goes.
class AllerRetour : public ::testing::Test {
 protected:
  test::RepertoireTemporaire dossier;
  test::TemporairePrive tmp;
  std::unique_ptr<Connexion> source = test::base_en_version(dossier.chemin() / "source.sqlite", VERSION_SCHEMA);

  std::unique_ptr<Connexion> base_vide(const std::string& nom) {
    return test::base_en_version(dossier.chemin() / nom, VERSION_SCHEMA);
  }
};

TEST_F(AllerRetour, RevientEgalAuxIdsPresEtDecaleApresLesLignesExistantes) {
  // A first project takes the low ids, so the exported one is manga 2 and the export has to pick
  // its rows out from those of another project.
  remplir_projet(*source, "Autre projet", 'x');
  const auto id = remplir_projet(*source, "Marée \"haute\"");
  // Taken before the export, so it is the reference for what the import has to bring back.
  const auto vue = vue_projet(*source, id);
  auto fichier = exporter_projet(*source, id);
  ASSERT_TRUE(fichier.has_value()) << debug_erreur(fichier.error());
  EXPECT_TRUE(tmp.vide()) << tmp.reste();

  // The destination already holds two projects: every table gets an offset.
  auto dest = base_vide("dest.sqlite");
  remplir_projet(*dest, "Premier", 'p');
  remplir_projet(*dest, "Second", 'q');
  auto r = importer_projet(*dest, *fichier);
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  EXPECT_TRUE(tmp.vide()) << tmp.reste();
  EXPECT_EQ(r->titre, "Marée \"haute\"");
  // Ids follow the destination's largest ones: 2 projects there, the file's manga was 2.
  EXPECT_EQ(r->manga_id, 4);
  EXPECT_EQ(vue_projet(*dest, r->manga_id), vue);
  EXPECT_TRUE(test::colonne(*dest, "PRAGMA foreign_key_check").empty());

  // The dangling id of the file's map document was cleared; the loose scene link follows
  // its scene; the summary still names the idea it covered.
  const auto carte = test::texte(*dest, "SELECT donnees FROM lore_carte WHERE manga_id = 4");
  // The raw text has to be read here: vue_projet shows "null" both for a dangling id and for a
  // cleared one, so it could not tell them apart.
  EXPECT_NE(carte.find("\"chemins\":[{\"fiche_id\":null}]"), std::string::npos) << carte;
  // The test on s.manga_id matters: an id left unshifted could still join, but with a scene of one
  // of the projects already there.
  EXPECT_EQ(
      test::entier(
          *dest,
          "SELECT count(*) FROM idee i JOIN scene s ON s.id = i.scene_id WHERE i.manga_id = 4 AND s.manga_id = 4"),
      1);
  // A fact without a source kind keeps its number as it was.
  EXPECT_EQ(test::entier(*dest, "SELECT source_id FROM fait WHERE manga_id = 4 AND source_genre IS NULL"), 77);
  // Search index and sync registry were written by the live triggers.
  EXPECT_GT(test::entier(*dest, "SELECT count(*) FROM cherche WHERE manga_id = 4"), 0);
  // The project has two rows in fiche, and each must have its entry in the registry.
  EXPECT_EQ(test::entier(*dest,
                         "SELECT count(*) FROM synchro_ligne WHERE table_nom = 'fiche' AND rowid_local IN (SELECT id "
                         "FROM fiche WHERE manga_id = 4)"),
            2);
}

TEST_F(AllerRetour, DansUneBaseVideLesIdsRestentEtLeContenuAussi) {
  const auto id = remplir_projet(*source, "Projet");
  auto premier = exporter_projet(*source, id);
  // Nothing changes between the two exports, so any difference would come from the export itself.
  auto second = exporter_projet(*source, id);
  ASSERT_TRUE(premier && second);
  const auto m1 = *lire_manifeste_octets(*premier);
  const auto m2 = *lire_manifeste_octets(*second);
  EXPECT_EQ(m1.contenu, m2.contenu);
  // Equal digests for projet.sqlite mean that the two database files are the same byte for byte,
  // which is stricter than equal contents.
  EXPECT_EQ(m1.fichiers, m2.fichiers);

  // Into an empty database every offset is 0. The JSON documents come back compact with
  // sorted keys, so the first copy's content differs from the source; from then on an
  // export and an import change nothing.
  auto b = base_vide("b.sqlite");
  auto rb = importer_projet(*b, *premier);
  ASSERT_TRUE(rb.has_value()) << debug_erreur(rb.error());
  EXPECT_EQ(rb->manga_id, id);
  EXPECT_EQ(vue_projet(*b, id), vue_projet(*source, id));
  auto de_b = exporter_projet(*b, id);
  ASSERT_TRUE(de_b.has_value());
  auto c = base_vide("c.sqlite");
  ASSERT_TRUE(importer_projet(*c, *de_b).has_value());
  auto de_c = exporter_projet(*c, id);
  ASSERT_TRUE(de_c.has_value());
  const auto mb = *lire_manifeste_octets(*de_b);
  const auto mc = *lire_manifeste_octets(*de_c);
  EXPECT_EQ(mc.contenu, mb.contenu);
  // The manifest is taken by value, so the erase works on a copy and mb, mc and m1 stay whole.
  // What remains is the digest of the images, by entry name.
  auto images = [](Manifeste m) {
    m.fichiers.erase("projet.sqlite");
    return m.fichiers;
  };
  // Compared with the very first export, two imports later. Entry names contain the row id, so
  // this also shows that the ids of the image rows did not move.
  EXPECT_EQ(images(mc), images(m1));
}

TEST_F(AllerRetour, CopieAjouteeSeulementQuandLeProjetVitIci) {
  const auto id = remplir_projet(*source, "Projet");
  auto fichier = exporter_projet(*source, id);
  ASSERT_TRUE(fichier.has_value());
  // Twice into the database it came from: two new projects, the suffix never doubled.
  auto a = importer_projet(*source, *fichier);
  auto b = importer_projet(*source, *fichier);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->titre, "Projet (copie)");
  // By the second import the database holds both the original and a first copy, and the title
  // still gets a single suffix.
  EXPECT_EQ(b->titre, "Projet (copie)");
  EXPECT_NE(a->manga_id, b->manga_id);
  EXPECT_GT(a->manga_id, id);
  // Once the original is gone, the title stays as it was.
  source->exec("DELETE FROM manga WHERE id = " + std::to_string(id));
  auto c = importer_projet(*source, *fichier);
  ASSERT_TRUE(c.has_value());
  // The two earlier copies are still in the database at this point, so it is the original's
  // presence that brings the suffix, not theirs.
  EXPECT_EQ(c->titre, "Projet");
}

TEST_F(AllerRetour, FichierDUneBasePlusAncienneMigreAvantLaCopie) {
  // A file written at version 21: its image entry names a table of that version; the
  // database is migrated in the temporary copy (its idea box becomes ideas, which feeds the
  // search index), then copied.
  const auto chemin = dossier.chemin() / "v21.sqlite";
  // These bytes go into the archive as an entry of their own, while the row inserted below holds
  // an empty blob, the way an export leaves it.
  const auto image = test::png(700, 'v');
  {
    // The inner block closes the connection before the file is read back as bytes further down.
    auto v21 = test::base_en_version(chemin, 21);
    v21->exec("INSERT INTO manga (id, titre) VALUES (5, 'Ancien')");
    v21->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (9, 5, 'personnage', 'Kei')");
    // The old idea box points at fiche 9; after the migration that link has to sit on the idea
    // row, and then follow the fiche to its new id.
    v21->exec("INSERT INTO boite_idee (manga_id, texte, place, fiche_id) VALUES (5, 'Une lanterne', 'personnage', 9)");
    v21->exec(
        "INSERT INTO lore_image (id, manga_id, genre_image, largeur, hauteur, origine, image) "
        "VALUES (4, 5, 'image/png', 10, 10, 'import', X'')");
    v21->exec("DELETE FROM synchro_ligne; DELETE FROM synchro_etat");
    // Recent writes may still sit in the write-ahead log. The checkpoint moves them into the main
    // file, the only one read into the archive.
    v21->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  Manifeste m;
  m.zarn = "0.1.5";
  // This has to agree with the version of the database built above, since the file is presented as
  // written at that schema.
  m.schema = 21;
  m.projet = "local-5";
  m.titre = "Ancien";
  m.contenu = std::string(64, '0');
  const auto base = test::lire_octets(chemin);
  m.fichiers["projet.sqlite"] = empreinte_hex(base);
  // The entry name gives table, column and row id: this one fills the column image of row 4 in
  // lore_image, the row inserted above.
  m.fichiers["images/lore_image/image/4.png"] = empreinte_hex(image);
  auto fichier = ecrire_zip_projet(
      m, base, std::vector<std::pair<std::string, std::string>>{{"images/lore_image/image/4.png", image}});
  ASSERT_TRUE(fichier.has_value());

  auto dest = base_vide("dest.sqlite");
  // A project already present forces a shift, so the checks below go through r->manga_id and not
  // through the file's own id, 5.
  remplir_projet(*dest, "Premier");
  auto r = importer_projet(*dest, *fichier);
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  EXPECT_EQ(r->titre, "Ancien");
  EXPECT_EQ(test::texte(*dest, "SELECT nom FROM fiche WHERE manga_id = " + std::to_string(r->manga_id)), "Kei");
  // The join proves two steps at once: the migration turned the box into an idea, and its fiche_id
  // was shifted along with the fiche.
  EXPECT_EQ(
      test::texte(*dest,
                  "SELECT i.texte || '/' || f.nom FROM idee i JOIN fiche f ON f.id = i.fiche_id WHERE i.manga_id = " +
                      std::to_string(r->manga_id)),
      "Une lanterne/Kei");
  // Exactly one entry: the migrated idea is indexed in the destination, and not twice.
  EXPECT_EQ(test::entier(*dest, "SELECT count(*) FROM cherche WHERE texte = 'Une lanterne'"), 1);
  SQLite::Statement st(*dest, "SELECT image FROM lore_image WHERE manga_id = ?1");
  st.bind(1, r->manga_id);
  ASSERT_TRUE(st.executeStep());
  // The row in the file's database was empty, so these bytes can only come from the archive entry.
  EXPECT_EQ(std::string(static_cast<const char*>(st.getColumn(0).getBlob()), st.getColumn(0).getBytes()), image);
  EXPECT_TRUE(tmp.vide()) << tmp.reste();
}

}  // namespace
}  // namespace zarn
