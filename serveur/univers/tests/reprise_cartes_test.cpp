/*
 * Checks how maps of the old editor, rows of carte with their pins and traces, are taken over into
 * each manga's world map and pictures. Small builders make just enough image header for the size
 * reader, and a fixture inserts old rows by SQL and reads the result back. The takeover tests
 * store their old maps first, then run it either through reprendre_anciennes_cartes, which reports
 * to the journal, or through reprendre_(), which returns the counts and failures. The state they
 * share is the table carte_reprise: a map with a row there no longer waits, and dans_l_atlas tells
 * whether it was merged.
 */
#include "serveur/univers/reprise_cartes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "noyau/journal.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/projets/tests/projets_outils.hpp"
#include "types/image_svg.hpp"

namespace zarn::carte_monde {
namespace {

// Each value must fit in one byte, since the cast keeps only the low eight bits. Building by
// appending keeps zero bytes, which a plain C string would end at.
std::string octets(std::initializer_list<int> liste) {
  std::string s;
  for (int o : liste) s += static_cast<char>(o);
  return s;
}

// The most significant byte comes first, as PNG stores its numbers: 1600 is 0x640 and gives 00 00
// 06 40.
std::string be32(std::uint32_t v) {
  return octets({int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)});
}

std::string png(std::uint32_t l, std::uint32_t h) {
  // The width sits at bytes 16 to 19 and the height at 20 to 23, so 24 bytes are the least that
  // gives a size. The header has no checksum and no picture data follows, so the reader must be
  // content with these bytes.
  return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(l) + be32(h) + std::string(5, '\0');
}

// SOI, an APP0 segment, then a frame header (marker `sof`).
std::string jpeg(int sof, int l, int h) {
  // The segment's length of 4 counts its own two bytes, so the frame header starts at byte 8. In
  // it the height comes before the width, and the width ends at byte 16: cutting the text to 16
  // bytes loses its last byte.
  return octets({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46}) +
         octets({0xFF, sof, 0x00, 0x11, 0x08, h >> 8, h & 255, l >> 8, l & 255, 0x03});
}

std::string webp(char genre, std::string corps) {
  // The prefix is 16 bytes long and the RIFF size is left at zero, so each body below starts at
  // byte 16.
  std::string s = "RIFF" + std::string(4, '\0') + "WEBP" + "VP8" + std::string(1, genre);
  return s + corps;
}

TEST(RepriseCarte, DimensionsDesImages) {
  // The extended form stores width minus one and height minus one in three bytes each, low byte
  // first, from byte 24: 0x027F = 639 gives 640 and 0x01DF = 479 gives 480. The text is exactly 30
  // bytes long, so 29 are too few.
  const std::string vp8x = webp('X', std::string(8, '\0') + octets({0x7F, 0x02, 0x00, 0xDF, 0x01, 0x00}));
  // VP8L: width-1 in the low 14 bits, height-1 in the next 14, from byte 21.
  const std::uint32_t v = (639u) | (479u << 14);
  // Five filler bytes after the 16 of the prefix bring the packed number to byte 21. It takes four
  // bytes, low byte first, so the text is 25 bytes long and 24 are too few.
  const std::string vp8l =
      webp('L', std::string(5, '\0') + octets({int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), int(v >> 24)}));
  // The plain form stores the sizes themselves, low byte first, from byte 26: 0x0320 = 800 and
  // 0x0258 = 600.
  const std::string vp8 = webp(' ', std::string(10, '\0') + octets({0x20, 0x03, 0x58, 0x02}));
  // Whatever cannot be measured gets the size 1000 by 700: an unknown format, a header cut short,
  // a zero side, or a side above 40000. The limit itself is accepted, as the 40000 by 1 case
  // shows.
  const std::pair<std::string, std::pair<double, double>> cas[] = {
      {png(1600, 900), {1600, 900}},
      {png(1600, 900).substr(0, 23), {1000, 700}},
      {png(0, 900), {1000, 700}},
      {png(40001, 900), {1000, 700}},
      {png(40000, 1), {40000, 1}},
      {jpeg(0xC0, 1024, 768), {1024, 768}},
      {jpeg(0xC2, 300, 200), {300, 200}},
      {jpeg(0xC0, 1024, 768).substr(0, 16), {1000, 700}},
      // C4 is a table, not a frame: skipped by its length, and the walk then leaves the data.
      {jpeg(0xC4, 1024, 768), {1000, 700}},
      {octets({0xFF, 0xD8, 0xFF}), {1000, 700}},
      {octets({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}), {1000, 700}},
      {vp8x, {640, 480}},
      {vp8x.substr(0, 29), {1000, 700}},
      {vp8l, {640, 480}},
      {vp8l.substr(0, 24), {1000, 700}},
      {vp8, {800, 600}},
      {vp8.substr(0, 29), {1000, 700}},
      {webp('Z', std::string(20, '\0')), {1000, 700}},
      {"GIF89a" + std::string(30, '\0'), {1000, 700}},
      {"", {1000, 700}},
  };
  // A failure prints the length of the image, which helps to tell the cut headers from the full
  // ones.
  for (const auto& [o, attendu] : cas) EXPECT_EQ(dimensions_image(o), attendu) << o.size();
}

