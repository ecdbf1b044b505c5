// Pictures on their way out and pictures already stored: the collection sends SVG pictures as the
// cleaner writes them and keeps on this device (listed, named) a row whose picture it refuses; the
// start's cleaning rewrites stored pictures once, leaves a refused one exactly as it is, and
// collects again only what waits unsent in the journal.
#include <gtest/gtest.h>

#include <map>

#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_eventail.hpp"
#include "kit_test/transport_memoire.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/images_refusees.hpp"
#include "noyau/synchro/nettoyage_images.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/scellement.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"
#include "types/image.hpp"
#include "types/image_svg.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn::synchro {
namespace {

const std::string PROPRE =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><rect width="4"/></svg>)";
const std::string AVEC_SCRIPT =
    R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><rect width="4"/></svg>)s";
// What an older build let in: a tag left open, a namespace declared through an internal entity.
const std::string BALISE_OUVERTE = R"(<svg xmlns="http://www.w3.org/2000/svg"><g><rect width="4"/></svg>)";
const std::string PAR_ENTITE =
    R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY ns "http://www.w3.org/2000/svg">]><svg xmlns="&ns;"/>)";
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "<svg onload=x>";
const std::string EVENTAIL = zarn::test::svg_eventail();

struct ImagesSortantes : test::BaseSynchro {
  // A world picture of manga 1, stored as an older build would have (its row dirty, not collected).
  std::int64_t image(const std::string& nom, const std::string& octets) {
    SQLite::Statement st(*c,
                         "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                         "VALUES (1, ?1, 'image/svg+xml', 400, 300, 'import', ?2)");
    st.bind(1, nom);
    st.bind(2, octets.data(), static_cast<int>(octets.size()));
    st.exec();
    return c->getLastInsertRowid();
  }
  std::string octets(std::int64_t id) {
    SQLite::Statement st(*c, "SELECT image FROM lore_image WHERE id = ?1");
    st.bind(1, id);
    st.executeStep();
    const auto col = st.getColumn(0);
    return std::string(static_cast<const char*>(col.getBlob()), static_cast<std::size_t>(col.getBytes()));
  }
  ImagesRefusees refusees() { return lire_images_refusees(*c).value(); }
  std::int64_t sale(std::int64_t id) {
    return n("SELECT sale FROM synchro_ligne WHERE table_nom = 'lore_image' AND rowid_local = " + std::to_string(id));
  }
  std::int64_t non_envoyees(std::int64_t id) {
    return n("SELECT count(*) FROM synchro_journal WHERE envoye = 0 AND uuid = '" + uuid("lore_image", id) + "'");
  }
};

TEST_F(ImagesSortantes, LaCollecteEnvoieDesImagesPropresEtGardeLesRefusees) {
  struct Cas {
    const char* nom;
    std::string octets;
    std::optional<std::string> envoyee;  // nothing: kept here
  };
  const Cas cas[] = {
      {"propre", PROPRE, PROPRE},
      {"avec un script", AVEC_SCRIPT, *assainir_svg(AVEC_SCRIPT)},
      {"balise ouverte", BALISE_OUVERTE, std::nullopt},
      {"espace de noms par une entité", PAR_ENTITE, std::nullopt},
      {"png", PNG, PNG},
  };
  std::vector<std::int64_t> ids;
  for (const auto& k : cas) ids.push_back(image(k.nom, k.octets));
  ASSERT_TRUE(relever_changements(*c));
  ImagesRefusees attendues;
  std::vector<ImageARemplacer> a_remplacer;
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    SCOPED_TRACE(cas[i].nom);
    const auto u = uuid("lore_image", ids[i]);
    const auto entrees = journal("uuid = '" + u + "'");
    EXPECT_EQ(sale(ids[i]), 0);
    // The stored bytes stay the author's either way.
    EXPECT_EQ(octets(ids[i]), cas[i].octets);
    if (cas[i].envoyee) {
      ASSERT_EQ(entrees.size(), 1u);
      EXPECT_EQ(entrees[0].colonnes.at("image"), json::Json::object({{"b64", base64_standard(*cas[i].envoyee)}}));
    } else {
      EXPECT_TRUE(entrees.empty());
      // Its line keeps no clock of a version that never left.
      EXPECT_EQ(t("SELECT coalesce(hlc, 'aucune') FROM synchro_ligne WHERE uuid = '" + u + "'"), "aucune");
      attendues.insert({"lore_image", u});
      a_remplacer.push_back({"lore_image", ids[i], 1, "Kaze", cas[i].nom});
    }
  }
  EXPECT_EQ(refusees(), attendues);
  // Named as the author finds them (in the list's order: by uuid).
  std::ranges::sort(a_remplacer, {}, [&](const ImageARemplacer& a) { return uuid("lore_image", a.id); });
  EXPECT_EQ(images_a_remplacer(*c).value(), a_remplacer);
}

