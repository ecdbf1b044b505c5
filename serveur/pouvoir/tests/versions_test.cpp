// A power record that a screen read and sends back whole: the write names the version it read, and
// one made over an older version than the stored one is refused (409) with nothing written, while
// the agent's operations, which name none, act on the record as it stands.
#include <string>

#include <gtest/gtest.h>

#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/elements.hpp"
#include "serveur/pouvoir/systemes.hpp"
#include "serveur/pouvoir/tests/pouvoir_outils.hpp"
#include "types/json.hpp"

namespace zarn::test {
namespace {

struct Versions : BasePouvoir {
  Versions() { sql(PROJET_COMPLET); }

  json::Json etat() const {
    const EtatServeur e = [&] {
      EtatServeur x;
      x.base = base;
      return x;
    }();
    const http::Routeur routeur = routeur_api(e);
    auto trouve = routeur.trouver(http::Methode::Get, "/api/mangas/1/pouvoir");
    http::Requete q;
    q.chemin = "/api/mangas/1/pouvoir";
    q.parametres = std::move(trouve.parametres);
    auto r = (*trouve.gestionnaire)(q);
    EXPECT_EQ(r.statut, 200);
    return *json::lire(r.corps);
  }
};

// The record of that list with that id, as the state gives it.
json::Json record(const json::Json& etat, const std::string& liste, std::int64_t id) {
  for (const auto& r : etat[liste])
    if (r["id"] == id) return r;
  return nullptr;
}

struct Cas {
  const char* quoi;
  const char* chemin;
  // The record the screen read (list and id; the vision has no id) and the body it sends back
  // with `version` set: the newer tab's change, then the older tab's.
  const char* liste;
  std::int64_t id;
  const char* nouveau;
  const char* ancien;
  // What the newer change left, kept after the older one's refusal.
  const char* requete;
  const char* garde;
};

const Cas CAS[] = {
    {"système", "/api/mangas/1/pouvoir/systemes/1", "systemes", 1,
     R"({"id":1,"nom":"Souffle","nature":"magie","source":"Le sang des anciens","acces":["contrat"]})",
     R"({"id":1,"nom":"Souffle","nature":"magie","source":"","acces":["objet"]})",
     "SELECT json_extract(donnees, '$.source') || '|' || json_extract(donnees, '$.acces') FROM pouvoir_systeme "
     "WHERE id = 1",
     R"(Le sang des anciens|["contrat"])"},
    {"vision", "/api/mangas/1/pouvoir/vision", "vision", 0,
     R"({"relation":"plusieurs","role":"Il sépare les clans","theme":"","ton":"","fini":true})",
     R"({"relation":"meme","role":"","theme":"","ton":"","fini":false})",
     "SELECT json_extract(donnees, '$.role') FROM pouvoir_vision WHERE manga_id = 1", "Il sépare les clans"},
    {"branche", "/api/mangas/1/pouvoir/elements", "branches", 11,
     R"({"genre":"branche","id":11,"systeme_id":1,"nom":"Lames","description":"Le vent qui tranche"})",
     R"({"genre":"branche","id":11,"systeme_id":1,"nom":"Épées","description":"Le vent qui coupe"})",
     "SELECT json_extract(donnees, '$.nom') || '|' || json_extract(donnees, '$.description') FROM pouvoir_branche "
     "WHERE id = 11",
     "Lames|Le vent qui tranche"},
    {"technique", "/api/mangas/1/pouvoir/elements", "techniques", 22,
     R"({"genre":"technique","id":22,"systeme_id":1,"nom":"Souffle chaud","effet":"Sèche tout","cout":"la vie","limite":"","palier":4})",
     R"({"genre":"technique","id":22,"systeme_id":1,"nom":"Souffle tiède","effet":"Sèche tout","cout":"la voix","limite":"","palier":4})",
     "SELECT json_extract(donnees, '$.nom') || '|' || json_extract(donnees, '$.cout') FROM pouvoir_technique "
     "WHERE id = 22",
     "Souffle chaud|la vie"},
    {"utilisateur", "/api/mangas/1/pouvoir/elements", "utilisateurs", 71,
     R"({"genre":"utilisateur","id":71,"systeme_id":1,"fiche_id":31,"branche_id":11,"palier":2,"montees":[],"techniques":[22]})",
     R"({"genre":"utilisateur","id":71,"systeme_id":1,"fiche_id":31,"branche_id":11,"palier":1,"montees":[],"techniques":[]})",
     "SELECT json_extract(donnees, '$.palier') || '|' || json_extract(donnees, '$.techniques') FROM "
     "pouvoir_utilisateur WHERE id = 71",
     "2|[22]"},
    {"règle", "/api/mangas/1/pouvoir/elements", "regles", 81,
     R"({"genre":"regle","id":81,"systeme_id":1,"texte":"Aucune lame ne tranche la pierre","sorte":"interdit"})",
     R"({"genre":"regle","id":81,"systeme_id":1,"texte":"Aucune lame ne tranche le métal","sorte":"loi"})",
     "SELECT json_extract(donnees, '$.texte') || '|' || json_extract(donnees, '$.sorte') FROM pouvoir_regle "
     "WHERE id = 81",
     "Aucune lame ne tranche la pierre|interdit"},
    {"case de la matrice", "/api/mangas/1/pouvoir/interactions", "interactions", 91,
     R"({"de":1,"vers":2,"nature":"incompatible","note":"ils se repoussent toujours"})",
     R"({"de":1,"vers":2,"nature":"contre","note":"ils se repoussent"})",
     "SELECT nature || '|' || note FROM pouvoir_interaction WHERE de = 1 AND vers = 2",
     "incompatible|ils se repoussent toujours"},
};

std::string avec_version(std::string corps, const json::Json& version) {
  corps.insert(1, "\"version\":" + json::ecrire(version) + ",");
  return corps;
}

TEST(VersionsPouvoir, UnOngletPlusAncienNEcraseRienDeCeQuUnAutreAEnregistre) {
  for (const auto& c : CAS) {
    SCOPED_TRACE(c.quoi);
    Versions b;
    const auto lu = b.etat();
    const auto r = c.id == 0 ? lu[c.liste] : record(lu, c.liste, c.id);
    ASSERT_TRUE(r.contains("version")) << r;
    const auto version = r["version"];

    // Both tabs read the same version; the newer one saves first.
    auto nouveau = b.poster(c.chemin, avec_version(c.nouveau, version));
    ASSERT_EQ(nouveau.statut, 200) << nouveau.corps;
    const auto apres = *json::lire(nouveau.corps);
    const auto r2 = c.id == 0 ? apres[c.liste] : record(apres, c.liste, c.id);
    EXPECT_NE(r2["version"], version);
    EXPECT_EQ(b.ligne(c.requete), c.garde);

    auto ancien = b.poster(c.chemin, avec_version(c.ancien, version));
    EXPECT_EQ(ancien.statut, 409) << ancien.corps;
    EXPECT_EQ((*json::lire(ancien.corps))["code"], "change_ailleurs");
    EXPECT_EQ(b.ligne(c.requete), c.garde);

    // Read again, the older tab's change goes through over the new version.
    auto relu = b.poster(c.chemin, avec_version(c.ancien, r2["version"]));
    EXPECT_EQ(relu.statut, 200) << relu.corps;
    EXPECT_NE(b.ligne(c.requete), c.garde);
  }
}

// The whole system, the vision and a change of an element come from screens that read them: a
// write without the version it read is refused before anything is written. A new element and a
// pair of the matrix that had no row have none to name.
TEST(VersionsPouvoir, UnEcranDoitNommerLaVersionLue) {
  Versions b;
  const auto avant = b.ligne("SELECT group_concat(donnees) FROM pouvoir_systeme") +
                     b.ligne("SELECT donnees FROM pouvoir_vision") +
                     b.ligne("SELECT group_concat(donnees) FROM pouvoir_branche");
  for (const auto& c : CAS) {
    if (std::string_view(c.liste) == "interactions") continue;
    SCOPED_TRACE(c.quoi);
    auto r = b.poster(c.chemin, c.ancien);
    EXPECT_EQ(r.statut, 422) << r.corps;
    EXPECT_NE(r.corps.find("version"), std::string::npos) << r.corps;
  }
  EXPECT_EQ(b.ligne("SELECT group_concat(donnees) FROM pouvoir_systeme") +
                b.ligne("SELECT donnees FROM pouvoir_vision") +
                b.ligne("SELECT group_concat(donnees) FROM pouvoir_branche"),
            avant);
  EXPECT_EQ(b.poster("/api/mangas/1/pouvoir/elements",
                     R"({"genre":"branche","id":0,"systeme_id":1,"nom":"Braises","description":""})")
                .statut,
            200);
  EXPECT_EQ(b.poster("/api/mangas/1/pouvoir/interactions", R"({"de":2,"vers":3,"nature":"nourrit","note":""})").statut,
            404);
  EXPECT_EQ(b.poster("/api/mangas/1/pouvoir/interactions", R"({"de":1,"vers":2,"nature":"nourrit","note":""})").statut,
            200);
  // A version that is not a text is a wrong shape; a pair whose row is gone was changed elsewhere.
  EXPECT_EQ(b.poster("/api/mangas/1/pouvoir/vision", R"({"version":7,"relation":"meme"})").statut, 422);
  b.sql("DELETE FROM pouvoir_interaction WHERE id = 92");
  EXPECT_EQ(
      b.poster("/api/mangas/1/pouvoir/interactions", R"({"version":"00","de":2,"vers":1,"nature":"nourrit","note":""})")
          .statut,
      409);
  EXPECT_EQ(b.ligne("SELECT count(*) FROM pouvoir_interaction WHERE de = 2 AND vers = 1"), "0");
}

// The agent acts on the record as it stands: its writes name no version and go through whatever
// changed since the screens read it.
TEST(VersionsPouvoir, LAgentEcritSansVersion) {
  Versions b;
  const auto systemes = *b.sous_verrou([](Connexion& c) { return lister_systemes(c, 1); });
  Systeme s = systemes.front();
  s.source = "Le souffle du ciel";
  ASSERT_TRUE(b.sous_verrou([&](Connexion& c) { return poser_systeme(c, 1, s.id, s); }).has_value());
  ASSERT_TRUE(b.sous_verrou([&](Connexion& c) {
                 return poser_element_pouvoir(c, 1, Element(Branche{.id = 11, .systeme_id = 1, .nom = "Lames"}));
               }).has_value());
  EXPECT_EQ(b.ligne("SELECT json_extract(donnees, '$.source') FROM pouvoir_systeme WHERE id = 1"),
            "Le souffle du ciel");
}

}  // namespace
}  // namespace zarn::test
