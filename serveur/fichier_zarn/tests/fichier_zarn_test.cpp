// The project-file operations over a real database file, and their routes over a real server.
#include "serveur/fichier_zarn/fichier_zarn.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "kit_test/repertoire.hpp"
#include "kit_test/sqlite_externe.hpp"
#include "noyau/base/base.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "noyau/journal.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "types/json.hpp"

namespace zarn {
namespace {

TEST(NomTelechargement, TitresEtEntete) {
  struct Cas {
    std::string titre, nom, ascii, code;
  };
  const Cas cas[] = {
      {"Mon/Projet: suite?", "Mon Projet suite.zarn", "Mon Projet suite.zarn", "Mon%20Projet%20suite.zarn"},
      {"L'épée", "L'épée.zarn", "L__p_e.zarn", "L%27%C3%A9p%C3%A9e.zarn"},
      {"...  ***  ..", "projet.zarn", "projet.zarn", "projet.zarn"},
      {"", "projet.zarn", "projet.zarn", "projet.zarn"},
      {". . a", ". a.zarn", ". a.zarn", ".%20a.zarn"},
      {"Un\ttitre\nsur\u00a0deux", "Un titre sur deux.zarn", "Un titre sur deux.zarn", "Un%20titre%20sur%20deux.zarn"},
      {std::string(100, 'x'), std::string(80, 'x') + ".zarn", std::string(80, 'x') + ".zarn",
       std::string(80, 'x') + ".zarn"},
      {"\x7f\xc2\x85ok~", "ok~.zarn", "ok_.zarn", "ok~.zarn"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(nom_fichier_telechargement(c.titre), c.nom) << c.titre;
    EXPECT_EQ(disposition_telechargement(c.nom), "attachment; filename=\"" + c.ascii + "\"; filename*=UTF-8''" + c.code)
        << c.titre;
  }
  // A cut after 80 characters can leave a space at the end.
  EXPECT_EQ(nom_fichier_telechargement(std::string(79, 'a') + " b"), std::string(79, 'a') + " .zarn");
  for (char32_t c : {U'<', U'>', U':', U'"', U'/', U'\\', U'|', U'?', U'*'}) EXPECT_TRUE(caractere_interdit(c));
  for (char32_t c : {U'a', U'.', U' ', U'é', U'\''}) EXPECT_FALSE(caractere_interdit(c));
}

class RoutesFichier : public ::testing::Test {
 protected:
  void SetUp() override {
    auto b = ouvrir_base(dossier.chemin());
    ASSERT_TRUE(b.has_value());
    base = *b;
    ASSERT_TRUE(avec_base(base, [](Connexion& c) {
                  c.exec("INSERT INTO manga (titre) VALUES ('Autre')");
                  c.exec("INSERT INTO manga (titre) VALUES ('L''épée: tome 1')");
                  c.exec("INSERT INTO fiche (manga_id, genre, nom) VALUES (2, 'personnage', 'Aiko')");
                }).has_value());
  }
  std::filesystem::path ecrire(const std::string& nom, const std::string& octets) {
    auto p = dossier.chemin() / nom;
    std::ofstream(p, std::ios::binary) << octets;
    return p;
  }
  std::filesystem::path chemin_base() const { return dossier.chemin() / FICHIER_BASE; }
  // The open-by-path route's steps: the path checks, then the import.
  Resultat<ProjetOuvert> ouvrir(const std::string& chemin) {
    TRY(verifier_chemin_zarn(chemin, chemin_base()));
    return ouvrir_fichier_chemin(base, chemin, chemin_base());
  }
  test::RepertoireTemporaire dossier;
  BasePartagee base;
};

TEST_F(RoutesFichier, ExportPuisOuvertureParCheminEtParOctets) {
  auto exporte = exporter_projet_nomme(base, 2);
  ASSERT_TRUE(exporte.has_value());
  EXPECT_EQ(exporte->nom_fichier, "L'épée tome 1.zarn");
  EXPECT_EQ(lire_manifeste_octets(exporte->octets)->titre, "L'épée: tome 1");

  const auto chemin = ecrire("Copie.ZARN", exporte->octets);
  journal::Capture capture;
  auto ouvert = ouvrir(chemin.string());
  ASSERT_TRUE(ouvert.has_value());
  // Ids go past the largest live ones: the file's manga 2 becomes 2 + 2.
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(*ouvert)),
            "{\"manga_id\":4,\"titre\":\"L'épée: tome 1 (copie)\",\"images_vides\":[]}");
  EXPECT_TRUE(capture.contient("fichier .zarn ouvert : projet n° 4"));