TEST_F(ImagesSortantes, UneImageRefuseeRetireSaVersionNonEnvoyeeEtQuitteLaListeAvecSaLigne) {
  const auto id = image("Carte", PNG);
  ASSERT_TRUE(relever_changements(*c));
  ASSERT_EQ(non_envoyees(id), 1);
  const auto u = uuid("lore_image", id);
  // The row takes a picture no device could keep: the version waiting unsent does not leave either.
  SQLite::Statement maj(*c, "UPDATE lore_image SET image = ?1 WHERE id = ?2");
  maj.bind(1, BALISE_OUVERTE.data(), static_cast<int>(BALISE_OUVERTE.size()));
  maj.bind(2, id);
  maj.exec();
  EXPECT_EQ(relever_changements(*c), 0u);
  EXPECT_EQ(non_envoyees(id), 0);
  EXPECT_EQ(refusees(), (ImagesRefusees{{"lore_image", u}}));

  // Another edit tries again, and is held back again.
  c->exec("UPDATE lore_image SET nom = 'Carte du nord' WHERE id = " + std::to_string(id));
  EXPECT_EQ(relever_changements(*c), 0u);
  EXPECT_EQ(images_a_remplacer(*c).value(),
            (std::vector<ImageARemplacer>{{"lore_image", id, 1, "Kaze", "Carte du nord"}}));

  // Replaced, it goes out and leaves the list.
  maj.reset();
  maj.bind(1, PROPRE.data(), static_cast<int>(PROPRE.size()));
  maj.bind(2, id);
  maj.exec();
  EXPECT_EQ(relever_changements(*c), 1u);
  EXPECT_TRUE(refusees().empty());
  EXPECT_EQ(n("SELECT count(*) FROM synchro_etat WHERE cle = 'images_refusees'"), 0);

  // Removed while listed: the deletion goes, and the list forgets it.
  maj.reset();
  maj.bind(1, PAR_ENTITE.data(), static_cast<int>(PAR_ENTITE.size()));
  maj.bind(2, id);
  maj.exec();
  ASSERT_TRUE(relever_changements(*c));
  ASSERT_FALSE(refusees().empty());
  // A row gone without a collection yet is no longer named.
  c->exec("DELETE FROM lore_image WHERE id = " + std::to_string(id));
  EXPECT_TRUE(images_a_remplacer(*c).value().empty());
  EXPECT_EQ(relever_changements(*c), 1u);
  const auto derniere = journal("uuid = '" + u + "'").back();
  EXPECT_TRUE(derniere.efface);
  EXPECT_TRUE(refusees().empty());
}

