/*
 * Checks the writer shared by the four kinds of element of a power system: branches, techniques,
 * users and rules. A case sends an Element to ecrire_element_pouvoir, then looks at the
 * EtatPouvoir in the reply, at the JSON text left in the row, or at both. An id of 0 creates a row
 * and any other id changes one. Some cases break two rules at once, to fix which check answers
 * first. Every test starts from the complete project, because its ids and row counts enter into
 * the expected values.
 */
#include "serveur/pouvoir/elements.hpp"

#include <string>

#include <gtest/gtest.h>

#include "serveur/pouvoir/tests/pouvoir_outils.hpp"

namespace zarn::test {
namespace {

// The complete project: system 1 (manga 1) holds branches 11 and 12, techniques 21 and 22, user
// 71 (Rin) and rules 81 and 82; system 2 is the manga's other system, system 3 is another
// manga's; chapters 51 to 53 are the manga's.
struct Elements : BasePouvoir {
  Elements() { sql(PROJET_COMPLET); }

  // Manga 1 owns systems 1 and 2. Another manga_id shows that the writer checks the system against
  // the manga it is given.
  Resultat<EtatPouvoir> ecrire(const Element& e, std::int64_t manga_id = 1) const {
    return sous_verrou([&](Connexion& c) { return ecrire_element_pouvoir(c, manga_id, e); });
  }
  std::string donnees(const std::string& table, std::int64_t id) const {
    return ligne("SELECT donnees FROM " + table + " WHERE id = " + std::to_string(id));
  }
  // The highest id is the row just created, as long as nothing else has been inserted into the
  // table since.
  std::int64_t dernier(const std::string& table) const { return entier("SELECT max(id) FROM " + table); }
  std::int64_t compte(const std::string& table, std::int64_t systeme_id) const {
    return entier("SELECT count(*) FROM " + table + " WHERE systeme_id = " + std::to_string(systeme_id));
  }
  // n elements stored directly, without going through the writer.
  void remplir(const std::string& table, std::int64_t systeme_id, int n) const {
    // The recursive query counts from 1 to n and inserts one row per number, named e1, e2 and so
    // on. Its first row comes out before the bound is tested, so n must be at least 1. The ids
    // inside the text are 0, as the writer stores them.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) +
        ") INSERT INTO " + table + " (systeme_id, donnees) SELECT " + std::to_string(systeme_id) +
        ", '{\"id\":0,\"systeme_id\":0,\"nom\":\"e' || i || '\"}' FROM n");
  }
};

// A failed ASSERT leaves this helper only, so the calling test goes on. The whole error is
// compared, and the phrase must match to the letter.
void attendre_refus(const Resultat<EtatPouvoir>& r, const std::string& phrase) {
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), Erreur::refuse(phrase));
}

