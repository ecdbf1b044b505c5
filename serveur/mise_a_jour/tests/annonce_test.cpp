/*
 * Checks how an announcement is read, cleaned and written back, and which update addresses are
 * accepted. Tables of cases drive the field rules and the address rules, with SCOPED_TRACE naming
 * the failing row; the other tests compare exact values. The inputs are literal texts, and the
 * warnings about refused addresses are read from a journal capture.
 */
#include <gtest/gtest.h>

#include "noyau/journal.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/mise_a_jour/annonce.hpp"
#include "types/utf8.hpp"

namespace zarn::maj {
namespace {

// Has the length and alphabet of a SHA-256 in hexadecimal; reading an announcement checks only the
// form of a digest, as there is no file to hash yet.
const std::string SHA(64, 'a');
const std::string PAQUET_OK =
    R"({"numero":3,"apk_min":"0.1.0","zip":"https://h.ex/3.zip","sha256":")" + SHA + R"(","sig":"c2ln"})";

// `membres` must begin with its own comma, as it is inserted before the closing brace; avec("") is
// the smallest accepted announcement.
std::string avec(const std::string& membres) {
  return R"({"version":"0.2.0","lien":"https://zarn.example/page")" + membres + "}";
}

TEST(Annonce, ReglesDesChamps) {
  struct Cas {
    std::string nom, texte, attendu;  // "" : accepted
  };
  // The two error texts separate two kinds of fault. Broken JSON, a missing required key or a
  // wrong type gives "fichier illisible"; a well-typed value that breaks a rule, or an apk without
  // its digest, gives "fichier incomplet". So a package numbered -1 does not fit the unsigned
  // number and is unreadable, while 0 is read and then refused as incomplete.
  const std::vector<Cas> cas{
      {"minimal", avec(""), ""},
      {"pas un objet", "[1]", "fichier illisible"},
      {"version absente", R"({"lien":"https://a.ex/p"})", "fichier illisible"},
      {"lien absent", R"({"version":"1.0.0"})", "fichier illisible"},
      {"version nombre", R"({"version":1,"lien":"https://a.ex/p"})", "fichier illisible"},
      {"clé en double", R"({"version":"1.0.0","version":"1.0.1","lien":"https://a.ex/p"})", "fichier illisible"},
      {"suite après l'objet", avec("") + "x", "fichier illisible"},
      {"blancs après l'objet", avec("") + " \n", ""},
      {"clés inconnues", avec(R"(,"autre":[1,2])"), ""},
      {"version illisible", R"({"version":"un","lien":"https://a.ex/p"})", "fichier incomplet"},
      {"lien http", R"({"version":"1.0.0","lien":"http://a.ex/p"})", "fichier incomplet"},
      {"lien trop court", R"({"version":"1.0.0","lien":"https://"})", "fichier incomplet"},
      {"lien avec espace", R"({"version":"1.0.0","lien":"https://a.ex/p q"})", "fichier incomplet"},
      {"apk sans empreinte", avec(R"(,"apk":"https://a.ex/z.apk")"), "fichier incomplet"},
      {"empreinte sans apk", avec(R"(,"sha256":")" + SHA + "\""), "fichier incomplet"},
      {"apk http local", avec(R"(,"apk":"http://127.0.0.1:9/z.apk","sha256":")" + SHA + "\""), ""},
      {"apk http distant", avec(R"(,"apk":"http://a.ex/z.apk","sha256":")" + SHA + "\""), "fichier incomplet"},
      {"empreinte courte", avec(R"(,"apk":"https://a.ex/z.apk","sha256":"abc")"), "fichier incomplet"},
      {"paquet valide", avec(R"(,"paquet":)" + PAQUET_OK), ""},
      {"paquet numéro 0",
       avec(R"(,"paquet":{"numero":0,"apk_min":"0.1.0","zip":"https://h.ex/z","sha256":")" + SHA +
            R"(","sig":"c2ln"})"),
       "fichier incomplet"},
      {"paquet numéro négatif",
       avec(R"(,"paquet":{"numero":-1,"apk_min":"0.1.0","zip":"https://h.ex/z","sha256":")" + SHA +
            R"(","sig":"c2ln"})"),
       "fichier illisible"},
      {"paquet sans sig",
       avec(R"(,"paquet":{"numero":1,"apk_min":"0.1.0","zip":"https://h.ex/z","sha256":")" + SHA + R"("})"),
       "fichier illisible"},
      {"paquet sig vide",
       avec(R"(,"paquet":{"numero":1,"apk_min":"0.1.0","zip":"https://h.ex/z","sha256":")" + SHA + R"(","sig":"  "})"),
       "fichier incomplet"},
      {"notes nombre", avec(R"(,"notes":5)"), "fichier illisible"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto r = lire_annonce(c.texte);
    // gtest evaluates the streamed r.error() only if the expectation fails, so it is not read on
    // an accepted announcement. The other branch puts "accepté" in place of an error, so an
    // unexpected success shows as a readable mismatch.
    if (c.attendu.empty())
      EXPECT_TRUE(r.has_value()) << r.error();
    else
      EXPECT_EQ(r ? std::string("accepté") : r.error(), c.attendu);
  }
}

TEST(Annonce, ValeursNormaliseesEtEcriture) {
  // Several values need cleaning: spaces around the version and the link, a line break inside the
  // notes, an upper-case digest.
  const std::string texte =
      R"({"version":" 0.2.0 ","lien":" https://zarn.example/page ","notes":"  un\ndeux\t ","apk":"https://a.ex/z.apk",)"
      R"("sha256":")" +
      std::string(64, 'A') + R"(","signature":"Release","paquet":)" + PAQUET_OK + "}";
  const auto a = lire_annonce(texte);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->version, "0.2.0");
  EXPECT_EQ(a->lien, "https://zarn.example/page");
  EXPECT_EQ(a->notes, "un deux");
  EXPECT_EQ(a->sha256, std::string(64, 'a'));
  EXPECT_FALSE(a->signature) << "an upper-case profile is dropped";
  ASSERT_TRUE(a->paquet);
  EXPECT_EQ(a->paquet->numero, 3u);
  // An absent signature is left out of the text, whereas the package's absent notes are written as
  // null; the exact string also fixes the order of the keys.
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(*a)),
            R"({"version":"0.2.0","lien":"https://zarn.example/page","notes":"un deux","apk":"https://a.ex/z.apk",)"
            R"("sha256":")" +
                std::string(64, 'a') +
                R"(","paquet":{"numero":3,"apk_min":"0.1.0","zip":"https://h.ex/3.zip","sha256":")" + SHA +
                R"(","sig":"c2ln","notes":null}})");
  // What is written reads back the same (derniere.json).
  EXPECT_EQ(lire_annonce(json::ecrire(json::JsonOrdonne(*a))), *a);
}

TEST(Annonce, NettoyageDesNotes) {
  std::string longues;
  for (int i = 0; i < 60; ++i) longues += "ligne é\n";  // 8 characters each, 480 in all... then more
  longues += std::string(200, 'x');
  const auto n = nettoyer_texte(longues);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->find('\n'), std::string::npos);
  // Of 480 + 200 = 680 characters, 500 remain. "é" takes two bytes in UTF-8, so the limit has to
  // be counted in characters, not bytes.
  EXPECT_EQ(utf8::nombre_caracteres(*n), 500u);
  EXPECT_FALSE(nettoyer_texte(std::string(" \n\t ")));
  EXPECT_FALSE(nettoyer_texte(std::nullopt));
  EXPECT_EQ(normaliser_empreinte(" " + std::string(64, 'F') + " "), std::string(64, 'f'));
  // This text is 64 characters long, but "g" is not a hexadecimal digit, so the right length alone
  // does not suffice.
  EXPECT_FALSE(normaliser_empreinte(std::string(63, 'a') + "g"));
}

TEST(Annonce, RegleDeLAdresseDeMiseAJour) {
  struct Cas {
    std::string texte;
    // The address kept, trimmed and with an ASCII host; nothing means refused, except for the
    // empty text, which counts as unset.
    std::optional<std::string> retenue;
  };
  // In these rows plain http passes for local hosts alone, and the whole host is compared:
  // 127.0.0.1.example starts like a local address and is still refused. Once its colon is written,
  // a port must lie between 1 and 65535, so 0, 65536 and an empty one are refused.
  const std::vector<Cas> cas{
      {"https://maj.example/stable/version.json", "https://maj.example/stable/version.json"},
      {"  https://maj.example/version.json \n", "https://maj.example/version.json"},
      {"https://", std::nullopt},
      {"https://maj.example/a b", std::nullopt},
      {"https://maj.example/a\u00a0b", std::nullopt},
      {"https://maj.example/\x7f", std::nullopt},
      {"http://maj.example/version.json", std::nullopt},
      {"http://127.0.0.1:8123/version.json", "http://127.0.0.1:8123/version.json"},
      {"http://localhost/version.json", "http://localhost/version.json"},
      {"http://[::1]:9?x", "http://[::1]:9?x"},
      {"https://maj.example:8443/version.json", "https://maj.example:8443/version.json"},
      // A port nothing listens on is refused where it is set.
      {"https://maj.example:0/version.json", std::nullopt},
      {"https://maj.example:/version.json", std::nullopt},
      {"https://maj.example:65536/version.json", std::nullopt},
      {"http://localhost:/version.json", std::nullopt},
      {"http://127.0.0.1:0/version.json", std::nullopt},
      {"http://[::1]:99999/version.json", std::nullopt},
      {"http://127.0.0.1.example/version.json", std::nullopt},
      // The path, query and fragment stay; what a URL reader would refuse at the first call does
      // not start the engine.
      {"https://maj.example/version.json?canal=essai#v", "https://maj.example/version.json?canal=essai#v"},
      {"https://[::1/version.json", std::nullopt},
      // An internationalised host is checked by its ASCII form; an escaped one is refused.
      {"https://bücher.example/version.json", "https://xn--bcher-kva.example/version.json"},
      {"https://maj.example%2Fautre.example/version.json", std::nullopt},
      {"https://maj.example\uff20autre.example/version.json", std::nullopt},
      {"https://[::1]:8443/version.json", "https://[::1]:8443/version.json"},
      {"https:///version.json", std::nullopt},
      {"https://maj.example/\x01version.json", std::nullopt},
      {"https://maj.example/%zz/version.json", std::nullopt},
      {"https://maj.example\\version.json", std::nullopt},
      {"ftp://maj.example/v.json", std::nullopt},
      {"", std::nullopt},
  };
  // Must exist before the loop, since it has to record the warnings adresse_maj gives there.
  journal::Capture capture;
  int refusees = 0;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    // The empty text also has no `retenue`, yet it is a success holding no address, so it is not
    // counted as a refusal.
    const bool refusee = !c.retenue && !c.texte.empty();
    const auto retenue = config::adresse_maj(c.texte);
    ASSERT_EQ(retenue.has_value(), !refusee);
    if (retenue) {
      // The success value is itself an optional, so the empty text compares nothing with nothing.
      EXPECT_EQ(*retenue, c.retenue);
    } else {
      EXPECT_EQ(retenue.error().variables, "ZARN_MAJ_ADRESSE");
    }
    refusees += refusee;
  }
  // Set but not UTF-8: refused the same, never taken for unset.
  const auto illisible = config::adresse_maj(tl::unexpected(VariableIllisible{"ZARN_MAJ_ADRESSE"}));
  ASSERT_FALSE(illisible);
  EXPECT_EQ(illisible.error().variables, "ZARN_MAJ_ADRESSE");
  // Unset is a success without an address, and the warning count below shows that it stays silent.
  EXPECT_EQ(config::adresse_maj(std::nullopt), std::nullopt);
  int avertissements = 0, illisibles = 0;
  for (const auto& e : capture.evenements()) {
    // Only the start and the end are matched, as the reason in brackets varies. The unreadable
    // variable's message fits this pattern too, so it is counted here and again in `illisibles`.
    avertissements += e.niveau == journal::Niveau::Warn && e.message.starts_with("ZARN_MAJ_ADRESSE refusée (") &&
                      e.message.ends_with(") : Zarn ne cherche de nouvelle version nulle part");
    illisibles += e.niveau == journal::Niveau::Warn &&
                  e.message ==
                      "ZARN_MAJ_ADRESSE refusée (valeur illisible : ce n'est pas du texte UTF-8) : Zarn ne "
                      "cherche de nouvelle version nulle part";
  }
  // The table has 20 refused addresses, so 21 warnings are expected; the empty and unset cases add
  // none.
  EXPECT_EQ(avertissements, refusees + 1) << "one warning per refused non-blank address, and the unreadable one";
  EXPECT_EQ(illisibles, 1);
}

}  // namespace
}  // namespace zarn::maj
