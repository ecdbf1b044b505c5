/*
 * Checks how the embedded web interface is answered over HTTP: which file a request address leads
 * to, and the status, type, caching, compression and script policy sent with it. Requests run
 * against small in-memory tables built by one helper, whose made-up digests and variant bytes let
 * a test tell from the answer which entry and encoding were chosen. Parameterised rows cover
 * address lookup, and separate tests cover the missing page, revalidation by tag, encoding choice
 * and the page's policy. The helpers that derive a content type or spot a build hash from a file
 * name are tested directly. Tests share only a constant table, so they can run in any order.
 */
#include "serveur/interface/statique.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "noyau/empreinte.hpp"
#include "noyau/secret.hpp"
#include "serveur/http/politique_page.hpp"

namespace zarn {
namespace {

// The digest is filled with one repeated byte instead of being computed from the bytes, so an
// expected tag can be written by hand and entries with different seeds get different tags. Empty
// brotli or gzip bytes mean that the file has no such variant.
FichierIntegre fichier(std::string_view chemin, std::string_view octets, std::uint8_t graine = 1,
                       std::string_view brotli = {}, std::string_view gzip = {}) {
  FichierIntegre f{chemin, octets, {}, brotli, gzip};
  f.empreinte.fill(graine);
  return f;
}

// Sorted by path in byte order, as the build writes it.
const std::vector<FichierIntegre>& table() {
  // Built on first use and shared unchanged by the tests. Byte order puts uppercase Z (0x5A)
  // before lowercase b (0x62), which is why Z.css comes first; a new entry has to be inserted at
  // its place. Each entry has its own body and seed, so a wrong lookup shows in the answer.
  static const std::vector<FichierIntegre> t = {
      fichier("Z.css", "majuscule", 2),
      fichier("brouillons-0123456789abcdef.js", "brouillons", 3),
      fichier("index.html", "<!doctype html>page", 4),
      fichier("jetons-4410e7c40c9e0fbf.css", ":root{}", 5),
      fichier("logo-8a5e79fa1ed5b1a1.svg", "<svg/>", 6),
      fichier("polices/dela-gothic-one-400-latin.woff2", "wOF2", 7),
      fichier("sons/pop-bulle.ogg", "OggS", 8),
      fichier("sw.js", "travailleur", 9),
      fichier("symboles/index.json", "{}", 10),
      fichier("zarn-ui-1f3aae80fa41bd53.js", "module", 11),
  };
  return t;
}

// One request and the answer it must get. immuable picks which of two exclusive caching contracts
// is checked: a year without a tag, or revalidation with one.
struct Cas {
  const char* methode;
  const char* adresse;
  const char* corps;
  const char* type;
  bool immuable;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Cas; without it a failing row would be printed as raw bytes.
void PrintTo(const Cas& c, std::ostream* os) { *os << c.methode << ' ' << c.adresse; }

// The instantiation below registers these rows under Table/ServirStatique, so the plain tests
// named ServirStatique form a separate suite and need no parameter.
class ServirStatique : public ::testing::TestWithParam<Cas> {};

TEST_P(ServirStatique, RepondAvecLeBonFichierTypeEtCache) {
  const Cas& c = GetParam();
  // No If-None-Match and no Accept-Encoding are passed, so each row must give a full 200 with the
  // uncompressed bytes.
  const ReponseHttp r = servir_statique(table(), c.methode, c.adresse);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, c.corps);
  // A missing header reads as null. The assertion leaves the test there, where an expectation
  // would carry on and dereference it.
  ASSERT_NE(r.entete("Content-Type"), nullptr);
  EXPECT_EQ(*r.entete("Content-Type"), c.type);
  ASSERT_NE(r.entete("Cache-Control"), nullptr);
  // A hashed name changes with its content, so a browser may keep the file for 31536000 seconds
  // (365 days) without asking again, and a tag would serve no purpose. Under a stable name,
  // no-cache forces a check before each reuse, and the tag is what makes that check cheap.
  if (c.immuable) {
    EXPECT_EQ(*r.entete("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(r.entete("ETag"), nullptr);
  } else {
    EXPECT_EQ(*r.entete("Cache-Control"), "no-cache");
    ASSERT_NE(r.entete("ETag"), nullptr);
  }
}

// Must stay equal to the body of index.html in table(): the rows below use it to recognise both a
// direct hit and the fallback to the page.
constexpr const char* page = "<!doctype html>page";

// The query is dropped before the lookup: "/?k=abc" becomes "/", then an empty path, which is the
// page. A name that matches no entry gets the page with status 200, not a 404, so addresses such
// as "/inconnu.css" are typed text/html whatever their extension.
INSTANTIATE_TEST_SUITE_P(
    Table, ServirStatique,
    ::testing::Values(
        Cas{"GET", "/", page, "text/html", false}, Cas{"GET", "", page, "text/html", false},
        Cas{"GET", "/index.html?x=1", page, "text/html", false}, Cas{"GET", "/?k=abc", page, "text/html", false},
        // Every leading slash goes.
        Cas{"GET", "//jetons-4410e7c40c9e0fbf.css", ":root{}", "text/css", true},
        Cas{"GET", "///zarn-ui-1f3aae80fa41bd53.js", "module", "text/javascript", true},
        Cas{"GET", "/brouillons-0123456789abcdef.js?v=2", "brouillons", "text/javascript", true},
        Cas{"GET", "/logo-8a5e79fa1ed5b1a1.svg", "<svg/>", "image/svg+xml", true},
        // Exact, case-sensitive lookup: anything else is the page.
        Cas{"GET", "/Index.html", page, "text/html", false}, Cas{"GET", "/inconnu.css", page, "text/html", false},
        Cas{"GET", "/z.css", page, "text/html", false}, Cas{"GET", "/Z.css", "majuscule", "text/css", false},
        Cas{"GET", "/#/m/3", page, "text/html", false},
        // No decoding and no normalisation.
        Cas{"GET", "/polices%2Fdela-gothic-one-400-latin.woff2", page, "text/html", false},
        Cas{"GET", "/./index.html", page, "text/html", false},
        Cas{"GET", "/polices/../index.html", page, "text/html", false},
        Cas{"GET", "/polices/", page, "text/html", false}, Cas{"GET", "/index.html/", page, "text/html", false},
        // A backslash counts as a slash.
        Cas{"GET", "/polices\\dela-gothic-one-400-latin.woff2", "wOF2", "font/woff2", false},
        // Names without a build hash are revalidated, never cached for good.
        Cas{"GET", "/polices/dela-gothic-one-400-latin.woff2", "wOF2", "font/woff2", false},
        Cas{"GET", "/sons/pop-bulle.ogg", "OggS", "audio/ogg", false},
        Cas{"GET", "/symboles/index.json", "{}", "application/json", false},
        Cas{"GET", "/sw.js", "travailleur", "text/javascript", false},
        // Any method.
        Cas{"POST", "/", page, "text/html", false},
        Cas{"DELETE", "/jetons-4410e7c40c9e0fbf.css", ":root{}", "text/css", true},
        Cas{"HEAD", "/inconnu", page, "text/html", false},
        Cas{"PUT", "/polices/dela-gothic-one-400-latin.woff2", "wOF2", "font/woff2", false}));

// The fallback needs index.html in the table. Without it, an unmatched address has nothing to show
// and gets a plain text 404.
TEST(ServirStatique, SansPageRepond404EnTexte) {
  const std::vector<FichierIntegre> vide;
  const ReponseHttp r = servir_statique(vide, "GET", "/");
  EXPECT_EQ(r.statut, 404);
  ASSERT_NE(r.entete("Content-Type"), nullptr);
  EXPECT_EQ(*r.entete("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_TRUE(r.corps.starts_with("Interface absente"));

  // A table that lost its page still serves the files it holds.
  const std::vector<FichierIntegre> sans_page = {fichier("jetons-4410e7c40c9e0fbf.css", "x")};
  EXPECT_EQ(servir_statique(sans_page, "GET", "/jetons-4410e7c40c9e0fbf.css").statut, 200);
  EXPECT_EQ(servir_statique(sans_page, "GET", "/autre").statut, 404);
}

TEST(ServirStatique, EtiquetteIdentiqueDonne304SansCorps) {
  const ReponseHttp premiere = servir_statique(table(), "GET", "/polices/dela-gothic-one-400-latin.woff2");
  const std::string tag = *premiere.entete("ETag");
  // The file's seed is 7, so its 32 digest bytes each read "07" in hexadecimal: 64 digits between
  // the double quotes that an HTTP tag requires.
  std::string attendu = "\"";
  for (int i = 0; i < 32; ++i) attendu += "07";
  EXPECT_EQ(tag, attendu + "\"");
  // If-None-Match is read as a list with weak comparison: the W/ prefix is ignored, one matching
  // tag among several is enough, and * matches whatever is held. An empty value counts as no
  // condition, hence 200.
  struct {
    std::string si_aucune;
    int statut;
  } cas[] = {
      {tag, 304}, {"W/" + tag, 304}, {"\"autre\", " + tag, 304}, {"*", 304}, {"\"autre\"", 200}, {"", 200},
  };
  for (const auto& c : cas) {
    const ReponseHttp r = servir_statique(table(), "GET", "/polices/dela-gothic-one-400-latin.woff2", c.si_aucune);
    EXPECT_EQ(r.statut, c.statut) << c.si_aucune;
    EXPECT_EQ(r.corps.empty(), c.statut == 304) << c.si_aucune;
  }
  // The page's tag is not another file's.
  EXPECT_EQ(servir_statique(table(), "GET", "/", tag).statut, 200);
}

// The highest weight wins, and Brotli wins a tie. A weight of 0 forbids an encoding, and * speaks
// for those not named: in "gzip;q=0, *;q=0.1" gzip is refused and br inherits 0.1, so Brotli is
// chosen. Names are compared without regard to case, and an encoding the file has no bytes for is
// passed over.
TEST(ChoisirEncodage, SelonAcceptEncodingEtLesVariantes) {
  const FichierIntegre deux = fichier("a.js", "clair", 1, "BR", "GZ");
  const FichierIntegre gzip_seul = fichier("a.js", "clair", 1, {}, "GZ");
  const FichierIntegre aucune = fichier("a.woff2", "wOF2");
  struct Cas {
    const char* accepte;
    const FichierIntegre* f;
    Encodage attendu;
  };
  // The rows point at the three local files above, which have to outlive the array.
  const Cas cas[] = {
      {"", &deux, Encodage::Aucun},
      {"gzip, deflate, br, zstd", &deux, Encodage::Brotli},
      {"gzip", &deux, Encodage::Gzip},
      {"x-gzip", &deux, Encodage::Gzip},
      {"GZIP", &deux, Encodage::Gzip},
      {"br", &deux, Encodage::Brotli},
      {" gzip ; q=1 , br ; q=0.5", &deux, Encodage::Gzip},
      {"br;q=0.9, gzip;q=0.9", &deux, Encodage::Brotli},
      {"br;q=0, gzip", &deux, Encodage::Gzip},
      {"br;q=0, gzip;q=0", &deux, Encodage::Aucun},
      {"br;q=abc", &deux, Encodage::Brotli},  // an unreadable weight counts as 1
      {"*", &deux, Encodage::Brotli},
      {"*;q=0", &deux, Encodage::Aucun},
      {"br;q=0, *", &deux, Encodage::Gzip},
      {"gzip;q=0, *;q=0.1", &deux, Encodage::Brotli},
      {"identity", &deux, Encodage::Aucun},
      {"deflate, zstd", &deux, Encodage::Aucun},
      {"gzip, br", &gzip_seul, Encodage::Gzip},
      {"br", &gzip_seul, Encodage::Aucun},
      {"gzip, br", &aucune, Encodage::Aucun},
  };
  for (const auto& c : cas) EXPECT_EQ(choisir_encodage(c.accepte, *c.f), c.attendu) << c.accepte;
}

// The page's policy runs the studio's own scripts and its import map, known by its digest (taken
// from the page's bytes, whatever encoding is sent); no other inline script, and other files keep
// the policy every answer gets.
TEST(ServirStatique, PolitiqueDeLaPageAvecSaCarteDImport) {
  // The digest covers exactly the bytes between the script tags, so even one added space in the
  // map would change the expected policy.
  const std::string carte = R"({"integrity":{"/a-0123456789abcdef.js":"sha384-x"}})";
  const std::string page = "<!doctype html><script type=\"importmap\">" + carte +
                           "</script><script>alert(1)</script><script type=\"module\" src=\"/a.js\"></script>";
  // The Brotli bytes are a marker that contains no import map. A digest taken from the bytes sent,
  // not from the plain page, would therefore fail the "br" pass of the loop below.
  const std::vector<FichierIntegre> t = {fichier("index.html", page, 4, "page-br"),
                                         fichier("zarn-ui-1f3aae80fa41bd53.js", "module", 11)};
  // A policy's hash source is the raw 32-byte digest in standard base64, not its hexadecimal text.
  // Only the map's digest is expected, so the inline alert(1) stays blocked, while the module
  // script is covered by 'self'.
  const auto empreinte = sha256(carte);
  const std::string attendue =
      "script-src 'self' 'sha256-" +
      base64_standard({reinterpret_cast<const char*>(empreinte.data()), empreinte.size()}) +
      "'; default-src 'self'; img-src 'self' blob: data: https://i.scdn.co https://mosaic.scdn.co "
      "https://*.spotifycdn.com; connect-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; "
      "form-action 'self'; "
      "frame-src https://www.youtube-nocookie.com https://open.spotify.com https://widget.deezer.com";
  for (const char* accepte : {"br", ""}) {
    const ReponseHttp r = servir_statique(t, "GET", "/", {}, accepte);
    ASSERT_NE(r.entete("content-security-policy"), nullptr) << accepte;
    EXPECT_EQ(*r.entete("content-security-policy"), attendue) << accepte;
  }
  EXPECT_EQ(servir_statique(t, "GET", "/zarn-ui-1f3aae80fa41bd53.js").entete("content-security-policy"), nullptr);
  // Without an import map, script-src is 'self' alone and the other directives stay the same.
  EXPECT_EQ(
      http::politique_contenu_page("<!doctype html>sans carte"),
      "script-src 'self'; default-src 'self'; img-src 'self' blob: data: https://i.scdn.co "
      "https://mosaic.scdn.co https://*.spotifycdn.com; connect-src 'self' blob:; object-src 'none'; base-uri 'none'; "
      "frame-ancestors 'none'; form-action 'self'; "
      "frame-src https://www.youtube-nocookie.com https://open.spotify.com https://widget.deezer.com");
}

TEST(ServirStatique, VarianteCompresseeSelonLeNavigateur) {
  const std::vector<FichierIntegre> t = {
      fichier("index.html", "<!doctype html>page", 4, "page-br", "page-gz"),
      fichier("polices/x.woff2", "wOF2", 7),
      fichier("zarn-ui-1f3aae80fa41bd53.js", "module", 11, "module-br", "module-gz"),
  };
  struct Cas {
    const char* adresse;
    const char* accepte;
    const char* corps;
    const char* encodage;  // null: no Content-Encoding
    bool vary;
  };
  // Vary depends on the file having variants, not on the one sent: the page answered uncompressed
  // still carries it, or a shared cache could hand one browser's encoding to another. The font has
  // no variants, so its answer is the same for every browser and needs none. The fallback page is
  // negotiated too, as "/inconnu" with gzip shows.
  const Cas cas[] = {
      {"/", "gzip, deflate, br", "page-br", "br", true},
      {"/inconnu", "gzip", "page-gz", "gzip", true},
      {"/", "", "<!doctype html>page", nullptr, true},
      {"/zarn-ui-1f3aae80fa41bd53.js", "br", "module-br", "br", true},
      {"/zarn-ui-1f3aae80fa41bd53.js", "identity", "module", nullptr, true},
      {"/polices/x.woff2", "gzip, br", "wOF2", nullptr, false},
  };
  for (const auto& c : cas) {
    const ReponseHttp r = servir_statique(t, "GET", c.adresse, {}, c.accepte);
    SCOPED_TRACE(std::string(c.adresse) + " " + c.accepte);
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps, c.corps);
    const std::string* e = r.entete("Content-Encoding");
    if (c.encodage) {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(*e, c.encodage);
    } else {
      EXPECT_EQ(e, nullptr);
    }
    if (c.vary) {
      ASSERT_NE(r.entete("Vary"), nullptr);
      EXPECT_EQ(*r.entete("Vary"), "Accept-Encoding");
    } else {
      EXPECT_EQ(r.entete("Vary"), nullptr);
    }
  }
  // Each variant of the page has its own tag: a tag names the bytes a client holds.
  const std::string br = *servir_statique(t, "GET", "/", {}, "br").entete("ETag");
  // The tag is copied out because the temporary response is gone at the end of the statement.
  const std::string gz = *servir_statique(t, "GET", "/", {}, "gzip").entete("ETag");
  const std::string clair = *servir_statique(t, "GET", "/", {}, "").entete("ETag");
  EXPECT_NE(br, gz);
  EXPECT_NE(br, clair);
  EXPECT_NE(gz, clair);
  EXPECT_EQ(servir_statique(t, "GET", "/", br, "br").statut, 304);
  // The client holds the Brotli bytes but would now be sent gzip, so its tag must not match; a 304
  // would confirm bytes in another encoding.
  EXPECT_EQ(servir_statique(t, "GET", "/", br, "gzip").statut, 200);
  EXPECT_EQ(servir_statique(t, "GET", "/", clair, "").statut, 304);
  const ReponseHttp revalide = servir_statique(t, "GET", "/", gz, "gzip");
  EXPECT_EQ(revalide.statut, 304);
  EXPECT_TRUE(revalide.corps.empty());
}

// Only the last path component counts, so the dot in "dossier.css/fichier" gives no type. A
// leading dot, as in ".cache", starts a name and not an extension. Case is ignored, and an empty
// or unknown extension falls back to application/octet-stream.
TEST(TypeContenu, ParExtension) {
  struct {
    const char* nom;
    const char* type;
  } cas[] = {
      {"a.html", "text/html"},
      {"a.css", "text/css"},
      {"a.js", "text/javascript"},
      {"a.wasm", "application/wasm"},
      {"a.svg", "image/svg+xml"},
      {"a.woff2", "font/woff2"},
      {"a.ogg", "audio/ogg"},
      {"a.json", "application/json"},
      {"logo.PNG", "image/png"},
      {"favicon.ico", "image/x-icon"},
      {"sans", "application/octet-stream"},
      {".cache", "application/octet-stream"},
      {"dossier.d/..", "application/octet-stream"},
      {"dossier.css/fichier", "application/octet-stream"},
      {"a.inconnue", "application/octet-stream"},
      {"a.", "application/octet-stream"},
  };
  for (const auto& c : cas) EXPECT_EQ(type_contenu(c.nom), c.type) << c.nom;
}

// The hash is a dash and exactly sixteen lowercase hexadecimal digits just before the extension.
// "jetons4410e7c40c9e0fbff.css" fails because a 4, not a dash, precedes its last sixteen digits,
// and a bare hash fails for want of a dash. Strictness matters: this is the form of name the
// request rows expect to be cached for a year, which would pin old content under a name that never
// changes.
TEST(PorteEmpreinte, SeizeChiffresHexadecimauxAvantExtension) {
  struct {
    const char* nom;
    bool oui;
  } cas[] = {
      {"jetons-4410e7c40c9e0fbf.css", true},
      {"effets-ui-4410e7c40c9e0fbf.css", true},
      {"dossier/x-0123456789abcdef.js", true},
      {"jetons-4410E7C40C9E0FBF.css", false},
      {"jetons-4410e7c40c9e0fb.css", false},
      {"jetons4410e7c40c9e0fbff.css", false},
      {"zen-kaku-gothic-new-500-latin.woff2", false},
      {"index.html", false},
      {"0123456789abcdef.js", false},
  };
  for (const auto& c : cas) EXPECT_EQ(porte_empreinte(c.nom), c.oui) << c.nom;
}

// The table is linked into the program alone: here, as in every library and test binary, there is
// none, and the page says so (the program's own table is checked in the app tests).
TEST(FichiersIntegres, AbsentsHorsDuProgramme) {
  EXPECT_TRUE(fichiers_integres().empty());
  // This overload takes no table and relies on the linked one, so it must give the same 404 text
  // as the empty table passed by hand earlier.
  const ReponseHttp page = servir_statique("GET", "/");
  EXPECT_EQ(page.statut, 404);
  EXPECT_TRUE(page.corps.starts_with("Interface absente")) << page.corps;
}

}  // namespace
}  // namespace zarn
