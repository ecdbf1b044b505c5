#include "import/lecture/pdf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/lecture/tests/affichage.hpp"
#include "kit_test/pdf.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"

namespace {

using namespace zarn;
using test::document_pdf;
using test::ecrire_pdf;
using test::flux;
using test::PagePdf;
using test::POLICE;
using test::texte_pdf;

// One page that draws a form ten times, which draws the next form ten times, and so on down
// to a line of text: a file of a few kilobytes that asks for a hundred million text objects.
std::string pdf_formes_imbriquees(int niveaux) {
  std::vector<std::string> objets = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "",  // the page, once the top form is numbered
      POLICE,
      flux("", "/X Do"),
  };
  std::string dix;
  for (int i = 0; i < 10; ++i) dix += "/X Do ";
  const std::string forme = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >>";
  objets.push_back(flux(forme + " >>", "BT /F1 12 Tf 72 720 Td (abc) Tj ET"));
  for (int n = 1; n < niveaux; ++n)
    objets.push_back(flux(forme + " /XObject << /X " + std::to_string(objets.size()) + " 0 R >> >>", dix));
  objets[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X " +
              std::to_string(objets.size()) + " 0 R >> >> /Contents 5 0 R >>";
  return ecrire_pdf(objets);
}

LecteurPdf vrai_lecteur() { return LecteurPdf{.programme = test::binaire_zarn()}; }

LecteurPdf faux_lecteur() {
  const char* dir = std::getenv("ZARN_BINAIRE_DIR");
  return LecteurPdf{.programme = std::filesystem::path(dir ? dir : "build") / "import" / "zarn_lecteur_pdf_defaillant"};
}

std::filesystem::path programme_du_chemin(const std::string& nom) {
  const char* chemin = std::getenv("PATH");
  std::string reste = chemin ? chemin : "/usr/bin:/bin";
  for (std::size_t debut = 0; debut <= reste.size();) {
    const std::size_t fin = std::min(reste.find(':', debut), reste.size());
    const auto p = std::filesystem::path(reste.substr(debut, fin - debut)) / nom;
    if (std::filesystem::exists(p)) return p;
    debut = fin + 1;
  }
  return {};
}

struct Cas {
  std::string nom;
  std::string octets;
  TexteLu attendu;
};

TEST(LirePdf, PagesDansLOrdre) {
  const std::vector<Cas> cas = {
      {"deux objets texte", document_pdf({{texte_pdf("Bonjour") + texte_pdf("le monde", 700)}}),
       std::string("Bonjour\nle monde\n\n")},
      // Each page's text is followed by a line feed; a page that cannot be read adds nothing.
      {"page illisible sautée", document_pdf({{texte_pdf("Un")}, {"", true}, {texte_pdf("Trois")}}),
       std::string("Un\n\nTrois\n\n")},
      {"page vide gardée", document_pdf({{texte_pdf("Un")}, {""}, {texte_pdf("Trois")}}),
       std::string("Un\n\n\nTrois\n\n")},
      {"encodage de la police", document_pdf({{texte_pdf("\\351t\\351 \\200")}}), std::string("été €\n\n")},
      {"contenu compressé", document_pdf({{texte_pdf("Cach\\351"), false, false, true}}), std::string("Caché\n\n")},
      {"rien que des images", document_pdf({{"q 100 0 0 100 0 0 cm /Im1 Do Q", false, true}}),
       EchecLecture(CodeLecture::PdfImage)},
      {"rien que des espaces", document_pdf({{texte_pdf("   ") + "BT T* ET"}, {""}}),
       EchecLecture(CodeLecture::PdfImage)},
      {"aucune page", document_pdf({}), EchecLecture(CodeLecture::PdfImage)},
      {"toutes les pages illisibles", document_pdf({{"", true}, {"", true}}), EchecLecture(CodeLecture::PdfImage)},
      {"pas un PDF", "Il était une fois.", EchecLecture(CodeLecture::Abime)},
      {"rien", "", EchecLecture(CodeLecture::Abime)},
      {"en-tête seul", "%PDF-1.7\n", EchecLecture(CodeLecture::Abime)},
  };
  const auto lecteur = vrai_lecteur();
  for (const auto& c : cas) EXPECT_EQ(lire_pdf(c.octets, lecteur), c.attendu) << c.nom;
}

// No password is tried, not even the empty one that any viewer opens without asking.
TEST(LirePdf, DocumentChiffreProtege) {
  const auto qpdf = programme_du_chemin("qpdf");
  ASSERT_FALSE(qpdf.empty()) << "qpdf est nécessaire à ce test";
  test::RepertoireTemporaire dossier;
  const auto clair = dossier.chemin() / "clair.pdf";
  std::ofstream(clair, std::ios::binary) << document_pdf({{texte_pdf("Secret")}});
  for (const std::string& mot_de_passe : {std::string(), std::string("lecteur")}) {
    const auto chiffre = dossier.chemin() / "chiffre.pdf";
    test::Processus p(qpdf, {"--encrypt", mot_de_passe, "proprietaire", "256", "--", clair.string(), chiffre.string()},
                      {});
    ASSERT_EQ(p.attendre_fin(), 0) << p.erreurs();
    std::ifstream f(chiffre, std::ios::binary);
    const std::string octets((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(lire_pdf(octets, vrai_lecteur()), EchecLecture(CodeLecture::Protege)) << mot_de_passe;
  }
}

// A crash, a CPU loop, a memory hog, a silent child, a flood: each costs that file only.
TEST(LirePdf, EnfantQuiEchoueCouteLeFichierSeulement) {
  auto lecteur = faux_lecteur();
  lecteur.memoire = 256ull << 20;
  lecteur.processeur = std::chrono::seconds(1);
  lecteur.delai = std::chrono::seconds(30);
  lecteur.texte_max = 16 << 20;
  // Far more input than the socket holds, so that a child that dies unread meets a writer.
  const std::string remplissage(8 << 20, '%');
  const std::vector<Cas> cas = {
      {"plantage", "plante\n" + remplissage, EchecLecture(CodeLecture::Abime)},
      {"boucle au-delà du temps de calcul", "boucle\n", EchecLecture(CodeLecture::Abime)},
      {"mémoire au-delà de la limite", "memoire\n", EchecLecture(CodeLecture::Abime)},
      {"texte au-delà du plafond", "deborde\n", EchecLecture(CodeLecture::TropGros)},
      {"statut d'échec", "statut\n", EchecLecture(CodeLecture::Abime)},
      {"réponse inconnue", "inconnu\n", EchecLecture(CodeLecture::Abime)},
      {"écho", "echo\n" + remplissage, remplissage},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_pdf(c.octets, lecteur), c.attendu) << c.nom;

  // A child that neither answers nor uses its CPU meets the deadline.
  lecteur.delai = std::chrono::milliseconds(200);
  EXPECT_EQ(lire_pdf("muet\n", lecteur), EchecLecture(CodeLecture::Abime));
  // A program that cannot be started.
  lecteur.programme = "/nonexistent/zarn";
  EXPECT_EQ(lire_pdf("echo\n", lecteur), EchecLecture(CodeLecture::Abime));
}

// The real reader under tight limits: nested forms that ask for a hundred million text objects
// are stopped by the child's CPU or memory limit, and the caller goes on.
TEST(LirePdf, VraiLecteurArreteParSesLimites) {
  auto lecteur = vrai_lecteur();
  lecteur.memoire = 512ull << 20;
  lecteur.processeur = std::chrono::seconds(1);
  EXPECT_EQ(lire_pdf(pdf_formes_imbriquees(9), lecteur), EchecLecture(CodeLecture::Abime));
  // The same construction, small, reads: the limits and not the file's form stopped the first.
  std::string dix_lignes;
  for (int i = 0; i < 10; ++i) dix_lignes += "abc\n";
  EXPECT_EQ(lire_pdf(pdf_formes_imbriquees(2), lecteur), dix_lignes + "\n");
  EXPECT_EQ(lire_pdf(document_pdf({{texte_pdf("Suite")}}), lecteur), std::string("Suite\n\n"));
}

}  // namespace
