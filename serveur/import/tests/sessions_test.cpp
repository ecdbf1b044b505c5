/*
 * Exercises import sessions from creation to removal: adding files, starting the analysis,
 * cancelling it, and eviction once more than eight sessions exist. The sessions live in state that
 * outlasts a test, so a test may begin with some left by the one before it. Each session is
 * reached through the number creer_session_import returns, and a number that is gone is answered
 * with IMPORT_DISPARU. The analysis goes on after demarrer_analyse_import returns, so final states
 * are read through attendre_fin_import.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "serveur/import/tests/import_outils.hpp"

using namespace zarn;
using namespace zarn::test;

namespace {

// Gives the error text of a refused call and "" for one that succeeds, so a comparison with an
// expected refusal also fails when the call wrongly goes through.
std::string refus(const Resultat<void>& r) { return r ? "" : r.error().texte; }
template <class T>
std::string refus(const Resultat<T>& r) {
  return r ? "" : r.error().texte;
}

// A story long enough that a cancel sent right after the start lands before its last step.
std::string long_recit() {
  std::string s = "# Chapitre 1\n";
  // Each line is 58 bytes in UTF-8, so the story comes to about 11.6 MB, well under the sizes
  // LimitesDeFichiers shows to be accepted.
  for (int i = 0; i < 200'000; ++i) s += "Aïko marcha vers Kyoto avec Ren. « Viens », dit Aïko.\n";
  return s;
}

}  // namespace

TEST(SessionsImport, NomsStockes) {
  const std::string long_nom(130, 'a');
  // 119 one-byte letters and two two-byte ones: 121 characters in 123 bytes. The stored name keeps
  // the first "é", hence 120 characters in 121 bytes: the limit counts characters and does not
  // split one.
  const std::string accents = std::string(119, 'b') + "éé";
  struct Cas {
    std::string donne, stocke;
  };
  // What follows the last '/' or '\' is kept, so "fin/" leaves an empty name. Spaces at either end
  // are not trimmed.
  const std::vector<Cas> cas{
      {"dossier/sous-dossier\\chapitre 1.docx", "chapitre 1.docx"},
      {"C:\\Users\\moi\\roman.docx", "roman.docx"},
      {"  espaces .txt ", "  espaces .txt "},
      {"fin/", ""},
      {"", ""},
      {long_nom, std::string(120, 'a')},
      {accents, std::string(119, 'b') + "é"},
  };
  for (const auto& c : cas) EXPECT_EQ(nom_fichier_import(c.donne), c.stocke) << c.donne;
}

TEST(SessionsImport, LimitesDeFichiers) {
  const auto id = creer_session_import();
  // A successful add returns the number of files the session then holds, here 1 to 200.
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(ajouter_fichier_import(id, "f.txt", "x"), static_cast<std::uint64_t>(i));
  EXPECT_EQ(refus(ajouter_fichier_import(id, "f.txt", "x")), TROP_DE_FICHIERS);

  const auto gros = creer_session_import();
  const std::string mio60(60ull << 20, 'a');
  for (int i = 1; i <= 6; ++i) ASSERT_TRUE(ajouter_fichier_import(gros, "g.txt", mio60));
  // Six files of 60 MiB make 360, and these 40 bring the total to 400 MiB, which is still
  // accepted. The single byte that follows is refused with the same error as a 201st file.
  ASSERT_EQ(ajouter_fichier_import(gros, "g.txt", std::string(40ull << 20, 'b')), 7u);  // 400 MiB exactly
  EXPECT_EQ(refus(ajouter_fichier_import(gros, "g.txt", "c")), TROP_DE_FICHIERS);
  // Files are read by zero-based index: 6 is the seventh file, and 7 is absent because the refused
  // byte was not stored.
  EXPECT_EQ(lire_fichier_session(gros, 6)->size(), 40ull << 20);
  EXPECT_FALSE(lire_fichier_session(gros, 7));
  retirer_session_import(gros);
  retirer_session_import(id);
}

TEST(SessionsImport, NeuviemeEvinceLaPlusAncienne) {
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(creer_session_import());
  // Numbers are handed out one after the other, so this holds only while nothing else creates
  // sessions in the same process.
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1);
  for (auto id : ids) EXPECT_TRUE(lire_etat_import(id));
  const auto neuvieme = creer_session_import();
  EXPECT_EQ(refus(lire_etat_import(ids[0])), IMPORT_DISPARU);
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_TRUE(lire_etat_import(ids[i]));
  EXPECT_TRUE(lire_etat_import(neuvieme));
  // Every operation but the two of the validation refuses a number that is gone.
  EXPECT_EQ(refus(ajouter_fichier_import(ids[0], "a", "b")), IMPORT_DISPARU);
  EXPECT_EQ(refus(demarrer_analyse_import(ids[0])), IMPORT_DISPARU);
  EXPECT_EQ(refus(annuler_session_import(ids[0])), IMPORT_DISPARU);
  EXPECT_FALSE(lire_fichier_session(ids[0], 0));
  // Removing a number that is already gone does nothing.
  retirer_session_import(ids[0]);
}

TEST(SessionsImport, AttenteEtDemarrage) {
  const auto vide = creer_session_import();
  // A refused start leaves the session waiting, so it can still take a file further down.
  EXPECT_EQ(refus(demarrer_analyse_import(vide)), AUCUN_FICHIER);
  auto e = lire_etat_import(vide);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->etat, EtatImport::Attente);
  EXPECT_EQ(e->pourcent, 0);
  EXPECT_EQ(e->etape, "");

  // Cancelled while waiting: at once, and it can no longer start.
  ASSERT_TRUE(ajouter_fichier_import(vide, "a.txt", "Bonjour."));
  ASSERT_TRUE(annuler_session_import(vide));
  e = lire_etat_import(vide);
  EXPECT_EQ(e->etat, EtatImport::Annule);
  EXPECT_EQ(e->etape, "");
  // The refusal is the one for an analysis already begun, although this session was cancelled
  // before it ever started.
  EXPECT_EQ(refus(demarrer_analyse_import(vide)), ANALYSE_COMMENCEE);
  EXPECT_EQ(refus(ajouter_fichier_import(vide, "b.txt", "x")), ANALYSE_COMMENCEE);

  const auto id = creer_session_import();
  ASSERT_TRUE(ajouter_fichier_import(id, "histoire.txt", "# Chapitre 1\nAïko rencontre Ren à Kyoto.\n"));
  ASSERT_TRUE(demarrer_analyse_import(id));
  // The answer is the same whether the job is still running or already done, so this check does
  // not depend on timing.
  EXPECT_EQ(refus(demarrer_analyse_import(id)), ANALYSE_COMMENCEE);
  EXPECT_EQ(refus(ajouter_fichier_import(id, "b.txt", "x")), ANALYSE_COMMENCEE);
  e = attendre_fin_import(id);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->etat, EtatImport::Fini);
  EXPECT_EQ(e->pourcent, 100);
  EXPECT_EQ(e->etape, "import.etape.fini");
  ASSERT_TRUE(e->analyse);
  EXPECT_EQ(e->analyse->fichiers.at(0).nom, "histoire.txt");
  EXPECT_FALSE(e->erreur);

  // Cancelling a finished session changes nothing; removing it makes it gone.
  ASSERT_TRUE(annuler_session_import(id));
  // The cancel is accepted, yet the state stays Fini and the file's bytes can still be read.
  EXPECT_EQ(lire_etat_import(id)->etat, EtatImport::Fini);
  EXPECT_TRUE(lire_fichier_session(id, 0));
  retirer_session_import(id);
  retirer_session_import(id);
  EXPECT_EQ(refus(lire_etat_import(id)), IMPORT_DISPARU);
  retirer_session_import(vide);
}

TEST(SessionsImport, AnnulationEnCours) {
  const auto id = creer_session_import();
  ASSERT_TRUE(ajouter_fichier_import(id, "long.txt", long_recit()));
  ASSERT_TRUE(demarrer_analyse_import(id));
  auto e = lire_etat_import(id);
  EXPECT_EQ(e->etat, EtatImport::EnCours);
  // Which step the job has reached depends on timing, so only the prefix of the label is checked.
  EXPECT_TRUE(e->etape.starts_with("import.etape.")) << e->etape;
  ASSERT_TRUE(annuler_session_import(id));
  e = attendre_fin_import(id);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->etat, EtatImport::Annule);
  // A cancel during the analysis leaves its own step label, whereas one made while waiting leaves
  // the step empty.
  EXPECT_EQ(e->etape, "import.etape.annule");
  EXPECT_FALSE(e->analyse);
  EXPECT_LT(e->pourcent, 100);
  retirer_session_import(id);
}

// An evicted job stops at its next report and drops its result; the eight sessions that remain
// are untouched by it.
TEST(SessionsImport, TravailEvince) {
  const auto id = creer_session_import();
  ASSERT_TRUE(ajouter_fichier_import(id, "long.txt", long_recit()));
  ASSERT_TRUE(demarrer_analyse_import(id));
  std::vector<std::uint64_t> autres;
  // Eight newer sessions push out this one even if earlier tests left some behind, since those are
  // older and go first.
  for (int i = 0; i < 8; ++i) autres.push_back(creer_session_import());
  EXPECT_EQ(refus(lire_etat_import(id)), IMPORT_DISPARU);
  for (auto a : autres) {
    auto e = lire_etat_import(a);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->etat, EtatImport::Attente);
    EXPECT_EQ(e->etape, "");
  }
  for (auto a : autres) retirer_session_import(a);
}

// An analysis that throws is told as what it died of, in the log and to the caller; an
// exception's own words are cut.
TEST(SessionsImport, RaisonDUnEchec) {
  struct Cas {
    const char* nom;
    std::exception_ptr echec;
    std::string raison;
  };
  // Has to be longer than RAISON_ECHEC_MAX for the cut to show. The prefix "erreur interne : " is
  // not counted in that limit.
  const std::string longue(300, 'x');
  // std::bad_alloc is a std::exception too but gets its own sentence instead of its what(). The
  // thrown 42 has no what() at all and gets the fixed text.
  const Cas cas[] = {
      {"mémoire", std::make_exception_ptr(std::bad_alloc()), "mémoire insuffisante pour ces fichiers"},
      {"exception", std::make_exception_ptr(std::out_of_range("position 12")), "erreur interne : position 12"},
      {"texte long", std::make_exception_ptr(std::runtime_error(longue)),
       "erreur interne : " + longue.substr(0, RAISON_ECHEC_MAX)},
      {"autre chose", std::make_exception_ptr(42), "erreur interne inconnue"},
  };
  for (const auto& c : cas) EXPECT_EQ(raison_echec_analyse(c.echec), c.raison) << c.nom;
}
