// The universe, map and picture routes through the real server on a loopback port: the
// transport's plain-text refusals, the replies' headers, and the size boundaries of pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/svg_coupes.hpp"
#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_eventail.hpp"
#include "kit_test/svg_plantages.hpp"
#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "noyau/synchro/nettoyage_images.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/univers/carte_monde.hpp"
#include "serveur/univers/fiches.hpp"
#include "serveur/univers/tests/univers_outils.hpp"
#include "types/image_svg.hpp"

namespace zarn::univers {
namespace {

using json::Json;
using test::EntetesTest;
using test::lire_json;

constexpr std::size_t QUARANTE_MIO = 40u * 1024u * 1024u;
const std::string PNG("\x89PNG\r\n\x1A\n", 8);
// A drawing as Zarn keeps it: written back from its tree, it comes out byte for byte.
const std::string SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><title>carte 1</title></svg>)";

// The renderer beside the test program, its drawings kept in the data folder as the studio keeps
// them; `bornes` of its own for a test that needs hostile pictures to fail fast.
ReglagesRendu reglages_essai(const std::filesystem::path& donnees, std::optional<BornesEnfant> bornes = {}) {
  auto r = reglages_rendu_du_programme(donnees / DOSSIER_RENDUS);
  if (bornes) r.bornes = *bornes;
  return r;
}

// Tight enough that a picture which drowns a browser fails within seconds, loose enough for a map.
const BornesEnfant BORNES_SERREES{.memoire = 768ull << 20,
                                  .processeur = std::chrono::seconds(3),
                                  .delai = std::chrono::milliseconds(60'000),
                                  .sortie_max = 96ull << 20};

struct Essai {
  test::BaseUnivers b;
  std::optional<BornesEnfant> bornes;
  test::ServeurEssai s{routeur_api(etat())};

  Essai() = default;
  explicit Essai(BornesEnfant bornes_rendu) : bornes(bornes_rendu) {}

  EtatServeur etat() const {
    EtatServeur e;
    e.donnees = b.donnees.chemin();
    e.base = b.base;
    e.rendu_svg = std::make_shared<const RenduSvg>(reglages_essai(b.donnees.chemin(), bornes));
    return e;
  }
  test::ReponseTest envoyer(const std::string& methode, const std::string& cible, const std::string& corps = {},
                            const std::string& type = "application/json", EntetesTest entetes = {}) const {
    if (!type.empty()) entetes.emplace_back("Content-Type", type);
    return s.envoyer(s.requete(methode, cible, corps, entetes));
  }
  // A map or a sheet goes with the version the world gives now, as the screens send them.
  test::ReponseTest post(const std::string& fin, const std::string& corps,
                         const std::string& type = "application/json") const {
    if (fin == "/carte") return envoyer("POST", b.chemin_carte(), corps, type);
    static const std::regex fiche(R"(/fiches/([0-9]+))");
    std::smatch id;
    if (std::regex_match(fin, id, fiche) && corps.starts_with("{") && corps.find(R"("version")") == std::string::npos) {
      // Put in as text: a body may repeat a key on purpose, which a JSON value would not keep.
      const auto version = b.avec_version_fiche(std::stoll(id[1]), json::Json::object())["version"];
      return envoyer("POST", b.chemin(fin), R"({"version":)" + version.dump() + "," + corps.substr(1), type);
    }
    return envoyer("POST", b.chemin(fin), corps, type);
  }
  test::ReponseTest importer(const std::string& requete, const std::string& octets) const {
    return envoyer("POST", b.chemin("/images?" + requete), octets, "application/octet-stream");
  }
  Json monde() const { return lire_json(envoyer("GET", b.chemin(), {}, "").corps); }
};

std::string type_de(const test::ReponseTest& r) {
  const auto* t = r.entete("content-type");
  return t ? *t : std::string();
}
std::string message(const test::ReponseTest& r) { return lire_json(r.corps).value("message", ""); }
std::string code(const test::ReponseTest& r) { return lire_json(r.corps).value("code", ""); }

// Width and height of a PNG, from its header.
std::pair<int, int> taille_png(const std::string& o) {
  const auto be32 = [&](std::size_t i) {
    return static_cast<int>(static_cast<unsigned char>(o[i]) << 24 | static_cast<unsigned char>(o[i + 1]) << 16 |
                            static_cast<unsigned char>(o[i + 2]) << 8 | static_cast<unsigned char>(o[i + 3]));
  };
  if (o.size() < 24 || !o.starts_with(PNG)) return {0, 0};
  return {be32(16), be32(20)};
}

TEST(UniversHttp, RefusDuTransport) {
  Essai e;
  e.b.lore("Port");
  e.b.lore("Nord");
  struct Cas {
    const char* nom;
    std::string methode, cible, corps, type;
    int statut;
  };
  const std::string gros(2 * 1024 * 1024 + 1, ' ');
  const Cas cas[] = {
      {"identifiant en lettres", "GET", "/api/mangas/abc/univers", "", "", 400},
      {"identifiant d'ère en lettres", "POST", e.b.chemin("/eres/x/retirer"), "", "", 400},
      {"texte brut", "POST", e.b.chemin("/eres"), R"({"nom":"x","debut":1})", "text/plain", 415},
      {"JSON cassé", "POST", e.b.chemin("/eres"), R"({"nom":)", "application/json", 400},
      {"clé doublée", "POST", e.b.chemin("/eres"), R"({"nom":"x","nom":"y","debut":1})", "application/json", 422},
      {"année fractionnaire", "POST", e.b.chemin("/eres"), R"({"nom":"x","debut":12.5})", "application/json", 422},
      {"année en texte", "POST", e.b.chemin("/evenements"), R"({"titre":"x","annee":"12"})", "application/json", 422},
      {"récit nul", "POST", e.b.chemin("/evenements"), R"({"titre":"x","annee":1,"recit":null})", "application/json",
       422},
      {"nature absente", "POST", e.b.chemin("/liens"), R"({"de":1,"vers":2})", "application/json", 422},
      {"nature en nombre", "POST", e.b.chemin("/liens"), R"({"de":1,"vers":2,"nature":3})", "application/json", 422},
      {"genre en nombre", "POST", e.b.chemin("/fiches"), R"({"genre":1,"nom":"x"})", "application/json", 422},
      {"couleur 256", "POST", e.b.chemin("/fiches/1"),
       R"({"nom":"x","resume":"","champs":{},"secret":"","couleur":256})", "application/json", 422},
      {"couleur -1", "POST", e.b.chemin("/fiches/1"), R"({"nom":"x","resume":"","champs":{},"secret":"","couleur":-1})",
       "application/json", 422},
      {"couleur 2.5", "POST", e.b.chemin("/fiches/1"),
       R"({"nom":"x","resume":"","champs":{},"secret":"","couleur":2.5})", "application/json", 422},
      {"secret absent", "POST", e.b.chemin("/fiches/1"), R"({"nom":"x","resume":"","champs":{},"couleur":1})",
       "application/json", 422},
      {"champ non textuel", "POST", e.b.chemin("/fiches/1"),
       R"({"nom":"x","resume":"","champs":{"apparence":1},"secret":"","couleur":1})", "application/json", 422},
      {"tableau trop long", "POST", e.b.chemin("/eres"), R"(["x",1,null,"",5])", "application/json", 422},
      {"corps de 2 Mio et un octet", "POST", e.b.chemin("/monde"), gros, "application/json", 413},
      {"carte de 2 Mio et un octet", "POST", e.b.chemin("/carte"), gros, "application/json", 413},
      {"carte de forme fausse", "POST", e.b.chemin("/carte"), R"({"largeur":"x"})", "application/json", 422},
      {"carte qui n'est pas du JSON", "POST", e.b.chemin("/carte"), R"({"largeur")", "application/json", 400},
      {"carte sans la version lue", "POST", e.b.chemin("/carte"), "{}", "application/json", 400},
      {"rang négatif", "POST", e.b.chemin("/carte/propositions/-1/oui"), "", "", 400},
      {"style doublé", "POST", e.b.chemin("/style"), R"({"image":1,"image":2})", "application/json", 422},
      {"style en texte", "POST", e.b.chemin("/style"), R"({"image":"1"})", "application/json", 422},
  };
  for (const auto& c : cas) {
    const auto r = e.envoyer(c.methode, c.cible, c.corps, c.type);
    EXPECT_EQ(r.statut, c.statut) << c.nom << " : " << r.corps;
    if (r.statut != 413) {
      EXPECT_TRUE(type_de(r).starts_with("text/plain")) << c.nom << " : " << type_de(r);
    }
  }
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM lore_ere") + e.b.entier("SELECT count(*) FROM lore_evenement") +
                e.b.entier("SELECT count(*) FROM lore_lien"),
            0);
  // Keys the record does not have are ignored; inside `champs` a repeated key keeps its last value.
  EXPECT_EQ(e.post("/eres", R"({"nom":"x","debut":1,"couleur":3,"autre":[1]})").statut, 200);
  const auto f = e.post(
      "/fiches/1", R"({"nom":"Port","resume":"","champs":{"apparence":"a","apparence":"b"},"secret":"","couleur":1})");
  EXPECT_EQ(f.statut, 200);
  EXPECT_EQ(lire_json(f.corps)["champs"]["apparence"], "b");
}

TEST(UniversHttp, TreizeRoutesDuMonde) {
  Essai e;
  auto ok = [&](const test::ReponseTest& r) {
    EXPECT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(type_de(r), "application/json");
    return lire_json(r.corps);
  };
  const auto port = ok(e.post("/fiches", R"({"genre":"lieu","nom":"Port"})"));
  EXPECT_EQ(port.size(), 8u);  // the sheet alone with its version, not the world
  const auto nord = ok(e.post("/fiches", R"(["region","Nord"])"));
  const auto p = std::to_string(port["id"].get<std::int64_t>()), n = std::to_string(nord["id"].get<std::int64_t>());
  EXPECT_EQ(
      ok(e.post("/fiches/" + p, R"({"nom":"Port-Brume","resume":"","champs":{},"secret":"","couleur":2})"))["nom"],
      "Port-Brume");
  auto monde = ok(e.post("/liens", R"({"de":)" + p + R"(,"vers":)" + n + R"(,"nature":"dans"})"));
  EXPECT_EQ(monde.size(), 8u);
  ok(e.post("/liens/1/retirer", ""));
  ok(e.post("/eres", R"({"nom":"Âge","debut":1})"));
  ok(e.post("/eres/1", R"({"nom":"Âge d'or","debut":1,"fin":5})"));
  ok(e.post("/evenements", R"({"annee":3,"titre":"Crue"})"));
  ok(e.post("/evenements/1", R"({"annee":4,"titre":"Crue"})"));
  ok(e.post("/monde", R"({"cle":"coeur.1","texte":"Sel"})"));
  monde = ok(e.envoyer("GET", e.b.chemin(), {}, ""));
  EXPECT_EQ(monde["eres"][0]["fin"], 5);
  EXPECT_EQ(monde["evenements"][0]["annee"], 4);
  EXPECT_EQ(monde["monde"]["coeur.1"], "Sel");
  ok(e.post("/evenements/1/retirer", ""));
  ok(e.post("/eres/1/retirer", ""));
  monde = ok(e.post("/fiches/" + n + "/retirer", ""));
  EXPECT_EQ(monde["fiches"].size(), 1u);
  EXPECT_TRUE(monde["eres"].empty());
  EXPECT_TRUE(monde["evenements"].empty());
  // A refusal of the operation is the JSON error body.
  const auto refus = e.post("/eres", R"({"nom":" ","debut":1})");
  EXPECT_EQ(refus.statut, 422);
  EXPECT_EQ(type_de(refus), "application/json");
  EXPECT_EQ(message(refus), "Donne un nom à cette ère.");
}

TEST(UniversHttp, CartePropositionsEtStyle) {
  Essai e;
  const auto port = e.b.lore("Port");
  // The save answers the cleaned map: an unknown sheet id comes back null.
  auto carte = e.post("/carte", R"({"reperes":[{"nom":"R","fiche_id":999,"x":1,"y":1},{"nom":"S","fiche_id":)" +
                                    std::to_string(port) + R"(,"x":2,"y":2}]})");
  ASSERT_EQ(carte.statut, 200) << carte.corps;
  auto j = lire_json(carte.corps);
  EXPECT_EQ(j.size(), 18u);
  EXPECT_TRUE(j["reperes"][0]["fiche_id"].is_null());
  EXPECT_EQ(j["reperes"][1]["fiche_id"], port);
  EXPECT_EQ(lire_json(e.post("/carte", "{}").corps)["largeur"], 1000.0);

  const std::string propositions =
      R"({"propositions":[{"sorte":"repere","repere":{"nom":"Phare","x":5,"y":5},"pourquoi":"ici"},)"
      R"({"sorte":"style","style":"lavis","consigne":"doux","pourquoi":"calme"},)"
      R"({"sorte":"etiquette","etiquette":{"texte":"Mer","x":6,"y":6},"pourquoi":"là"}]})";
  ASSERT_EQ(e.post("/carte", propositions).statut, 200);
  EXPECT_EQ(e.post("/carte/propositions/3/oui", "").statut, 404);
  auto monde = lire_json(e.post("/carte/propositions/0/Oui", "").corps);  // not exactly "oui": refused
  EXPECT_TRUE(monde["carte"]["reperes"].empty());
  EXPECT_EQ(monde["carte"]["propositions"].size(), 2u);
  monde = lire_json(e.post("/carte/propositions/0/oui", "").corps);  // the style proposal: removed only
  EXPECT_EQ(monde["carte"]["propositions"].size(), 1u);
  EXPECT_TRUE(monde["carte"]["etiquettes"].empty());
  monde = lire_json(e.post("/carte/propositions/0/oui", "").corps);
  EXPECT_EQ(monde["carte"]["etiquettes"][0]["texte"], "Mer");
  EXPECT_TRUE(monde["carte"]["propositions"].empty());

  // A full map refuses one more landmark and keeps the proposal.
  std::string plein = R"({"reperes":[)";
  for (int i = 0; i < 800; ++i) plein += std::string(i ? "," : "") + R"({"nom":"r","x":1,"y":1})";
  plein += R"(],"propositions":[{"sorte":"repere","repere":{"nom":"Un de trop","x":5,"y":5},"pourquoi":""}]})";
  ASSERT_EQ(e.post("/carte", plein).statut, 200);
  const auto trop = e.post("/carte/propositions/0/oui", "");
  EXPECT_EQ(trop.statut, 422);
  EXPECT_EQ(message(trop), "Cette carte est trop grande ou sort du cadre.");
  EXPECT_EQ(e.monde()["carte"]["propositions"].size(), 1u);

  // Style: only a copy of the map's own picture is kept.
  const auto source = e.b.image();
  const auto copie = e.b.image(source);
  const auto autre_source = e.b.image();
  const auto copie_autre = e.b.image(autre_source);
  const auto ailleurs = e.b.image(std::nullopt, e.b.manga("Autre"));
  ASSERT_EQ(e.post("/carte", R"({"image":)" + std::to_string(source) + "}").statut, 200);
  struct Cas {
    std::string corps;
    std::optional<std::int64_t> style;
  };
  const Cas cas[] = {{R"({"image":)" + std::to_string(copie) + "}", copie},
                     {"{}", std::nullopt},
                     {R"({"image":)" + std::to_string(copie) + "}", copie},
                     {R"({"image":null})", std::nullopt},
                     {R"({"image":)" + std::to_string(source) + "}", std::nullopt},
                     {R"({"image":)" + std::to_string(copie_autre) + "}", std::nullopt},
                     {R"({"image":)" + std::to_string(ailleurs) + "}", std::nullopt}};
  for (const auto& c : cas) {
    const auto r = e.post("/style", c.corps);
    ASSERT_EQ(r.statut, 200) << c.corps << " : " << r.corps;
    const auto style = lire_json(r.corps)["carte"]["style"];
    EXPECT_EQ(style.is_null() ? std::nullopt : std::optional<std::int64_t>(style.get<std::int64_t>()), c.style)
        << c.corps;
  }
}

TEST(UniversHttp, ImportDImages) {
  Essai e;
  ASSERT_EQ(
      e.post("/carte", R"({"largeur":1000,"hauteur":500,"reperes":[{"nom":"R","x":500,"y":250}],"style":null})").statut,
      200);
  struct Cas {
    const char* requete;
    std::string octets;
    int statut;
    const char* message;
  };
  const char* taille = "Cette image a une taille que Zarn ne sait pas lire.";
  const Cas cas[] = {
      {"largeur=100&hauteur=100", "", 422, "Ce fichier n'est pas une image PNG, JPEG, WebP ou SVG."},
      {"largeur=100&hauteur=100", "GIF89a", 422, "Ce fichier n'est pas une image PNG, JPEG, WebP ou SVG."},
      {"largeur=0&hauteur=100", PNG, 422, taille},
      {"largeur=40000.5&hauteur=100", PNG, 422, taille},
      {"largeur=inf&hauteur=100", PNG, 422, taille},
      {"largeur=100&hauteur=NaN", PNG, 422, taille},
      {"largeur=1e400&hauteur=100", PNG, 422, taille},
      // Under 10 the map could never be saved again: refused like any size it cannot take.
      {"largeur=9.5&hauteur=100", PNG, 422, taille},
      {"largeur=100&hauteur=1", PNG, 422, taille},
      {"largeur=100", PNG, 400, nullptr},
      {"largeur=abc&hauteur=100", PNG, 400, nullptr},
      {"largeur=100&hauteur=100&hauteur=200", PNG, 400, nullptr},
      {"largeur=100&hauteur=100&nom=a&nom=b", PNG, 400, nullptr},
  };
  for (const auto& c : cas) {
    const auto r = e.importer(c.requete, c.octets);
    EXPECT_EQ(r.statut, c.statut) << c.requete << " : " << r.corps;
    if (c.message) {
      EXPECT_EQ(message(r), c.message) << c.requete;
    }
  }
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM lore_image"), 0);

  // 10 and 40000 pass; the map takes the picture's size and keeps its drawing in place.
  std::string nom(200, 'n');
  auto r = e.importer("largeur=%2B10&hauteur=40000&nom=" + nom, PNG);
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto monde = lire_json(r.corps);
  EXPECT_EQ(monde["images"][0]["nom"], std::string(120, 'n'));
  EXPECT_EQ(monde["carte"]["largeur"], 10.0);
  EXPECT_EQ(monde["carte"]["hauteur"], 40000.0);
  EXPECT_EQ(monde["carte"]["reperes"][0]["x"], 5.0);
  EXPECT_EQ(monde["carte"]["reperes"][0]["y"], 20000.0);
  const auto premiere = monde["images"][0]["id"].get<std::int64_t>();
  EXPECT_EQ(monde["carte"]["image"], premiere);

  // A second import replaces the map's picture and clears its style; the first stays listed.
  r = e.importer("largeur=20&hauteur=20&nom=Deux+mots", SVG);
  monde = lire_json(r.corps);
  ASSERT_EQ(monde["images"].size(), 2u);
  EXPECT_EQ(monde["images"][1]["nom"], "Deux mots");
  EXPECT_EQ(monde["images"][1]["genre_image"], "image/svg+xml");
  EXPECT_EQ(monde["carte"]["image"], monde["images"][1]["id"]);
  EXPECT_EQ(monde["carte"]["reperes"][0]["x"], 10.0);
}

TEST(UniversHttp, LimitesDePoids) {
  Essai e;
  std::string octets = PNG;
  octets.resize(QUARANTE_MIO, '\0');
  EXPECT_EQ(e.importer("largeur=100&hauteur=100", octets).statut, 200);
  octets.push_back('\0');
  auto r = e.importer("largeur=100&hauteur=100", octets);
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(message(r), "Cette image est trop lourde (40 Mo au plus).");
  const std::string source = std::to_string(e.b.entier("SELECT max(id) FROM lore_image"));
  auto copie = [&](const std::string& octets_copie) {
    return e.envoyer("POST", e.b.chemin("/images/" + source + "/styles?largeur=100&hauteur=100"), octets_copie,
                     "image/png");
  };
  r = copie(octets);
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(message(r), "Ce style est trop lourd.");
  // An SVG of exactly 40 MiB passes, whatever its cleaning adds: the weight is what was sent.
  for (const std::string& ouverture :
       {std::string(R"(<svg xmlns="http://www.w3.org/2000/svg"><desc>)"),
        std::string(R"(<svg xmlns='http://www.w3.org/2000/svg' title='"'><desc>a > b )")}) {
    const std::string fin = "</desc></svg>";
    std::string svg = ouverture + std::string(QUARANTE_MIO - ouverture.size() - fin.size(), 'a') + fin;
    ASSERT_EQ(svg.size(), QUARANTE_MIO);
    r = e.importer("largeur=100&hauteur=100", svg);
    EXPECT_EQ(r.statut, 200) << message(r);
  }
  octets.resize(QUARANTE_MIO + 1024, '\0');
  EXPECT_EQ(e.importer("largeur=100&hauteur=100", octets).statut, 422);
  octets.push_back('\0');
  EXPECT_EQ(e.importer("largeur=100&hauteur=100", octets).statut, 413);
  EXPECT_EQ(copie(octets).statut, 413);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM lore_image"), 3);
}

// An SVG picture is stored as drawing only: opened as a page it could otherwise run on the
// studio's origin. One that does not read as an SVG document is no picture.
TEST(UniversHttp, ImagesSvgGardeesCommeDessin) {
  Essai e;
  auto r = e.importer("largeur=100&hauteur=100",
                      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script>)s"
                      R"s(<a href="javascript:alert(3)"><rect width="9"/></a></svg>)s");
  ASSERT_EQ(r.statut, 200) << r.corps;
  const std::string id = std::to_string(e.b.entier("SELECT max(id) FROM lore_image"));
  EXPECT_EQ(e.envoyer("GET", e.b.chemin("/images/" + id), {}, "").corps,
            R"(<svg xmlns="http://www.w3.org/2000/svg"><a><rect width="9"/></a></svg>)");
  r = e.importer("largeur=100&hauteur=100", R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)");
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(message(r), "Ce fichier n'est pas une image PNG, JPEG, WebP ou SVG.");
  // Its namespace spelled by an entity, which Zarn never expands: refused, saying why.
  r = e.importer("largeur=100&hauteur=100",
                 R"s(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY ns "http://www.w3.org/2000/svg">]>)s"
                 R"s(<svg xmlns="&ns;"><rect width="9"/></svg>)s");
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(message(r), "Cette image SVG déclare des entités XML, que Zarn ne lit pas.");
  // What the reader would build past the bound: refused, saying what is too large.
  std::string groupes = R"(<svg xmlns="http://www.w3.org/2000/svg">)";
  for (std::uint64_t i = 0; i < ELEMENTS_SVG_MAX; ++i) groupes += "<g/>";
  r = e.importer("largeur=100&hauteur=100", groupes + "</svg>");
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(message(r), phrase_refus_svg(RefusSvg::TropDElements));
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM lore_image"), 1);
}

// What a browser would drown in, though it weighs a few kilobytes, is drawn by the bounded
// renderer or refused at the import with the sentence that says so, nothing stored nor changed on
// the map; the pictures that once ended the process come in; a drawn map as an author makes one
// comes in, drawn for the map at once.
TEST(UniversHttp, ImagesSvgQueLeMoteurNePeutDessinerRefusees) {
  Essai e(BORNES_SERREES);
  ASSERT_EQ(e.importer("largeur=100&hauteur=100", SVG).statut, 200);
  const auto carte = e.b.ligne("SELECT donnees FROM lore_carte");
  const auto stockees = e.b.entier("SELECT count(*) FROM lore_image");
  std::vector<std::pair<std::string, std::string>> couteux;
  for (auto& c : test::svg_couteux()) couteux.emplace_back(c.nom, std::move(c.svg));
  couteux.emplace_back("éventail de 2 sur 30 niveaux", test::svg_eventail());
  std::int64_t prises = 0;
  for (const auto& [nom, svg] : couteux) {
    SCOPED_TRACE(nom);
    const auto r = e.importer("largeur=1600&hauteur=1200", svg);
    if (r.statut == 200) {
      ++prises;
      const auto id = std::to_string(e.b.entier("SELECT max(id) FROM lore_image"));
      const auto dessin = e.envoyer("GET", e.b.chemin("/images/" + id + "/rendu?cote=400"), {}, "");
      ASSERT_EQ(dessin.statut, 200);
      EXPECT_EQ(taille_png(dessin.corps), std::make_pair(400, 300));
      continue;
    }
    EXPECT_EQ(r.statut, 422);
    EXPECT_EQ(code(r), "image_non_dessinee");
    EXPECT_EQ(message(r),
              "Zarn n'a pas pu dessiner cette image SVG dans le temps et la mémoire qu'il accorde à un dessin.");
  }
  // Ten billion circles, a billion copies: no renderer draws these within any bound.
  EXPECT_LE(prises, static_cast<std::int64_t>(couteux.size()) - 2);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM lore_image"), stockees + prises);
  if (prises == 0) {
    EXPECT_EQ(e.b.ligne("SELECT donnees FROM lore_carte"), carte);
  }

  for (const auto& p : test::svg_plantages())
    EXPECT_EQ(e.importer("largeur=10&hauteur=10", p.svg).statut, 200) << p.nom;
  EXPECT_EQ(e.importer("largeur=1600&hauteur=1200", test::svg_carte_dessinee()).statut, 200);
  // Drawn at the import, at the size the map asks for: kept beside the other drawings.
  const auto carte_dessinee = e.b.entier("SELECT max(id) FROM lore_image");
  std::error_code ec;
  std::size_t dessins = 0;
  for (const auto& f : std::filesystem::directory_iterator(e.b.donnees.chemin() / DOSSIER_RENDUS, ec))
    dessins += f.path().string().ends_with("-1600x1200.png");
  EXPECT_GE(dessins, 1u);
  const auto dessin = e.envoyer("GET", e.b.chemin("/images/" + std::to_string(carte_dessinee) + "/rendu"), {}, "");
  ASSERT_EQ(dessin.statut, 200);
  EXPECT_EQ(taille_png(dessin.corps), std::make_pair(1600, 1200));
  EXPECT_EQ(type_de(dessin), "image/png");
}

// A picture being cleaned and drawn holds no lock: while the renderer works (held here until the
// test lets it go), a request that needs the database is answered; then the import ends.
TEST(UniversHttp, UnImportQuiSeDessineNeRetientPasLaBase) {
  test::RepertoireTemporaire outils;
  const auto commence = outils.chemin() / "commence";
  const auto libere = outils.chemin() / "libere";
  const auto enveloppe = outils.chemin() / "moteur.sh";
  std::ofstream(enveloppe) << "#!/bin/sh\n: > '" << commence.string() << "'\nwhile [ ! -e '" << libere.string()
                           << "' ]; do /bin/sleep 0.02; done\nexec '"
                           << reglages_rendu_du_programme().programme.string() << "' \"$@\"\n";
  std::filesystem::permissions(enveloppe, std::filesystem::perms::owner_all);
  test::BaseUnivers b;
  EtatServeur etat;
  etat.base = b.base;
  auto reglages = reglages_rendu_du_programme();
  reglages.programme = enveloppe;
  etat.rendu_svg = std::make_shared<const RenduSvg>(reglages);
  const test::ServeurEssai s{routeur_api(etat)};
  auto import = std::async(std::launch::async, [&] {
    return s.envoyer(s.requete("POST", b.chemin("/images?largeur=1600&hauteur=1200"),
                               test::svg_carte_dessinee(20'000, 200, 200), {{"Content-Type", "image/svg+xml"}}));
  });
  const auto echeance = std::chrono::steady_clock::now() + test::Processus::GARDE;
  while (!std::filesystem::exists(commence) && std::chrono::steady_clock::now() < echeance)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(commence));
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/mangas")).statut, 200);
  EXPECT_EQ(s.envoyer(s.requete("GET", b.chemin())).statut, 200);
  EXPECT_EQ(import.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  std::ofstream(libere) << "";
  const auto r = import.get();
  EXPECT_EQ(r.statut, 200) << r.corps;
}

// The screens get every picture as something that is drawn already: PNG, JPEG and WebP as
// stored, an SVG as the renderer's PNG at the size asked (never larger than the picture, nor than
// the bound), a picture it cannot draw as the error that names it, whoever stored it.
TEST(UniversHttp, LesEcransRecoiventUnDessin) {
  Essai e(BORNES_SERREES);
  const auto stocker = [&](const std::string& genre, double l, double h, const std::string& octets) {
    return std::to_string(
        e.b.inserer("INSERT INTO lore_image (manga_id, genre_image, largeur, hauteur, origine, image) "
                    "VALUES (?1, ?2, ?3, ?4, 'import', CAST(?5 AS BLOB))",
                    {test::BaseUnivers::n(e.b.m), genre, std::to_string(l), std::to_string(h), octets}));
  };
  const auto dessin = [&](const std::string& id, const std::string& requete = {}) {
    return e.envoyer("GET", e.b.chemin("/images/" + id + "/rendu" + requete), {}, "");
  };
  const std::string carre =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 3"><rect width="4" height="3" fill="#a53"/></svg>)";
  struct Cas {
    const char* nom;
    std::string id;
    std::string requete;
    std::pair<int, int> taille;
  };
  const Cas cas[] = {
      {"à sa taille", stocker("image/svg+xml", 400, 300, carre), "", {400, 300}},
      {"côté demandé", stocker("image/svg+xml", 400, 300, carre), "?cote=100", {100, 75}},
      {"jamais au-delà de la borne", stocker("image/svg+xml", 40000, 30000, carre), "", {4096, 3072}},
      {"avec un script, écrite par un autre programme",
       stocker("image/svg+xml", 40, 30,
               R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script></svg>)s"),
       "",
       {40, 30}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto r = dessin(c.id, c.requete);
    ASSERT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(type_de(r), "image/png");
    EXPECT_EQ(taille_png(r.corps), c.taille);
    EXPECT_EQ(*r.entete("x-content-type-options"), "nosniff");
  }
  const auto png = stocker("image/png", 100, 100, PNG);
  EXPECT_EQ(dessin(png).corps, PNG);
  for (const std::string& id :
       {stocker("image/svg+xml", 1600, 1200, test::svg_marqueurs_en_chaine()),
        stocker("image/svg+xml", 100, 100, R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)")}) {
    const auto r = dessin(id);
    EXPECT_EQ(r.statut, 422);
    EXPECT_EQ(code(r), "image_non_dessinee");
  }
  EXPECT_EQ(dessin("999999").statut, 404);
  EXPECT_EQ(dessin(png, "?cote=abc").statut, 400);
}

// A drawing is kept by the key of its row's bytes, which the studio keeps with the row: whoever
// changes the bytes (the studio, another program, a row removed and another stored under its
// number), the screens get the drawing of the new bytes, never the old one.
TEST(UniversHttp, UnDessinSuitLesOctetsDeSaLigne) {
  Essai e;
  const auto svg = [](const std::string& couleur) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 3"><rect width="4" height="3" fill=")" + couleur +
           R"("/></svg>)";
  };
  const std::string rouge = svg("#c00");
  const std::string bleu = svg("#00c");
  const auto stocker = [&](const std::string& octets) {
    return std::to_string(
        e.b.inserer("INSERT INTO lore_image (manga_id, genre_image, largeur, hauteur, origine, image) "
                    "VALUES (?1, 'image/svg+xml', 400, 300, 'import', CAST(?2 AS BLOB))",
                    {test::BaseUnivers::n(e.b.m), octets}));
  };
  const auto dessin = [&](const std::string& id) {
    const auto r = e.envoyer("GET", e.b.chemin("/images/" + id + "/rendu?cote=40"), {}, "");
    EXPECT_EQ(r.statut, 200) << r.corps;
    return r.corps;
  };
  const auto par_un_autre_programme = [&](const std::string& sql, const std::string& id) {
    auto c = ouvrir_connexion(e.b.donnees.chemin() / FICHIER_BASE);
    ASSERT_TRUE(c);
    SQLite::Statement st(**c, sql);
    st.bind(1, bleu.data(), static_cast<int>(bleu.size()));
    st.bind(2, static_cast<std::int64_t>(std::stoll(id)));
    st.exec();
  };
  const std::string remplacer = "UPDATE lore_image SET image = ?1 WHERE id = ?2";
  const std::string renumeroter =
      "INSERT OR REPLACE INTO lore_image (id, manga_id, genre_image, largeur, hauteur, origine, image) "
      "SELECT ?2, manga_id, genre_image, largeur, hauteur, origine, ?1 FROM lore_image WHERE id = ?2";
  const std::string dessin_bleu = dessin(stocker(bleu));
  struct Cas {
    const char* nom;
    std::function<void(const std::string&)> changer;
  };
  const Cas cas[] = {
      {"par le studio",
       [&](const std::string& id) {
         e.b.inserer("UPDATE lore_image SET image = CAST(?1 AS BLOB) WHERE id = ?2", {bleu, id});
       }},
      {"par un autre programme", [&](const std::string& id) { par_un_autre_programme(remplacer, id); }},
      {"retirée, une autre à son numéro, par le studio",
       [&](const std::string& id) {
         e.b.inserer("DELETE FROM lore_image WHERE id = ?1", {id});
         e.b.inserer(
             "INSERT INTO lore_image (id, manga_id, genre_image, largeur, hauteur, origine, image) "
             "VALUES (?1, ?2, 'image/svg+xml', 400, 300, 'import', CAST(?3 AS BLOB))",
             {id, test::BaseUnivers::n(e.b.m), bleu});
       }},
      {"remplacée à son numéro par un autre programme",
       [&](const std::string& id) { par_un_autre_programme(renumeroter, id); }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto id = stocker(rouge);
    const auto dessin_rouge = dessin(id);
    ASSERT_NE(dessin_rouge, dessin_bleu);
    // Asked again, the kept drawing.
    EXPECT_EQ(dessin(id), dessin_rouge);
    c.changer(id);
    EXPECT_EQ(dessin(id), dessin_bleu);
    EXPECT_EQ(dessin(id), dessin_bleu);
  }
}

// Closer in, a screen asks for the tiles of the drawing at its scale: each a PNG of its own size;
// a tile outside the drawing, of a level past the bounds or of a raster is refused, a query that
// does not read is the transport's refusal.
TEST(UniversHttp, LesTuilesDUnDessin) {
  Essai e;
  const auto stocker = [&](const std::string& genre, const std::string& octets) {
    return std::to_string(
        e.b.inserer("INSERT INTO lore_image (manga_id, genre_image, largeur, hauteur, origine, image) "
                    "VALUES (?1, ?2, 1600, 1200, 'import', CAST(?3 AS BLOB))",
                    {test::BaseUnivers::n(e.b.m), genre, octets}));
  };
  const auto svg = stocker("image/svg+xml", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 3">)"
                                            R"(<rect width="4" height="3" fill="#a53"/></svg>)");
  const auto png = stocker("image/png", PNG);
  struct Cas {
    const char* nom;
    std::string id;
    std::string requete;
    int statut;
    std::pair<int, int> taille = {0, 0};
  };
  const Cas cas[] = {
      {"première", svg, "niveau=0&x=0&y=0", 200, {512, 512}},
      {"coin", svg, "niveau=0&x=3&y=2", 200, {64, 176}},
      {"de près", svg, "niveau=20&x=80&y=60", 200, {512, 512}},
      {"de loin", svg, "niveau=-8&x=0&y=0", 200, {400, 300}},
      {"hors du dessin", svg, "niveau=0&x=4&y=0", 422},
      {"niveau hors bornes", svg, "niveau=999&x=0&y=0", 422},
      {"raster", png, "niveau=0&x=0&y=0", 422},
      {"niveau illisible", svg, "niveau=un&x=0&y=0", 400},
      {"sans x", svg, "niveau=0&y=0", 400},
      {"x négatif", svg, "niveau=0&x=-1&y=0", 400},
      {"introuvable", "999999", "niveau=0&x=0&y=0", 404},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto r = e.envoyer("GET", e.b.chemin("/images/" + c.id + "/tuile?" + c.requete), {}, "");
    EXPECT_EQ(r.statut, c.statut) << r.corps;
    if (c.statut == 200) {
      EXPECT_EQ(type_de(r), "image/png");
      EXPECT_EQ(taille_png(r.corps), c.taille);
    }
  }
}

// A stored SVG is served only as the cleaner writes it, whoever wrote the row: an older version,
// or another program while Zarn runs. Bytes known to be the cleaner's are served as they are,
// never cleaned again; one the cleaner refuses is served as the empty drawing.
TEST(UniversHttp, UneImageStockeeNEstServieQueNettoyee) {
  const std::string avec_script =
      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><rect width="9"/></svg>)s";
  const std::string nettoyee = R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="9"/></svg>)";
  std::string trop = R"(<svg xmlns="http://www.w3.org/2000/svg">)";
  for (std::uint64_t i = 0; i < ELEMENTS_SVG_MAX; ++i) trop += "<g/>";
  trop += "</svg>";
  struct Cas {
    const char* nom;
    std::string stockee;
    std::string servie;
  };
  const Cas cas[] = {
      {"propre", SVG, SVG},
      {"avec un script", avec_script, nettoyee},
      {"trop à lire", trop, std::string(SVG_VIDE)},
      {"png", PNG, PNG},
  };
  Essai e;
  const auto stocker = [&](const Cas& c) {
    return std::to_string(
        e.b.inserer("INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                    "VALUES (?1, ?2, 'image/svg+xml', 400, 300, 'import', CAST(?3 AS BLOB))",
                    {test::BaseUnivers::n(e.b.m), c.nom, c.stockee}));
  };
  const auto servie = [&](const std::string& id) {
    const auto r = e.envoyer("GET", e.b.chemin("/images/" + id), {}, "");
    EXPECT_EQ(r.statut, 200);
    return r.corps;
  };
  // Stored as an older version stored them, then cleaned at a start; then written again by another
  // program while the studio runs.
  std::vector<std::string> ids;
  for (const auto& c : cas) ids.push_back(stocker(c));
  for (int tour = 0; tour < 2; ++tour)
    for (std::size_t i = 0; i < std::size(cas); ++i) EXPECT_EQ(servie(ids[i]), cas[i].servie) << cas[i].nom;
  ASSERT_TRUE(e.b.faire([](Connexion& c) { return synchro::nettoyer_images_stockees(c); }));
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    e.b.inserer("UPDATE lore_image SET image = CAST(?1 AS BLOB) WHERE id = ?2", {cas[i].stockee, ids[i]});
    EXPECT_EQ(servie(ids[i]), cas[i].servie) << cas[i].nom;
  }
}

// A style sheet whose pieces join into an outside address is stored without it.
TEST(UniversHttp, ImagesSvgSansAdresseCoupee) {
  Essai e;
  for (const auto& c : test::svg_references_coupees("http://ailleurs.example")) {
    SCOPED_TRACE(c.nom);
    ASSERT_EQ(e.importer("largeur=100&hauteur=100", c.svg).statut, 200);
    const std::string id = std::to_string(e.b.entier("SELECT max(id) FROM lore_image"));
    const auto lue = e.envoyer("GET", e.b.chemin("/images/" + id), {}, "");
    ASSERT_EQ(lue.statut, 200);
    EXPECT_EQ(lue.corps.find("ailleurs"), std::string::npos) << lue.corps;
    EXPECT_NE(lue.corps.find(R"(<rect width="5" height="5"/>)"), std::string::npos) << lue.corps;
  }
}

TEST(UniversHttp, LectureDesImages) {
  Essai e;
  e.importer("largeur=100&hauteur=100", SVG);
  const std::string id = std::to_string(e.b.entier("SELECT max(id) FROM lore_image"));
  auto r = e.envoyer("GET", e.b.chemin("/images/" + id), {}, "");
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, SVG);
  EXPECT_EQ(type_de(r), "image/svg+xml");
  EXPECT_EQ(*r.entete("cache-control"), "no-cache");
  EXPECT_EQ(*r.entete("x-content-type-options"), "nosniff");
  EXPECT_EQ(*r.entete("content-security-policy"),
            "default-src 'none'; style-src 'unsafe-inline'; img-src data:; sandbox");
  const std::string etag = *r.entete("etag");

  // The same validator: not modified, no bytes.
  auto revalide = e.envoyer("GET", e.b.chemin("/images/" + id), {}, "", {{"If-None-Match", etag}});
  EXPECT_EQ(revalide.statut, 304);
  EXPECT_EQ(revalide.corps, "");
  EXPECT_EQ(*revalide.entete("etag"), etag);
  EXPECT_EQ(*revalide.entete("content-security-policy"), *r.entete("content-security-policy"));

  // Remove it and import another picture of the same length within the same second: the reused
  // id does not validate the old copy, and the new bytes are served.
  std::string meme_longueur = SVG;
  meme_longueur.replace(meme_longueur.find("carte 1"), 7, "carte 2");
  const std::string cree_le = e.b.ligne("SELECT cree_le FROM lore_image WHERE id = " + id);
  ASSERT_EQ(e.post("/images/" + id + "/retirer", "").statut, 200);
  e.importer("largeur=100&hauteur=100", meme_longueur);
  ASSERT_EQ(std::to_string(e.b.entier("SELECT max(id) FROM lore_image")), id);
  e.b.sql("UPDATE lore_image SET cree_le = '" + cree_le + "' WHERE id = " + id);
  auto nouvelle = e.envoyer("GET", e.b.chemin("/images/" + id), {}, "", {{"If-None-Match", etag}});
  EXPECT_EQ(nouvelle.statut, 200);
  EXPECT_EQ(nouvelle.corps, meme_longueur);
  EXPECT_NE(*nouvelle.entete("etag"), etag);
  // The tag is the bytes' digest: the same bytes give it again, and a list or a weak form matches.
  ASSERT_EQ(e.post("/images/" + id + "/retirer", "").statut, 200);
  e.importer("largeur=100&hauteur=100", SVG);
  const std::string meme = std::to_string(e.b.entier("SELECT max(id) FROM lore_image"));
  for (const std::string& si_aucune : {etag, "\"autre\", W/" + etag, std::string("*")}) {
    auto r304 = e.envoyer("GET", e.b.chemin("/images/" + meme), {}, "", {{"If-None-Match", si_aucune}});
    EXPECT_EQ(r304.statut, 304) << si_aucune;
    EXPECT_EQ(r304.corps, "");
    EXPECT_EQ(*r304.entete("x-content-type-options"), "nosniff");
    EXPECT_EQ(*r304.entete("content-security-policy"), *r.entete("content-security-policy"));
  }

  // A raster picture gets the plain sandbox; bytes stored under a picture's type that are no
  // picture are never served.
  e.importer("largeur=100&hauteur=100", PNG);
  const std::string png = std::to_string(e.b.entier("SELECT max(id) FROM lore_image"));
  auto r_png = e.envoyer("GET", e.b.chemin("/images/" + png), {}, "");
  EXPECT_EQ(r_png.corps, PNG);
  EXPECT_EQ(*r_png.entete("content-security-policy"), "default-src 'none'; sandbox");
  e.b.sql("UPDATE lore_image SET image = CAST('<html><script>1</script></html>' AS BLOB) WHERE id = " + png);
  EXPECT_EQ(e.envoyer("GET", e.b.chemin("/images/" + png), {}, "").statut, 404);

  const auto autre = e.b.manga("Autre");
  EXPECT_EQ(e.envoyer("GET", "/api/mangas/" + std::to_string(autre) + "/univers/images/" + meme, {}, "").statut, 404);
}

TEST(UniversHttp, CopiesEtRetraits) {
  Essai e;
  e.importer("largeur=100&hauteur=100", PNG);
  const std::string source = std::to_string(e.b.entier("SELECT max(id) FROM lore_image"));
  auto copie = [&](const std::string& parent, const std::string& requete, const std::string& octets) {
    return e.envoyer("POST", e.b.chemin("/images/" + parent + "/styles?" + requete), octets, "image/png");
  };
  auto r = copie(source, "largeur=100&hauteur=100&origine=IA&style=+lavis+", PNG);
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto j = lire_json(r.corps);
  EXPECT_EQ(j["origine"], "style");
  EXPECT_EQ(j["style"], "lavis");
  const std::string premiere = std::to_string(j["id"].get<std::int64_t>());
  EXPECT_EQ(lire_json(copie(source, "largeur=100&hauteur=100&origine=ia", PNG).corps)["origine"], "ia");
  EXPECT_EQ(copie(premiere, "largeur=100&hauteur=100", PNG).statut, 404);  // no copy of a copy
  EXPECT_EQ(message(copie(source, "largeur=100&hauteur=100", SVG)), "Ce style n'est pas une image.");

  // Removing the shown copy clears only the style; removing the source clears both, copies included.
  ASSERT_EQ(e.post("/style", R"({"image":)" + premiere + "}").statut, 200);
  auto monde = lire_json(e.post("/images/" + premiere + "/retirer", "").corps);
  EXPECT_TRUE(monde["carte"]["style"].is_null());
  EXPECT_EQ(monde["carte"]["image"], std::stoll(source));
  monde = lire_json(e.post("/images/" + source + "/retirer", "").corps);
  EXPECT_TRUE(monde["carte"]["image"].is_null());
  EXPECT_TRUE(monde["images"].empty());
  EXPECT_EQ(monde["carte"]["largeur"], 100.0);
  EXPECT_EQ(e.post("/images/" + source + "/retirer", "").statut, 404);
}

}  // namespace
}  // namespace zarn::univers

namespace zarn::univers {
namespace {

// A lore sheet and the map, read by two tabs: the newer tab's save goes, the older one's over the
// same version is refused (409) and leaves it; the agent, naming no version, writes over.
TEST(UniversHttp, UnOngletPlusAncienNEcrasePasLaFicheNiLaCarte) {
  Essai e;
  const auto port = e.b.lore("Port");
  const auto lu = e.monde();
  const auto fiche = [&](const std::string& resume) {
    return e.envoyer("POST", e.b.chemin("/fiches/" + std::to_string(port)),
                     json::ecrire(Json{{"nom", "Port"},
                                       {"resume", resume},
                                       {"champs", Json::object()},
                                       {"secret", ""},
                                       {"couleur", 0},
                                       {"version", lu["fiches"][0]["version"]}}));
  };
  ASSERT_EQ(fiche("Un port gris").statut, 200);
  const auto refus = fiche("");
  EXPECT_EQ(refus.statut, 409) << refus.corps;
  EXPECT_EQ(lire_json(refus.corps)["code"], "change_ailleurs");
  EXPECT_EQ(e.b.ligne("SELECT resume FROM lore_fiche"), "Un port gris");

  const auto carte = [&](const std::string& nom) {
    return e.envoyer("POST", e.b.chemin("/carte?version=" + lu["carte"]["version"].get<std::string>()),
                     R"({"reperes":[{"nom":")" + nom + R"(","x":1,"y":1}]})");
  };
  ASSERT_EQ(carte("Phare").statut, 200);
  EXPECT_EQ(carte("Tour").statut, 409);
  EXPECT_EQ(e.monde()["carte"]["reperes"][0]["nom"], "Phare");

  ChangementLore agent{.nom = "Port", .resume = "Le port du roi"};
  ASSERT_TRUE(e.b.faire([&](Connexion& c) { return changer_fiche_lore(c, e.b.m, port, agent); }));
  EXPECT_EQ(e.b.ligne("SELECT resume FROM lore_fiche"), "Le port du roi");
}

}  // namespace
}  // namespace zarn::univers