TEST(EcrireElementPouvoir, NouvelleRegleStockeeAvecIdsAZero) {
  Elements b;
  auto etat = b.ecrire(Regle{0, 1, "  Rien n'est \"gratuit\"\n", SorteRegle::Interdit});
  ASSERT_TRUE(etat.has_value()) << debug_erreur(etat.error());
  const auto id = b.dernier("pouvoir_regle");
  EXPECT_EQ(b.donnees("pouvoir_regle", id),
            R"({"id":0,"systeme_id":0,"texte":"Rien n'est \"gratuit\"","sorte":"interdit"})");
  // The reply carries the rule with its row id and real system, and the warnings afresh.
  EXPECT_EQ(etat->regles.back(), (Regle{id, 1, "Rien n'est \"gratuit\"", SorteRegle::Interdit}));
  EXPECT_FALSE(etat->alertes.empty());
}

TEST(EcrireElementPouvoir, LimitesDeNombre) {
  Elements b;
  // Branches: 12 at most per system, counted for creations only.
  b.remplir("pouvoir_branche", 1, 8);
  // The project's 2 branches and the 8 just added make 10, so this is the eleventh.
  auto onzieme = b.ecrire(Branche{0, 1, "Onzième", ""});
  ASSERT_TRUE(onzieme.has_value()) << debug_erreur(onzieme.error());
  ASSERT_TRUE(b.ecrire(Branche{0, 1, "Douzième", ""}).has_value());
  EXPECT_EQ(b.compte("pouvoir_branche", 1), 12);
  attendre_refus(b.ecrire(Branche{0, 1, "Treizième", ""}), "12 branches au plus : regroupe-les en familles.");
  // With the system full, an empty name gets the refusal of the limit and not that of the name:
  // the count is checked first.
  attendre_refus(b.ecrire(Branche{0, 1, "", ""}), "12 branches au plus : regroupe-les en familles.");
  // Changing branch 11 adds no row, and system 2 has its own count, so both writes pass while
  // system 1 is full.
  EXPECT_TRUE(b.ecrire(Branche{11, 1, "Lames fines", ""}).has_value());
  EXPECT_TRUE(b.ecrire(Branche{0, 2, "Ailleurs", ""}).has_value());
  EXPECT_EQ(b.compte("pouvoir_branche", 1), 12);

  // Techniques: the 200th can be created, the 201st cannot.
  b.remplir("pouvoir_technique", 1, 197);
  // 2 + 197 = 199 techniques are stored before this one.
  ASSERT_TRUE(b.ecrire(Technique{.systeme_id = 1, .nom = "Deux centième"}).has_value());
  EXPECT_EQ(b.compte("pouvoir_technique", 1), 200);
  attendre_refus(b.ecrire(Technique{.systeme_id = 1, .nom = "Une de trop"}),
                 "Ce système a déjà beaucoup de techniques : creuse celles qui existent.");
  EXPECT_TRUE(b.ecrire(Technique{.id = 21, .systeme_id = 1, .nom = "Lame"}).has_value());
  EXPECT_EQ(b.compte("pouvoir_technique", 1), 200);

  // Rules have no limit.
  b.remplir("pouvoir_regle", 1, 300);
  EXPECT_TRUE(b.ecrire(Regle{0, 1, "Encore une", SorteRegle::Loi}).has_value());
}

TEST(EcrireElementPouvoir, NettoyageParGenre) {
  struct Cas {
    std::string nom;
    Element demande;
    std::string table;
    std::string stocke;  // donnees of the new or changed row
  };
  const std::string long_nom(130, 'n');
  std::string accents;
  // 120 letters but 240 bytes: a limit counted in bytes would cut this name in half.
  for (int i = 0; i < 120; ++i) accents += "é";
  // 25 rises where 20 are kept, each with a palier of 25 that comes down to 10 and a reason to
  // trim.
  std::vector<Montee> montees(25, Montee{52, 25, "  raison  "});
  montees[0].chapitre = 999;  // another manga's, or none
  // The first rise stays in the list although its chapter is unknown: only the chapter becomes
  // null. The other nineteen keep chapter 52.
  const std::string vingt_montees = [] {
    std::string s;
    for (int i = 0; i < 20; ++i)
      s += std::string(i ? "," : "") + (i ? R"({"chapitre":52,"palier":10,"raison":"raison"})"
                                          : R"({"chapitre":null,"palier":10,"raison":"raison"})");
    return s;
  }();
  // A reference that does not fit the system or the manga does not refuse the element: branch 99
  // and chapter 999 become null, and an unknown technique leaves the list. So [21, 21, 9, 22]
  // gives [21, 21, 22], where 9 is gone but the repeated 21 stays. The user's text has fiche_id 0
  // because the character is kept in the row's own column.
  const Cas cas[] = {
      {"nom coupé à 120", Branche{0, 1, long_nom, " d "}, "pouvoir_branche",
       R"({"id":0,"systeme_id":0,"nom":")" + std::string(120, 'n') + R"(","description":"d"})"},
      {"120 lettres accentuées gardées", Technique{.systeme_id = 1, .nom = accents}, "pouvoir_technique",
       R"({"id":0,"systeme_id":0,"branche_id":null,"nom":")" + accents +
           R"(","effet":"","cout":"","limite":"","palier":0,"vue_au":null,"decide_au":null})"},
      {"technique : branche d'un autre système, palier 25, chapitres",
       Technique{0, 1, 99, " Vague ", " e ", " c ", " l ", 25, 51, 999}, "pouvoir_technique",
       R"({"id":0,"systeme_id":0,"branche_id":null,"nom":"Vague","effet":"e","cout":"c","limite":"l","palier":10,)"
       R"("vue_au":51,"decide_au":null})"},
      {"technique : branche du système gardée", Technique{.systeme_id = 1, .branche_id = 12, .nom = "Vague"},
       "pouvoir_technique",
       R"({"id":0,"systeme_id":0,"branche_id":12,"nom":"Vague","effet":"","cout":"","limite":"","palier":0,)"
       R"("vue_au":null,"decide_au":null})"},
      {"utilisateur : 25 montées, techniques [21, 21, 9, 22]", Utilisateur{0, 1, 32, 12, 25, montees, {21, 21, 9, 22}},
       "pouvoir_utilisateur",
       R"({"id":0,"systeme_id":0,"fiche_id":0,"branche_id":12,"palier":10,"montees":[)" + vingt_montees +
           R"(],"techniques":[21,21,22]})"},
      {"règle sans sorte connue", Regle{0, 1, "  x ", SorteRegle::Loi}, "pouvoir_regle",
       R"({"id":0,"systeme_id":0,"texte":"x","sorte":"loi"})"},
  };
  for (const auto& c : cas) {
    // A new base for each case keeps the counts below the limits and leaves Kael, fiche 32, free
    // to become a user of system 1.
    Elements b;
    auto etat = b.ecrire(c.demande);
    ASSERT_TRUE(etat.has_value()) << c.nom << " : " << debug_erreur(etat.error());
    EXPECT_EQ(b.donnees(c.table, b.dernier(c.table)), c.stocke) << c.nom;
  }
}