struct BaseReprise : test::BaseProjets {
  std::int64_t inserer(const std::string& s) const {
    sql(s);
    // last_insert_rowid() belongs to the connection, so this holds only while both statements use
    // the same one with no other insert between them.
    return entier("SELECT last_insert_rowid()");
  }
  std::int64_t ancienne(std::int64_t manga, const std::string& image, double largeur = 1000,
                        std::string nom = "Vieille") const {
    // The values are bound, not joined into the SQL, because the image is binary. Every old map
    // gets 'image/png' as its kind, whatever its bytes are.
    auto r = avec_base(base, [&](Connexion& c) -> std::int64_t {
      SQLite::Statement st(c,
                           "INSERT INTO carte (manga_id, nom, genre_image, image, largeur, unite) "
                           "VALUES (?1, ?2, 'image/png', ?3, ?4, 'lieues')");
      st.bind(1, manga);
      st.bind(2, nom);
      // The explicit length matters: the headers hold zero bytes, and a text binding that stops at
      // the first one would store a cut image.
      st.bind(3, image.data(), static_cast<int>(image.size()));
      st.bind(4, largeur);
      st.exec();
      return c.getLastInsertRowid();
    });
    return *r;
  }
  // x and y are shares of the picture, from 0 to 1, not pixels. The texts are joined into the SQL
  // as they are, so a label must not contain an apostrophe; fiche goes in without quotes, as NULL
  // or as a number.
  void epingle(std::int64_t carte, double x, double y, std::string libelle, std::string symbole = "interet",
               std::string fiche = "NULL") const {
    sql("INSERT INTO epingle (carte_id, x, y, libelle, symbole, fiche_id) VALUES (" + std::to_string(carte) + ", " +
        std::to_string(x) + ", " + std::to_string(y) + ", '" + libelle + "', '" + symbole + "', " + fiche + ")");
  }
  // points is stored as given, so a test can put in text that is not a list of points. The name is
  // built from the kind, which is why a merged zone is later expected to be called "T-zone".
  void trace(std::int64_t carte, std::string genre, std::string points, std::string couleur = "vive") const {
    sql("INSERT INTO trace (carte_id, genre, nom, couleur, points) VALUES (" + std::to_string(carte) + ", '" + genre +
        "', 'T-" + genre + "', '" + couleur + "', '" + points + "')");
  }
  // A member named exactly reprendre would hide the free function that is passed here.
  Resultat<BilanReprise> reprendre_() const { return avec_base(base, reprendre); }
  CarteMonde carte_de(std::int64_t manga) const {
    return *avec_base(base, [&](Connexion& c) { return charger_carte_monde(c, manga); });
  }
  // Gives one entry per map in id order, as "id:merged:name:WIDTHxHEIGHT:origin;". The inner join
  // leaves out a map recorded without a picture.
  std::string reprises() const {
    auto r = avec_base(base, [&](Connexion& c) {
      SQLite::Statement st(c,
                           "SELECT r.carte_id, r.dans_l_atlas, i.nom, i.largeur, i.hauteur, i.origine "
                           "FROM carte_reprise r JOIN lore_image i ON i.id = r.image_id ORDER BY r.carte_id");
      std::string s;
      while (st.executeStep())
        s += std::to_string(st.getColumn(0).getInt64()) + ":" + std::to_string(st.getColumn(1).getInt()) + ":" +
             st.getColumn(2).getString() + ":" + std::to_string(int(st.getColumn(3).getDouble())) + "x" +
             std::to_string(int(st.getColumn(4).getDouble())) + ":" + st.getColumn(5).getString() + ";";
      return s;
    });
    return *r;
  }
};