  auto envoye = ouvrir_octets_projet(base, exporte->octets);
  ASSERT_TRUE(envoye.has_value());
  EXPECT_EQ(envoye->manga_id, 6);

  auto abime = ouvrir_octets_projet(base, "pas un zip");
  EXPECT_EQ(abime.error(), Erreur::fichier(ZARN_ABIME));
  EXPECT_FALSE(capture.contient("projet n° 8"));
}

// A project holding a picture an older version stored, which the cleaner refuses now, goes out
// and comes back in: the rest of it opens, the picture empty, and the reply names it.
TEST_F(RoutesFichier, UneImageRefuseeNeRetientPasLeProjet) {
  ASSERT_TRUE(avec_base(base, [](Connexion& c) {
                SQLite::Statement st(c,
                                     "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, "
                                     "image) VALUES (2, 'Éventail', 'image/svg+xml', 400, 300, 'import', ?1)");
                // A tag left open: what an older version let in.
                const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><g><rect width="4"/></svg>)";
                st.bind(1, svg.data(), static_cast<int>(svg.size()));
                st.exec();
              }).has_value());
  auto exporte = exporter_projet_nomme(base, 2);
  ASSERT_TRUE(exporte.has_value());
  journal::Capture capture;
  auto ouvert = ouvrir_octets_projet(base, exporte->octets);
  ASSERT_TRUE(ouvert.has_value()) << debug_erreur(ouvert.error());
  const auto id = avec_base(base, [&](Connexion& c) {
    return c.execAndGet("SELECT id FROM lore_image WHERE manga_id = " + std::to_string(ouvert->manga_id)).getInt64();
  });
  ASSERT_TRUE(id);
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(*ouvert)),
            "{\"manga_id\":4,\"titre\":\"L'épée: tome 1 (copie)\",\"images_vides\":[{\"table\":\"lore_image\",\"id\":" +
                std::to_string(*id) + ",\"nom\":\"Éventail\"}]}");
  EXPECT_TRUE(capture.contient("laissée vide"));
  const auto fiches = avec_base(base, [&](Connexion& c) {
    return c.execAndGet("SELECT group_concat(nom) FROM fiche WHERE manga_id = " + std::to_string(ouvert->manga_id))
        .getString();
  });
  EXPECT_EQ(fiches, "Aiko");
}

TEST_F(RoutesFichier, ExportDUnProjetAbsent) {
  auto r = exporter_projet_nomme(base, 99);
  EXPECT_EQ(r.error(), Erreur::introuvable());
}

