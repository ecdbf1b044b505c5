// HKDF and the sealed blob: known answers for both primitives, the blob's layout, sealing and
// opening in place, and every way a blob fails to open.
#include <gtest/gtest.h>

#include <sodium.h>

#include "noyau/synchro/hkdf.hpp"
#include "noyau/synchro/scellement.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"
#include "types/hexa.hpp"

namespace zarn::synchro {
namespace {

using test::octets_hexa;
using test::tableau_hexa;

std::string suite_octets(int de, int a) {
  std::string s;
  for (int i = de; i < a; ++i) s += static_cast<char>(i);
  return s;
}

TEST(Hkdf, CasDeLaRfc5869) {
  struct Cas {
    std::string sel, cle, info;
    std::size_t longueur;
    const char* attendu;
  };
  const Cas cas[] = {
      {suite_octets(0x00, 0x0d), std::string(22, '\x0b'), suite_octets(0xf0, 0xfa), 42,
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {suite_octets(0x60, 0xb0), suite_octets(0x00, 0x50), suite_octets(0xb0, 0x100), 82,
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da32756"
       "00c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"", std::string(22, '\x0b'), "", 42,
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const auto& c : cas) {
    auto okm = hkdf_sha256(c.sel, c.cle, c.info, c.longueur);
    ASSERT_TRUE(okm);
    EXPECT_EQ(en_hexa(*okm), c.attendu);
  }
}

// The XChaCha20-Poly1305 test vector of the IETF draft on XChaCha (AEAD, section A.3.1), sealed
// through our layout with its nonce injected.
TEST(Scellement, VecteurXChaCha20Poly1305) {
  const auto cle = tableau_hexa<CleDonnees>("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const auto nonce = tableau_hexa<NoncePaquet>("404142434445464748494a4b4c4d4e4f5051525354555657");
  const std::string clair =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would "
      "be it.";
  const std::string ad = octets_hexa("50515253c0c1c2c3c4c5c6c7");
  const std::string chiffre =
      "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54c2"
      "16cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9768812f615"
      "c68b13b52e";
  const std::string etiquette = "c0875924c1c7987947deafd8780acf49";
  auto paquet = detail::sceller_avec_nonce(cle, nonce, clair, ad);
  ASSERT_TRUE(paquet);
  EXPECT_EQ(en_hexa(*paquet), "01404142434445464748494a4b4c4d4e4f5051525354555657" + chiffre + etiquette);
  auto ouvert = ouvrir_paquet(cle, *paquet, ad);
  ASSERT_TRUE(ouvert);
  EXPECT_EQ(*ouvert, clair);
}

struct Blob : ::testing::Test {
  CleDonnees cle = tableau_hexa<CleDonnees>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  static constexpr std::string_view AD = "0123456789abcdef";
};

TEST_F(Blob, TaillesEtNoncesFrais) {
  for (std::size_t n : {0u, 1u, 16u, 1000u, 70000u}) {
    const std::string clair(n, 'x');
    auto a = sceller_paquet(cle, clair, AD);
    auto b = sceller_paquet(cle, clair, AD);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), n + SURCOUT_PAQUET);
    EXPECT_EQ(static_cast<unsigned char>((*a)[0]), VERSION_PAQUET);
    EXPECT_NE(a->substr(1, 24), b->substr(1, 24)) << "le même nonce deux fois";
    EXPECT_NE(*a, *b);
    EXPECT_EQ(ouvrir_paquet(cle, *a, AD), clair);
    EXPECT_EQ(ouvrir_paquet(cle, *b, AD), clair);
  }
}

TEST_F(Blob, Refus) {
  // A packet of no known shape does not read; one that does not open is the key's failure.
  const Erreur illisible = Erreur::synchro("paquet illisible", CauseSynchro::PaquetIllisible);
  const Erreur modifie =
      Erreur::synchro("paquet illisible : clé différente ou paquet modifié", CauseSynchro::CleInvalide);
  auto bon = sceller_paquet(cle, "contenu", AD);
  ASSERT_TRUE(bon);
  auto version2 = *bon;
  version2[0] = '\x02';
  auto autre_cle = cle;
  autre_cle[31] ^= 1;
  struct Cas {
    const char* nom;
    std::string paquet;
    std::string ad;
    CleDonnees cle;
    Erreur erreur;
  };
  const Cas cas[] = {
      {"vide", "", std::string(AD), cle, illisible},
      {"24 octets", std::string("\x01") + std::string(23, 'a'), std::string(AD), cle, illisible},
      {"version 2", version2, std::string(AD), cle, illisible},
      {"25 octets", std::string("\x01") + std::string(24, 'a'), std::string(AD), cle, modifie},
      {"40 octets", std::string("\x01") + std::string(39, 'a'), std::string(AD), cle, modifie},
      {"41 octets au hasard", std::string("\x01") + std::string(40, 'a'), std::string(AD), cle, modifie},
      {"autre appareil", *bon, "0123456789abcdee", cle, modifie},
      {"autre rôle", *bon, "temoin", cle, modifie},
      {"sans données associées", *bon, "", cle, modifie},
      {"autre clé", *bon, std::string(AD), autre_cle, modifie},
      {"tronqué", bon->substr(0, bon->size() - 1), std::string(AD), cle, modifie},
      {"allongé", *bon + "x", std::string(AD), cle, modifie},
  };
  for (const auto& c : cas) {
    auto r = ouvrir_paquet(c.cle, c.paquet, c.ad);
    ASSERT_FALSE(r) << c.nom;
    EXPECT_EQ(r.error(), c.erreur) << c.nom;
  }
  // Every single bit of the nonce, the ciphertext and the tag.
  for (std::size_t octet = 1; octet < bon->size(); ++octet)
    for (int bit = 0; bit < 8; ++bit) {
      auto altere = *bon;
      altere[octet] = static_cast<char>(altere[octet] ^ (1 << bit));
      auto r = ouvrir_paquet(cle, altere, AD);
      ASSERT_FALSE(r) << octet << ":" << bit;
      EXPECT_EQ(r.error(), modifie);
    }
}

// In place, in the room reserved for it: the cipher's own output laid out as a sealed copy is, for
// texts across its block sizes, without a copy of the text; opened where it lies, the text again.
TEST_F(Blob, SurPlaceSansCopie) {
  const auto nonce = tableau_hexa<NoncePaquet>("404142434445464748494a4b4c4d4e4f5051525354555657");
  for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 511u, 512u, 513u, 70000u, 300001u}) {
    std::string clair(n, '\0');
    for (std::size_t i = 0; i < n; ++i) clair[i] = static_cast<char>(i * 7 + n);
    // The cipher's output, out of place.
    std::string chiffre(n + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long ecrits = 0;
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(chiffre.data()), &ecrits,
                                                         reinterpret_cast<const unsigned char*>(clair.data()), n,
                                                         reinterpret_cast<const unsigned char*>(AD.data()), AD.size(),
                                                         nullptr, nonce.data(), cle.data()),
              0);
    const std::string attendu =
        std::string(1, static_cast<char>(VERSION_PAQUET)) + std::string(nonce.begin(), nonce.end()) + chiffre;

