// The author's SVG pictures on the real program: what a database an older version left holds (the
// pictures that once ended the process at every start among them) is cleaned at the start and the
// program goes on serving; the screens get drawings from the bounded renderer beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_test/image_ancienne.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_plantages.hpp"
#include "kit_test/zarn_lance.hpp"
#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "types/base64.hpp"
#include "types/image_svg.hpp"
#include "types/json.hpp"
#include "types/pouvoir/systeme.hpp"

using namespace zarn;
using namespace zarn::test;

TEST(ImagesSvgDuProgramme, UneBaseQuUneVersionAnterieureALaisseeDemarreEtSertSesImages) {
  RepertoireTemporaire dossier;
  std::int64_t manga = 0;
  {
    ZarnLance z(dossier.chemin(), {});
    manga = z.creer_manga("Atlas");
  }
  std::vector<std::pair<std::string, std::int64_t>> images;
  {
    // Zarn is stopped: its database is written as an older version left it, no cleaning recorded,
    // each picture that once ended the process as a world picture and an emblem's.
    auto c = ouvrir_connexion(dossier.chemin() / FICHIER_BASE);
    ASSERT_TRUE(c);
    for (const auto& p : svg_plantages()) images.emplace_back(p.svg, stocker_image_svg(**c, p.nom, p.svg));
    const std::string chaine = svg_marqueurs_en_chaine();
    images.emplace_back(chaine, stocker_image_svg(**c, "Marqueurs", chaine));
    const auto plantage = svg_plantages().front().svg;
    Systeme souffle;
    souffle.nom = "Souffle";
    souffle.embleme.image = "data:image/svg+xml;base64," + base64_standard(plantage);
    SQLite::Statement sys(
        **c,
        "INSERT INTO pouvoir_systeme (manga_id, nom, donnees) VALUES ((SELECT min(id) FROM manga), 'Souffle', ?1)");
    sys.bind(1, ecrire_systeme_json(souffle));
    sys.exec();
    (*c)->exec("DELETE FROM synchro_etat WHERE cle = 'nettoyage_svg'");
  }
  ZarnLance z(dossier.chemin(), {});
  const std::string univers = "/api/mangas/" + std::to_string(manga) + "/univers/images/";
  for (int tour = 0; tour < 2; ++tour) {
    for (const auto& [svg, id] : images) {
      SCOPED_TRACE(std::to_string(id));
      const auto stockee = z.envoyer("GET", univers + std::to_string(id));
      ASSERT_EQ(stockee.statut, 200);
      EXPECT_EQ(stockee.corps, *assainir_svg(svg));
      // Drawn, or named as a picture the renderer cannot draw: never the end of the program.
      const auto dessin = z.envoyer("GET", univers + std::to_string(id) + "/rendu?cote=256");
      if (dessin.statut == 200)
        EXPECT_TRUE(dessin.corps.starts_with("\x89PNG"));
      else
        EXPECT_EQ(dessin.statut, 422) << dessin.corps;
    }
    EXPECT_EQ(z.envoyer("GET", "/api/sante").statut, 200);
    // Once more after a restart: the start's cleaning is done, the drawings are kept.
    if (tour == 0) z.relancer(SIGTERM);
  }
  const auto etat = z.json_de("GET", "/api/mangas/" + std::to_string(manga) + "/pouvoir");
  ASSERT_EQ(etat["systemes"].size(), 1u);
  EXPECT_EQ(etat["systemes"][0]["embleme"]["image"],
            "data:image/svg+xml;base64," + base64_standard(*assainir_svg(svg_plantages().front().svg)));
  const auto dessin = z.envoyer_octets("/api/rendus/svg?cote=64", svg_plantages().front().svg);
  EXPECT_EQ(dessin.statut, 200);
}
