// The account key: the word list, the phrase in both directions (fixtures made with the npm
// package's own BIP39 code), the lenient reading, the derivation and its frozen constants, and the
// key witness.
#include <set>

#include <gtest/gtest.h>

#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/mots_francais.hpp"
#include "noyau/synchro/pliage_secours.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"
#include "types/casse.hpp"
#include "types/hexa.hpp"

namespace zarn::synchro {
namespace {

using test::tableau_hexa;

// The phrase of the fixture's key, written here in composed form; the system writes NFKD.
constexpr const char* PHRASE =
    "monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde nerveux";
constexpr const char* ENTROPIE = "9e885d952ad362caeb4efe34a8e91bd2";

CleCompte cle_de(std::string_view entropie_hexa) {
  auto cle = deriver_cle_donnees(tableau_hexa<CleBrute>(entropie_hexa));
  if (!cle) throw std::runtime_error(cle.error().texte);
  return *cle;
}

TEST(MotsSecours, ListeFrancaise) {
  const auto mots = mots_francais();
  EXPECT_EQ(mots.front(), "abaisser");
  EXPECT_EQ(mots[18], normaliser_nfkd("académie"));
  EXPECT_EQ(mots.back(), "zoologie");
  std::set<std::string_view> uniques;
  std::set<std::string> plies;
  for (auto m : mots) {
    EXPECT_EQ(normaliser_nfkd(m), m) << m;
    uniques.insert(m);
    plies.insert(plier_mot_secours(minuscules_unicode(m)));
  }
  EXPECT_EQ(uniques.size(), 2048u);
  EXPECT_EQ(plies.size(), 2048u);
}

TEST(MotsSecours, Pliage) {
  EXPECT_EQ(plier_mot_secours("àâäçèéêëîïôöùûü"), "aaaceeeeiioouuu");
  EXPECT_EQ(plier_mot_secours(normaliser_nfkd("élève")), "eleve");
  // Only those fifteen letters and the combining marks: the rest stays.
  EXPECT_EQ(plier_mot_secours("ñåœ"), "ñåœ");
  EXPECT_EQ(plier_mot_secours("e\xCC\x81\xCD\xAF"), "e");  // U+0301 and U+036F dropped
  EXPECT_EQ(plier_mot_secours("e\xCD\xB0"), "e\xCD\xB0");  // U+0370 is no combining mark
}

TEST(PhraseSecours, EntropieEtPhrase) {
  // Made with the BIP39 code of the npm package that carries the list.
  struct Cas {
    const char* entropie;
    const char* phrase;
  };
  const Cas cas[] = {
      {"00000000000000000000000000000000",
       "abaisser abaisser abaisser abaisser abaisser abaisser abaisser abaisser abaisser abaisser abaisser abeille"},
      {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
       "implorer visage sonnette voyage véloce pourpre volaille tribunal implorer visage sonnette voyelle"},
      {"80808080808080808080808080808080",
       "indexer acompte bolide abrasif agréable dédale abusif appuyer indexer acompte bolide abolir"},
      {"ffffffffffffffffffffffffffffffff",
       "zoologie zoologie zoologie zoologie zoologie zoologie zoologie zoologie zoologie zoologie zoologie voter"},
      {ENTROPIE, PHRASE},
      {"c0ba5a8e914111210f2bd131f3d5e08d",
       "prélude routine négation brasier arlequin logique cuivre hiberner cirque moqueur halte barque"},
  };
  for (const auto& c : cas) {
    const CleCompte cle = cle_de(c.entropie);
    EXPECT_EQ(phrase_de_cle(cle), normaliser_nfkd(c.phrase)) << c.entropie;
    auto relue = lire_phrase_secours(c.phrase);
    ASSERT_TRUE(relue) << c.phrase;
    EXPECT_EQ(en_hexa(relue->brute.data(), relue->brute.size()), c.entropie);
    EXPECT_EQ(relue->donnees, cle.donnees);
    EXPECT_TRUE(meme_cle(*relue, cle));
  }
}

TEST(PhraseSecours, LectureIndulgente) {
  const CleCompte attendue = cle_de(ENTROPIE);
  const char* formes[] = {
      PHRASE,
      "MONUMENT DÉPENSER FÉROCE ENTASSER COMÉDIE FERVEUR OPTIQUE SONNETTE CODIFIER DISCUTER DIOXYDE NERVEUX",
      "monument depenser feroce entasser comedie ferveur optique sonnette codifier discuter dioxyde nerveux",
      "mônumênt dèpënser fêroce èntasser cömedie fervëur optîque sônnette côdifïer discüter dïoxyde nérveux",
      "  monument\tdépenser\n\nféroce\r\nentasser comédie ferveur optique sonnette codifier discuter dioxyde "
      "nerveux  ",
      // A no-break space and an em space.
      "monument\xC2\xA0"
      "dépenser\xE2\x80\x83"
      "féroce entasser comédie ferveur optique sonnette codifier discuter "
      "dioxyde nerveux",
      "Monument Dépenser Féroce Entasser Comédie Ferveur Optique Sonnette Codifier Discuter Dioxyde Nerveux",
  };
  for (const char* forme : formes) {
    auto cle = lire_phrase_secours(forme);
    ASSERT_TRUE(cle) << forme << " : " << cle.error().texte;
    EXPECT_TRUE(meme_cle(*cle, attendue)) << forme;
    EXPECT_EQ(cle->donnees, attendue.donnees) << forme;
  }
  EXPECT_TRUE(lire_phrase_secours(normaliser_nfkd(PHRASE)));
}

TEST(PhraseSecours, Refus) {
  const std::string invalide = "phrase de secours invalide";
  struct Cas {
    const char* phrase;
    std::string erreur;
  };
  const Cas cas[] = {
      {"", invalide},
      {" \t\n ", invalide},
      {"monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde", invalide},
      {"monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde nerveux nerveux",
       invalide},
      // List words whose checksum does not match.
      {"monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde abaisser",
       invalide},
      // A word of no list, and a letter the fold does not forgive.
      {"monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde nerveuse",
       invalide},
      {"monument dåpenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde nerveux",
       invalide},
      // An English phrase is no French one.
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about", invalide},
      // A valid 24-word French phrase (32 bytes of entropy, made with the npm package).
      {"vaillant chance dimanche sécable bonus séparer vecteur forcer raideur officier censurer cohésion meuble agiter "
       "prison mutation filière rincer novice solitude élargir renfort gronder tornade",
       "la phrase de secours doit avoir 12 mots"},
  };
  for (const auto& c : cas) {
    auto r = lire_phrase_secours(c.phrase);
    ASSERT_FALSE(r) << c.phrase;
    EXPECT_EQ(r.error(), Erreur::synchro(c.erreur, CauseSynchro::CleInvalide)) << c.phrase;
  }
}

TEST(CleCompte, ConstantesFigees) {
  // Every device of every account derives with these bytes: changing one loses every account.
  EXPECT_EQ(CLE_SEL, "zarn-synchro-v1");
  EXPECT_EQ(CLE_INFO, "cle des donnees du manga");
  EXPECT_EQ(TEMOIN_ROLE, "temoin");
  EXPECT_EQ(TEMOIN_PHRASE, "cle du compte zarn valide.");
  // One phrase, one data key, for good.
  auto cle = lire_phrase_secours(PHRASE);
  ASSERT_TRUE(cle);
  EXPECT_EQ(en_hexa(cle->donnees.data(), cle->donnees.size()),
            "c5de1dad1cbd281ff8908983d3c7a8148deda6b1186dea213184098bbe82389d");
  EXPECT_EQ(en_hexa(cle_de("00000000000000000000000000000000").donnees.data(), 32),
            "2987ea7bc043c590707f2ea15be89516453e5f121e3620b445fa457b3e13e15c");
}

TEST(CleCompte, NouvellesClesEtAllerRetour) {
  auto a = nouvelle_cle_compte();
  auto b = nouvelle_cle_compte();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(meme_cle(*a, *b));
  EXPECT_NE(a->donnees, b->donnees);
  auto relue = lire_phrase_secours(phrase_de_cle(*a));
  ASSERT_TRUE(relue);
  EXPECT_EQ(relue->brute, a->brute);
  EXPECT_EQ(relue->donnees, a->donnees);
  EXPECT_EQ(deriver_cle_donnees(a->brute)->donnees, a->donnees);
}

TEST(CleCompte, Temoin) {
  const CleCompte cle = cle_de(ENTROPIE);
  const CleCompte autre = cle_de("c0ba5a8e914111210f2bd131f3d5e08d");
  auto temoin = sceller_paquet(cle.donnees, TEMOIN_PHRASE, TEMOIN_ROLE);
  ASSERT_TRUE(temoin);
  EXPECT_TRUE(verifier_temoin(cle, *temoin));
  EXPECT_TRUE(verifier_temoin(*lire_phrase_secours(PHRASE), *temoin));
  EXPECT_FALSE(verifier_temoin(autre, *temoin));
  EXPECT_FALSE(verifier_temoin(cle, "n'importe quoi, pas un paquet"));
  EXPECT_FALSE(verifier_temoin(cle, ""));
  EXPECT_FALSE(verifier_temoin(cle, *sceller_paquet(cle.donnees, "une autre phrase de 26 oct", TEMOIN_ROLE)));
  EXPECT_FALSE(verifier_temoin(cle, *sceller_paquet(cle.donnees, TEMOIN_PHRASE, "autre!")));
}

TEST(CleCompte, CodesDErreur) {
  EXPECT_EQ(erreur_cle_absente(), Erreur::synchro("cle_absente", CauseSynchro::CleAbsente));
  EXPECT_EQ(erreur_cle_differente(), Erreur::synchro("cle_differente", CauseSynchro::CleDifferente));
}

}  // namespace
}  // namespace zarn::synchro