    std::string tampon;
    tampon.reserve(n + SURCOUT_PAQUET);
    tampon.assign(clair);
    const char* ou = tampon.data();
    ASSERT_TRUE(detail::sceller_sur_place_avec_nonce(cle, nonce, tampon, AD)) << n;
    EXPECT_EQ(tampon, attendu) << n;
    EXPECT_EQ(tampon.data(), ou) << n;
    EXPECT_EQ(detail::sceller_avec_nonce(cle, nonce, clair, AD), attendu) << n;
    ASSERT_TRUE(ouvrir_sur_place(cle, tampon, AD)) << n;
    EXPECT_EQ(tampon, clair) << n;
    EXPECT_EQ(tampon.data(), ou) << n;
  }
  // A blob that does not open leaves nothing of itself behind.
  auto paquet = sceller_paquet(cle, "un texte", AD);
  ASSERT_TRUE(paquet);
  (*paquet)[30] ^= 1;
  EXPECT_EQ(ouvrir_sur_place(cle, *paquet, AD),
            Echec(Erreur::synchro("paquet illisible : clé différente ou paquet modifié", CauseSynchro::CleInvalide)));
  EXPECT_EQ(*paquet, "");
}

TEST_F(Blob, VideDonneQuaranteEtUnOctets) {
  auto paquet = sceller_paquet(cle, "", AD);
  ASSERT_TRUE(paquet);
  EXPECT_EQ(paquet->size(), 41u);
  EXPECT_EQ(ouvrir_paquet(cle, *paquet, AD), std::string());
}

TEST_F(Blob, LimiteDuChiffrement) {
  // Only the length is looked at before the refusal: the view never reads past its first bytes.
  const char octets[1] = {0};
  const std::string_view trop(octets, static_cast<std::size_t>(LIMITE_CLAIR));
  EXPECT_EQ(sceller_paquet(cle, trop, AD), Echec(Erreur::synchro("chiffrement", CauseSynchro::Interne)));
}

}  // namespace
}  // namespace zarn::synchro
