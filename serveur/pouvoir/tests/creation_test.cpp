/*
 * Checks the creation of a power system against a real database, through the value it returns and
 * the rows it leaves. The CreerSysteme tests each build a Creation, whose base starts with one
 * manga and no system, then call creer_systeme on the locked connection. They cover the cleaned
 * name, the limit and colour per manga, and the six starting fields written along with the
 * system's row. They also show what remains when a write fails or when the caller owns the
 * transaction. A last test reads the request body alone, without a database.
 */
#include "serveur/pouvoir/creation.hpp"

#include <string>

#include <gtest/gtest.h>

#include "noyau/base/base.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/tests/pouvoir_outils.hpp"

namespace zarn::test {
namespace {

struct Creation : BasePouvoir {
  std::int64_t manga_id = manga("Les Braises");

  // m = 0 stands for the fixture's own manga. Any other id goes through unchanged, even one that
  // has no row, such as 999.
  Resultat<Systeme> creer(std::string nom, NatureSysteme nature = NatureSysteme::Autre, std::int64_t m = 0) const {
    return sous_verrou([&](Connexion& c) { return creer_systeme(c, m ? m : manga_id, {std::move(nom), nature}); });
  }
  std::int64_t systemes() const {
    return entier("SELECT count(*) FROM pouvoir_systeme WHERE manga_id = " + std::to_string(manga_id));
  }
};

// The name loses its outer blanks, here two spaces and a tab. Its inner quotes stay, and are
// escaped only inside the JSON text.
TEST(CreerSysteme, TexteStockeExactEtChampsDeDepart) {
  Creation b;
  auto s = b.creer("  Souffle \"vif\"\t", NatureSysteme::Magie);
  ASSERT_TRUE(s.has_value()) << debug_erreur(s.error());
  EXPECT_GT(s->id, 0);
  EXPECT_EQ(s->nom, "Souffle \"vif\"");
  // The text says id 0 although s->id is greater: the real id is the row's own column. couleur is
  // 0 because the manga had no system yet.
  EXPECT_EQ(b.ligne("SELECT nom, donnees FROM pouvoir_systeme WHERE id = " + std::to_string(s->id)),
            R"(Souffle "vif"|{"id":0,"nom":"Souffle \"vif\"","nature":"magie","durete":"melange","acces":[],)"
            R"("couleur":0,"schema":"flux","resume":"","source":"","canal":"","effet":"","cout":"","limites":"",)"
            R"("contre":"","progression":"","impact":"","guide_fini":false,"paliers":[],"lore_id":null,)"
            R"("embleme":{"symbole":"","couleur":"","cadre":"rond","contour":"plein","image":""}})");
  EXPECT_EQ(b.ligne("SELECT group_concat(rang || ':' || cle || ':' || nom || ':' || sorte || ':' || options, '|') "
                    "FROM (SELECT * FROM pouvoir_champ WHERE systeme_id = " +
                    std::to_string(s->id) + " ORDER BY rang)"),
            "0:apparence:Apparence:texte:|1:image:Image:image:|2:capacites:Capacités:liste:|"
            "3:limites:Limites:liste:|4:stades:Stades d'évolution:stades:|5:puissance:Puissance:jauge:");
  // Loaded back, the system has its row id, not the 0 of its text.
  auto relus = b.sous_verrou([&](Connexion& c) { return lister_systemes(c, b.manga_id); });
  ASSERT_TRUE(relus.has_value());
  ASSERT_EQ(relus->size(), 1u);
  // Whole records are compared, so a field that the creation returned but did not store would show
  // here.
  EXPECT_EQ(relus->front(), *s);
}

TEST(CreerSysteme, NomNettoye) {
  struct Cas {
    std::string demande;
    std::string stocke;  // empty: refused
  };
  const std::string cent_trente(130, 'x');
  std::string accents;
  // é takes two bytes in UTF-8, so these 125 letters are 250 bytes. The expected 240 bytes are 120
  // letters: the limit counts letters and does not split one.
  for (int i = 0; i < 125; ++i) accents += "é";
  // Blanks are trimmed before the cut, not after. Without its two leading spaces the name is 119
  // times a, then " suite", and the cut at 120 leaves the space as last character.
  std::string espace_au_bout(119, 'a');
  espace_au_bout += " suite";
  const Cas cas[] = {
      {" \t\u00a0\u3000", ""},
      {"", ""},
      {cent_trente, std::string(120, 'x')},
      {accents, accents.substr(0, 240)},
      {"  " + espace_au_bout, std::string(119, 'a') + " "},
  };
  for (const auto& c : cas) {
    // A new base for each case, so that a refusal can be checked by a count of zero.
    Creation b;
    auto s = b.creer(c.demande);
    if (c.stocke.empty()) {
      ASSERT_FALSE(s.has_value()) << c.demande;
      EXPECT_EQ(s.error(), Erreur::refuse("Donne un nom à ton système."));
      EXPECT_EQ(b.systemes(), 0);
      continue;
    }
    ASSERT_TRUE(s.has_value()) << c.demande;
    EXPECT_EQ(s->nom, c.stocke);
    EXPECT_EQ(b.ligne("SELECT nom FROM pouvoir_systeme WHERE id = " + std::to_string(s->id)), c.stocke);
  }
}

TEST(CreerSysteme, DouzeAuPlusEtCouleurSelonLeCompte) {
  Creation b;
  const auto autre = b.manga("Autre");
  // If the count were not kept per manga, these three systems would shift the colours below and
  // use up places.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.creer("Ailleurs", NatureSysteme::Autre, autre).has_value());
  for (int i = 0; i < 11; ++i) {
    auto s = b.creer(std::string("S").append(std::to_string(i)));
    ASSERT_TRUE(s.has_value());
    // The colour is the number of systems already there, modulo 6: i = 6 starts again at 0, and i
    // = 10 gets 4.
    EXPECT_EQ(s->couleur, i % 6) << i;
  }
  // The twelfth creation, with 11 systems stored: 11 % 6 = 5. It is the last one accepted.
  auto onzieme = b.creer("Douzième");
  ASSERT_TRUE(onzieme.has_value());
  EXPECT_EQ(onzieme->couleur, 5);
  // Counted just before the refusal, to show that a refused creation adds no starting fields
  // either.
  const auto champs = b.entier("SELECT count(*) FROM pouvoir_champ");
  auto refuse = b.creer("Treizième");
  ASSERT_FALSE(refuse.has_value());
  EXPECT_EQ(refuse.error(), Erreur::refuse("12 systèmes au plus : creuse ceux que tu as (3e loi)."));
  EXPECT_EQ(b.systemes(), 12);
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_champ"), champs);
}

TEST(CreerSysteme, MangaInconnuAvantLeNom) {
  Creation b;
  // Both the name and the manga are wrong. Introuvable, and not the refusal of the name, fixes
  // which check answers first.
  auto s = b.creer("", NatureSysteme::Autre, 999);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().genre, Erreur::Genre::Introuvable);
}

