/*
 * Follows an emblem from stored JSON text to a cleaned value and back to text. Reading is all or
 * nothing and leaves the values as they are, while cleaning works field by field and empties what
 * it can't accept. Writing cleans first, then gives either compact JSON or an empty text when
 * neither symbol nor image is left. SVG images take a longer path: they are decoded, run through
 * the SVG cleaner and encoded again, and the same cases check whether a stored text needs
 * rewriting.
 */
#include "types/embleme.hpp"

#include <string>

#include <gtest/gtest.h>

#include "types/base64.hpp"
#include "types/json.hpp"
#include "types/url.hpp"

namespace zarn {
namespace {

// The defaults must match those of a default Embleme: the reading cases write embleme("feu") for a
// text that gives only the symbol, and the cleaning cases write embleme("") for an emblem with
// nothing left.
Embleme embleme(std::string symbole, std::string couleur = {}, CadreEmbleme cadre = CadreEmbleme::Rond,
                ContourEmbleme contour = ContourEmbleme::Plein, std::string image = {}) {
  return Embleme{std::move(symbole), std::move(couleur), cadre, contour, std::move(image)};
}

struct CasLecture {
  std::string texte;
  Embleme attendu;
};

// Blank text, a scalar, a leading byte order mark or anything but whitespace after the value gives
// the default emblem. The array form lists symbol, colour, frame, outline and image in that order;
// it may stop early, leaving the rest at their defaults, but a sixth element refuses it all.
TEST(LireEmblemeJson, FormesObjetEtTableau) {
  // The reader reports no error: a caller can't tell an empty text from a malformed one, as both
  // give this value.
  const Embleme defaut;
  const CasLecture cas[] = {
      {"", defaut},
      {"   ", defaut},
      {"null", defaut},
      {"\"rond\"", defaut},
      {"42", defaut},
      {"{\"symbole\":\"feu\"", defaut},
      {"{\"symbole\":\"feu\"} {}", defaut},
      {"{\"symbole\":\"feu\"} x", defaut},
      {"\xEF\xBB\xBF{\"symbole\":\"feu\"}", defaut},
      {" \n\t\r{\"symbole\":\"feu\"} \r\n", embleme("feu")},
      {"{\"image\":\"data:image/png;base64,AAAA\"}",
       embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "data:image/png;base64,AAAA")},
      {"{\"image\":\"x\",\"cadre\":\"hexagone\",\"contour\":\"pointille\",\"couleur\":\"#abc\",\"symbole\":\" s \"}",
       embleme(" s ", "#abc", CadreEmbleme::Hexagone, ContourEmbleme::Pointille, "x")},
      // The whole text is refused, not only the bad field.
      {"{\"symbole\":\"feu\",\"cadre\":\"etoile\"}", defaut},
      {"{\"symbole\":\"feu\",\"contour\":\"Plein\"}", defaut},
      {"{\"symbole\":null}", defaut},
      {"{\"symbole\":12}", defaut},
      {"{\"couleur\":true}", defaut},
      {"{\"image\":[]}", defaut},
      {"{\"symbole\":{}}", defaut},
      // Unknown keys are skipped whatever their value.
      {"{\"taille\":{\"a\":[1,2,{}]},\"symbole\":\"feu\",\"x\":null}", embleme("feu")},
      // Single-key object form of a frame or outline.
      {"{\"symbole\":\"a\",\"cadre\":{\"carre\":null},\"contour\":{\"double\":null}}",
       embleme("a", "", CadreEmbleme::Carre, ContourEmbleme::Double)},
      {"{\"symbole\":\"a\",\"cadre\":{\"carre\":1}}", defaut},
      {"{\"symbole\":\"a\",\"cadre\":{\"carre\":null,\"rond\":null}}", defaut},
      {"{\"symbole\":\"a\",\"cadre\":{}}", defaut},
      {"{\"symbole\":\"a\",\"cadre\":{\"etoile\":null}}", defaut},
      {"{\"symbole\":\"a\",\"cadre\":null}", defaut},
      // Array form.
      {"[]", defaut},
      {"[\"feu\",\"#FF0000\"]", embleme("feu", "#FF0000")},
      {"[\"feu\",\"#FF0000\",\"bouclier\",{\"aucun\":null},\"data:image/a\"]",
       embleme("feu", "#FF0000", CadreEmbleme::Bouclier, ContourEmbleme::Aucun, "data:image/a")},
      {"[\"a\",\"b\",\"rond\",\"plein\",\"c\",\"d\"]", defaut},
      {"[\"a\",null]", defaut},
      {"[\"a\",\"b\",\"triangle\"]", defaut},
  };
  // Reading does not clean: " s " keeps its spaces, and "#abc" and the image "x" pass, although
  // nettoyer_embleme would change or empty them.
  for (const auto& c : cas) EXPECT_EQ(lire_embleme_json(c.texte), c.attendu) << c.texte;
}

// A repeated key is refused even when both values agree, as with the two "carre"; neither the
// first nor the last one wins.
TEST(LireEmblemeJson, CleEnDoubleRefuseTout) {
  EXPECT_EQ(lire_embleme_json("{\"symbole\":\"a\",\"symbole\":\"b\"}"), Embleme{});
  EXPECT_EQ(lire_embleme_json("{\"symbole\":\"a\",\"cadre\":\"carre\",\"cadre\":\"carre\"}"), Embleme{});
}

// The symbol keeps ASCII letters, digits and hyphens, so "  é-pée_2 de feu " becomes "-pe2defeu".
// A colour is trimmed, then must be # and six hex digits, whose case is kept. One bad field is
// emptied without touching the others.
TEST(NettoyerEmbleme, ChampParChamp) {
  struct Cas {
    Embleme entree;
    Embleme attendu;
  };
  // Filtering comes before the cut at 80: ten leading "!" use up none of the length, and 80
  // letters remain.
  const std::string cent(100, 'a');
  // The prefix "data:image/" takes 11 characters, so this address is exactly at the limit. One
  // more character empties the image; a shortened address would be a broken picture.
  const std::string image_max = "data:image/" + std::string(IMAGE_EMBLEME_MAX - 11, 'A');
  const std::string image_trop = image_max + "A";
  // Unlike the symbol and the colour, the image is neither trimmed nor repaired: a leading space,
  // a capitalised scheme, an inner space, a quote or an invalid byte empties it.
  const Cas cas[] = {
      {embleme(cent), embleme(std::string(80, 'a'))},
      {embleme(std::string(10, '!') + cent), embleme(std::string(80, 'a'))},
      {embleme("  é-pée_2 de\u00a0feu "), embleme("-pe2defeu")},
      {embleme("\u2003Feu-Bleu-9\n"), embleme("Feu-Bleu-9")},
      {embleme("", " #ABCDEF\t"), embleme("", "#ABCDEF")},
      {embleme("", "#a1B2c3"), embleme("", "#a1B2c3")},
      {embleme("", "#abc"), embleme("")},
      {embleme("", "red"), embleme("")},
      {embleme("", "#12345G"), embleme("")},
      {embleme("", "#1234567"), embleme("")},
      {embleme("", "# 12345"), embleme("")},
      {embleme("", "", CadreEmbleme::Aucun, ContourEmbleme::Pointille, "data:image/"),
       embleme("", "", CadreEmbleme::Aucun, ContourEmbleme::Pointille, "data:image/")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, image_max),
       embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, image_max)},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, image_trop), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "data:image/png;base64,AA AA"), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, " data:image/png"), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "data:image"), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "DATA:image/png"), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "data:text/html,x"), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "data:image/svg+xml,<svg>"), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "data:image/x\"onload=1"), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "data:image/x'y"), embleme("")},
      {embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, "data:image/\xff"), embleme("")},
  };
  for (const auto& c : cas) {
    // Copied before the call to check that cleaning returns a new value and leaves its argument as
    // it was.
    const Embleme avant = c.entree;
    EXPECT_EQ(nettoyer_embleme(c.entree), c.attendu) << c.entree.symbole << " | " << c.entree.couleur;
    EXPECT_EQ(c.entree, avant);
  }
}

