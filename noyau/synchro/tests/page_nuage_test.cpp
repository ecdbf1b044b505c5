// A page of the cloud's packet store read from its file: the page's shape and its packets, keys
// in any order and unknown ones skipped, the refusals; a page cut short keeps its whole packets
// and says more follow, but a fault before the cut is still one.
#include "noyau/synchro/page_nuage.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit_test/repertoire.hpp"

namespace zarn::synchro {
namespace {

// One row of the table. Rows are filled by position, so one that expects a refusal must spell out
// the packets and `suite` before it, and a new field belongs at the end with a default.
struct Cas {
  const char* nom;
  std::string texte;
  // Handed to the reader, which is told of the cut. The same text, one packet and 20 characters of
  // the next, is refused when this is false and gives packet 1 when it is true.
  bool coupee;
  // The packets' numbers and bytes, and `suite`; or the refusal's cause.
  std::vector<std::pair<std::uint64_t, std::string>> paquets = {};
  bool suite = false;
  // When set, the two expectations above are not looked at.
  std::optional<CauseSynchro> refus = std::nullopt;
};

TEST(PageNuage, FormeEtRefus) {
  // "QQ==" is base64 for the one byte "A", and "QkI=" below for "BB".
  const std::string un = R"({"numero":1,"donnees":"QQ==","appareil":"a"})";
  // Its first 20 characters end inside the key "autre", before the number and the data, so the cut
  // rows hold nothing usable of this packet.
  const std::string deux = R"({"appareil":"b","autre":{"x":[1,{"y":2}]},"donnees":"QkI=","numero":2})";
  // The cause expected for a wrong shape; the row with unpadded base64 expects another, as its
  // JSON is well formed and only a packet's data fails.
  const auto service = CauseSynchro::Service;
  // In the cut rows `suite` is expected true even where the text already said false, and an empty
  // list is a valid result. A number at the very end does not count as read: 12 could be the start
  // of 123.
  const Cas cas[] = {
      {"vide", R"({"paquets":[],"suite":false})", false},
      {"deux paquets, clés dans tous les ordres",
       R"({"suite":true,"autre":[{"paquets":1}],"paquets":[)" + un + "," + deux + "]}",
       false,
       {{1, "A"}, {2, "BB"}},
       true},
      {"espaces autour", " \n{\"paquets\":[" + un + "],\"suite\":false}\t", false, {{1, "A"}}},
      {"suite manquante", R"({"paquets":[]})", false, {}, false, service},
      {"paquets manquants", R"({"suite":false})", false, {}, false, service},
      {"paquets en objet", R"({"paquets":{},"suite":false})", false, {}, false, service},
      {"suite en texte", R"({"paquets":[],"suite":"non"})", false, {}, false, service},
      {"clé en double", R"({"paquets":[],"suite":false,"suite":false})", false, {}, false, service},
      {"clé en double dans une valeur inconnue",
       R"({"paquets":[],"x":{"a":1,"a":2},"suite":false})",
       false,
       {},
       false,
       service},
      {"paquet qui n'est pas un objet", R"({"paquets":[1],"suite":false})", false, {}, false, service},
      {"numéro négatif",
       R"({"paquets":[{"numero":-1,"donnees":"","appareil":"a"}],"suite":false})",
       false,
       {},
       false,
       service},
      {"numéro fractionnaire",
       R"({"paquets":[{"numero":1.5,"donnees":"","appareil":"a"}],"suite":false})",
       false,
       {},
       false,
       service},
      {"données manquantes", R"({"paquets":[{"numero":1,"appareil":"a"}],"suite":false})", false, {}, false, service},
      {"appareil en nombre",
       R"({"paquets":[{"numero":1,"donnees":"","appareil":3}],"suite":false})",
       false,
       {},
       false,
       service},
      {"base64 sans remplissage",
       R"({"paquets":[{"numero":1,"donnees":"QQ","appareil":"a"}],"suite":false})",
       false,
       {},
       false,
       CauseSynchro::PaquetIllisible},
      {"pas du JSON", "<html>", false, {}, false, service},
      {"texte après la page", R"({"paquets":[],"suite":false} x)", false, {}, false, service},
      {"une liste", "[]", false, {}, false, service},
      {"page entière coupée à la fin", R"({"paquets":[)" + un + "," + deux.substr(0, 20), false, {}, false, service},
      // Cut short: the whole packets are the page, and more follow.
      {"coupée dans le second paquet", R"({"paquets":[)" + un + "," + deux.substr(0, 20), true, {{1, "A"}}, true},
      {"coupée après une virgule", R"({"suite":false,"paquets":[)" + un + ",", true, {{1, "A"}}, true},
      {"coupée dans le premier", R"({"paquets":[{"numero":1,"donn)", true, {}, true},
      {"coupée dans un nombre", R"({"paquets":[)" + un + R"(,{"numero":12)", true, {{1, "A"}}, true},
      {"coupée dans suite", R"({"paquets":[)" + un + R"(],"suite":tr)", true, {{1, "A"}}, true},
      {"coupée après une faute", R"({"paquets":[)" + un + R"(,}{"numero":2)", true, {}, false, service},
      {"coupée après un mauvais paquet",
       R"({"paquets":[{"numero":"1","donnees":"","appareil":"a"},)",
       true,
       {},
       false,
       service},
  };
  test::RepertoireTemporaire dossier;
  for (const auto& c : cas) {
    auto fichier = FichierDeverse::creer(dossier.chemin(), "page");
    // ASSERT leaves the whole test, so later rows do not run; it guards what the next lines
    // dereference, while EXPECT lets the table go on.
    ASSERT_TRUE(fichier);
    ASSERT_TRUE(fichier->ajouter(c.texte));
    auto page = lire_page_nuage(*fichier, c.coupee);
    if (c.refus) {
      ASSERT_FALSE(page) << c.nom;
      EXPECT_EQ(page.error().genre, Erreur::Genre::Synchro) << c.nom;
      EXPECT_EQ(page.error().cause, *c.refus) << c.nom << " : " << page.error().texte;
      // A refused page has no value, so the checks below must not be reached.
      continue;
    }
    ASSERT_TRUE(page) << c.nom << " : " << page.error().texte;
    // Reduced to number and decoded bytes, so one comparison covers count, order and content; the
    // sending device is not compared.
    std::vector<std::pair<std::uint64_t, std::string>> lus;
    for (const auto& p : page->paquets) lus.emplace_back(p.numero, p.donnees);
    EXPECT_EQ(lus, c.paquets) << c.nom;
    EXPECT_EQ(page->suite, c.suite) << c.nom;
  }
}

}  // namespace
}  // namespace zarn::synchro
