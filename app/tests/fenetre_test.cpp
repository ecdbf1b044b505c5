#include "app/fenetre.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "kit_test/repertoire.hpp"

using namespace zarn;

namespace {

fenetre::ParametresFenetre parametres(const std::filesystem::path& donnees, bool* arret) {
  fenetre::ParametresFenetre p;
  p.donnees = donnees;
  p.url_serveur = "http://127.0.0.1:1/";
  p.adresse = p.url_serveur;
  p.arret = [arret] { *arret = true; };
  return p;
}

}  // namespace

// A failed start returns its error and runs no shutdown: there is nothing to save yet.
TEST(Fenetre, DossierDeProfilInutilisable) {
  test::RepertoireTemporaire dossier;
  const auto donnees = dossier.chemin() / "donnees";
  std::filesystem::create_directories(donnees);
  std::ofstream(donnees / "fenetre") << "un fichier à la place du dossier";
  bool arret = false;
  const Erreur e = fenetre::lancer_fenetre(parametres(donnees, &arret));
  EXPECT_EQ(e.genre, Erreur::Genre::Interne);
  EXPECT_NE(e.texte.find("dossier de la vue web inutilisable"), std::string::npos) << e.texte;
  EXPECT_FALSE(arret);
}

TEST(Fenetre, SansAffichage) {
  test::RepertoireTemporaire dossier;
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  bool arret = false;
  const Erreur e = fenetre::lancer_fenetre(parametres(dossier.chemin(), &arret));
  EXPECT_EQ(e.genre, Erreur::Genre::Interne);
  EXPECT_EQ(e.texte, "fenêtre impossible : aucun affichage graphique");
  EXPECT_FALSE(arret);
  // The profile folder is made private: its local storage holds the session token.
  const auto droits = std::filesystem::status(dossier.chemin() / "fenetre").permissions();
  EXPECT_EQ(droits & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}