TEST(RepriseCarte, SansAncienneCarteRienNeSePasse) {
  BaseReprise b;
  const auto m = b.manga("M");
  journal::Capture capture;
  reprendre_anciennes_cartes(b.base);
  // With no old map at all the start must be silent: not even a message saying that nothing was
  // done.
  EXPECT_TRUE(capture.evenements().empty());
  // A map already recorded is not waiting.
  const auto k = b.ancienne(m, png(100, 100));
  // The row has no picture and no merge, yet its presence alone is enough for the map to count as
  // dealt with.
  b.sql("INSERT INTO carte_reprise (carte_id) VALUES (" + std::to_string(k) + ")");
  auto r = b.reprendre_();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->fusionnees, 0);
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_image"), 0);
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_carte"), 0);
}

TEST(RepriseCarte, CarteViergeLaPlusRicheDevientLaCarteDuMonde) {
  BaseReprise b;
  const auto m = b.manga("M");
  // This name differs from the pin's sheet in case and has spaces around it, and the next sheet,
  // without accents, reduces to the same key. The older of the two must win.
  const auto port = b.inserer("INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (" + std::to_string(m) +
                              ", 'lieu', '  Port-Brûlé ')");
  b.inserer("INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (" + std::to_string(m) + ", 'lieu', 'port brule')");
  // This sheet is in the table fiche, not lore_fiche. A pin can point to it, but the world map
  // needs the id of a lore sheet, so the two are matched by name.
  const auto perso = b.inserer("INSERT INTO fiche (manga_id, genre, nom) VALUES (" + std::to_string(m) +
                               ", 'personnage', 'PORT BRÛLÉ')");
  // One pin here against three pins and three traces on the next map: that difference decides
  // which becomes the world map.
  const auto pauvre = b.ancienne(m, png(10, 10), 1000, "Pauvre");
  b.epingle(pauvre, 0.5, 0.5, "seule");
  const auto riche = b.ancienne(m, png(1600, 900), 250, "Riche");
  b.epingle(riche, 1, 1, "coin", "chateau");
  // This pin has a label, a linked sheet and an unknown symbol. The merged marker takes the
  // sheet's name instead of "lié", and the symbol falls back to Interet.
  b.epingle(riche, 0.25, 0.5, "lié", "fontaine", std::to_string(perso));
  b.epingle(riche, 0, 0, "", "port");
  b.trace(riche, "zone", "[[0,0],[1,0],[0.5,0.5]]", "nuit");
  b.trace(riche, "fleche", "[[0,0],[1,1]]");
  b.trace(riche, "route", " [[0.5,0.25],[0.25,0.5]] ", "alerte");
  const auto jpg = b.ancienne(m, jpeg(0xC0, 300, 200), 1000, "Jpeg");

  journal::Capture capture;
  reprendre_anciennes_cartes(b.base);
  // Three maps are recorded, but the message counts only the one that was merged.
  EXPECT_TRUE(capture.contient("1 carte(s) de l'ancien éditeur reprise(s) dans la carte du monde"));
  // Every old map has its picture copied with its measured size, and only the richest is marked as
  // merged.
  EXPECT_EQ(b.reprises(), std::to_string(pauvre) + ":0:Pauvre:10x10:import;" + std::to_string(riche) +
                              ":1:Riche:1600x900:import;" + std::to_string(jpg) + ":0:Jpeg:300x200:import;");

  const auto c = b.carte_de(m);
  EXPECT_EQ(c.largeur, 1600);
  EXPECT_EQ(c.hauteur, 900);
  EXPECT_EQ(c.image, b.entier("SELECT image_id FROM carte_reprise WHERE carte_id = " + std::to_string(riche)));
  EXPECT_FALSE(c.fond);
  ASSERT_EQ(c.reperes.size(), 3u);
  // Shares become pixels by multiplying with the picture's size: (1, 1) on 1600 by 900 is the
  // corner (1600, 900), and (0.25, 0.5) gives (400, 450).
  EXPECT_EQ(c.reperes[0], (Repere{"coin", std::nullopt, 1600, 900, SymboleRepere::Chateau, {}}));
  // The story sheet's name is matched to the first lore sheet of the same key.
  EXPECT_EQ(c.reperes[1], (Repere{"PORT BRÛLÉ", port, 400, 450, SymboleRepere::Interet, {}}));
  // A pin without label or sheet is kept with an empty name, not dropped.
  EXPECT_EQ(c.reperes[2].nom, "");
  EXPECT_EQ(c.reperes[2].symbole, SymboleRepere::Port);
  ASSERT_EQ(c.zones.size(), 1u);
  EXPECT_EQ(c.zones[0].points, (ListePoints{{0, 0}, {1600, 0}, {800, 450}}));
  // The old colour words become numbers of the world map's palette; "nuit" gives 4.
  EXPECT_EQ(c.zones[0].couleur, 4);
  EXPECT_EQ(c.zones[0].nom, "T-zone");
  ASSERT_EQ(c.chemins.size(), 2u);
  // An arrow becomes a Voyage path and a road stays a Route, in the order they were drawn. The
  // spaces around the road's stored points do no harm.
  EXPECT_EQ(c.chemins[0].genre, GenreChemin::Voyage);
  EXPECT_EQ(c.chemins[1].genre, GenreChemin::Route);
  EXPECT_EQ(c.chemins[1].points, (ListePoints{{800, 225}, {400, 450}}));
  ASSERT_TRUE(c.echelle);
  // The old map's width of 250 leagues becomes a scale bar along the whole bottom edge, from (0,
  // 900) to (1600, 900).
  EXPECT_EQ(*c.echelle, (Echelle{{0, 900}, {1600, 900}, 250, "lieues"}));

  // Once only: the next start finds nothing waiting.
  const auto images = b.entier("SELECT count(*) FROM lore_image");
  auto r = b.reprendre_();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->fusionnees, 0);
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_image"), images);
}