// The export reads on a connection of its own: it ends while the shared connection holds its
// lock inside a write transaction, and exports what was committed, not what is being written.
TEST_F(RoutesFichier, ExportSansAttendreLeVerrouNiLEcritureEnCours) {
  auto r = avec_base(base, [&](Connexion& c) -> Resultat<ProjetExporte> {
    TransactionEcriture transaction(c);
    c.exec("INSERT INTO fiche (manga_id, genre, nom) VALUES (2, 'personnage', 'Pas encore')");
    auto exporte = std::async(std::launch::async, [&] { return exporter_projet_nomme(base, 2); });
    if (exporte.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
      return Echec(Erreur::interne("l'export attend le verrou"));
    return exporte.get();
  });
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  const auto chemin = ecrire("Pendant.zarn", r->octets);
  auto ouvert = ouvrir(chemin.string());
  ASSERT_TRUE(ouvert.has_value()) << debug_erreur(ouvert.error());
  auto noms = avec_base(base, [&](Connexion& c) {
    return c.execAndGet("SELECT group_concat(nom) FROM fiche WHERE manga_id = " + std::to_string(ouvert->manga_id))
        .getString();
  });
  EXPECT_EQ(*noms, "Aiko");
}

TEST_F(RoutesFichier, VerificationsDuChemin) {
  ecrire("notes.zarn.bak", "x");
  ecrire(".zarn", "x");
  ecrire("vide.zarn", "");
  std::filesystem::create_directory(dossier.chemin() / "dossier.zarn");
  const auto d = dossier.chemin().string() + "/";
  struct Cas {
    std::string chemin;
    std::uint16_t statut;
  };
  const Cas cas[] = {
      {"", 404},
      {"/", 404},
      {d + "..", 404},
      {d + "notes.zarn.bak", 404},
      {d + ".zarn", 404},
      {d + "absent.zarn", 404},
      {d + "dossier.zarn", 404},
      {d + "vide.zarn", 422},
      {d + "vide.zarn/x.zarn", 404},
  };
  for (const auto& c : cas) EXPECT_EQ(message_erreur(ouvrir(c.chemin).error()).statut, c.statut) << c.chemin;
}

TEST_F(RoutesFichier, BorneDeTaille) {
  // Sparse files: the size check reads only the metadata.
  auto creux = [&](const std::string& nom, off_t taille) {
    const auto p = dossier.chemin() / nom;
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
    EXPECT_EQ(::ftruncate(fd, taille), 0);
    ::close(fd);
    return p.string();
  };
  const auto limite = static_cast<off_t>(TAILLE_MAX_FICHIER_ZARN);
  EXPECT_TRUE(verifier_chemin_zarn(creux("juste.zarn", limite), chemin_base()).has_value());
  auto trop = verifier_chemin_zarn(creux("trop.zarn", limite + 1), chemin_base());
  ASSERT_FALSE(trop.has_value());
  EXPECT_EQ(trop.error(), Erreur::fichier(ZARN_ABIME));
  EXPECT_EQ(ouvrir(dossier.chemin().string() + "/trop.zarn").error(), Erreur::fichier(ZARN_ABIME));
  // The read itself stops one byte past its bound, whatever the size said before.
  const auto p = (dossier.chemin() / "onze.zarn").string();
  std::ofstream(p) << "0123456789A";
  EXPECT_EQ(lire_fichier_borne(p, chemin_base(), 10).error(), Erreur::fichier(ZARN_ABIME));
  EXPECT_EQ(*lire_fichier_borne(p, chemin_base(), 11), "0123456789A");
  EXPECT_EQ(lire_fichier_borne(dossier.chemin().string(), chemin_base(), 11).error(), Erreur::introuvable());
}

// The live database, its log and its index, named by a link of either kind: refused before any
// descriptor of them is opened, also when the name is swapped after the checks; so SQLite keeps
// its locks, and another program's read leaves the log where it is.
TEST_F(RoutesFichier, LesFichiersDeLaBaseEnServiceNeSontJamaisLus) {
  namespace fs = std::filesystem;
  test::RepertoireTemporaire ailleurs;
  const auto wal = chemin_base().string() + "-wal";
  ASSERT_TRUE(fs::exists(wal));
  const auto exporte = exporter_projet_nomme(base, 2);
  ASSERT_TRUE(exporte.has_value());
  int n = 0;
  for (const std::string suffixe : {"", "-wal", "-shm"}) {
    for (const bool symbolique : {true, false}) {
      SCOPED_TRACE(suffixe + (symbolique ? " par lien symbolique" : " par lien physique"));
      const auto lien = ailleurs.chemin() / ("projet-" + std::to_string(++n) + ".zarn");
      const fs::path cible = chemin_base().string() + suffixe;
      symbolique ? fs::create_symlink(cible, lien) : fs::create_hard_link(cible, lien);
      auto refus = ouvrir(lien.string());
      ASSERT_FALSE(refus.has_value());
      EXPECT_EQ(message_erreur(refus.error()).statut, 422);
      EXPECT_NE(refus.error().texte.find("base de données de Zarn en service"), std::string::npos);
      // Checked as a real project file, then swapped for the link before it is read.
      const auto echange = ailleurs.chemin() / "echange.zarn";
      std::ofstream(echange, std::ios::binary) << exporte->octets;
      ASSERT_TRUE(verifier_chemin_zarn(echange.string(), chemin_base()).has_value());
      fs::rename(lien, echange);
      EXPECT_EQ(ouvrir_fichier_chemin(base, echange.string(), chemin_base()).error(), refus.error());
      fs::remove(echange);
      // Another program reads and closes: the log stays, SQLite's locks being still held here.
      EXPECT_EQ(test::sqlite_externe(chemin_base(), "SELECT count(*) FROM manga;"), "2");
      EXPECT_TRUE(fs::exists(wal));
    }
  }
}

TEST_F(RoutesFichier, ParLeServeurHttp) {
  EtatServeur etat;
  etat.base = base;
  test::ServeurEssai s(routeur_api(etat));

  auto tele = s.envoyer(s.requete("GET", "/api/mangas/2/fichier-zarn"));
  ASSERT_EQ(tele.statut, 200) << tele.corps;
  EXPECT_EQ(*tele.entete("content-type"), "application/x-zarn");
  EXPECT_EQ(*tele.entete("cache-control"), "no-store");
  EXPECT_EQ(*tele.entete("content-disposition"),
            "attachment; filename=\"L__p_e tome 1.zarn\"; filename*=UTF-8''L%27%C3%A9p%C3%A9e%20tome%201.zarn");
  EXPECT_EQ(lire_manifeste_octets(tele.corps)->titre, "L'épée: tome 1");
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/mangas/x/fichier-zarn")).statut, 400);
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/mangas/404/fichier-zarn")).statut, 404);

  // Upload: any content type, the raw bytes.
  auto envoi =
      s.envoyer(s.requete("POST", "/api/fichier-zarn", tele.corps, {{"Content-Type", "application/octet-stream"}}));
  ASSERT_EQ(envoi.statut, 200) << envoi.corps;
  EXPECT_EQ(envoi.corps, "{\"manga_id\":4,\"titre\":\"L'épée: tome 1 (copie)\",\"images_vides\":[]}");

  const auto chemin = ecrire("projet.zarn", tele.corps);
  const json::Json demande = {{"chemin", chemin.string()}};
  auto ouvert = s.envoyer(
      s.requete("POST", "/api/fichier-zarn/chemin", json::ecrire(demande), {{"Content-Type", "application/json"}}));
  ASSERT_EQ(ouvert.statut, 200) << ouvert.corps;
  EXPECT_EQ(ouvert.corps, "{\"manga_id\":6,\"titre\":\"L'épée: tome 1 (copie)\",\"images_vides\":[]}");

  // Refusals of the extractor stay plain text; the handler's own are JSON.
  const test::EntetesTest json_type = {{"Content-Type", "application/json"}};
  EXPECT_EQ(s.envoyer(s.requete("POST", "/api/fichier-zarn/chemin", R"({"autre": 1})", json_type)).statut, 422);
  EXPECT_EQ(s.envoyer(s.requete("POST", "/api/fichier-zarn/chemin", R"({"chemin": 1})", json_type)).statut, 422);
  EXPECT_EQ(s.envoyer(s.requete("POST", "/api/fichier-zarn/chemin", R"({"chemin": "/x.zarn"})")).statut, 415);
  auto absent =
      s.envoyer(s.requete("POST", "/api/fichier-zarn/chemin", R"({"chemin": "/nulle/part.zarn"})", json_type));
  EXPECT_EQ(absent.statut, 404);
  EXPECT_EQ(*absent.entete("content-type"), "application/json");
  auto abime = s.envoyer(s.requete("POST", "/api/fichier-zarn", "abc"));
  EXPECT_EQ(abime.statut, 422);
  EXPECT_NE(abime.corps.find("\"code\":\"zarn_abime\""), std::string::npos);
}

}  // namespace
}  // namespace zarn
