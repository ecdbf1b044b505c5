// World pictures an older version stored without cleaning them, against the real program and the
// stand-in cloud: the start cleans what the cleaner takes and keeps a refused one as it is, named
// in the status; that one never leaves its device, and one that another device of the older
// version did push arrives empty, named in the log, without stopping anything before or after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/image_ancienne.hpp"
#include "kit_test/repertoire.hpp"
#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/ecriture_ligne.hpp"
#include "noyau/synchro/horloge.hpp"
#include "noyau/synchro/scellement.hpp"
#include "types/image_svg.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

// What an older version let in: a tag left open (refused), a script (cleaned away).
const std::string REFUSEE = R"(<svg xmlns="http://www.w3.org/2000/svg"><g><rect width="4"/></svg>)";
const std::string AVEC_SCRIPT =
    R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><rect width="4"/></svg>)s";
// A namespace declared through an internal entity (refused), as a device of that version pushed it.
const std::string PAR_ENTITE =
    R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY ns "http://www.w3.org/2000/svg">]><svg xmlns="&ns;"/>)";
const std::string ANCIEN = "ancienappareil00";

std::string valeur(Connexion& c, const std::string& sql) {
  SQLite::Statement st(c, sql);
  return st.executeStep() ? st.getColumn(0).getString() : std::string();
}

// The texts the packets of one device carry, opened with the account's key.
std::string contenu_des_paquets(const FauxNuage& nuage, const synchro::CleCompte& cle, const std::string& appareil) {
  std::string tout;
  for (const auto& p : nuage.paquets())
    if (p.appareil == appareil)
      tout += synchro::ouvrir_paquet(cle.donnees, *lire_base64_standard(p.donnees), p.appareil).value_or("");
  return tout;
}

std::string chemin_univers(std::int64_t manga) { return "/api/mangas/" + std::to_string(manga) + "/univers"; }

// The world pictures of a project by name.
std::vector<std::pair<std::string, std::int64_t>> images(const ZarnCompte& z, std::int64_t manga) {
  std::vector<std::pair<std::string, std::int64_t>> v;
  const Json univers = z.json_de("GET", chemin_univers(manga));
  for (const auto& i : univers["images"]) v.emplace_back(i["nom"].get<std::string>(), i["id"].get<std::int64_t>());
  std::ranges::sort(v);
  return v;
}

std::string octets_image(const ZarnCompte& z, std::int64_t manga, std::int64_t id) {
  return z.envoyer("GET", chemin_univers(manga) + "/images/" + std::to_string(id)).corps;
}