TEST(CreerSysteme, SansChampsDeDepartRienNeReste) {
  Creation b;
  // The fields cannot be written: the system's row goes too.
  b.sql("CREATE TRIGGER refus_champ BEFORE INSERT ON pouvoir_champ BEGIN SELECT RAISE(ABORT, 'plein'); END");
  auto s = b.creer("Souffle");
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().genre, Erreur::Genre::Base);
  EXPECT_EQ(b.systemes(), 0);
}

TEST(CreerSysteme, DansLaTransactionDeLAppelant) {
  Creation b;
  // A caller that gives up after the creation takes the system back with its own rollback.
  auto r = b.sous_verrou([&](Connexion& c) -> Resultat<void> {
    // t is not validated in this block, so its destructor rolls everything back when the lambda
    // returns.
    TransactionEcriture t(c);
    TRY(creer_systeme(c, b.manga_id, {"Souffle", NatureSysteme::Don}));
    // A refusal must leave the caller's transaction open: ending it is up to the caller, who may
    // still want to keep its earlier writes.
    EXPECT_FALSE(creer_systeme(c, b.manga_id, {" ", NatureSysteme::Don}).has_value());
    EXPECT_TRUE(c.dans_transaction());
    return {};
  });
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(b.systemes(), 0);
  auto validee = b.sous_verrou([&](Connexion& c) -> Resultat<Systeme> {
    TransactionEcriture t(c);
    auto s = TRY(creer_systeme(c, b.manga_id, {"Souffle", NatureSysteme::Don}));
    // Must come before the return, or the destructor of t would undo the system that s describes.
    t.valider();
    return s;
  });
  ASSERT_TRUE(validee.has_value());
  EXPECT_EQ(b.systemes(), 1);
  // Six fields in all, those of the validated system: the creation that was rolled back left none
  // behind.
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_champ"), 6);
}

TEST(NouveauSysteme, CorpsDeLaDemande) {
  auto d = json::lire_texte_en<NouveauSysteme>(R"({"nom":"Ki"})");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->nature, NatureSysteme::Autre);
  EXPECT_EQ(json::lire_texte_en<NouveauSysteme>(R"({"nom":"Ki","nature":"technologie"})")->nature,
            NatureSysteme::Technologie);
  EXPECT_EQ(json::lire_texte_en<NouveauSysteme>(R"({"nature":"magie"})").error(), "missing field `nom`");
}

}  // namespace
}  // namespace zarn::test
