// Files that must be refused: each gives its code and leaves the live database's bytes and
// the temporary folder as they were.
#include <functional>
#include <utility>
#include <vector>

#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_eventail.hpp"
#include "kit_test/svg_plantages.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/tests/fichier_zarn_outils.hpp"
#include "types/base64.hpp"
#include "types/embleme.hpp"
#include "types/image_svg.hpp"

namespace zarn {
namespace {

using test::FichierOuvert;

using Refus = test::ProjetExporte;

// Digests are not recomputed: that would put back an erased or altered line of the manifest and
// undo the change under test.
std::string avec_manifeste(const std::string& bon, const std::function<void(Manifeste&)>& changer) {
  auto f = test::ouvrir_fichier(bon);
  changer(f.manifeste);
  return test::refaire_fichier(f, false);
}

// Replaces the entry or adds a new one. Its digest is recomputed and listed, so the file can only
// be refused for the entry's name or contents.
std::string avec_entree(const std::string& bon, const std::string& nom, const std::string& octets) {
  auto f = test::ouvrir_fichier(bon);
  f.entrees[nom] = octets;
  return test::refaire_fichier(f);
}

// Sets the declared uncompressed size of every entry named `nom` (local and central headers).
std::string taille_declaree(std::string z, const std::string& nom, std::uint32_t taille) {
  // In a zip the name follows a fixed header directly: 30 bytes in a local one, with the
  // uncompressed size at offset 22, and 46 bytes in the central directory, with it at offset 24. A
  // match with neither signature before it, such as the name quoted inside other data, is skipped.
  for (std::size_t p = 0; (p = z.find(nom, p)) != std::string::npos; p += nom.size()) {
    std::size_t entete = std::string::npos;
    // The length test comes first because p - 30 is unsigned and would wrap for a name near the
    // start.
    if (p >= 30 && z.compare(p - 30, 4, "PK\x03\x04") == 0) entete = p - 30 + 22;
    if (p >= 46 && z.compare(p - 46, 4, "PK\x01\x02") == 0) entete = p - 46 + 24;
    if (entete == std::string::npos) continue;
    // Sizes are little-endian: 0x7FFFFFF0 is written as F0 FF FF 7F. The compressed data and its
    // own size stay as they were, so only the declaration is wrong.
    for (int i = 0; i < 4; ++i) z[entete + i] = static_cast<char>(taille >> (8 * i));
  }
  return z;
}

// Each case is built, imported and compared on its own, with the live digest taken just before it.
// ZARN_RECENT is expected where the format, the manifest's schema or the database's version is
// newer than this build; the other cases expect ZARN_ABIME.
TEST_F(Refus, ChaqueFichierPiegeDonneSonCodeSansRienChanger) {
  // `fichier` is a function so that only one file is built and held at a time, some being large.
  // `budget` stays at the normal reading limit unless a case lowers it: the untouched `bon` is
  // refused at 1000 bytes, and 4 MiB of zeros (4194304 bytes) at 1 MiB (1048576).
  struct Cas {
    const char* nom;
    std::function<std::string()> fichier;
    std::string_view code;
    std::uint64_t budget = BUDGET_LECTURE;
  };
  // SetUp has set `manga`, so this gives images/lore_image/image/2.png. Each project inserts one
  // lore_image row, and the exported one came second.
  const std::string image = "images/lore_image/image/" + std::to_string(manga == 0 ? 0 : 2) + ".png";
  const Cas cas[] = {
      {"pas une archive", [] { return std::string("bonjour"); }, ZARN_ABIME},
      {"archive tronquée", [&] { return bon.substr(0, bon.size() / 2); }, ZARN_ABIME},
      {"archive sans manifeste",
       [] {
         return test::zip_brut({{"projet.sqlite", "x"}});
       },
       ZARN_ABIME},
      {"manifeste pas JSON",
       [] {
         return test::zip_brut({{"manifeste.json", "{\"format\": 1,"}});
       },
       ZARN_ABIME},
      {"format plus récent",
       [] {
         // Everything but the format is missing here, yet the code expected is ZARN_RECENT: the
         // format has to be judged before the other fields, since a newer one may lay them out
         // differently.
         return test::zip_brut({{"manifeste.json", "{\"format\": 2}"}});
       },
       ZARN_RECENT},
      {"schéma plus récent", [&] { return avec_manifeste(bon, [](Manifeste& m) { m.schema = VERSION_SCHEMA + 1; }); },
       ZARN_RECENT},
      {"base plus récente que son manifeste",
       [&] { return test::avec_base_modifiee(bon, "PRAGMA user_version = " + std::to_string(VERSION_SCHEMA + 1)); },
       ZARN_RECENT},
      {"base plus ancienne que son manifeste",
       [&] { return test::avec_base_modifiee(bon, "PRAGMA user_version = 20"); }, ZARN_ABIME},
      {"aucune entrée listée", [&] { return avec_manifeste(bon, [](Manifeste& m) { m.fichiers.clear(); }); },
       ZARN_ABIME},
      {"projet.sqlite non listé",
       [&] { return avec_manifeste(bon, [](Manifeste& m) { m.fichiers.erase("projet.sqlite"); }); }, ZARN_ABIME},
      {"empreinte fausse",
       [&] { return avec_manifeste(bon, [](Manifeste& m) { m.fichiers["projet.sqlite"][0] ^= 1; }); }, ZARN_ABIME},
      {"empreinte en majuscules",
       [&] {
         // The digest keeps its value and only changes case, so a comparison that ignored case
         // would let it through. The cast to unsigned char is there because toupper is undefined
         // for negative values.
         return avec_manifeste(bon, [](Manifeste& m) {
           for (auto& ch : m.fichiers["projet.sqlite"])
             ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         });
       },
       ZARN_ABIME},
      {"entrée listée absente",
       [&] {
         // The fixture's maps have ids 1 and 2, so no entry bears this name: a listed file must
         // exist, just as an existing one must be listed.
         return avec_manifeste(bon,
                               [](Manifeste& m) { m.fichiers["images/carte/image/40.png"] = std::string(64, '0'); });
       },
       ZARN_ABIME},
      {"manifeste listé",
       [&] { return avec_manifeste(bon, [](Manifeste& m) { m.fichiers["manifeste.json"] = std::string(64, '0'); }); },
       ZARN_ABIME},
      {"nom d'image avec espace", [&] { return avec_entree(bon, "images/lore image/image/2.png", "x"); }, ZARN_ABIME},
      {"nom d'image à quatre segments", [&] { return avec_entree(bon, "images/a/b/c/2.png", "x"); }, ZARN_ABIME},
      {"nom d'image sans id", [&] { return avec_entree(bon, "images/lore_image/image/.png", "x"); }, ZARN_ABIME},
      {"nom d'image non ASCII", [&] { return avec_entree(bon, "images/lore_imagé/image/2.png", "x"); }, ZARN_ABIME},
      {"image sans ligne", [&] { return avec_entree(bon, "images/lore_image/image/999.png", "x"); }, ZARN_ABIME},
      {"image dans le catalogue du schéma", [&] { return avec_entree(bon, "images/sqlite_master/sql/1", "x"); },
       ZARN_ABIME},
      {"base illisible", [&] { return avec_entree(bon, "projet.sqlite", std::string(8192, 'z')); }, ZARN_ABIME},
      {"deux projets",
       [&] { return test::avec_base_modifiee(bon, "INSERT INTO manga (id, titre) VALUES (900, 'Intrus')"); },
       ZARN_ABIME},
      {"aucun projet", [&] { return test::avec_base_modifiee(bon, "PRAGMA foreign_keys = OFF; DELETE FROM manga"); },
       ZARN_ABIME},
      {"référence vers une ligne absente",
       [&] { return test::avec_base_modifiee(bon, "UPDATE fiche SET manga_id = 1 WHERE manga_id = 2"); }, ZARN_ABIME},
      {"clé à zéro",
       [&] {
         // The row's parent, project 2, exists and the foreign key holds; the zero id alone is at
         // fault.
         return test::avec_base_modifiee(
             bon, "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (0, 2, 'personnage', 'Zéro')");
       },
       ZARN_ABIME},
      {"référence négative vers une ligne négative",
       [&] {
         // SQLite accepts negative rowids, and here the reference finds its row, so a foreign key
         // check alone would pass. The sign of the key has to be tested as well.
         return test::avec_base_modifiee(
             bon,
             "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (-1, 2, 'personnage', 'Moins');"
             "UPDATE idee SET fiche_id = -1");
       },
       ZARN_ABIME},
      {"lien libre négatif", [&] { return test::avec_base_modifiee(bon, "UPDATE idee SET scene_id = -3"); },
       ZARN_ABIME},
      {"index en plus", [&] { return test::avec_base_modifiee(bon, "CREATE INDEX piege ON fiche (nom)"); }, ZARN_ABIME},
      {"index redéfini sur une autre colonne",
       [&] {
         // The name and the table are the expected ones, so comparing index names would not be
         // enough; the indexed column differs.
         return test::avec_base_modifiee(
             bon, "DROP INDEX etoile_par_chapitre; CREATE INDEX etoile_par_chapitre ON etoile (etape)");
       },
       ZARN_ABIME},
      {"index devenu partiel",
       [&] {
         // Name, table and column all match; only the WHERE clause tells this index from the
         // expected one.
         return test::avec_base_modifiee(
             bon,
             "DROP INDEX etoile_par_chapitre; "
             "CREATE INDEX etoile_par_chapitre ON etoile (chapitre_id) WHERE chapitre_id > 5");
       },
       ZARN_ABIME},
      {"table même colonnes mais sans STRICT",
       [&] {
         // Dropping the table drops its index too, so the index is created again. Without that the
         // file would be refused for a missing index, and the absence of STRICT would go untested.
         return test::avec_base_modifiee(
             bon,
             "DROP TABLE etoile; CREATE TABLE etoile (manga_id INTEGER NOT NULL REFERENCES manga(id) "
             "ON DELETE CASCADE, etape TEXT NOT NULL, chapitre_id INTEGER NOT NULL REFERENCES "
             "chapitre(id) ON DELETE CASCADE, PRIMARY KEY (manga_id, etape));"
             "CREATE INDEX etoile_par_chapitre ON etoile (chapitre_id)");
       },
       ZARN_ABIME},
      {"vue à la place d'une table",
       [&] { return test::avec_base_modifiee(bon, "DROP TABLE etoile; CREATE VIEW etoile AS SELECT 2 AS manga_id"); },
       ZARN_ABIME},
      {"table redéfinie",
       [&] {
         return test::avec_base_modifiee(
             bon, "DROP TABLE ecriture_jour; CREATE TABLE ecriture_jour (manga_id INTEGER, jour TEXT)");
       },
       ZARN_ABIME},
      {"déclencheur en plus",
       [&] {
         // The trigger sits in the file's own database, where an insert into `fiche` would empty
         // `idee`; its mere presence is enough for refusal.
         return test::avec_base_modifiee(bon, "CREATE TRIGGER piege AFTER INSERT ON fiche BEGIN DELETE FROM idee; END");
       },
       ZARN_ABIME},
      // Pictures: only what a picture's bytes are, never a page of the studio's origin.
      {"image d'une fiche de pouvoir en HTML dans la base",
       [&] {
         // The declared type agrees with the bytes, so what is refused is HTML as such and not a
         // mismatch between the two.
         return test::avec_base_modifiee(
             bon,
             "UPDATE pouvoir_fiche SET image = CAST('<html><script>fetch(\"/api/mangas\")</script></html>' AS "
             "BLOB), image_type = 'text/html'");
       },
       ZARN_ABIME},
      {"entrée d'image en HTML", [&] { return avec_entree(bon, image, "<!doctype html><script>1</script>"); },
       ZARN_ABIME},
      {"SVG dans une rubrique de pouvoir",
       [&] {
         // The table decides: an SVG is admitted for lore_image, as ImageDuMondeEnSvgAdmise shows,
         // but not as the picture of a rubrique.
         return test::avec_base_modifiee(
             bon,
             "UPDATE pouvoir_rubrique SET image = CAST('<svg><script>1</script></svg>' AS BLOB), "
             "image_type = 'image/svg+xml'");
       },
       ZARN_ABIME},
      {"SVG pour une vieille carte",
       [&] {
         // The entry is found by its prefix, so its id does not matter here. The drawing is as
         // plain as the first one ImageDuMondeEnSvgAdmise accepts for a world picture; only the
         // table differs.
         auto f = test::ouvrir_fichier(bon);
         for (auto& [nom, octets] : f.entrees)
           if (nom.starts_with("images/carte/")) octets = "<svg xmlns='http://www.w3.org/2000/svg'/>";
         return test::refaire_fichier(f);
       },
       ZARN_ABIME},
      {"image dont le type annoncé ment", [&] { return avec_entree(bon, image, "GIF89a, pas une image admise"); },
       ZARN_ABIME},
      // Rows larger than any the studio writes, refused before one is read: one text, several
      // texts of one row together, the texts of an index.
      {"idée plus longue que tout ce que le studio écrit",
       [&] {
         // One character past the bound, in a single idea; the letters are ASCII, so characters
         // and bytes count the same.
         return test::avec_base_modifiee(bon, "UPDATE idee SET texte = printf('%.*c', " +
                                                  std::to_string(LIGNE_MAX_PROJET + 1) +
                                                  ", 'x') WHERE id = (SELECT min(id) FROM idee)");
       },
       ZARN_ABIME},
      {"scène dont le titre et le texte ensemble dépassent",
       [&] {
         // Either half alone is well below the bound, so a check made text by text would accept
         // the row. Only adding up its columns refuses it.
         const auto moitie = std::to_string(LIGNE_MAX_PROJET / 2);
         return test::avec_base_modifiee(bon, "UPDATE scene SET titre = printf('%.*c', " + moitie +
                                                  ", 't'), texte = printf('%.*c', " + moitie + ", 'x')");
       },
       ZARN_ABIME},
      {"nom de fiche indexé plus long que tout",
       [&] {
         // The file holds one project with one lore_fiche, so the UPDATE needs no WHERE to touch a
         // single row.
         return test::avec_base_modifiee(
             bon, "UPDATE lore_fiche SET nom = printf('%.*c', " + std::to_string(LIGNE_MAX_PROJET + 1) + ", 'n')");
       },
       ZARN_ABIME},
      {"entrée plus grande que le budget", [&] { return bon; }, ZARN_ABIME, 1000},
      {"bombe : beaucoup de zéros",
       [&] { return avec_entree(bon, "images/lore_image/image/2.png", std::string(4 << 20, '\0')); }, ZARN_ABIME,
       1 << 20},
      {"taille déclarée énorme", [&] { return taille_declaree(bon, "projet.sqlite", 0x7FFFFFF0u); }, ZARN_ABIME},
      {"taille déclarée trop petite", [&] { return taille_declaree(bon, "projet.sqlite", 100); }, ZARN_ABIME},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string octets = c.fichier();
    // Taken again for each case, so that a case that did change the database would not make the
    // following ones fail as well.
    const auto avant = test::empreinte_live(live, fichier_live);
    auto r = importer(octets, c.budget);
    EXPECT_FALSE(r.has_value());
    // error() may not be read when there is a value, so a file wrongly accepted is reported and
    // the loop goes on to the next case.
    if (r.has_value()) continue;
    EXPECT_EQ(r.error().genre, Erreur::Genre::Fichier) << debug_erreur(r.error());
    EXPECT_EQ(r.error().code_fichier, c.code);
    EXPECT_EQ(test::empreinte_live(live, fichier_live), avant);
    // The rebuilt file's own scratch folder is gone by now, so a name found here was left by the
    // import.
    EXPECT_TRUE(tmp.vide()) << tmp.reste();
  }
  // The unchanged file still opens, and the image of the table really is lore_image 2.
  auto r = importer(bon);
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  EXPECT_EQ(r->titre, "Le projet (copie)");
  // Were this entry absent, the picture cases above would be refused for an image without a row
  // and would prove nothing about the bytes.
  EXPECT_TRUE(test::ouvrir_fichier(bon).entrees.contains(image));
}

// The largest texts the studio writes (a request of at most 2 MiB each) come in whole, several in
// one row included: the bound on rows leaves them room.
TEST_F(Refus, LesPlusLongsTextesDuStudioPassent) {
  // n is 2097152. The scene gets three such texts, 6291456 bytes in one row, while
  // idees_longues_au_dela_du_projet asserts that LIGNE_MAX_PROJET is above 15 MiB.
  const std::size_t n = std::size_t{2} << 20;
  const auto fichier =
      test::avec_base_modifiee(bon, "UPDATE idee SET texte = printf('%.*c', " + std::to_string(n) +
                                        ", 'i'); UPDATE scene SET titre = " + "printf('%.*c', " + std::to_string(n) +
                                        ", 't'), texte = printf('%.*c', " + std::to_string(n) +
                                        ", 'x'), but = printf('%.*c', " + std::to_string(n) + ", 'b')");
  auto r = importer(fichier);
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  auto longueurs = avec_base(live, [&](Connexion& c) {
    // The copy's id keeps the original project, with its short texts, out of the measure. min()
    // covers both ideas, so one cut text is enough to fail; length() counts characters, equal to
    // bytes for these letters.
    SQLite::Statement st(c,
                         "SELECT (SELECT min(length(texte)) FROM idee WHERE manga_id = ?1), "
                         "(SELECT length(titre) + length(texte) + length(but) FROM scene WHERE manga_id = ?1)");
    st.bind(1, r->manga_id);
    st.executeStep();
    return std::pair{st.getColumn(0).getInt64(), st.getColumn(1).getInt64()};
  });
  ASSERT_TRUE(longueurs.has_value());
  EXPECT_EQ(longueurs->first, static_cast<std::int64_t>(n));
  EXPECT_EQ(longueurs->second, static_cast<std::int64_t>(3 * n));
}

// A world picture may be an SVG, as Zarn itself keeps them: such a file still opens, and its
// picture comes in as drawing only, whatever an older build let it hold. One the cleaner refuses
// (unreadable) comes in empty and is named; the rest of the project comes in with it.
TEST_F(Refus, ImageDuMondeEnSvgAdmise) {
  // The entry keeps its .png name while the cases put SVG in it, so the import must go by the
  // bytes and not by the extension.
  const std::string image = "images/lore_image/image/2.png";
  ASSERT_TRUE(test::ouvrir_fichier(bon).entrees.contains(image));
  // `attendu` is the stored picture, byte for byte. `vide` says that the picture was emptied and
  // must also be named in images_vides.
  struct Cas {
    const char* nom;
    std::string svg;
    std::string attendu;
    bool vide;
  };
  // These expected texts are written out by hand and pin the result: the XML declaration, the
  // script, the onload and the outside href go, attributes come back in double quotes, and the
  // emptied use element stays. The last drawing never closes its g, so it cannot be parsed.
  std::vector<Cas> cas = {
      {"déclaration en tête", "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg'/>",
       R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", false},
      {"script et renvoi au dehors",
       "<svg xmlns='http://www.w3.org/2000/svg' onload='fetch(1)'><script>fetch(2)</script>"
       "<use href='https://ailleurs/x.svg#a'/><rect width='4'/></svg>",
       R"(<svg xmlns="http://www.w3.org/2000/svg"><use/><rect width="4"/></svg>)", false},
      {"qui ne se lit pas", "<svg xmlns='http://www.w3.org/2000/svg'><g onload='x'></svg>", std::string(SVG_VIDE),
       true},
  };
  // What drawing costs is not the file's to judge: however costly, and the pictures that once
  // ended the process, they come in cleaned (the screens get them only as the bounded renderer
  // draws them).
  cas.push_back({"éventail de renvois", test::svg_eventail(), *assainir_svg(test::svg_eventail()), false});
  // Here the expected text comes from assainir_svg itself, so these cases check that the import
  // accepts the drawing and stores that exact result. The dereference requires each fixture to be
  // one it can read.
  for (const auto& c : test::svg_couteux()) cas.push_back({c.nom, c.svg, *assainir_svg(c.svg), false});
  for (const auto& c : test::svg_plantages()) cas.push_back({c.nom, c.svg, *assainir_svg(c.svg), false});
  // Each case adds one more copy to the same live database, which is why the queries below filter
  // on the copy's manga_id.
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    auto r = importer(avec_entree(bon, image, k.svg));
    ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
    const auto gardee = avec_base(live, [&](Connexion& c) -> Resultat<std::pair<std::int64_t, std::string>> {
      // The first four bytes are compared as a BLOB because SQLite never holds a BLOB equal to a
      // TEXT. A picture that kept something ahead of its svg tag, such as an XML declaration,
      // would not be found.
      SQLite::Statement st(
          c, "SELECT id, image FROM lore_image WHERE manga_id = ?1 AND substr(image, 1, 4) = CAST('<svg' AS BLOB)");
      st.bind(1, r->manga_id);
      if (!st.executeStep()) return Echec(Erreur::introuvable());
      // The bytes are copied into a string, since the pointer getBlob gives is no longer valid
      // once the statement is gone.
      return std::pair(st.getColumn(0).getInt64(),
                       std::string(static_cast<const char*>(st.getColumn(1).getBlob()), st.getColumn(1).getBytes()));
    });
    ASSERT_TRUE(gardee);
    EXPECT_EQ(gardee->second, k.attendu);
    // The report names the row by its new id in the live database, not by the 2 it has in the
    // file; "fond" is the name remplir_projet gave the picture.
    const std::vector<ImageLaisseeVide> vides{{"lore_image", gardee->first, "fond"}};
    EXPECT_EQ(r->images_vides, k.vide ? vides : std::vector<ImageLaisseeVide>());
    // The rest of the project came in with it.
    const auto fiches = avec_base(live, [&](Connexion& c) -> Resultat<std::int64_t> {
      SQLite::Statement st(c,
                           "SELECT count(*) FROM pouvoir_rubrique WHERE systeme_id IN "
                           "(SELECT id FROM pouvoir_systeme WHERE manga_id = ?1)");
      st.bind(1, r->manga_id);
      st.executeStep();
      return st.getColumn(0).getInt64();
    });
    // The fixture creates one rubrique per project. An error in the query fails here too, since it
    // does not compare equal to 1.
    EXPECT_EQ(fiches, 1);
  }
}

// An emblem an older build kept with a script comes in as a save here would keep it.
TEST_F(Refus, EmblemesNettoyesALImport) {
  // The delimiter `s` is needed: the text contains a closing parenthesis followed by a quote,
  // after alert(1), which would end a plain raw string.
  const std::string hostile =
      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><circle r="4"/></svg>)s";
  const std::string embleme = R"({"symbole":"","couleur":"","cadre":"rond","contour":"plein","image":")"
                              "data:image/svg+xml;base64," +
                              base64_standard(hostile) + "\"}";
  // The JSON is pasted between single quotes, which works because neither its keys nor base64
  // contain an apostrophe.
  auto r = importer(test::avec_base_modifiee(bon, "UPDATE pouvoir_rubrique SET embleme = '" + embleme + "'"));
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  const auto gardee = avec_base(live, [&](Connexion& c) -> Resultat<std::string> {
    SQLite::Statement st(c,
                         "SELECT embleme FROM pouvoir_rubrique WHERE systeme_id IN "
                         "(SELECT id FROM pouvoir_systeme WHERE manga_id = ?1)");
    st.bind(1, r->manga_id);
    if (!st.executeStep()) return Echec(Erreur::introuvable());
    return st.getColumn(0).getString();
  });
  ASSERT_TRUE(gardee);
  // The emblem is parsed before the comparison, so only the picture counts and not how the JSON
  // around it was written.
  EXPECT_EQ(lire_embleme_json(*gardee).image, "data:image/svg+xml;base64," + base64_standard(*assainir_svg(hostile)));
}

// Everything that can refuse a file runs before the lock: preparing takes no connection, and a
// crafted file is refused there.
TEST_F(Refus, RefusAvantLeVerrou) {
  // The import in its three steps: a reference read from the live database, a preparation that
  // needs only that reference and the file's bytes, and an attachment that takes the connection
  // again.
  auto reference = avec_base(live, [](Connexion& c) { return lire_reference_import(c); });
  ASSERT_TRUE(reference.has_value());
  auto refus = preparer_import(*reference, avec_entree(bon, "images/lore_image/image/2.png", "<html></html>"));
  ASSERT_FALSE(refus.has_value());
  EXPECT_EQ(refus.error().code_fichier, ZARN_ABIME);
  // The same reference serves a second time, which shows that the refusal just before did not
  // spoil it.
  auto copie = preparer_import(*reference, bon);
  ASSERT_TRUE(copie.has_value()) << debug_erreur(copie.error());
  // Only this step writes to the live database, from the copy already prepared.
  auto r = avec_base(live, [&](Connexion& c) { return attacher_import(c, *copie); });
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  EXPECT_EQ(r->titre, "Le projet (copie)");
}

TEST_F(Refus, ContrainteCasseeDansLaBaseDuFichier) {
  // Written past its CHECK constraint: integrity_check sees it.
  const auto octets =
      test::avec_base_modifiee(bon, "PRAGMA ignore_check_constraints = ON; UPDATE manga SET titre = ' '");
  const auto avant = test::empreinte_live(live, fichier_live);
  auto r = importer(octets);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code_fichier, ZARN_ABIME);
  EXPECT_EQ(test::empreinte_live(live, fichier_live), avant);
}