TEST(RepriseCarte, ChoixDeLaCartePrincipale) {
  BaseReprise b;
  // Tie: the smaller id wins.
  const auto egal = b.manga("Égalité");
  const auto a = b.ancienne(egal, png(100, 100));
  b.epingle(a, 0.5, 0.5, "a");
  // One pin on the first map and one trace on this one weigh the same, so only the id can decide.
  const auto a2 = b.ancienne(egal, png(100, 100));
  b.trace(a2, "route", "[[0,0],[1,1]]");
  // Content without a matching background: pictures copied, nothing merged, content kept.
  const auto plein = b.manga("Plein");
  const auto p = b.ancienne(plein, png(100, 100));
  b.epingle(p, 0.5, 0.5, "p");
  CarteMonde deja;
  // One zone is enough to make this world map count as already filled.
  deja.zones.push_back({"Nord", std::nullopt, 2, Biome::Neige, {{0, 0}, {10, 0}, {5, 5}}, {}});
  // A background naming a waiting map: merged over existing content, which is rescaled.
  const auto fond = b.manga("Fond");
  const auto f1 = b.ancienne(fond, png(2000, 1400));
  // This map has two pins and the one above none, yet the one above is the world map's background
  // and must be chosen: the background comes before richness.
  const auto f2 = b.ancienne(fond, png(300, 300));
  b.epingle(f2, 0.1, 0.1, "riche");
  b.epingle(f2, 0.2, 0.1, "riche");
  CarteMonde avec_fond;
  avec_fond.fond = f1;
  // The point is the middle of a 1000 by 700 map. The background measures 2000 by 1400, so
  // everything already there is doubled: (500, 350) becomes (1000, 700), and the scale bar's end
  // goes from 100 to 200.
  avec_fond.reperes.push_back({"Centre", std::nullopt, 500, 350, SymboleRepere::Capitale, {}});
  avec_fond.echelle = Echelle{{0, 0}, {100, 0}, 9, "km"};
  ASSERT_TRUE(avec_base(b.base, [&](Connexion& c) -> Resultat<void> {
    TRY(enregistrer_carte_monde(c, plein, deja));
    TRY(enregistrer_carte_monde(c, fond, avec_fond));
    return {};
  }));

  auto r = b.reprendre_();
  ASSERT_TRUE(r);
  // The two are the first map of the tie and the background map; the manga that already had
  // content adds none.
  EXPECT_EQ(r->fusionnees, 2);
  EXPECT_EQ(b.entier("SELECT dans_l_atlas FROM carte_reprise WHERE carte_id = " + std::to_string(a)), 1);
  EXPECT_EQ(b.entier("SELECT dans_l_atlas FROM carte_reprise WHERE carte_id = " + std::to_string(a2)), 0);
  EXPECT_EQ(b.carte_de(egal).reperes.size(), 1u);

  EXPECT_EQ(b.entier("SELECT dans_l_atlas FROM carte_reprise WHERE carte_id = " + std::to_string(p)), 0);
  EXPECT_EQ(b.carte_de(plein),
            *avec_base(b.base, [&](Connexion& c) { return enregistrer_carte_monde(c, plein, deja); }));

  EXPECT_EQ(b.entier("SELECT dans_l_atlas FROM carte_reprise WHERE carte_id = " + std::to_string(f1)), 1);
  EXPECT_EQ(b.entier("SELECT dans_l_atlas FROM carte_reprise WHERE carte_id = " + std::to_string(f2)), 0);
  const auto c = b.carte_de(fond);
  // Once merged, the background is the copied picture, so the link to the old map is cleared.
  EXPECT_FALSE(c.fond);
  EXPECT_EQ(c.largeur, 2000);
  // Only the marker that was already there remains: the richer map's two pins are not brought in,
  // since only its picture is copied.
  ASSERT_EQ(c.reperes.size(), 1u);
  EXPECT_EQ(c.reperes[0].x, 1000);
  EXPECT_EQ(c.reperes[0].y, 700);
  // The existing scale bar stays; its ends moved with the map.
  EXPECT_EQ(*c.echelle, (Echelle{{0, 0}, {200, 0}, 9, "km"}));
}