TEST(CompteBoutEnBout, UneImageRefuseeNArreteNiLEnvoiNiLaReception) {
  FauxNuage nuage;
  RepertoireTemporaire dossier_a;
  std::string phrase, appareil_a, uuid_refusee;
  {
    ZarnCompte a(nuage.adresse(), dossier_a.chemin());
    a.connecter(nuage);
    a.creer_manga("Kaze");
    ASSERT_EQ(a.synchroniser()["erreur"], nullptr);
    phrase = a.phrase();
  }
  const auto cle = synchro::lire_phrase_secours(phrase);
  ASSERT_TRUE(cle);
  {
    // Zarn is stopped: its database is written as the older version left it, no cleaning recorded.
    auto c = ouvrir_connexion(dossier_a.chemin() / FICHIER_BASE);
    ASSERT_TRUE(c);
    stocker_image_svg(**c, "Carte ancienne", REFUSEE);
    stocker_image_svg(**c, "Île", AVEC_SCRIPT);
    (*c)->exec("DELETE FROM synchro_etat WHERE cle = 'nettoyage_svg'");
    uuid_refusee = valeur(**c,
                          "SELECT uuid FROM synchro_ligne WHERE table_nom = 'lore_image' AND rowid_local = "
                          "(SELECT id FROM lore_image WHERE nom = 'Carte ancienne')");
    appareil_a = valeur(**c, "SELECT valeur FROM synchro_etat WHERE cle = 'appareil'");
    // A device of the older version pushed a picture of its own that no device can keep, between
    // an idea and a sheet.
    const std::string manga = valeur(**c, "SELECT uuid FROM synchro_ligne WHERE table_nom = 'manga'");
    std::uint32_t compteur = 0;
    const auto changement = [&](const std::string& table, const std::string& uuid, Json colonnes) {
      colonnes["manga_id"] = Json{{"ref", manga}};
      return Json{{"table", table},
                  {"uuid", uuid},
                  {"hlc", synchro::texte_hlc({synchro::heure_murale_ms(), compteur++, ANCIEN})},
                  {"efface", false},
                  {"colonnes", std::move(colonnes)}};
    };
    const Json changements =
        Json::array({changement("idee", "idee-ancienne",
                                Json{{"texte", "Une idée d'avant"}, {"origine", "auteur"}, {"statut", "carnet"}}),
                     changement("lore_image", "image-ancienne",
                                Json{{"nom", "Ancienne"},
                                     {"genre_image", "image/svg+xml"},
                                     {"largeur", 400},
                                     {"hauteur", 300},
                                     {"origine", "import"},
                                     {"image", Json{{"b64", base64_standard(PAR_ENTITE)}}}}),
                     changement("fiche", "fiche-ancienne", Json{{"genre", "personnage"}, {"nom", "Aki"}})});
    nuage.deposer(ANCIEN, base64_standard(*synchro::sceller_paquet(cle->donnees, json::ecrire(changements), ANCIEN)));
  }

  // Started again (its vault was in memory: signed in again, the key typed again).
  ZarnCompte a(nuage.adresse(), dossier_a.chemin());
  const auto kaze = a.premier_manga();
  a.connecter(nuage);
  EXPECT_EQ(a.json_de("POST", "/api/compte/cle", json::ecrire(Json{{"phrase", phrase}}))["erreur"], nullptr);
  // The start kept the refused picture as it was and named it; the other is cleaned.
  const auto avant = images(a, kaze);
  ASSERT_EQ(avant.size(), 2u);
  const auto id_refusee = avant[0].second;
  EXPECT_EQ(a.json_de("GET", "/api/compte")["images_a_remplacer"], Json::array({Json{{"table", "lore_image"},
                                                                                     {"id", id_refusee},
                                                                                     {"manga_id", kaze},
                                                                                     {"manga", "Kaze"},
                                                                                     {"nom", "Carte ancienne"}}}));
  EXPECT_EQ(octets_image(a, kaze, avant[1].second), *assainir_svg(AVEC_SCRIPT));

  // A's sync goes through, receiving the older device's packet too; the refused picture stays here.
  const auto s = a.synchroniser();
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["images_a_remplacer"].size(), 1u);
  // Logged during the run; the pipe is read on its own time.
  EXPECT_TRUE(a.processus->attendre_ligne(uuid_refusee)) << "le journal de A ne nomme pas l'image";
  const std::string envoye = contenu_des_paquets(nuage, *cle, appareil_a);
  EXPECT_EQ(envoye.find(uuid_refusee), std::string::npos);
  EXPECT_NE(envoye.find(base64_standard(*assainir_svg(AVEC_SCRIPT))), std::string::npos);

  // B receives everything else, the older device's picture empty and named in its log.
  ZarnCompte b(nuage);
  b.rejoindre(nuage, a);
  EXPECT_EQ(b.synchroniser()["erreur"], nullptr);
  const auto manga_b = b.premier_manga();
  const auto recues = images(b, manga_b);
  ASSERT_EQ(recues.size(), 2u);
  EXPECT_EQ(recues[0].first, "Ancienne");
  EXPECT_EQ(octets_image(b, manga_b, recues[0].second), std::string(synchro::IMAGE_VIDE));
  EXPECT_EQ(recues[1].first, "Île");
  const std::string sortie_b = b.processus->sortie();
  EXPECT_NE(sortie_b.find("image-ancienne"), std::string::npos) << "le journal de B ne nomme pas l'image";
  EXPECT_NE(sortie_b.find("lore_image"), std::string::npos);
  const auto idees = b.json_de("GET", "/api/mangas/" + std::to_string(manga_b) + "/idees");
  EXPECT_NE(json::ecrire(idees).find("Une idée d'avant"), std::string::npos);
  EXPECT_EQ(b.json_de("GET", "/api/compte")["images_a_remplacer"], Json::array());

  // Later syncs go on both ways.
  b.creer_manga("Uta");
  EXPECT_EQ(b.synchroniser()["erreur"], nullptr);
  EXPECT_EQ(a.synchroniser()["erreur"], nullptr);
  EXPECT_EQ(a.titres(), (std::vector<std::string>{"Kaze", "Uta"}));

  // The author removes the refused picture: named no more, and its removal syncs.
  a.json_de("POST", chemin_univers(kaze) + "/images/" + std::to_string(id_refusee) + "/retirer");
  EXPECT_EQ(a.json_de("GET", "/api/compte")["images_a_remplacer"], Json::array());
  EXPECT_EQ(a.synchroniser()["erreur"], nullptr);
  EXPECT_EQ(b.synchroniser()["erreur"], nullptr);
}

}  // namespace
