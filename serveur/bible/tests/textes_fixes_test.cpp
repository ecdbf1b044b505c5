// The fixed texts the readings keep: each written text is recognised with its key and slot, rows
// kept with ordinary or no-break spaces alike, and nothing else is taken for one; the history's
// route gives the keys beside the kept texts.
#include "serveur/bible/textes_fixes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kit_test/espaces.hpp"
#include "serveur/bible/discussions.hpp"
#include "serveur/bible/tests/bible_outils.hpp"

using namespace zarn;
using namespace zarn::texte_fixe;
using test::ServeurBible;

namespace {

const ChampEchange ECRAN = ChampEchange::Ecran;
const ChampEchange DEMANDE = ChampEchange::Demande;
const ChampEchange REPONSE = ChampEchange::Reponse;

}  // namespace

TEST(TextesFixes, ChaqueTexteEcritEstReconnu) {
  struct Cas {
    std::string_view genre;
    ChampEchange champ;
    const TexteFixe& texte;
    std::string valeur;
  };
  const Cas cas[] = {
      {"trous", ECRAN, TROUS_ECRAN, "12"},         {"trous", DEMANDE, TROUS_DEMANDE, ""},
      {"recap", ECRAN, RECAP_ECRAN, ""},           {"recap", DEMANDE, RECAP_DEMANDE, "3"},
      {"rebond", ECRAN, REBOND_ECRAN, ""},         {"bible", ECRAN, BIBLE_ECRAN, ""},
      {"bible", DEMANDE, BIBLE_DEMANDE, ""},       {"bible", REPONSE, BIBLE_RIEN, ""},
      {"bible", REPONSE, BIBLE_VOICI, ""},         {"conseil", ECRAN, CONSEIL_ECRAN, ""},
      {"conseil", DEMANDE, CONSEIL_DEMANDE, ""},   {"portrait", ECRAN, PORTRAIT_ECRAN, "Rin de l'Est"},
      {"portrait", DEMANDE, PORTRAIT_DEMANDE, ""}, {"lien", ECRAN, LIEN_ECRAN, "Rin → Kaito"},
      {"lien", DEMANDE, LIEN_DEMANDE, ""},         {"aide", REPONSE, AIDE_QUOTA, ""},
      {"aide", REPONSE, AIDE_SANS_MODELE, ""},     {"aide", REPONSE, AIDE_SANS_REPONSE, ""},
  };
  for (const Cas& c : cas) {
    const std::string ecrit = ecrire_texte_fixe(c.texte, c.valeur);
    SCOPED_TRACE(ecrit);
    EXPECT_EQ(reconnaitre_texte_fixe(c.genre, c.champ, ecrit), (CleTexte{std::string(c.texte.cle), c.valeur}));
  }
  EXPECT_EQ(ecrire_texte_fixe(TROUS_ECRAN, "1"), "Mode Histoire, chapitre 1");
  EXPECT_EQ(ecrire_texte_fixe(RECAP_DEMANDE, "2"), "2 idée(s) à ranger");
}

TEST(TextesFixes, EspacesDesLignesAnciennesEtFaussesPistes) {
  struct Cas {
    std::string_view genre;
    ChampEchange champ;
    std::string texte;
    std::optional<CleTexte> attendu;
  };
  const auto cle = [](std::string_view c, std::string v = {}) { return CleTexte{std::string(c), std::move(v)}; };
  // A text as an older version kept it: an ordinary space before its sign.
  const auto ancien = [](std::string_view avant, char signe) { return std::string(avant) + ' ' + signe; };
  const Cas cas[] = {
      // Kept before the French texts took their no-break spaces, or with another one.
      {"conseil", DEMANDE, ancien("Par où continuer", '?'), cle("conseil.demande")},
      {"conseil", DEMANDE, "Par où continuer\u00A0?", cle("conseil.demande")},
      {"lien", DEMANDE, ancien("Que comprends-tu de ce lien", '?'), cle("lien.demande")},
      {"trous", ECRAN, "Mode\u00A0Histoire,\u202Fchapitre\u00A04", cle("trous.ecran", "4")},
      {"aide", REPONSE, test::espaces_ordinaires(ecrire_texte_fixe(AIDE_QUOTA)), cle("aide.quota")},
      // A name keeps its own spaces; a long one was cut when kept.
      {"portrait", ECRAN, "Portrait de Rin\u00A0Kaze", cle("portrait.ecran", "Rin\u00A0Kaze")},
      {"portrait", ECRAN, "Portrait de " + std::string(100, 'e') + "…",
       cle("portrait.ecran", std::string(100, 'e') + "…")},
      // Not one: another kind, another field, a slot that does not hold what it should, more words.
      {"aide", DEMANDE, "Cherche les trous", std::nullopt},
      {"rebond", DEMANDE, "Cherche les trous", std::nullopt},
      {"trous", ECRAN, "Cherche les trous", std::nullopt},
      {"trous", ECRAN, "Mode Histoire, chapitre deux", std::nullopt},
      {"trous", ECRAN, "Mode Histoire, chapitre -2", std::nullopt},
      {"trous", ECRAN, "Mode Histoire, chapitre ", std::nullopt},
      {"recap", DEMANDE, " idée(s) à ranger", std::nullopt},
      {"portrait", ECRAN, "Portrait de ", std::nullopt},
      {"trous", DEMANDE, ancien("Cherche les trous", '!'), std::nullopt},
      {"trous", DEMANDE, "cherche les trous", std::nullopt},
      {"bible", REPONSE, "Voici ce que je propose. Tu décides. Et plus.", std::nullopt},
      {"bible", REPONSE, "", std::nullopt},
      // The agent's own words kept around a fixed text, or the same text in another slot.
      {"aide", REPONSE, ecrire_texte_fixe(AIDE_QUOTA) + " Autre chose.", std::nullopt},
      {"aide", DEMANDE, ecrire_texte_fixe(AIDE_SANS_MODELE), std::nullopt},
      {"conseil", REPONSE, ecrire_texte_fixe(AIDE_SANS_REPONSE), std::nullopt},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.genre) + " « " + c.texte + " »");
    EXPECT_EQ(reconnaitre_texte_fixe(c.genre, c.champ, c.texte), c.attendu);
  }
}

TEST(TextesFixes, LHistoriqueDonneLesClesAuxLignesGardees) {
  ServeurBible e;
  const auto m = e.b.manga("Le Sabre");
  garder_echange(e.b.base, m, "trous", "Mode Histoire, chapitre 2", "Cherche les trous", "- Un trou.");
  garder_echange(e.b.base, m, "aide", std::string("Page d'accueil") + ' ' + ": 1 manga(s)", "Cherche les trous",
                 "Réponse.");
  const auto r = e.get("/api/mangas/" + std::to_string(m) + "/discussions");
  ASSERT_EQ(r.statut, 200) << r.corps;
  const auto j = test::corps_json(r)["discussions"];
  ASSERT_EQ(j.size(), 2u);
  // Newest first: the help's exchange holds the author's own words.
  EXPECT_TRUE(j[0]["ecran_cle"].is_null());
  EXPECT_TRUE(j[0]["demande_cle"].is_null());
  EXPECT_EQ(j[1]["ecran"], "Mode Histoire, chapitre 2");
  EXPECT_EQ(j[1]["ecran_cle"], (json::Json{{"cle", "trous.ecran"}, {"valeur", "2"}}));
  EXPECT_EQ(j[1]["demande_cle"], (json::Json{{"cle", "trous.demande"}, {"valeur", ""}}));
  EXPECT_TRUE(j[1]["reponse_cle"].is_null());
}
