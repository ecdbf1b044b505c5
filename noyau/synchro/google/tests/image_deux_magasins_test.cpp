// A picture heavier than any one read of it (a cloud page's buffer, a Drive piece) travels whole and
// byte for byte: from a device on the cloud, through a device on both stores that passes it on, to
// a device on Drive, and an edit of its row back the other way.
#include <gtest/gtest.h>

#include <random>

#include "kit_test/faux_google.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/lignes_synchro.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/google/tests/outils_google.hpp"
#include "noyau/synchro/google/transport_drive.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn::google {
namespace {

using zarn::test::FauxGoogle;
using zarn::test::FauxNuage;

struct PosteImage {
  zarn::test::RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c = zarn::test::base_en_version(rep.chemin() / "zarn.sqlite", VERSION_SCHEMA);
  std::optional<synchro::ClientNuage> nuage;
  std::optional<ClientDrive> drive;
  std::string t(const std::string& sql) { return zarn::test::texte(*c, sql); }
  std::string image() {
    SQLite::Statement st(*c, "SELECT image FROM lore_image");
    if (!st.executeStep()) return "absente";
    const auto colonne = st.getColumn(0);
    return std::string(static_cast<const char*>(colonne.getBlob()), static_cast<std::size_t>(colonne.getBytes()));
  }
};

struct ImageDeuxMagasins : ::testing::Test {
  FauxNuage nuage;
  FauxGoogle google;
  synchro::CleCompte cle = *synchro::nouvelle_cle_compte();
  std::int64_t vu_ms = 0;

  void sur_le_nuage(PosteImage& a) {
    a.nuage = synchro::nouveau_client_nuage(nuage.adresse(), synchro::Jetons{nuage.acces(), nuage.renouvellement()});
  }
  void sur_drive(PosteImage& a) { a.drive = test::client_faux(google); }
  void par_le_nuage(PosteImage& a) {
    auto r = synchro::synchroniser_nuage(*a.c, cle, *a.nuage);
    ASSERT_TRUE(r) << debug_erreur(r.error());
  }
  void par_drive(PosteImage& a) {
    TransportDrive transport(*a.drive, *a.c);
    auto r = synchro::synchroniser_drive(*a.c, cle, transport, "PC", ++vu_ms);
    ASSERT_TRUE(r) << debug_erreur(r.error());
  }
};

TEST_F(ImageDeuxMagasins, ArriveEntiereOctetPourOctet) {
  // Five mebibytes: its base64 spans many buffers of a cloud page and two Drive pieces.
  std::string octets(5u << 20, '\0');
  std::mt19937 hasard(11);
  for (auto& o : octets) o = static_cast<char>(hasard() & 0xff);

  PosteImage a, b, c;
  sur_le_nuage(a);
  sur_le_nuage(b);
  sur_drive(b);
  sur_drive(c);
  // b uses Drive already when the picture comes: it passes what the cloud brings on to Drive.
  par_drive(b);

  a.c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  {
    SQLite::Statement st(*a.c,
                         "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                         "VALUES (1, 'Carte', 'image/png', 640, 480, 'import', ?1)");
    st.bind(1, octets.data(), static_cast<int>(octets.size()));
    st.exec();
  }
  par_le_nuage(a);
  par_le_nuage(b);
  par_drive(b);
  par_drive(c);
  EXPECT_TRUE(b.image() == octets);
  EXPECT_TRUE(c.image() == octets);
  EXPECT_EQ(c.t("SELECT nom FROM lore_image"), "Carte");

  // An edit of the row on Drive's side goes back to the cloud's, the picture with it.
  c.c->exec("UPDATE lore_image SET nom = 'Carte du nord'");
  par_drive(c);
  par_drive(b);
  par_le_nuage(b);
  par_le_nuage(a);
  EXPECT_EQ(a.t("SELECT nom FROM lore_image"), "Carte du nord");
  EXPECT_TRUE(a.image() == octets);
  const auto lignes = zarn::test::lignes_synchronisees(*a.c);
  EXPECT_EQ(zarn::test::lignes_synchronisees(*b.c), lignes);
  EXPECT_EQ(zarn::test::lignes_synchronisees(*c.c), lignes);
}

}  // namespace
}  // namespace zarn::google