TEST(EcrireElementPouvoir, RefusEtIntrouvables) {
  struct Cas {
    std::string nom;
    Element demande;
    std::optional<std::string> phrase;  // none: Introuvable
  };
  // The first case has both a foreign system and an empty name, and must answer Introuvable: the
  // system is checked before the content. Technique 21 exists, but in system 1, so a change that
  // names system 2 does not find it. Id -1 names a row to change, since only 0 creates. Rin, fiche
  // 31, is already user 71 of system 1.
  const Cas cas[] = {
      {"système d'un autre manga, nom vide", Branche{0, 3, "", ""}, std::nullopt},
      {"système inconnu", Regle{0, 999, "x", SorteRegle::Loi}, std::nullopt},
      {"changement d'un élément d'un autre système", Technique{.id = 21, .systeme_id = 2, .nom = "Lame"}, std::nullopt},
      {"changement d'un élément inconnu", Regle{999, 1, "x", SorteRegle::Loi}, std::nullopt},
      {"id négatif : un changement", Branche{-1, 1, "Feu", ""}, std::nullopt},
      {"nom de branche vide", Branche{0, 1, " \n ", ""}, "Donne un nom à ta branche."},
      {"nom de technique vide", Technique{.systeme_id = 1, .nom = "\u00a0"}, "Donne un nom à ta technique."},
      {"règle vide", Regle{0, 1, "   ", SorteRegle::Interdit}, "Écris ta règle en quelques mots."},
      {"fiche univers", Utilisateur{.systeme_id = 1, .fiche_id = 34},
       "Choisis un personnage de ton manga (une fiche personnage)."},
      {"personnage d'un autre manga", Utilisateur{.systeme_id = 1, .fiche_id = 35},
       "Choisis un personnage de ton manga (une fiche personnage)."},
      {"changement vers un non-personnage", Utilisateur{.id = 71, .systeme_id = 1, .fiche_id = 34},
       "Choisis un personnage de ton manga (une fiche personnage)."},
      {"personnage qui utilise déjà le système", Utilisateur{.systeme_id = 1, .fiche_id = 31},
       "Ce personnage utilise déjà ce système."},
  };
  for (const auto& c : cas) {
    Elements b;
    // The texts of all four tables in one string, so that a write to the wrong table shows too.
    // The project has rows in each of them, which matters: in SQL, joining with NULL gives NULL,
    // and the comparison would no longer see anything.
    const std::string avant = b.ligne(
        "SELECT (SELECT group_concat(donnees) FROM pouvoir_branche) || (SELECT group_concat(donnees) FROM "
        "pouvoir_technique) || (SELECT group_concat(donnees) FROM pouvoir_regle) || (SELECT group_concat(donnees) "
        "FROM pouvoir_utilisateur)");
    auto r = b.ecrire(c.demande);
    ASSERT_FALSE(r.has_value()) << c.nom;
    if (c.phrase)
      EXPECT_EQ(r.error(), Erreur::refuse(*c.phrase)) << c.nom;
    else
      EXPECT_EQ(r.error().genre, Erreur::Genre::Introuvable) << c.nom;
    EXPECT_EQ(b.ligne("SELECT (SELECT group_concat(donnees) FROM pouvoir_branche) || (SELECT group_concat(donnees) "
                      "FROM pouvoir_technique) || (SELECT group_concat(donnees) FROM pouvoir_regle) || (SELECT "
                      "group_concat(donnees) FROM pouvoir_utilisateur)"),
              avant)
        << c.nom;
  }
  Elements b;
  // System 1 exists, but not in manga 999, so it is not found.
  EXPECT_EQ(b.ecrire(Regle{0, 1, "x", SorteRegle::Loi}, 999).error().genre, Erreur::Genre::Introuvable);
}

TEST(EcrireElementPouvoir, UnUtilisateurGardeSonPersonnage) {
  Elements b;
  // Kael's user: a change naming Ayame keeps Kael in the row.
  auto cree = b.ecrire(Utilisateur{.systeme_id = 1, .fiche_id = 32, .palier = 2});
  ASSERT_TRUE(cree.has_value());
  const auto id = cree->utilisateurs.back().id;
  EXPECT_EQ(cree->utilisateurs.back().fiche_id, 32);
  // Ayame is a character of the manga, so the change passes and its palier is written; only her
  // fiche_id is ignored. A fiche that is not a character is refused even in a change, as the case
  // of user 71 above shows.
  auto change = b.ecrire(Utilisateur{.id = id, .systeme_id = 1, .fiche_id = 33, .palier = 3});
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(b.ligne("SELECT fiche_id FROM pouvoir_utilisateur WHERE id = " + std::to_string(id)), "32");
  EXPECT_EQ(change->utilisateurs.back().fiche_id, 32);
  EXPECT_EQ(change->utilisateurs.back().palier, 3u);
  // Kael is still taken. Had the change moved the row to Ayame, this creation would pass.
  attendre_refus(b.ecrire(Utilisateur{.systeme_id = 1, .fiche_id = 32}), "Ce personnage utilise déjà ce système.");
  // The same character may use another system of the manga.
  EXPECT_TRUE(b.ecrire(Utilisateur{.systeme_id = 2, .fiche_id = 32}).has_value());
}

}  // namespace
}  // namespace zarn::test
