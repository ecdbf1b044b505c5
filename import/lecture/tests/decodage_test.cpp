#include "import/lecture/decodage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zarn::decoder_texte;

struct Cas {
  std::string nom;
  std::string octets;
  std::string attendu;
};

const std::string FFFD = "\xEF\xBF\xBD";

TEST(DecoderTexte, EncodagesEtFinsDeLigne) {
  const std::vector<Cas> cas = {
      {"vide", "", ""},
      {"UTF-8 sans marque", "déjà\n", "déjà\n"},
      {"marque UTF-8 retirée",
       "\xEF\xBB\xBF"
       "abc",
       "abc"},
      {"marque UTF-8 puis octet invalide",
       "\xEF\xBB\xBF"
       "a\xFFz",
       "a" + FFFD + "z"},
      // Without the mark, one bad byte makes the whole file Windows-1252.
      {"un octet invalide bascule tout", "é\xFF", "\xC3\x83\xC2\xA9\xC3\xBF"},
      {"0x80 est l'euro", "\x80", "€"},
      {"0x81 est une espace", "\x81", " "},
      {"positions indéfinies", "\x8D\x8F\x90\x9D", "    "},
      {"guillemets et tirets 1252", "\x92\x96\x97\x85", "’–—…"},
      {"latin-1 au-delà de 0xA0", "caf\xE9", "café"},
      {"NBSP 1252 devient espace",
       "a\xA0"
       "b\xFF",
       "a b\xC3\xBF"},
      {"NBSP UTF-8 devient espace",
       "a\xC2\xA0"
       "b",
       "a b"},
      {"CRLF puis CR seul", "a\r\nb\rc", "a\nb c"},
      {"CR CR LF", "a\r\r\nb", "a \nb"},
      {"UTF-16 LE",
       std::string("\xFF\xFE"
                   "A\0\n\0B\0",
                   8),
       "A\nB"},
      {"UTF-16 BE", std::string("\xFE\xFF\0A\0\n\0B", 8), "A\nB"},
      {"UTF-16 marque seule", "\xFF\xFE", ""},
      {"UTF-16 octet impair ignoré",
       "\xFF\xFE"
       "A",
       ""},
      {"UTF-16 CRLF",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0",
                   10),
       "a\nb"},
      {"UTF-16 paire de substitution",
       std::string("\xFF\xFE"
                   "\x3D\xD8\x00\xDE",
                   6),
       "😀"},
      {"UTF-16 haute seule en fin",
       std::string("\xFF\xFE"
                   "A\0\x3D\xD8",
                   6),
       "A" + FFFD},
      {"UTF-16 haute suivie d'autre chose",
       std::string("\xFF\xFE"
                   "\x3D\xD8"
                   "B\0",
                   6),
       FFFD + "B"},
      {"UTF-16 deux hautes puis basse",
       std::string("\xFF\xFE"
                   "\x3D\xD8\x3D\xD8\x00\xDE",
                   8),
       FFFD + "😀"},
      {"UTF-16 basse seule",
       std::string("\xFF\xFE"
                   "\x00\xDE"
                   "C\0",
                   6),
       FFFD + "C"},
      {"UTF-16 NBSP", std::string("\xFE\xFF\0a\0\xA0\0b", 8), "a b"},
      // Only the byte-order mark says UTF-16.
      {"UTF-16 sans marque lu en 1252", std::string("A\0B\0", 4), std::string("A\0B\0", 4)},
  };
  for (const auto& c : cas) EXPECT_EQ(decoder_texte(c.octets), c.attendu) << c.nom;
}

TEST(RemplacerParEspace, DeuxCaracteres) {
  EXPECT_EQ(zarn::remplacer_par_espace("mot_compose-ici", U'_', U'-'), "mot compose ici");
  EXPECT_EQ(zarn::remplacer_par_espace("é\u00A0è\u00A0", U'\u00A0', U'\r'), "é è ");
  // A multi-byte character is replaced whole, and one that only shares its first byte stays.
  EXPECT_EQ(zarn::remplacer_par_espace("\u2014\u2013\u2014", U'\u2014', U'x'), " \u2013 ");
  EXPECT_EQ(zarn::remplacer_par_espace("", U'a', U'b'), "");
}

// A large text is decoded in slices: whatever falls on a slice's edge (a character of 2 to 4
// bytes, CR LF, a no-break space, an ill-formed part, a surrogate pair) reads as in a small one.
// Each pattern's length is prime to the slice's, so its pieces fall on every edge sooner or later.
TEST(DecoderTexte, GrandTexteLuCommeSesMorceaux) {
  const auto repeter = [](const std::string& motif, std::size_t fois) {
    std::string s;
    s.reserve(motif.size() * fois);
    for (std::size_t i = 0; i < fois; ++i) s += motif;
    return s;
  };
  const std::string utf8 = "a\r\nb\xC2\xA0\xE2\x82\xAC\xF0\x9F\x98\x80\r\r\nc\xC3\xA9 ";
  const std::string utf16 = std::string("a\0\r\0\n\0\x3D\xD8\x00\xDE\r\0\xA0\0\xE9\0", 16);  // LE, a pair
  const std::vector<Cas> cas = {
      {"UTF-8", utf8, ""},
      {"UTF-8 avec BOM et parties mal formées", "\xEF\xBB\xBF" + utf8 + "\xE2\x82\x80\x80\x80\x80\x80\x80\xC3\r", ""},
      {"Windows-1252", utf8 + "\xE9\x80\x80\x80\x80\x80\r", ""},
      {"UTF-16", "\xFF\xFE" + utf16, ""},
  };
  for (const auto& c : cas) {
    const std::size_t entete = c.octets.starts_with("\xEF\xBB\xBF") ? 3 : c.octets.starts_with("\xFF\xFE") ? 2 : 0;
    const std::string bom = c.octets.substr(0, entete);
    const std::string motif = c.octets.substr(entete);
    const std::size_t fois = (3u << 20) / motif.size();
    EXPECT_EQ(decoder_texte(bom + repeter(motif, fois)), repeter(decoder_texte(c.octets), fois)) << c.nom;
  }
}

TEST(DecoderTexte, VeilleInterrogeeEntreLesTranches) {
  const std::string texte(3u << 20, 'a');
  std::size_t questions = 0;
  const zarn::Veille veille([&] { return ++questions < 3; });
  decoder_texte(texte, veille);
  EXPECT_EQ(questions, 3u);  // stopped at the third question, not at the end of the text
  questions = 0;
  decoder_texte(texte, zarn::Veille([&] { return ++questions > 0; }));
  EXPECT_GE(questions, 12u);  // 3 MiB checked then decoded, 256 KiB at a time
}

}  // namespace