// What the world map cannot take is left out and said once; the maps are taken over all the
// same, so that no later start finds them waiting. Each manga holds one waiting map.
TEST(RepriseCarte, CeQueLaCarteNePrendPasEstLaisseUneFois) {
  BaseReprise b;
  const struct {
    const char* nom;
    std::string image;
    // Called after the manga and its old map exist, with both ids, to add the pins, traces or
    // stored world map that the case needs.
    std::function<void(std::int64_t manga, std::int64_t carte)> preparer;
    int dans_l_atlas;
    std::string carte;   // the world map after: "image|reperes|zones|chemins", or its stored text
    const char* laisse;  // what the warning says was left out; nullptr for nothing
  } cas[] = {
      {"image de moins de 10 px", png(5, 800), [&](std::int64_t, std::int64_t k) { b.epingle(k, 0.5, 0.5, "perdue"); },
       0, "non|0|0|0", "image de moins de 10 px, copiée sans fusion"},
      {"tracés illisibles ou trop courts", png(1600, 900),
       [&](std::int64_t, std::int64_t k) {
         // Three of these five traces are left out: one that is not a list, a zone with two points
         // and a road with one. A zone needs three points and a road two, so the last two pass and
         // the result is "oui|0|1|1".
         b.trace(k, "zone", "{\"pas\":\"une liste\"}");
         b.trace(k, "zone", "[[0,0],[1,1]]");
         b.trace(k, "route", "[[0.5,0.5]]");
         b.trace(k, "route", "[[0,0],[1,1]]");
         b.trace(k, "zone", "[[0,0],[1,0],[1,1]]");
       },
       1, "oui|0|1|1", "3 tracé(s) illisible(s) ou trop court(s) laissé(s) de côté"},
      {"trop de repères pour la carte", png(1600, 900),
       [&](std::int64_t, std::int64_t k) {
         // The recursive query makes 801 pins in one statement. The world map refuses them as a
         // whole, so none is merged and the map stays empty, but the picture is still copied.
         b.sql(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 801) "
             "INSERT INTO epingle (carte_id, x, y, libelle) SELECT " +
             std::to_string(k) + ", 0.5, 0.5, 'p' || i FROM n");
       },
       0, "non|0|0|0",
       "copiée sans fusion, la carte du monde la refuse : Cette carte est trop grande ou sort du cadre."},
      {"carte du monde illisible", png(1600, 900),
       [&](std::int64_t m, std::int64_t k) {
         // The manga already has a stored world map that cannot be read. It must stay exactly as
         // it is, so the pin has nowhere to go.
         b.epingle(k, 0.5, 0.5, "perdue");
         b.sql("INSERT INTO lore_carte (manga_id, donnees) VALUES (" + std::to_string(m) + ", '{\"zones\":null}')");
       },
       0, "{\"zones\":null}", "la carte du monde enregistrée est illisible : images copiées sans fusion"},
      {"carte saine", png(1600, 900), [&](std::int64_t, std::int64_t k) { b.epingle(k, 0.5, 0.5, "gardée"); }, 1,
       "oui|1|0|0", nullptr},
  };
  std::vector<std::pair<std::int64_t, std::int64_t>> mangas;
  // All the mangas are prepared before a single run, which also shows that a refusal in one does
  // not stop the others.
  for (const auto& c : cas) {
    const auto m = b.manga(c.nom);
    const auto k = b.ancienne(m, c.image);
    c.preparer(m, k);
    mangas.emplace_back(m, k);
  }

  {
    // The block closes this capture before the second run opens its own, so the two runs are
    // judged apart.
    journal::Capture capture;
    reprendre_anciennes_cartes(b.base);
    // The two merged maps are the one with short traces and the healthy one; the others only give
    // their picture.
    EXPECT_TRUE(capture.contient("2 carte(s) de l'ancien éditeur reprise(s) dans la carte du monde"));
    std::vector<journal::Evenement> avertis;
    for (const auto& ev : capture.evenements())
      if (ev.niveau == journal::Niveau::Warn) avertis.push_back(ev);
    std::size_t attendus = 0;
    for (std::size_t i = 0; i < std::size(cas); ++i) {
      const auto& c = cas[i];
      SCOPED_TRACE(c.nom);
      const auto [m, k] = mangas[i];
      // The picture is copied in each case, merged or not.
      EXPECT_EQ(b.entier("SELECT count(*) FROM lore_image WHERE manga_id = " + std::to_string(m)), 1);
      EXPECT_EQ(b.entier("SELECT dans_l_atlas FROM carte_reprise WHERE carte_id = " + std::to_string(k)),
                c.dans_l_atlas);
      // An expected text that begins with a brace is compared with the stored column, because that
      // world map cannot be loaded and counted.
      if (c.carte.starts_with("{")) {
        EXPECT_EQ(b.ligne("SELECT donnees FROM lore_carte WHERE manga_id = " + std::to_string(m)), c.carte);
      } else {
        const auto carte = b.carte_de(m);
        EXPECT_EQ((carte.image ? "oui|" : "non|") + std::to_string(carte.reperes.size()) + "|" +
                      std::to_string(carte.zones.size()) + "|" + std::to_string(carte.chemins.size()),
                  c.carte);
      }
      if (!c.laisse) continue;
      ++attendus;
      // The warning must contain the expected words and carry this manga's id as its only field,
      // so one written for another manga does not count.
      const bool dit = std::any_of(avertis.begin(), avertis.end(), [&](const journal::Evenement& ev) {
        return ev.message.find(c.laisse) != std::string::npos &&
               ev.champs == std::vector<std::pair<std::string, std::string>>{{"manga", std::to_string(m)}};
      });
      EXPECT_TRUE(dit) << c.laisse;
    }
    // The total must match as well: a repeated warning, or one for the healthy map, would make it
    // differ.
    EXPECT_EQ(avertis.size(), attendus);
  }

  // The next start finds nothing waiting and says nothing.
  journal::Capture capture;
  reprendre_anciennes_cartes(b.base);
  EXPECT_TRUE(capture.evenements().empty());
  // One picture for each case after two runs: the second copied nothing again.
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_image"), static_cast<std::int64_t>(std::size(cas)));
}