TEST_F(ImagesSortantes, NettoyageDesImagesStockees) {
  // Stored by an older build and already collected by it: a version of each waits unsent or went.
  struct Cas {
    const char* nom;
    std::string octets;
    bool envoyee;  // its version went out before the upgrade
    std::string gardee;
    bool a_collecter;
  };
  const Cas cas[] = {
      {"propre, non envoyée", PROPRE, false, PROPRE, false},
      {"à nettoyer, envoyée", AVEC_SCRIPT, true, *assainir_svg(AVEC_SCRIPT), false},
      // Its version waiting in the journal would leave with the script.
      {"à nettoyer, non envoyée", AVEC_SCRIPT, false, *assainir_svg(AVEC_SCRIPT), true},
      {"refusée, envoyée", BALISE_OUVERTE, true, BALISE_OUVERTE, false},
      // Costly to draw is not the cleaner's to judge.
      {"coûteuse à dessiner, envoyée", EVENTAIL, true, *assainir_svg(EVENTAIL), false},
      // Its version waiting in the journal must not leave.
      {"refusée, non envoyée", PAR_ENTITE, false, PAR_ENTITE, true},
      {"png", PNG, false, PNG, false},
  };
  std::vector<std::int64_t> ids;
  for (const auto& k : cas) ids.push_back(image(k.nom, k.octets));
  // A picture in another table's picture column counts too.
  c->exec("INSERT INTO pouvoir_systeme (id, manga_id, nom) VALUES (1, 1, 'Souffle')");
  c->exec("INSERT INTO pouvoir_fiche (id, systeme_id, nom) VALUES (3, 1, 'Vent')");
  SQLite::Statement pf(*c, "UPDATE pouvoir_fiche SET image = ?1 WHERE id = 3");
  pf.bind(1, BALISE_OUVERTE.data(), static_cast<int>(BALISE_OUVERTE.size()));
  pf.exec();
  c->exec(
      "INSERT INTO synchro_journal (seq, uuid, hlc, contenu) SELECT 100 + rowid, uuid, 'h', '{}' "
      "FROM synchro_ligne WHERE sale = 1");
  c->exec("UPDATE synchro_ligne SET sale = 0");
  c->exec(
      "UPDATE synchro_journal SET envoye = 1 "
      "WHERE uuid NOT IN (SELECT uuid FROM synchro_ligne WHERE table_nom = 'lore_image')");
  for (std::size_t i = 0; i < std::size(cas); ++i)
    if (cas[i].envoyee)
      c->exec("UPDATE synchro_journal SET envoye = 1 WHERE uuid = '" + uuid("lore_image", ids[i]) + "'");
  // An older build recorded no cleaning.
  c->exec("DELETE FROM synchro_etat WHERE cle = 'nettoyage_svg'");

  const auto bilan = nettoyer_images_stockees(*c);
  ASSERT_TRUE(bilan) << bilan.error().texte;
  ASSERT_TRUE(*bilan);
  EXPECT_EQ((*bilan)->nettoyees, 2u);
  EXPECT_EQ((*bilan)->refusees, 3u);
  ImagesRefusees attendues{{"pouvoir_fiche", uuid("pouvoir_fiche", 3)}};
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    SCOPED_TRACE(cas[i].nom);
    EXPECT_EQ(octets(ids[i]), cas[i].gardee);
    EXPECT_EQ(sale(ids[i]), cas[i].a_collecter ? 1 : 0);
    if (reconnaitre_image(cas[i].octets) == GenreImage::Svg && !assainir_svg(cas[i].octets))
      attendues.insert({"lore_image", uuid("lore_image", ids[i])});
  }
  EXPECT_EQ(refusees(), attendues);
  // Nothing else was marked: the cleaned pictures do not all go out again.
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 2);

  // The collection then sends the cleaned version and drops the refused one's.
  ASSERT_TRUE(relever_changements(*c));
  EXPECT_EQ(dernier("lore_image", ids[2]).colonnes.at("image"),
            json::Json::object({{"b64", base64_standard(*assainir_svg(AVEC_SCRIPT))}}));
  EXPECT_EQ(non_envoyees(ids[5]), 0);

  // Once per version of the cleaning.
  EXPECT_EQ(nettoyer_images_stockees(*c).value(), std::nullopt);
}

