/*
 * Tests the markup walk, the tag and attribute lookups, the entity decoder and the HTML text built
 * on them. The larger tests run a table of written input against its exact result and print the
 * input on failure, so a new rule is usually one more row. Many rows hold broken markup: they fix
 * what a damaged page gives, and changing one changes the text that readers get.
 */
#include "import/lecture/balisage.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "import/lecture/entites.hpp"
#include "import/lecture/html.hpp"

namespace {

using namespace zarn;

struct Cas {
  std::string entree;
  std::string attendu;
};

// Line feeds are compared to the byte: a block gives one at each end, so two paragraphs have two
// between them. What is left open matters too: "a < b" keeps only "a ", and an unclosed comment
// swallows the rest, but an unclosed CDATA section keeps its text.
TEST(HtmlEnTexte, BlocsTitresEtElementsIgnores) {
  const std::vector<Cas> cas = {
      {"<h2>Titre</h2>", "\n# Titre\n"},
      {"<p>a</p><p>b</p>", "\na\n\nb\n"},
      // The count of skipped elements goes 1, 2, 1, 0: the title's text is dropped.
      {"<head><title>T</title></head><p>x</p>", "\nx\n"},
      // Inside a skipped element only the text goes: its tags still end blocks.
      {"avant<script>var a = '<p>';</script>après", "avant\naprès"},
      {"a<script>b<p>c</p>", "a\n\n"},
      {"<style>p{}</style></style></style><p>x", "\nx"},
      {"<script/>suite", "suite"},
      {"<P>", "\n"},
      {"<xhtml:BR/>", "\n"},
      {"<h1/>", "\n"},
      {"<h4>t</h4>", "\nt\n"},
      {"<hr><blockquote>c</blockquote>", "\n\nc\n"},
      {"<span>x</span><em>y</em>", "xy"},
      {"a < b", "a "},
      {"<>x", "x"},
      {"<![CDATA[x &amp; y]]>", "x & y"},
      {"<![CDATA[sans fin", "sans fin"},
      {"<!-- a > b -->c", "c"},
      {"<!-->c", "c"},
      {"<?>c", "c"},
      {"<?xml version=\"1.0\"?><p>c", "\nc"},
      {"<!DOCTYPE html>c", "c"},
      {"<!-- jamais fermé <p>c</p>", ""},
      {"<p>ligne\nsuite</p>", "\nligne suite\n"},
      {"<p>  indenté\tici</p>", "\n  indenté\tici\n"},
      {"<p>a&#10;b</p>", "\na b\n"},
      {"<p>&lt;p&gt;</p>", "\n<p>\n"},
      {"</p >fin< /p>", "\nfin"},
      {"<p\tclass=\"x\">a</p\n>", "\na\n"},
      {"<div\u00A0class='x'>a", "\na"},
  };
  for (const auto& c : cas) EXPECT_EQ(html_en_texte(c.entree), c.attendu) << c.entree;
}

TEST(ParcourirBalisage, Morceaux) {
  using G = MorceauHtml::Genre;
  // Owned copies of a piece, compared once the walk is over. The defaulted equality lets one
  // EXPECT_EQ check the kind, fields, number and order of the pieces.
  struct Vu {
    G genre;
    std::string nom, attributs, texte;
    bool operator==(const Vu&) const = default;
  };
  const auto morceaux = [](std::string_view t) {
    std::vector<Vu> v;
    parcourir_balisage(t, [&](const MorceauHtml& m) {
      v.push_back({m.genre, std::string(m.nom), std::string(m.attributs), std::string(m.texte)});
    });
    return v;
  };
  // A slash makes a tag self-closed only when it touches the ">": "<br/>" is Autonome, but "src=x
  // / >" ends with a space, so that tag is an Ouverture and keeps the slash among its attributes.
  EXPECT_EQ(morceaux("<a href=\"x\">t</a><br/><img src=x / >"),
            (std::vector<Vu>{{G::Ouverture, "a", "href=\"x\"", ""},
                             {G::Texte, "", "", "t"},
                             {G::Fermeture, "a", "", ""},
                             {G::Autonome, "br", "", ""},
                             {G::Ouverture, "img", "src=x / ", ""}}));
  // Every trailing "/" goes before the name is cut; a closing name is trimmed.
  EXPECT_EQ(morceaux("<w:br//></ w:p \n>"),
            (std::vector<Vu>{{G::Autonome, "w:br", "", ""}, {G::Fermeture, "w:p", "", ""}}));
  // The ideographic space U+3000, three bytes in UTF-8, ends a name as an ASCII space does and
  // stays out of the attributes.
  EXPECT_EQ(morceaux("<a\u3000b=1>"), (std::vector<Vu>{{G::Ouverture, "a", "b=1", ""}}));
  EXPECT_TRUE(morceaux("").empty());
  // A tag cut off by the end of the input gives no piece, not even a text one.
  EXPECT_TRUE(morceaux("<p").empty());
}

// A refused reference must come out byte for byte as written: surrogates D800 to DFFF, numbers
// past 10FFFF, a missing ";". The length limit counts the "#" and the "x", so "#x0000041" is 9
// bytes and passes. The expected NUL is built with std::string(1, '\0') because a plain literal
// would end at it and compare as empty.
TEST(DecoderEntites, Regles) {
  const std::vector<Cas> cas = {
      {"sans référence", "sans référence"},
      {"&amp;lt;", "&lt;"},
      {"&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
      {"a&nbsp;b", "a b"},
      {"&laquo;&raquo;&mdash;&ndash;&rsquo;&lsquo;&hellip;", "«»—–’‘…"},
      {"&eacute;&egrave;&agrave;&ccedil;", "éèàç"},
      {"&AMP;", "&AMP;"},
      {"&copy; &ecirc;", "&copy; &ecirc;"},
      {"&#x41;&#X41;&#65;&#+65;", "AAAA"},
      {"&#x+41;", "A"},
      {"&#xe9;&#XE9;", "éé"},
      {"&#x1F600;", "😀"},
      {"&#0;", std::string(1, '\0')},
      {"&#xD800;", "&#xD800;"},
      {"&#xDFFF;", "&#xDFFF;"},
      {"&#x110000;", "&#x110000;"},
      {"&#x10FFFF;", "\U0010FFFF"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#+;", "&#+;"},
      {"&#-1;", "&#-1;"},
      {"&#++65;", "&#++65;"},
      {"&#6a;", "&#6a;"},
      {"&hellip", "&hellip"},
      {"&;", "&;"},
      {"&", "&"},
      // A name of 9 bytes is read, one of 10 is not.
      {"&#x0000041;", "A"},
      {"&#x00000041;", "&#x00000041;"},
      {"&#000000065;", "&#000000065;"},
      {"&#00000065;", "A"},
      // An unrecognised "&" resumes right after itself.
      {"&&amp;", "&&"},
      {"&x&lt;", "&x<"},
      {"&#4294967296;", "&#4294967296;"},
  };
  for (const auto& c : cas) EXPECT_EQ(decoder_entites(c.entree), c.attendu) << c.entree;
}

// What follows the last colon is compared, without regard to ASCII case; the lists hold lower-case
// names. "p:" therefore leaves an empty name and matches nothing.
TEST(BaliseParmi, PrefixeEtCasse) {
  constexpr std::array<std::string_view, 2> liste = {"p", "rootfile"};
  EXPECT_TRUE(balise_parmi("p", liste));
  EXPECT_TRUE(balise_parmi("P", liste));
  EXPECT_TRUE(balise_parmi("xhtml:p", liste));
  EXPECT_TRUE(balise_parmi("o:p", liste));
  EXPECT_TRUE(balise_parmi("a:b:RootFile", liste));
  EXPECT_FALSE(balise_parmi("p:", liste));
  EXPECT_FALSE(balise_parmi("pre", liste));
  EXPECT_FALSE(balise_parmi("", liste));
  // Only ASCII letters fold.
  constexpr std::array<std::string_view, 1> accent = {"é"};
  EXPECT_TRUE(balise_parmi("é", accent));
  EXPECT_FALSE(balise_parmi("É", accent));
}

// A candidate must stand at the start or after white space, which rules out "xid" and "data-id",
// and its value must be quoted: in "id=a id="b"" the first is passed over and "b" is found. Values
// come back raw, with references and percent escapes still written.
TEST(LireAttribut, Recherche) {
  struct CasAttribut {
    std::string attributs, nom;
    std::optional<std::string> attendu;
  };
  const std::vector<CasAttribut> cas = {
      {"id=\"a\" href=\"b\"", "href", "b"},
      {"id='a'", "id", "a"},
      {"id = \"a\"", "id", "a"},
      {"id\u00A0=\u3000\"a\"", "id", "a"},
      // "id" inside another attribute's value right after a quote is not a candidate.
      {"idref=\"x\" title=\"id\" id=\"vrai\"", "id", "vrai"},
      {"href=\"id\" id=\"vrai\"", "id", "vrai"},
      {"xid=\"faux\"", "id", std::nullopt},
      {"data-id=\"faux\" id=\"vrai\"", "id", "vrai"},
      {"id", "id", std::nullopt},
      {"id=", "id", std::nullopt},
      {"id= ", "id", std::nullopt},
      {"id=a id=\"b\"", "id", "b"},
      {"id=\"sans fin", "id", std::nullopt},
      {"id=\"\"", "id", ""},
      {"id=\"a&amp;%20\"", "id", "a&amp;%20"},
      {"id='un \"deux\"'", "id", "un \"deux\""},
      {"", "id", std::nullopt},
      {"id=\"a\"", "", std::nullopt},
  };
  for (const auto& c : cas) {
    const auto lu = lire_attribut(c.attributs, c.nom);
    // The optional keeps an absent attribute (nullopt) distinct from an empty value ("").
    EXPECT_EQ(lu ? std::optional<std::string>(std::string(*lu)) : std::nullopt, c.attendu)
        << c.attributs << " / " << c.nom;
  }
}

}  // namespace