// A manga whose database work fails is rolled back whole and waits for the next start; the
// mangas after it are taken over.
TEST(RepriseCarte, UnMangaEnPanneNeBloquePasLesSuivants) {
  BaseReprise b;
  const auto panne = b.manga("Panne");
  // Neither this map nor the next has a pin or a trace; a picture alone is enough to be merged.
  const auto attend = b.ancienne(panne, png(100, 100));
  const auto sain = b.manga("Sain");
  const auto ok = b.ancienne(sain, png(100, 100));
  // The trigger fails the copy of the picture for this manga only. A TEMP trigger exists just for
  // the connection that created it, so the takeover has to run on that same connection to meet it.
  b.sql("CREATE TEMP TRIGGER panne BEFORE INSERT ON lore_image WHEN NEW.manga_id = " + std::to_string(panne) +
        " BEGIN SELECT RAISE(ABORT, 'disque plein'); END");

  journal::Capture capture;
  reprendre_anciennes_cartes(b.base);
  EXPECT_TRUE(capture.contient("reprise des anciennes cartes impossible"));
  EXPECT_TRUE(capture.contient("1 carte(s) de l'ancien éditeur reprise(s) dans la carte du monde"));
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_image WHERE manga_id = " + std::to_string(panne)), 0);
  // No row was left behind, so the map still counts as waiting, which the second run below depends
  // on.
  EXPECT_EQ(b.entier("SELECT count(*) FROM carte_reprise WHERE carte_id = " + std::to_string(attend)), 0);
  EXPECT_EQ(b.entier("SELECT dans_l_atlas FROM carte_reprise WHERE carte_id = " + std::to_string(ok)), 1);

  b.sql("DROP TRIGGER temp.panne");
  auto r = b.reprendre_();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->echecs.empty());
  // Only the manga that had failed is still waiting, so one map is merged and the other is not
  // taken over twice.
  EXPECT_EQ(r->fusionnees, 1);
  EXPECT_EQ(b.entier("SELECT dans_l_atlas FROM carte_reprise WHERE carte_id = " + std::to_string(attend)), 1);
}