// An emblem's SVG picture, opened by its address, is a page of its own: it is kept as the SVG
// cleaner writes it, in base64, however its address spells the type; one the cleaner refuses goes.
TEST(NettoyerEmbleme, ImageSvgNettoyee) {
  const std::string hostile =
      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="fetch('//x/a')"><script>alert(1)</script>)s"
      R"s(<style>@import url(//x/b.css);</style><image href="https://x/c.png" width="4" height="4"/>)s"
      R"s(<circle r="4"/></svg>)s";
  // The script and style elements go whole, but onload and the remote href go alone, so the image
  // element stays with its width and height.
  const std::string propre =
      R"(<svg xmlns="http://www.w3.org/2000/svg"><image width="4" height="4"/><circle r="4"/></svg>)";
  // The accepted spellings of the hostile picture all end in this one form: lower-case type, no
  // parameters, base64.
  const std::string attendu = "data:image/svg+xml;base64," + base64_standard(propre);
  const std::string png = "data:image/png;base64,iVBORw0KGgo=";
  struct Cas {
    const char* nom;
    std::string image;
    std::string attendu;
  };
  // Feeding attendu back in checks that cleaning is stable. If a second pass changed its own
  // output, a stored emblem would never count as clean and would be rewritten each time.
  const Cas cas[] = {
      {"en base64", "data:image/svg+xml;base64," + base64_standard(hostile), attendu},
      {"type en capitales, paramètres", "data:image/SVG+Xml\t;charset=utf-8;\tBASE64," + base64_standard(hostile),
       attendu},
      // The browser drops tabs and line breaks anywhere in an address.
      {"type coupé d'une tabulation", "data:image/s\tvg+xml;base64," + base64_standard(hostile), attendu},
      {"type échappé", "data:image/svg%2Bxml;base64," + base64_standard(hostile), attendu},
      {"en pourcent", "data:image/svg+xml," + encoder_url(hostile), attendu},
      {"propre déjà", attendu, attendu},
      {"base64 qui ne se lit pas", "data:image/svg+xml;base64,PHN2Zz4", ""},
      {"refusée par le nettoyage", "data:image/svg+xml;base64," + base64_standard("<svg><g></svg>"), ""},
      // What a drawing of it costs is the renderer's to bound, not the cleaner's.
      {"renvoi sur lui-même",
       "data:image/svg+xml;base64," +
           base64_standard(R"(<svg xmlns="http://www.w3.org/2000/svg"><g id="a"><use href="#a"/></g></svg>)"),
       "data:image/svg+xml;base64," +
           base64_standard(R"(<svg xmlns="http://www.w3.org/2000/svg"><g id="a"><use href="#a"/></g></svg>)")},
      {"une image matricielle reste telle quelle", png, png},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const Embleme e = embleme("", "", CadreEmbleme::Rond, ContourEmbleme::Plein, c.image);
    EXPECT_EQ(nettoyer_embleme(e).image, c.attendu);
    // What is stored already clean is left as it is; anything else is written again.
    const auto stocke = embleme_stocke_nettoye(texte_json(e));
    // Three outcomes: no value means keep the stored text, an empty string means the emblem has
    // nothing left to show, and any other string is the JSON to store instead. Here the symbol is
    // empty too, so losing the image empties the whole text.
    if (c.image == c.attendu)
      EXPECT_FALSE(stocke);
    else
      EXPECT_EQ(stocke, c.attendu.empty() ? std::string() : texte_json(nettoyer_embleme(e)));
  }
}

// Emptiness is judged after cleaning: " !! " loses all its characters, so its valid colour is not
// enough to write anything. Otherwise all five keys are written in a fixed order, even those whose
// value was emptied, such as the colour "rouge".
TEST(EcrireEmblemeNettoye, TexteVideOuJsonCompact) {
  struct Cas {
    Embleme entree;
    std::string attendu;
  };
  // In the last case the image holds one backslash; the raw string shows two because JSON escapes
  // it.
  const Cas cas[] = {
      {Embleme{}, ""},
      {embleme("", "#FF0000", CadreEmbleme::Losange, ContourEmbleme::Double), ""},
      {embleme(" !! ", "#FF0000"), ""},
      {embleme("feu", "#FF0000", CadreEmbleme::Losange, ContourEmbleme::Double),
       R"({"symbole":"feu","couleur":"#FF0000","cadre":"losange","contour":"double","image":""})"},
      {embleme(" feu ", "rouge"), R"({"symbole":"feu","couleur":"","cadre":"rond","contour":"plein","image":""})"},
      {embleme("", "", CadreEmbleme::Aucun, ContourEmbleme::Aucun, "data:image/png,a\\b"),
       R"({"symbole":"","couleur":"","cadre":"aucun","contour":"aucun","image":"data:image/png,a\\b"})"},
  };
  for (const auto& c : cas) EXPECT_EQ(ecrire_embleme_nettoye(c.entree), c.attendu);
}

// Here the symbol cleans to "pe-7" and the colour to "#00ff00". The round trip needs a symbol or
// an image to survive: with a colour alone the text is empty and reads back as the default, while
// nettoyer_embleme keeps the colour.
TEST(EcrireEmblemeNettoye, SeRelitEnEmblemeNettoye) {
  const Embleme e = embleme(" épée-7 ", " #00ff00 ", CadreEmbleme::Hexagone, ContourEmbleme::Pointille,
                            "data:image/png;base64,iVBORw0KGgo=");
  EXPECT_EQ(lire_embleme_json(ecrire_embleme_nettoye(e)), nettoyer_embleme(e));
}

}  // namespace
}  // namespace zarn