// Pictures an earlier cleaning refused for what they would cost a browser to draw (markers that
// place markers, clip paths through clip paths, heavy copies, patterns and filters over the whole
// picture, a decompression bomb), kept on this device and listed: this one takes them, as drawing
// only, and they go out; such an emblem's picture is kept; a drawn map stays as it is.
TEST_F(ImagesSortantes, CeQuUnNettoyageAnterieurRefusaitPartEnfin) {
  auto couteux = zarn::test::svg_couteux();
  couteux.push_back({"éventail de renvois", EVENTAIL});
  std::vector<std::int64_t> ids;
  for (const auto& k : couteux) ids.push_back(image(k.nom, k.svg));
  const std::string carte = zarn::test::svg_carte_dessinee(20'000, 500, 500);
  const auto id_carte = image("Carte", carte);
  const std::string marqueurs = "data:image/svg+xml;base64," + base64_standard(zarn::test::svg_marqueurs_en_chaine());
  const std::string embleme =
      R"({"symbole":"feu","couleur":"","cadre":"rond","contour":"plein","image":")" + marqueurs + "\"}";
  c->exec("INSERT INTO pouvoir_systeme (id, manga_id, nom) VALUES (1, 1, 'Souffle')");
  SQLite::Statement rub(*c, "INSERT INTO pouvoir_rubrique (id, systeme_id, nom, embleme) VALUES (2, 1, 'Eau', ?1)");
  rub.bind(1, embleme);
  rub.exec();
  // What the earlier version did: the rest sent, the costly pictures' versions kept out of the
  // journal, their rows listed and kept here.
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  ImagesRefusees anciennes;
  for (const auto id : ids) {
    anciennes.insert({"lore_image", uuid("lore_image", id)});
    c->exec("DELETE FROM synchro_journal WHERE uuid = '" + uuid("lore_image", id) + "'");
  }
  ASSERT_TRUE(ecrire_images_refusees(*c, anciennes));
  ASSERT_TRUE(ecrire_etat_synchro(*c, "nettoyage_svg", std::to_string(VERSION_NETTOYAGE_SVG - 1)));

  const auto bilan = nettoyer_images_stockees(*c);
  ASSERT_TRUE(bilan && *bilan);
  EXPECT_EQ((*bilan)->refusees, 0u);
  EXPECT_EQ(refusees(), ImagesRefusees{});
  for (std::size_t i = 0; i < couteux.size(); ++i) {
    SCOPED_TRACE(couteux[i].nom);
    EXPECT_EQ(octets(ids[i]), *assainir_svg(couteux[i].svg));
    EXPECT_EQ(sale(ids[i]), 1);
  }
  EXPECT_EQ(octets(id_carte), carte);
  EXPECT_EQ(sale(id_carte), 0);
  const Embleme garde = lire_embleme_json(t("SELECT embleme FROM pouvoir_rubrique WHERE id = 2"));
  EXPECT_EQ(garde.symbole, "feu");
  EXPECT_EQ(garde.image, marqueurs);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), static_cast<std::int64_t>(couteux.size()));
}

// Emblems stored with an SVG picture (an older build kept them as they came) are written again as a
// save writes them now, in every column that holds one, with the sync triggers paused: only a row
// whose version waits unsent is collected again.
TEST_F(ImagesSortantes, NettoyageDesEmblemesStockes) {
  const std::string hostile =
      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><circle r="4"/></svg>)s";
  const std::string svg = "data:image/svg+xml;base64," + base64_standard(hostile);
  const std::string propre = "data:image/svg+xml;base64," + base64_standard(*assainir_svg(hostile));
  const auto embleme = [](const std::string& image) {
    return R"({"symbole":"feu","couleur":"","cadre":"rond","contour":"plein","image":")" + image + "\"}";
  };
  SQLite::Statement sys(*c, "INSERT INTO pouvoir_systeme (id, manga_id, nom, donnees) VALUES (1, 1, 'Souffle', ?1)");
  sys.bind(1, R"({"id":1,"nom":"Souffle","resume":"Le vent","embleme":)" + embleme(svg) + "}");
  sys.exec();
  SQLite::Statement rub(*c, "INSERT INTO pouvoir_rubrique (id, systeme_id, nom, embleme) VALUES (?1, 1, 'Eau', ?2)");
  rub.bind(1, 2);
  rub.bind(2, embleme(svg));
  rub.exec();
  rub.reset();
  rub.bind(1, 3);
  rub.bind(2, embleme("data:image/png;base64,iVBORw0KGgo="));
  rub.exec();
  SQLite::Statement fic(*c, "INSERT INTO pouvoir_fiche (id, systeme_id, nom, embleme) VALUES (4, 1, 'Marée', ?1)");
  // Its media type spelled through a JSON escape.
  fic.bind(1, embleme("data:image/\\u0073vg+xml;base64," + base64_standard(hostile)));
  fic.exec();
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE synchro_journal SET envoye = 1 WHERE uuid <> '" + uuid("pouvoir_fiche", 4) + "'");
  ASSERT_TRUE(ecrire_etat_synchro(*c, "nettoyage_svg", "1"));
  const auto journalisees = n("SELECT count(*) FROM synchro_journal");

  const auto bilan = nettoyer_images_stockees(*c);
  ASSERT_TRUE(bilan && *bilan);
  EXPECT_EQ((*bilan)->emblemes, 3u);
  const auto systeme = lire_systeme_json(t("SELECT donnees FROM pouvoir_systeme WHERE id = 1"));
  ASSERT_TRUE(systeme);
  EXPECT_EQ(systeme->embleme.image, propre);
  EXPECT_EQ(systeme->resume, "Le vent");
  EXPECT_EQ(t("SELECT embleme FROM pouvoir_rubrique WHERE id = 2"), embleme(propre));
  EXPECT_EQ(t("SELECT embleme FROM pouvoir_rubrique WHERE id = 3"), embleme("data:image/png;base64,iVBORw0KGgo="));
  EXPECT_EQ(t("SELECT embleme FROM pouvoir_fiche WHERE id = 4"), embleme(propre));
  // Nothing journalled; only the sheet, whose version waits unsent, is to collect again.
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), journalisees);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 1);
  EXPECT_EQ(n("SELECT sale FROM synchro_ligne WHERE table_nom = 'pouvoir_fiche' AND rowid_local = 4"), 1);
}