// An old map's picture comes into the world pictures as every way in brings one, as drawing only:
// an SVG with a script cleaned, one the cleaner refuses as the empty drawing, a raster as it is.
// The read then serves it as stored.
TEST(RepriseCarte, UneImageSvgEstRepriseCommeDessin) {
  // The raw string needs its own delimiter because the SVG contains a parenthesis followed by a
  // quote, which would end a plain one.
  const std::string avec_script =
      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><rect width="9"/></svg>)s";
  // Each pair is the stored image and the expected copy. The second SVG never closes its group, so
  // it is replaced by the empty drawing. All three are stored with the kind 'image/png', so an SVG
  // has to be recognised by its content.
  const std::pair<std::string, std::string> cas[] = {
      {avec_script, R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="9"/></svg>)"},
      {R"(<svg xmlns="http://www.w3.org/2000/svg"><g><rect width="4"/></svg>)", std::string(SVG_VIDE)},
      {png(100, 100), png(100, 100)},
  };
  BaseReprise b;
  const auto m = b.manga("M");
  std::vector<std::int64_t> anciennes;
  for (const auto& [ancienne, reprise] : cas) anciennes.push_back(b.ancienne(m, ancienne));
  ASSERT_TRUE(b.reprendre_());
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    const auto octets = avec_base(b.base, [&](Connexion& c) {
      SQLite::Statement st(c,
                           "SELECT i.image FROM carte_reprise r JOIN lore_image i ON i.id = r.image_id "
                           "WHERE r.carte_id = ?1");
      st.bind(1, anciennes[i]);
      // A map that was not taken over gives this text, so the comparison fails with a readable
      // value instead of reading a row that is not there.
      if (!st.executeStep()) return std::string("(aucune)");
      const auto col = st.getColumn(0);
      // The length is passed along because the PNG holds zero bytes.
      return std::string(static_cast<const char*>(col.getBlob()), static_cast<std::size_t>(col.getBytes()));
    });
    EXPECT_EQ(octets, cas[i].second) << i;
  }
}

