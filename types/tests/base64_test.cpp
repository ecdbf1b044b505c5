// Base64 written where it goes and read piece by piece: the same text, the same bytes and the same
// refusals as the whole text written or read at once.
#include "types/base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using zarn::LecteurBase64;

std::string octets_au_hasard(std::size_t n, unsigned graine) {
  std::mt19937 hasard(graine);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(hasard() & 0xff);
  return s;
}

// The text read in pieces of `taille`, after what `sortie` held; nothing when refused.
std::optional<std::string> par_morceaux(const std::string& b64, std::size_t taille) {
  std::string sortie = "déjà";
  LecteurBase64 lecteur(sortie);
  bool lu = true;
  for (std::size_t i = 0; lu && i < b64.size(); i += taille)
    lu = lecteur.ajouter(std::string_view(b64).substr(i, taille));
  if (!lu || !lecteur.finir()) return std::nullopt;
  EXPECT_TRUE(sortie.starts_with("déjà"));
  return sortie.substr(std::string("déjà").size());
}

TEST(Base64, LuParMorceauxCommeLeTexteEntier) {
  const std::string grand = zarn::base64_standard(octets_au_hasard(10'000, 1));
  const std::vector<std::string> textes = {
      "",
      "QQ==",
      "QUI=",
      "QUJD",
      "QUJDRA==",
      "AAECAwQFBgcICQ==",
      grand,
      // Refused: no padding, stray bits, padding inside, too much padding, white space, another
      // alphabet, a lone character, a group cut short.
      "QQ",
      "QR==",
      "QUI",
      "QQ==QUJD",
      "QUJD====",
      "====",
      "QUJD QUJD",
      "QUJD\n",
      "QU-_",
      "Q",
      grand.substr(0, grand.size() - 1),
      grand + "=",
      grand.substr(0, 5000) + "*" + grand.substr(5001),
  };
  for (const auto& b64 : textes) {
    SCOPED_TRACE(b64.substr(0, 40));
    const auto attendu = zarn::lire_base64_standard(b64);
    if (attendu) {
      EXPECT_EQ(zarn::base64_standard(*attendu), b64);
    }
    for (const std::size_t taille : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5},
                                     std::size_t{7}, std::size_t{4096}, b64.size() + 1})
      EXPECT_EQ(par_morceaux(b64, taille), attendu) << taille;
  }
  // The bytes a known text stands for.
  EXPECT_EQ(zarn::lire_base64_standard("AAECAwQFBgcICQ=="),
            std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
}

TEST(Base64, EcritPiecesParPiecesCommeLeTexteEntier) {
  for (const std::size_t n : {0, 1, 2, 3, 4, 5, 3071, 3072, 3073, 10'000}) {
    SCOPED_TRACE(n);
    const std::string octets = octets_au_hasard(n, static_cast<unsigned>(n));
    const std::string entier = zarn::base64_standard(octets);
    ASSERT_EQ(entier.size(), zarn::longueur_base64_standard(n));
    std::string ajoute = "préfixe";
    zarn::ajouter_base64_standard(ajoute, octets);
    EXPECT_EQ(ajoute, "préfixe" + entier);
    // Any window of the text, across its groups and the thousand groups written at a time.
    for (const std::size_t debut : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{4095},
                                    std::size_t{4096}, std::size_t{4097}, entier.size() / 2})
      for (const std::size_t longueur :
           {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{4096}, std::size_t{9000}, entier.size()}) {
        if (debut >= entier.size()) continue;
        const std::size_t k = std::min(longueur, entier.size() - debut);
        std::string extrait(k, '?');
        zarn::extrait_base64_standard(octets, debut, extrait.data(), k);
        EXPECT_EQ(extrait, entier.substr(debut, k)) << debut << "+" << k;
      }
  }
}

TEST(Base64, UrlSansRemplissage) {
  const std::string octets = octets_au_hasard(100, 7);
  const std::string b64 = zarn::base64url(reinterpret_cast<const unsigned char*>(octets.data()), octets.size());
  EXPECT_EQ(zarn::lire_base64url(b64), octets);
  EXPECT_EQ(zarn::lire_base64url(""), std::string());
  for (const std::string& refuse : {b64 + "=", std::string("QQ=="), std::string("QR"), std::string("Q"),
                                    std::string("QUJD+/"), std::string("QU JD")})
    EXPECT_EQ(zarn::lire_base64url(refuse), std::nullopt) << refuse;
}

}  // namespace
