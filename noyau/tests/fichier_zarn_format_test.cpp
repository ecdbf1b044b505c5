// The project file as written: table plan, manifest text, archive layout, and the reading
// rules of the manifest and of image entry names.
#include <algorithm>

#include "noyau/fichier_zarn/copie.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/tests/fichier_zarn_outils.hpp"

namespace zarn {
namespace {

// Little-endian, low byte first: bytes 21 00 give 0x0021. The casts to unsigned char come first
// because char may be signed, and a byte such as 0xFF would otherwise widen to a negative number
// and set the high bits. The caller keeps p + 1 inside the string.
std::uint16_t u16(const std::string& z, std::size_t p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(z[p]) | static_cast<unsigned char>(z[p + 1]) << 8);
}
// Two 16-bit halves, the low one first: bytes 01 00 02 00 give 1 + 2 * 65536 = 131073. The high
// half is widened before the shift.
std::uint32_t u32(const std::string& z, std::size_t p) {
  return u16(z, p) | static_cast<std::uint32_t>(u16(z, p + 2)) << 16;
}

// Filled by position in entetes, so the order of the members must match the order of the values
// there: name, method, time, date.
struct EnteteLocale {
  std::string nom;
  std::uint16_t methode, heure, date;
};

// Walks the local headers from the start of the archive.
std::vector<EnteteLocale> entetes(const std::string& z) {
  std::vector<EnteteLocale> v;
  std::size_t p = 0;
  // The fixed part of a local header is 30 bytes. The loop ends at the first other signature,
  // normally the central directory that follows the last entry.
  while (p + 30 <= z.size() && z.compare(p, 4, "PK\x03\x04") == 0) {
    // Offset 18 holds the compressed size, which is the number of bytes to skip whatever the
    // method; 26 and 28 hold the lengths of the name and of the extra field.
    const auto taille = u32(z, p + 18);
    const auto n = u16(z, p + 26), x = u16(z, p + 28);
    // Bit 3 of the flags would mean that the sizes come after the data and are not given in this
    // header; the walk could then not find the next entry.
    EXPECT_EQ(u16(z, p + 6) & 8, 0) << "no data descriptor";
    v.push_back({z.substr(p + 30, n), u16(z, p + 8), u16(z, p + 10), u16(z, p + 12)});
    // Header, name, extra field and data are skipped together. For manifeste.json with no extra
    // field and 100 bytes of data: 30 + 14 + 0 + 100 = 144.
    p += 30 + n + x + taille;
  }
  return v;
}

TEST(PlanTables, CinquanteQuatreTablesEnSixVagues) {
  test::RepertoireTemporaire d;
  auto c = test::base_en_version(d.chemin() / "b.sqlite", VERSION_SCHEMA);
  // The plan is worked out from the database's own schema, so a table added to it can change the
  // lists below.
  auto plan = copier_tables_projet(*c);
  ASSERT_TRUE(plan.has_value());
  std::vector<std::string> noms;
  std::vector<std::string> sans_cle;
  for (const auto& t : *plan) {
    noms.push_back(t.nom);
    if (!t.cle_primaire) sans_cle.push_back(t.nom);
  }
  // Waves follow the references: a table comes after those it points at, and names are sorted
  // within a wave. The second wave runs from agent_memo to seance, the third starts again at arc,
  // the fourth at chapitre, the fifth at atelier_revelation, and the last at atelier_apparition.
  // An epingle needs both carte and fiche, so it waits for the third.
  const std::vector<std::string> attendu = {"manga",
                                            "agent_memo",
                                            "atelier_reponse_genre",
                                            "atelier_symbole",
                                            "campagne_mission",
                                            "campagne_reglage",
                                            "campagne_reponse",
                                            "carte",
                                            "discussion",
                                            "ecriture_jour",
                                            "fait",
                                            "fiche",
                                            "lore_carte",
                                            "lore_ere",
                                            "lore_fiche",
                                            "lore_image",
                                            "lore_monde",
                                            "manga_profil",
                                            "partie",
                                            "pouvoir_systeme",
                                            "pouvoir_vision",
                                            "seance",
                                            "arc",
                                            "atelier_lieu",
                                            "atelier_voix",
                                            "carte_reprise",
                                            "epingle",
                                            "fiche_coeur",
                                            "idee",
                                            "lore_evenement",
                                            "lore_lien",
                                            "pouvoir_branche",
                                            "pouvoir_champ",
                                            "pouvoir_interaction",
                                            "pouvoir_niveau",
                                            "pouvoir_proposition",
                                            "pouvoir_regle",
                                            "pouvoir_rubrique",
                                            "pouvoir_technique",
                                            "pouvoir_utilisateur",
                                            "trace",
                                            "chapitre",
                                            "histoire_reponse",
                                            "pouvoir_fiche",
                                            "resume",
                                            "atelier_revelation",
                                            "etoile",
                                            "idee_place",
                                            "pouvoir_porteur",
                                            "relation",
                                            "scene",
                                            "atelier_apparition",
                                            "atelier_echange",
                                            "relation_etat"};
  EXPECT_EQ(noms, attendu);
  // The tables whose cle_primaire is empty, in plan order because the loop above collected them
  // that way.
  EXPECT_EQ(sans_cle, (std::vector<std::string>{"atelier_reponse_genre", "campagne_mission", "campagne_reponse",
                                                "ecriture_jour", "etoile", "pouvoir_porteur", "atelier_apparition"}));
  const auto* epingle = trouver_table(*plan, "epingle");
  ASSERT_NE(epingle, nullptr);
  // One condition for each reference, looking the parent up in kx. The parents must therefore be
  // there before the table itself is copied, which is what the plan order provides.
  EXPECT_EQ(condition_copie(*epingle, *plan),
            (std::vector<std::string>{"\"fiche_id\" IN (SELECT \"id\" FROM kx.\"fiche\")",
                                      "\"carte_id\" IN (SELECT \"id\" FROM kx.\"carte\")"}));
  const auto* lore_image = trouver_table(*plan, "lore_image");
  EXPECT_EQ(lore_image->colonnes_blob, std::vector<std::string>{"image"});
}

TEST(PlanTables, CycleEtReferencesHorsPlan) {
  test::RepertoireTemporaire d;
  // A bare database with tables made for the case, so the ordering rules can be tried without the
  // real schema.
  auto c = test::connexion_ouverte(d.chemin() / "b.sqlite");
  c->exec(
      "CREATE TABLE manga (id INTEGER PRIMARY KEY);"
      "CREATE TABLE seule (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES seule(id));"
      "CREATE TABLE b (id INTEGER PRIMARY KEY, m INTEGER REFERENCES manga(id), a INTEGER REFERENCES a(id));"
      "CREATE TABLE a (id INTEGER PRIMARY KEY, m INTEGER REFERENCES manga(id), b INTEGER REFERENCES b(id));"
      "CREATE TABLE Synchro_x (k TEXT PRIMARY KEY, m INTEGER REFERENCES manga(id), d BLOB);"
      "CREATE TABLE c (x INTEGER, y INTEGER, m INTEGER REFERENCES manga(id), s INTEGER REFERENCES Synchro_x(rowid), "
      "PRIMARY KEY (x, y));");
  auto plan = copier_tables_projet(*c);
  ASSERT_TRUE(plan.has_value());
  std::vector<std::string> noms;
  for (const auto& t : *plan) noms.push_back(t.nom);
  // "Synchro_x" is not skipped (case) and sorts first; c waits for it; a and b wait on each
  // other, so a goes alone, then b.
  EXPECT_EQ(noms, (std::vector<std::string>{"manga", "Synchro_x", "c", "a", "b"}));
  // A text key, or a key made of two columns, leaves cle_primaire without a value; the table is
  // still part of the plan.
  EXPECT_FALSE(trouver_table(*plan, "Synchro_x")->cle_primaire.has_value());
  EXPECT_FALSE(trouver_table(*plan, "c")->cle_primaire.has_value());
  const auto conditions = condition_copie(*trouver_table(*plan, "c"), *plan);
  // Searched for and not compared as a whole list, because this table also refers to manga. The
  // reference names rowid as its target, and that name is kept in the condition.
  EXPECT_NE(std::find(conditions.begin(), conditions.end(), "\"s\" IN (SELECT \"rowid\" FROM kx.\"Synchro_x\")"),
            conditions.end());
  // References to itself select nothing.
  EXPECT_TRUE(trouver_table(*plan, "seule") == nullptr);
}

TEST(Manifeste, TexteEcritOctetPourOctet) {
  Manifeste m;
  m.zarn = "0.1.6";
  m.schema = 28;
  m.projet = "local-3";
  m.titre = "L'épée \"noire\"\\\t\x01";
  m.cree_ms = 1700000000123;
  m.contenu = std::string(64, 'a');
  // Inserted before the image but written after it: the entries come out sorted by name, not in
  // order of insertion.
  m.fichiers["projet.sqlite"] = std::string(64, 'b');
  m.fichiers["images/carte/image/2.png"] = std::string(64, 'c');
  // Compared as exact text: the key order, the two-space indent and the lack of a final newline
  // are all part of what is fixed here.
  EXPECT_EQ(ecrire_manifeste(m),
            "{\n"
            "  \"format\": 1,\n"
            "  \"zarn\": \"0.1.6\",\n"
            "  \"schema\": 28,\n"
            "  \"projet\": \"local-3\",\n"
            "  \"titre\": \"L'épée \\\"noire\\\"\\\\\\t\\u0001\",\n"
            "  \"cree_ms\": 1700000000123,\n"
            "  \"contenu\": \"" +
                std::string(64, 'a') +
                "\",\n"
                "  \"fichiers\": {\n"
                "    \"images/carte/image/2.png\": \"" +
                std::string(64, 'c') +
                "\",\n"
                "    \"projet.sqlite\": \"" +
                std::string(64, 'b') +
                "\"\n"
                "  }\n"
                "}");
  // Reading the text back must give an equal manifest, so the escapes above are undone as well.
  EXPECT_EQ(*lire_manifeste_texte(ecrire_manifeste(m)), m);
}

TEST(Manifeste, ExtensionDesImages) {
  // The type is told from the first bytes. A signature cut short by one byte gives "bin": WEBP is
  // looked for at offset 8 after RIFF, so eleven bytes are not enough. A leading "<" is enough for
  // "svg", whatever follows, and empty data is "bin".
  const std::pair<std::string, std::string_view> cas[] = {
      {"\x89PNG", "png"},
      {"\x89PN", "bin"},
      {"\xFF\xD8\xFF", "jpg"},
      {"\xFF\xD8\x00\x00", "bin"},
      {"RIFF0000WEBP", "webp"},
      {"RIFF0000WEB", "bin"},
      {"<html>", "svg"},
      {"<", "svg"},
      {"", "bin"},
      {"GIF89a", "bin"},
  };
  for (const auto& [octets, ext] : cas) EXPECT_EQ(extension_image(octets), ext) << octets;
}

TEST(Manifeste, ReglesDeLecture) {
  const std::string h(64, 'a');
  // The tail of a valid manifest: it starts with a comma so that it can follow any opening with a
  // format, and it closes both objects. The negative schema shows that the reader takes any sign,
  // and the success branch below looks for it.
  const std::string reste =
      ", \"zarn\": \"x\", \"schema\": -4, \"projet\": \"p\", \"titre\": \"t\", \"cree_ms\": 0, "
      "\"contenu\": \"c\", \"fichiers\": {\"projet.sqlite\": \"" +
      h + "\"}}";
  struct Cas {
    std::string texte;
    std::string_view code;  // empty: read
  };
  // The format is judged before the other fields: 2 alone is reported as recent, even with fields
  // missing or of the wrong type, while 1 alone is damaged. It must be written as an integer, so
  // 1.0 and 1e0 are refused. For a repeated key the last value wins, and unknown keys are ignored.
  // 9223372036854775808 is one more than a signed 64-bit integer can hold. Text after the closing
  // brace and invalid UTF-8 are refused too.
  const Cas cas[] = {
      {"{\"format\": 1" + reste, {}},
      {"{\"autre\": [1], \"format\": 1" + reste, {}},
      {"{\"format\": 7, \"format\": 1" + reste, {}},
      {"{\"format\": 2}", ZARN_RECENT},
      {"{\"format\": 4294967295, \"zarn\": 3}", ZARN_RECENT},
      {"{\"format\": 1}", ZARN_ABIME},
      {"{\"format\": 0" + reste, ZARN_ABIME},
      {"{\"format\": 1.0" + reste, ZARN_ABIME},
      {"{\"format\": 1e0" + reste, ZARN_ABIME},
      {"{\"format\": \"1\"" + reste, ZARN_ABIME},
      {"{\"format\": -1" + reste, ZARN_ABIME},
      {"{\"format\": 1" + reste + " x", ZARN_ABIME},
      {"[1, \"x\", 28]", ZARN_ABIME},
      {"{\"format\": 1, \"zarn\": \"x\", \"schema\": 1.5, \"projet\": \"p\", \"titre\": \"t\", \"cree_ms\": 0, "
       "\"contenu\": \"c\", \"fichiers\": {}}",
       ZARN_ABIME},
      {"{\"format\": 1, \"zarn\": \"x\", \"schema\": 9223372036854775808, \"projet\": \"p\", \"titre\": \"t\", "
       "\"cree_ms\": 0, \"contenu\": \"c\", \"fichiers\": {}}",
       ZARN_ABIME},
      {"{\"format\": 1, \"zarn\": \"x\", \"schema\": 1, \"projet\": \"p\", \"titre\": \"t\", \"cree_ms\": 0, "
       "\"contenu\": \"c\", \"fichiers\": {\"a\": 1}}",
       ZARN_ABIME},
      {"{\"format\": 1, \"zarn\": \"x\", \"schema\": 1, \"projet\": \"p\", \"titre\": \"t\", \"cree_ms\": 0, "
       "\"contenu\": \"c\"}",
       ZARN_ABIME},
      {"\xff{}", ZARN_ABIME},
  };
  for (const auto& c : cas) {
    auto m = lire_manifeste_texte(c.texte);
    if (c.code.empty()) {
      ASSERT_TRUE(m.has_value()) << c.texte;
      EXPECT_EQ(m->schema, -4);
      EXPECT_EQ(m->fichiers.at("projet.sqlite"), h);
    } else {
      ASSERT_FALSE(m.has_value()) << c.texte;
      // The whole error is compared, not only its code, so an additional detail in it would fail
      // the case.
      EXPECT_EQ(m.error(), Erreur::fichier(c.code)) << c.texte;
    }
  }
}

TEST(Manifeste, TailleLimiteEtNomExact) {
  // Builds a manifest of exactly the size asked: the opening is 12 bytes, so for 100 it adds 87
  // spaces and the closing brace. The size must be at least 13, or the unsigned subtraction wraps.
  // Format 2 makes the outcome telling: ZARN_RECENT means that the text was read and parsed.
  auto texte = [](std::size_t taille) {
    std::string t = "{\"format\": 2";
    t += std::string(taille - t.size() - 1, ' ');
    return t + "}";
  };
  // The limit itself is still accepted; the next check, one byte longer, is refused before its
  // format counts.
  EXPECT_EQ(lire_manifeste_octets(test::zip_brut({{"manifeste.json", texte(LIMITE_MANIFESTE)}})).error().code_fichier,
            ZARN_RECENT);
  EXPECT_EQ(
      lire_manifeste_octets(test::zip_brut({{"manifeste.json", texte(LIMITE_MANIFESTE + 1)}})).error().code_fichier,
      ZARN_ABIME);
  // The entry name is compared with its case, so a capital letter means there is no manifest at
  // all.
  EXPECT_EQ(lire_manifeste_octets(test::zip_brut({{"Manifeste.json", texte(100)}})).error().code_fichier, ZARN_ABIME);
  // The same text in a stored entry, not a compressed one, must be read just as well.
  EXPECT_EQ(lire_manifeste_octets(test::zip_brut({{"manifeste.json", texte(100)}}, false)).error().code_fichier,
            ZARN_RECENT);
  // A stored entry whose data no longer matches its CRC.
  auto z = test::zip_brut({{"manifeste.json", texte(100)}}, false);
  // Byte 64 of the archive: 30 of header, 14 for the name manifeste.json, then 20 into the data,
  // which falls among the padding spaces. Stored data sits there as it is, so flipping the low bit
  // changes one character and leaves the recorded CRC as it was.
  z[30 + 14 + 20] ^= 1;
  EXPECT_EQ(lire_manifeste_octets(z).error().code_fichier, ZARN_ABIME);
}

TEST(NomImage, Regle) {
  // An empty id stands for a name that must be refused.
  struct Cas {
    std::string nom;
    std::optional<std::int64_t> id;
  };
  // A name has exactly four parts. Table and column take ASCII letters, digits and underscores.
  // The id is what precedes the first dot of the last part, so 12.png.bak gives 12 and .png gives
  // nothing. One sign is allowed, then digits only: +7 is 7, but +-1, a leading space and 1_000
  // are refused. The range is that of a signed 64-bit integer, whose lowest value is accepted and
  // whose highest plus one is not.
  const Cas cas[] = {
      {"images/lore_image/image/12.png", 12},
      {"images/lore_image/image/12", 12},
      {"images/lore_image/image/12.png.bak", 12},
      {"images/A_1/b2/+7.x", 7},
      {"images/t/c/-9223372036854775808", INT64_MIN},
      {"images/t/c/9223372036854775808", std::nullopt},
      {"images/lore_image/image/.png", std::nullopt},
      {"images/lore image/image/12.png", std::nullopt},
      {"images/a/b/c/12.png", std::nullopt},
      {"images//image/12.png", std::nullopt},
      {"images/t/c/+-1", std::nullopt},
      {"images/t/c/ 1", std::nullopt},
      {"images/t/c/1_000", std::nullopt},
      {"images/t/c/-", std::nullopt},
      {"images/tablé/c/1", std::nullopt},
      {"images/t\"x/c/1", std::nullopt},
      {"image/t/c/1", std::nullopt},
  };
  for (const auto& c : cas) {
    auto im = lire_nom_image(c.nom);
    EXPECT_EQ(im.has_value(), c.id.has_value()) << c.nom;
    // Both sides are tested because the check above does not stop the loop: after a mismatch, one
    // of them has no value to read.
    if (im && c.id) {
      EXPECT_EQ(im->id, *c.id) << c.nom;
    }
  }
}

TEST(DecalerJson, CheminsEtValeurs) {
  // Accepts any shifted id, so the table below shows only the rules on paths and value types.
  auto garder_tout = [](std::int64_t) { return true; };
  struct Cas {
    std::string avant;
    std::string chemin;
    std::string apres;
  };
  // The shift is 50, so 3 becomes 53. Only integers that fit a signed 64-bit value move: null,
  // 2.5, "3" and 18446744073709551615 stay as they were. A segment ending in [] walks an array and
  // passes over entries without the key or that are not objects; an object found in place of the
  // array is left alone. Output keys are sorted, hence b before fond.
  const Cas cas[] = {
      {R"({"fond": 3, "b": 1})", "fond", R"({"b":1,"fond":53})"},
      {R"({"fond": null})", "fond", R"({"fond":null})"},
      {R"({"fond": 2.5})", "fond", R"({"fond":2.5})"},
      {R"({"fond": "3"})", "fond", R"({"fond":"3"})"},
      {R"({"fond": 18446744073709551615})", "fond", R"({"fond":18446744073709551615})"},
      {R"({"zones": [{"fiche_id": 1}, {"nom": "x"}, {"fiche_id": null}, 4]})", "zones[].fiche_id",
       R"({"zones":[{"fiche_id":51},{"nom":"x"},{"fiche_id":null},4]})"},
      {R"({"zones": {"fiche_id": 1}})", "zones[].fiche_id", R"({"zones":{"fiche_id":1}})"},
      {R"({"a": {"b": 1}})", "a.b", R"({"a":{"b":51}})"},
      {R"([1])", "a", R"([1])"},
  };
  for (const auto& c : cas) {
    auto v = *json::lire(c.avant);
    std::vector<std::string> segments;
    std::string s = c.chemin;
    // Cuts the path at the dots: "zones[].fiche_id" gives "zones[]" and "fiche_id". Each turn
    // removes one segment with its dot from the local copy; the last segment has no dot, so it is
    // added after the loop.
    for (std::size_t p; (p = s.find('.')) != std::string::npos; s.erase(0, p + 1)) segments.push_back(s.substr(0, p));
    segments.push_back(s);
    decaler_json(v, segments, 50, garder_tout);
    EXPECT_EQ(json::ecrire(v), c.apres) << c.avant;
  }
  // Ids that would point outside the import, or overflow, are emptied.
  auto v = *json::lire(R"({"a": [{"i": 1}, {"i": 2}, {"i": 9223372036854775807}]})");
  // The filter sees the id after the shift: 1 becomes 11 and is kept, 2 becomes 12 and is refused,
  // and the largest 64-bit value cannot take the 10 without overflowing.
  decaler_json(v, std::vector<std::string>{"a[]", "i"}, 10, [](std::int64_t id) { return id == 11; });
  EXPECT_EQ(json::ecrire(v), R"({"a":[{"i":11},{"i":null},{"i":null}]})");
}

// The connection is declared last, so it is closed first, before the folder that holds its file is
// removed.
class Export : public ::testing::Test {
 protected:
  test::RepertoireTemporaire dossier;
  test::TemporairePrive tmp;
  std::unique_ptr<Connexion> c = test::base_en_version(dossier.chemin() / "b.sqlite", VERSION_SCHEMA);
};

TEST_F(Export, ArchiveEntreesMethodesDatesEtManifeste) {
  // The first project takes id 1 so that the exported one is 2; rows of manga 1 found in the file
  // would show a missing filter.
  test::remplir_projet(*c, "Autre");
  const auto id = test::remplir_projet(*c, "Titre");
  c->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  // Read after a checkpoint, and compared after another one: without them a write could hide in
  // the write-ahead log while the main file looked unchanged.
  const auto avant = test::lire_octets(dossier.chemin() / "b.sqlite");
  auto z = exporter_projet(*c, id);
  ASSERT_TRUE(z.has_value()) << debug_erreur(z.error());
  c->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  EXPECT_EQ(test::lire_octets(dossier.chemin() / "b.sqlite"), avant) << "the live database is only read";
  EXPECT_TRUE(tmp.vide()) << tmp.reste();

  const auto e = entetes(*z);
  std::vector<std::string> noms;
  for (const auto& h : e) {
    noms.push_back(h.nom);
    // A ZIP date packs years since 1980, month and day: 0x0021 is year 0, month 1, day 1, so 1
    // January 1980. With the time at 0 as well, the archive does not depend on the clock.
    EXPECT_EQ(h.date, 0x0021) << h.nom;
    EXPECT_EQ(h.heure, 0) << h.nom;
    // Method 0 is stored and 8 is deflate: images go in as they are, the manifest and the database
    // compressed.
    EXPECT_EQ(h.methode, h.nom.starts_with("images/") ? 0 : 8) << h.nom;
  }
  // The manifest comes first, then the database, then the images by table name. The last one ends
  // in .jpg because the extension follows the image's bytes, not its table.
  EXPECT_EQ(noms, (std::vector<std::string>{"manifeste.json", "projet.sqlite", "images/carte/image/2.png",
                                            "images/lore_image/image/2.png", "images/pouvoir_rubrique/image/2.jpg"}));
  auto f = test::ouvrir_fichier(*z);
  const auto& m = f.manifeste;
  // Writing the parsed manifest again must give the entry's own bytes, so nothing in it is lost or
  // reordered by reading.
  EXPECT_EQ(f.entrees["manifeste.json"], ecrire_manifeste(m));
  EXPECT_EQ(m.titre, "Titre");
  EXPECT_EQ(m.schema, VERSION_SCHEMA);
  EXPECT_EQ(m.zarn, "0.1.6");
  // The project's name in the file is the uuid of its registry row; the test on a project without
  // such a row shows the replacement.
  EXPECT_EQ(m.projet, test::texte(*c, "SELECT uuid FROM synchro_ligne WHERE table_nom = 'manga' AND rowid_local = 2"));
  EXPECT_EQ(m.contenu.size(), 64u);
  // The database and three images. The manifest does not list itself.
  EXPECT_EQ(m.fichiers.size(), 4u);
  // The digests cover the entries as unpacked, so they do not depend on how the archive compresses
  // them.
  for (const auto& [nom, empreinte] : m.fichiers) EXPECT_EQ(empreinte, empreinte_hex(f.entrees[nom])) << nom;
  EXPECT_EQ(f.entrees["images/carte/image/2.png"], test::png(3000, 'a'));

  // The project's database: this manga's rows only, images emptied, sync registry empty.
  const auto chemin = dossier.chemin() / "p.sqlite";
  { std::ofstream(chemin, std::ios::binary) << f.entrees["projet.sqlite"]; }
  // The block above has already closed its stream, so the bytes are on file before SQLite opens
  // it.
  SQLite::Database p(chemin.string());
  EXPECT_EQ(p.execAndGet("SELECT group_concat(id) FROM manga").getString(), "2");
  // Rows of the other project are looked for directly, since the right total in the next line
  // could hide a swap of rows.
  EXPECT_EQ(p.execAndGet("SELECT count(*) FROM fiche WHERE manga_id <> 2").getInt(), 0);
  EXPECT_EQ(p.execAndGet("SELECT count(*) FROM fiche").getInt(), 2);
  // The row stays with an empty blob; the bytes travel in the image's own archive entry, checked
  // above.
  EXPECT_EQ(p.execAndGet("SELECT length(image) FROM lore_image").getInt(), 0);
  // Counts cannot be negative, so a sum of 0 means that both tables are empty.
  EXPECT_EQ(p.execAndGet("SELECT count(*) FROM synchro_ligne").getInt() +
                p.execAndGet("SELECT count(*) FROM synchro_etat").getInt(),
            0);
  EXPECT_EQ(p.execAndGet("SELECT count(*) FROM synchro_pause").getInt(), 1);
  // The search index goes out filled, unlike the registry.
  EXPECT_GT(p.execAndGet("SELECT count(*) FROM cherche").getInt(), 0);
  EXPECT_EQ(p.execAndGet("PRAGMA user_version").getInt(), VERSION_SCHEMA);
}

TEST_F(Export, ProjetSansImagesNiRegistre) {
  c->exec("INSERT INTO manga (titre) VALUES ('Seul')");
  // Inserting the project had registered it; without that row there is no uuid, and the name falls
  // back to "local-" and the id, here local-1.
  c->exec("DELETE FROM synchro_ligne WHERE table_nom = 'manga'");
  auto z = exporter_projet(*c, 1);
  ASSERT_TRUE(z.has_value());
  const auto m = *lire_manifeste_octets(*z);
  EXPECT_EQ(m.projet, "local-1");
  EXPECT_EQ(m.fichiers.size(), 1u);
  EXPECT_TRUE(m.fichiers.contains("projet.sqlite"));
  // The manifest and the database: a project without images adds no other entry.
  EXPECT_EQ(entetes(*z).size(), 2u);
}

TEST_F(Export, ContenuSuitLEncodageDesValeurs) {
  // A project of one row: the digest is the table names in plan order, with the manga's
  // three values (an integer, two texts) after its own.
  c->exec("INSERT INTO manga (id, titre, cree_le) VALUES (7, 'Été', '2024-01-02T03:04:05Z')");
  auto plan = copier_tables_projet(*c);
  ASSERT_TRUE(plan.has_value());
  // Eight bytes, the lowest first: 7 gives 07 followed by seven zero bytes. The cast keeps the low
  // 8 bits of each shifted value.
  auto le64 = [](std::uint64_t v) {
    std::string s;
    for (int i = 0; i < 8; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  Sha256 h;
  // Tables without rows still add their name, so the digest depends on the whole plan and its
  // order.
  for (const auto& t : *plan) {
    h.ajouter(t.nom);
    // Tag 1 marks an integer, followed by its eight bytes; tag 3 marks a text, followed by its
    // length and then its bytes. Lengths count bytes, not letters: "Été" is 5 because each
    // accented letter takes two in UTF-8, and the date is 20.
    if (t.nom == "manga")
      h.ajouter("\x01" + le64(7) + "\x03" + le64(5) + "Été" + "\x03" + le64(20) + "2024-01-02T03:04:05Z");
  }
  EXPECT_EQ(lire_manifeste_octets(*exporter_projet(*c, 7))->contenu, h.hex());
}

TEST_F(Export, ContenuStableEtSensibleAUnOctetDImage) {
  const auto id = test::remplir_projet(*c, "Titre");
  const auto a = *lire_manifeste_octets(*exporter_projet(*c, id));
  const auto b = *lire_manifeste_octets(*exporter_projet(*c, id));
  EXPECT_EQ(a.contenu, b.contenu);
  EXPECT_EQ(a.fichiers, b.fichiers);
  // Replaces byte 101 of the image by a z and keeps the length: the first 100 bytes, the z, then
  // the rest from byte 102. Concatenation yields text in SQLite, so the cast makes it a blob
  // again.
  c->exec("UPDATE lore_image SET image = CAST(substr(image, 1, 100) || 'z' || substr(image, 102) AS BLOB)");
  const auto d = *lire_manifeste_octets(*exporter_projet(*c, id));
  // The content digest takes in the image bytes, even though the exported database holds only
  // empty blobs in their place.
  EXPECT_NE(d.contenu, a.contenu);
  EXPECT_NE(d.fichiers.at("images/lore_image/image/1.png"), a.fichiers.at("images/lore_image/image/1.png"));
  // The digest of the other image stays the same, so a change can be traced to its own entry.
  EXPECT_EQ(d.fichiers.at("images/carte/image/1.png"), a.fichiers.at("images/carte/image/1.png"));
}

TEST_F(Export, ProjetAbsentOuSchemaEnRetard) {
  // The database has no project at all yet, and the missing id is reported as not found, not as an
  // internal error.
  auto r = exporter_projet(*c, 42);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), Erreur::introuvable());
  c->exec("INSERT INTO manga (titre) VALUES ('Seul')");
  // Only the version number goes back; the tables stay current. The refusal therefore rests on the
  // number alone.
  c->exec("PRAGMA user_version = 27");
  // Project 1 exists by now, so this error can only come from the version and not from a missing
  // row.
  r = exporter_projet(*c, 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), Erreur::interne("schéma de la base pas à jour"));
  // Checked after both refusals: a failed export must leave nothing in the temporary folder
  // either.
  EXPECT_TRUE(tmp.vide()) << tmp.reste();
}

}  // namespace
}  // namespace zarn