TEST(RepriseCarte, AnciensMotsClesAvecRepli) {
  EXPECT_EQ(lire_genre_trace("zone"), GenreTrace::Zone);
  EXPECT_EQ(lire_genre_trace("fleche"), GenreTrace::Fleche);
  // The words are matched exactly: "Zone" with a capital is unknown and falls back to Route, as an
  // unknown colour does to Vive and an unknown symbol to Interet.
  EXPECT_EQ(lire_genre_trace("Zone"), GenreTrace::Route);
  EXPECT_EQ(lire_couleur_epingle("nuit"), CouleurEpingle::Nuit);
  EXPECT_EQ(lire_couleur_epingle("rose"), CouleurEpingle::Vive);
  EXPECT_EQ(lire_symbole_repere("grotte"), SymboleRepere::Grotte);
  EXPECT_EQ(lire_symbole_repere("fontaine"), SymboleRepere::Interet);
}

TEST(RepriseCarte, LectureDUneAncienneCarte) {
  BaseReprise b;
  const auto m = b.manga("M");
  const auto k = b.ancienne(m, png(10, 10));
  b.trace(k, "zone", "{\"pas\":\"une liste\"}");
  b.trace(k, "fleche", "[[0.5,0.5]]", "encre");
  auto a = avec_base(b.base, [&](Connexion& c) { return lire_ancienne_carte(c, k, m); });
  ASSERT_TRUE(a);
  ASSERT_EQ(a->traces.size(), 2u);
  // Reading keeps a trace whose points cannot be read, with an empty list, and one with a single
  // point. Leaving them out belongs to the merge, which can then count them for its warning.
  EXPECT_TRUE(a->traces[0].points.empty());
  EXPECT_EQ(a->traces[1].genre, GenreTrace::Fleche);
  EXPECT_EQ(a->traces[1].couleur, CouleurEpingle::Encre);
  EXPECT_EQ(a->traces[1].points, (ListePoints{{0.5, 0.5}}));
  // The map exists but under another manga, and the answer is the same as for a map that does not
  // exist.
  EXPECT_EQ(avec_base(b.base, [&](Connexion& c) { return lire_ancienne_carte(c, k, m + 1); }).error(),
            Erreur::introuvable());
}

}  // namespace
}  // namespace zarn::carte_monde