// The whole state handed to a store with no mark reads the rows as they are now: an SVG goes as the
// cleaner writes it, and a row whose picture the cleaner refuses stays here (its registration's
// clock is that of a version with another picture).
TEST_F(ImagesSortantes, LEtatCompletGardeAussiLesImagesRefusees) {
  const auto propre = image("Propre", AVEC_SCRIPT);
  const auto remplacee = image("Remplacée", PROPRE);
  ASSERT_TRUE(relever_changements(*c));
  SQLite::Statement maj(*c, "UPDATE lore_image SET image = ?1 WHERE id = ?2");
  maj.bind(1, BALISE_OUVERTE.data(), static_cast<int>(BALISE_OUVERTE.size()));
  maj.bind(2, remplacee);
  maj.exec();
  ASSERT_TRUE(relever_changements(*c));
  ASSERT_EQ(refusees(), (ImagesRefusees{{"lore_image", uuid("lore_image", remplacee)}}));

  const CleCompte cle = *nouvelle_cle_compte();
  zarn::test::TransportMemoire drive(Voie::Drive);
  ASSERT_TRUE(envoyer_changements(*c, cle, drive));
  std::map<std::string, json::Json> images;
  for (const auto& p : drive.paquets) {
    const auto clair = ouvrir_paquet(cle.donnees, p.donnees, p.appareil);
    ASSERT_TRUE(clair);
    const auto tableau = json::lire(*clair);
    ASSERT_TRUE(tableau);
    for (const auto& e : *tableau)
      if (e.at("table") == "lore_image") images[e.at("uuid").get<std::string>()] = e.at("colonnes").at("image");
  }
  EXPECT_EQ(images, (std::map<std::string, json::Json>{
                        {uuid("lore_image", propre), {{"b64", base64_standard(*assainir_svg(AVEC_SCRIPT))}}}}));
}

// A listed picture that a later version of the cleaning takes never left: it goes out then.
TEST_F(ImagesSortantes, UneImageListeeQueLeNettoyageAccepteDesormaisPart) {
  const auto id = image("Île", AVEC_SCRIPT);
  c->exec("UPDATE synchro_ligne SET sale = 0");
  ASSERT_TRUE(ecrire_images_refusees(*c, {{"lore_image", uuid("lore_image", id)}, {"lore_image", "partie"}}));
  ASSERT_TRUE(nettoyer_images_stockees(*c).value());
  EXPECT_EQ(sale(id), 1);
  EXPECT_EQ(octets(id), *assainir_svg(AVEC_SCRIPT));
  // A listed row that no longer exists is not named.
  EXPECT_EQ(refusees(), (ImagesRefusees{{"lore_image", "partie"}}));
  EXPECT_TRUE(images_a_remplacer(*c).value().empty());
}

}  // namespace
}  // namespace zarn::synchro
