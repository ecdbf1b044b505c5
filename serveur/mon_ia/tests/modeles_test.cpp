/*
 * Checks how a marketplace catalogue becomes a short list of free models plus a fall-back list,
 * and how a chosen model is validated and saved. The classification, family, identifier and price
 * tests call their functions directly on JSON built in memory. The route and choice tests go
 * through Banc, which ties an account state to a scripted server and a temporary directory. A
 * fetched catalogue thus goes from the scripted answer through catalogue_modeles_ia into both the
 * returned list and champs.modeles_secours, while a choice ends in the state's fields and in
 * ia.json.
 */
#include "serveur/mon_ia/modeles.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/repertoire.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"

namespace zarn {
namespace {

using test::json_statut;

using json::Json;
using test::FauxServeur;
using test::ReponseScriptee;
using test::RequeteRecue;

// Builds one catalogue entry. A null `sorties` leaves the architecture key out, which is a
// different case from an empty array: the first is accepted as a text model, the second is dropped
// from the list. The default prices are strings, because a price given as a string is what can
// make a model count as paid.
Json modele(const std::string& id, std::int64_t cree, bool outils = false, Json sorties = Json(),
            Json prix = Json{{"prompt", "0"}, {"completion", "0"}}, std::optional<std::string> nom = std::nullopt) {
  Json m{{"id", id}, {"created", cree}, {"pricing", prix}};
  m["name"] = nom ? *nom : "Nom " + id;
  m["supported_parameters"] = outils ? Json{"temperature", "tools"} : Json{"temperature"};
  if (!sorties.is_null()) m["architecture"] = Json{{"output_modalities", sorties}};
  return m;
}

std::vector<std::string> ids(const std::vector<ModeleIa>& l) {
  std::vector<std::string> r;
  for (const auto& m : l) r.push_back(m.id);
  return r;
}

TEST(CatalogueIa, ClassementGroupesEtSecours) {
  // Each entry is there for one rule. The list loses alpha/paye (no ":free"), alpha/cher:free
  // (prompt price 0.0001), alpha/image:free (image among its outputs), alpha/vide:free (no output
  // at all) and sans-barre:free (no "/"). zeta has five free models but keeps three: e for its
  // tools, then b (400) and c (300). The last two entries, a string and an object with a numeric
  // id, must be skipped without spoiling the rest.
  const Json corps{
      {"data", Json::array({
                   modele("zeta/a:free", 100),
                   modele("zeta/b:free", 400),
                   modele("zeta/c:free", 300),
                   modele("zeta/d:free", 200),
                   modele("zeta/e:free", 50, true),  // structured support ranks above every newer one
                   modele("alpha/a:free", 1000),
                   modele("alpha/paye", 5000),
                   modele("alpha/cher:free", 6000, true, Json(), Json{{"prompt", "0.0001"}, {"completion", "0"}}),
                   modele("alpha/image:free", 7000, false, Json{"image", "text"}),
                   modele("alpha/vide:free", 7000, false, Json::array()),
                   modele("beta/texte:free", 1000, false, Json{"text"}),
                   modele("openrouter/free", 9000, true),
                   modele("sans-barre:free", 8000, true),
                   Json("pas un objet"),
                   Json{{"id", 3}},
               })}};
  const auto c = classer_catalogue(corps);
  // The router once, then groups by best key; equal keys keep the prefix order.
  EXPECT_EQ(ids(c.liste), (std::vector<std::string>{"openrouter/free", "zeta/e:free", "zeta/b:free", "zeta/c:free",
                                                    "alpha/a:free", "beta/texte:free"}));
  // The router's entry is built in, not copied: the catalogue above calls it "Nom
  // openrouter/free", yet the list shows the fixed name and the family "auto".
  EXPECT_EQ(c.liste[0].nom, "OpenRouter Free");
  EXPECT_EQ(c.liste[0].famille, "auto");
  EXPECT_TRUE(c.liste[0].conseille);
  EXPECT_TRUE(c.liste[0].outils);
  EXPECT_FALSE(c.liste[1].conseille);
  EXPECT_TRUE(c.liste[1].outils);
  EXPECT_FALSE(c.liste[2].outils);
  EXPECT_EQ(c.liste[1].famille, "zeta");
  // Fall-backs: free, priced free, valid, structured; the router itself never; newest first.
  EXPECT_EQ(c.secours, (std::vector<std::string>{"sans-barre:free", "zeta/e:free"}));
}

TEST(CatalogueIa, FormesLimites) {
  // A body without a "data" array gives an empty list, whereas an empty array is a valid catalogue
  // and still yields the router. Callers can thus tell a malformed answer from one with no models.
  EXPECT_TRUE(classer_catalogue(Json::array()).liste.empty());
  EXPECT_TRUE(classer_catalogue(Json{{"data", 3}}).liste.empty());
  EXPECT_EQ(ids(classer_catalogue(Json{{"data", Json::array()}}).liste), std::vector<std::string>{"openrouter/free"});
  // No "/" anywhere: only the router entry, while the fall-backs can still fill.
  const auto c = classer_catalogue(Json{{"data", Json::array({modele("seul:free", 1, true)})}});
  // The two lists have different conditions: an id without "/" has no group to be listed under,
  // but its tools still qualify it as a fall-back.
  EXPECT_EQ(ids(c.liste), std::vector<std::string>{"openrouter/free"});
  EXPECT_EQ(c.secours, std::vector<std::string>{"seul:free"});
  // 16 entries at most, names cut to 80 characters (scalars, not bytes).
  Json data = Json::array();
  // Ten groups of three with dates falling from 100 (v0) to 91 (v9) give 30 candidates. The router
  // plus the three models of v0 to v4 make exactly 16, so the cut falls after v4. Each name is 91
  // characters long and must come back as its first 80.
  for (int v = 0; v < 10; ++v)
    for (int k = 0; k < 3; ++k)
      data.push_back(
          modele(std::string(1, 'v').append(std::to_string(v)).append("/m").append(std::to_string(k)).append(":free"),
                 100 - v, false, Json(), Json{{"prompt", 0}}, std::string(90, 'e') + "é"));
  data.push_back(modele("long/x:free", 1, false, Json(), Json(), std::string(79, 'a') + "éé"));
  const auto l = classer_catalogue(Json{{"data", data}}).liste;
  // An ASSERT rather than an EXPECT, since the lines below index into the list and must not run on
  // a shorter one.
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l[1].nom, std::string(80, 'e'));
  EXPECT_EQ(l[1].id, "v0/m0:free");
}

// Pins the prefixes that map to a product family; another prefix is returned as it is, and an id
// without "/" is its own family. The second half gives a model the largest 64-bit date together
// with tools: a rank that added a bonus to that date would overflow, so it has to saturate and
// still place a/grand above a/petit.
TEST(CatalogueIa, FamilleEtRangSature) {
  EXPECT_EQ(famille_modele("anthropic/x"), "claude");
  EXPECT_EQ(famille_modele("openai/x"), "gpt");
  EXPECT_EQ(famille_modele("google/x"), "gemini");
  EXPECT_EQ(famille_modele("mistralai/x"), "mistral");
  EXPECT_EQ(famille_modele("moonshotai/x"), "kimi");
  EXPECT_EQ(famille_modele("meta-llama/x"), "meta-llama");
  EXPECT_EQ(famille_modele("seul"), "seul");
  const Json corps{{"data", Json::array({modele("a/grand:free", std::numeric_limits<std::int64_t>::max(), true),
                                         modele("a/petit:free", 1, true)})}};
  EXPECT_EQ(ids(classer_catalogue(corps).liste),
            (std::vector<std::string>{"openrouter/free", "a/grand:free", "a/petit:free"}));
}

struct Banc {
  test::RepertoireTemporaire rep;
  // Declared before `marche` so that it is destroyed after the server whose handler calls it. It
  // must be set before a request arrives, because calling an empty std::function throws.
  std::function<ReponseScriptee(const RequeteRecue&)> reponse;
  FauxServeur marche;
  EtatMonIaPartage etat;
  Banc() {
    // The handler looks `reponse` up at each request, so a test can change the answer midway. It
    // captures `this`, so a Banc must stay where it was built.
    marche.par_defaut([this](const RequeteRecue& q) { return reponse(q); });
    // `v` lives until the end of the constructor, so the address is in place while the state is
    // being created.
    test::Variable v("ZARN_OPENROUTER_ADRESSE", marche.adresse());
    etat = creer_etat_mon_ia(rep.chemin() / "ia.json", std::make_shared<CoffreMemoire>(), nullptr, 1);
  }
};

TEST(CatalogueIa, RouteEtListeDeSecours) {
  Banc b;
  // The catalogue is public: the request must carry no authorization header.
  b.reponse = [](const RequeteRecue& q) {
    EXPECT_EQ(q.methode, "GET");
    EXPECT_EQ(q.cible, "/api/v1/models");
    EXPECT_EQ(q.entete("authorization"), nullptr);
    return json_statut(200, Json{{"data", Json::array({modele("a/b:free", 5, true)})}}.dump());
  };
  // Compared as text, not as parsed JSON, so the order of the keys is checked too. The router says
  // "outils":true although this catalogue does not contain it.
  EXPECT_EQ(
      json::ecrire(json::JsonOrdonne{{"modeles", catalogue_modeles_ia(*b.etat)}}),
      R"({"modeles":[{"id":"openrouter/free","nom":"OpenRouter Free","famille":"auto","conseille":true,"outils":true},)"
      R"({"id":"a/b:free","nom":"Nom a/b:free","famille":"a","conseille":false,"outils":true}]})");
  EXPECT_EQ(b.etat->champs.modeles_secours, std::vector<std::string>{"a/b:free"});

  // Failures leave the fall-backs as they were; a JSON answer of the wrong shape empties them.
  struct Cas {
    ReponseScriptee reponse;
    bool secours_gardes;
  };
  const Cas cas[] = {
      {json_statut(500, "{}"), true},
      {json_statut(200, "pas du json"), true},
      {test::ReponseScriptee::fermeture(), true},
      {json_statut(200, "[1]"), false},
  };
  for (const auto& c : cas) {
    // Filled again for each case, so that a list left alone can be told from one that was emptied.
    b.etat->champs.modeles_secours = {"x/y:free"};
    b.reponse = [&](const RequeteRecue&) { return c.reponse; };
    EXPECT_TRUE(catalogue_modeles_ia(*b.etat).empty());
    EXPECT_EQ(b.etat->champs.modeles_secours.empty(), !c.secours_gardes);
  }
}

TEST(ChoixModeleIa, ValidationEtFichier) {
  struct Cas {
    std::string entree;
    bool image;
    std::optional<std::string> erreur;
    std::optional<std::string> modele, modele_image;  // after the choice
  };
  // Surrounding spaces are trimmed, but one inside the id is invalid. Shape is judged before
  // price: "openai/gpt-5" is well formed and fails for lacking ":free", a suffix whose case
  // matters, as "m/n:FREE" shows. A refusal leaves both models as they were.
  const Cas cas[] = {
      {" openrouter/free ", false, std::nullopt, "openrouter/free", "i/j:free"},
      {std::string(101, 'a'), false, "modele_invalide", "x/y:free", "i/j:free"},
      {"", false, "modele_invalide", "x/y:free", "i/j:free"},
      {"a b:free", false, "modele_invalide", "x/y:free", "i/j:free"},
      {"openai/gpt-5", false, "modele_payant", "x/y:free", "i/j:free"},
      {"m/n:FREE", false, "modele_payant", "x/y:free", "i/j:free"},
      {"img/k:free", true, std::nullopt, "x/y:free", "img/k:free"},
      {"img/k", true, "modele_payant", "x/y:free", "i/j:free"},
  };
  // A new bench for each case means a new directory, so the absence of ia.json really shows that a
  // refused choice wrote nothing.
  for (const auto& c : cas) {
    Banc b;
    {
      // The inner block releases the mutex before the choice functions are called on the same
      // state.
      std::lock_guard<std::mutex> g(b.etat->verrou);
      b.etat->champs.modele = "x/y:free";
      b.etat->champs.modele_image = "i/j:free";
    }
    if (c.image)
      choisir_modele_image_ia(*b.etat, c.entree);
    else
      choisir_modele_ia(*b.etat, c.entree);
    const auto s = Json::parse(json::ecrire(json::JsonOrdonne(etat_mon_ia(*b.etat))));
    EXPECT_EQ(s.contains("modele_image"), false);
    if (c.erreur) {
      EXPECT_EQ(s["erreur"], *c.erreur) << c.entree;
      EXPECT_FALSE(std::filesystem::exists(b.rep.chemin() / "ia.json")) << c.entree;
    } else {
      EXPECT_TRUE(s["erreur"].is_null()) << c.entree;
      std::ifstream f(b.rep.chemin() / "ia.json");
      // The file holds both models even though one was chosen, so saving one choice does not lose
      // the other.
      EXPECT_EQ(Json::parse(f), (Json{{"modele", *c.modele}, {"modele_image", *c.modele_image}})) << c.entree;
    }
    EXPECT_EQ(b.etat->champs.modele, c.modele) << c.entree;
    EXPECT_EQ(b.etat->champs.modele_image, c.modele_image) << c.entree;
  }
}

TEST(ChoixModeleIa, UnChoixAccepteEffaceLErreurPrecedente) {
  Banc b;
  // Refused for lacking ":free", which sets the error that the accepted choice below has to clear.
  choisir_modele_ia(*b.etat, "payant/x");
  EXPECT_EQ(etat_mon_ia(*b.etat).erreur, "modele_payant");
  choisir_modele_ia(*b.etat, "a/b:free");
  EXPECT_EQ(etat_mon_ia(*b.etat).erreur, std::nullopt);
}

TEST(ModelesIa, IdentifiantsEtPrix) {
  EXPECT_TRUE(identifiant_modele_valide(std::string(100, 'a')));
  EXPECT_FALSE(identifiant_modele_valide(std::string(101, 'a')));
  EXPECT_FALSE(identifiant_modele_valide("é"));
  EXPECT_TRUE(identifiant_modele_valide("a/B.c_d:e-f"));
  struct Cas {
    Json prix;
    bool gratuit;
  };
  // Missing prices, or a "pricing" that is not an object, do not make a ":free" model paid. A
  // string price must read as zero: "0.000" passes, while "gratuit" and "nan" fail. The number 1
  // passes because it is not a string.
  const Cas cas[] = {
      {Json(), true},
      {Json{{"prompt", "0"}, {"completion", "0.000"}}, true},
      {Json{{"prompt", "0.0001"}}, false},
      {Json{{"completion", "gratuit"}}, false},
      {Json{{"prompt", 1}}, true},
      {Json{{"prompt", "nan"}}, false},
      {Json("texte"), true},
  };
  for (const auto& c : cas) {
    Json m{{"id", "a:free"}};
    // A null price leaves the key out, so the first case tests a missing "pricing" rather than a
    // null one.
    if (!c.prix.is_null()) m["pricing"] = c.prix;
    EXPECT_EQ(modele_gratuit(m), c.gratuit) << c.prix.dump();
  }
}

}  // namespace
}  // namespace zarn