TEST_F(Refus, EchecPendantLaCopieAnnuleToutEtDetache) {
  // A live rule that refuses the copy half-way: a database error, nothing kept, kx gone.
  ASSERT_TRUE(avec_base(live, [](Connexion& c) {
                // The trigger lives in the live database, so `bon` stays valid and passes its
                // checks; the copy then stops at its first idea.
                c.exec("CREATE TRIGGER refus AFTER INSERT ON idee BEGIN SELECT RAISE(ABORT, 'non'); END");
              }).has_value());
  // Taken after the trigger is created, because creating it changes the file's bytes.
  const auto avant = test::empreinte_live(live, fichier_live);
  auto r = importer(bon);
  ASSERT_FALSE(r.has_value());
  // The kind is Base and not Fichier: the fault lies in the database, and the user's file must not
  // be reported as damaged.
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
  EXPECT_EQ(test::empreinte_live(live, fichier_live), avant);
  EXPECT_TRUE(tmp.vide()) << tmp.reste();
  // An attached database would be listed beside main. Left attached to the shared connection, it
  // would still be there for the next import.
  auto bases = avec_base(live, [](Connexion& c) { return test::colonne(c, "SELECT name FROM pragma_database_list"); });
  ASSERT_TRUE(bases.has_value());
  EXPECT_EQ(*bases, std::vector<std::string>{"main"});
}

}  // namespace
}  // namespace zarn
