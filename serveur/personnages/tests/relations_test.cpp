// Links and their chapter states: the ordered checks, the birth-chapter rule in both directions,
// upserts that keep their id, the colour words, and the states read back in story order.
#include <gtest/gtest.h>

#include <functional>

#include "kit_test/compteur_requetes.hpp"
#include "serveur/personnages/relations.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;

namespace {

// Two arcs (the second one top-level after a part holding the first) with two chapters each,
// three characters, a universe sheet, and a character of another manga.
struct Liens {
  BaseHistoire b;
  std::int64_t m = b.manga("Essai");
  std::int64_t autre_manga = b.manga("Autre");
  std::int64_t p = b.partie(m, 1);
  std::int64_t a1 = b.arc(m, 1, p);
  std::int64_t a2 = b.arc(m, 2);
  std::int64_t c1 = b.chapitre(a1, 1), c2 = b.chapitre(a1, 2), c3 = b.chapitre(a2, 1), c4 = b.chapitre(a2, 2);
  std::int64_t rin = b.fiche(m, "Rin"), kai = b.fiche(m, "Kai"), sora = b.fiche(m, "Sora");
  std::int64_t ville = b.fiche(m, "Ville", "univers");
  std::int64_t etranger = b.fiche(autre_manga, "Étranger");
  std::int64_t chapitre_etranger = b.chapitre(b.arc(autre_manga, 1), 1);

  NouvelleRelation lien(std::int64_t de, std::int64_t vers, std::optional<std::int64_t> debut = {},
                        std::string nature = "frère") const {
    return {de, vers, std::move(nature), "", debut, Ton::Famille};
  }
};

}  // namespace

TEST(RelationsHistoire, RefusDeValiderRelationDansLOrdre) {
  Liens l;
  auto existant = l.b.lien(l.m, l.rin, l.kai, l.c1);
  l.b.etat(existant, l.c2);
  struct Cas {
    const char* nom;
    ModeRelation mode;
    NouvelleRelation n;
    const char* phrase;
  };
  const std::vector<Cas> cas{
      {"nature blanche avant tout, même de = vers", ModeRelation::Creation, l.lien(l.rin, l.rin, 999, " \t"),
       "Dis en quelques mots quel est le lien."},
      {"un personnage vers lui-même", ModeRelation::Creation, l.lien(l.rin, l.rin),
       "Un lien relie deux personnages différents."},
      {"de : fiche univers", ModeRelation::Creation, l.lien(l.ville, l.kai),
       "Un lien relie deux personnages de ce manga."},
      {"de : fiche inconnue", ModeRelation::Creation, l.lien(999, l.kai),
       "Un lien relie deux personnages de ce manga."},
      {"vers : personnage d'un autre manga", ModeRelation::Creation, l.lien(l.rin, l.etranger),
       "Un lien relie deux personnages de ce manga."},
      {"début hors du manga", ModeRelation::Creation, l.lien(l.rin, l.kai, l.chapitre_etranger),
       "Ce chapitre n'existe pas dans ce manga."},
      {"début après un état existant", ModeRelation::Modification, l.lien(l.rin, l.kai, l.c3),
       "Ce lien change déjà avant ce chapitre. Retire d'abord ces changements, ou choisis un chapitre plus tôt."},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = l.b.faire([&](Connexion& cx) { return valider_relation(cx, l.m, c.mode, existant, c.n); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Erreur::refuse(c.phrase));
  }
  // Accepted: the birth on the chapter of the earliest state, no birth at all, and a creation
  // (which never looks at states); the nature comes back trimmed.
  l.b.faire([&](Connexion& cx) {
    EXPECT_EQ(valider_relation(cx, l.m, ModeRelation::Modification, existant, l.lien(l.rin, l.kai, l.c2, " ami ")),
              std::string("ami"));
    EXPECT_TRUE(valider_relation(cx, l.m, ModeRelation::Modification, existant, l.lien(l.kai, l.sora)));
    EXPECT_TRUE(valider_relation(cx, l.m, ModeRelation::Creation, existant, l.lien(l.rin, l.kai, l.c4)));
  });
}

TEST(RelationsHistoire, EtatEtChapitreDeNaissance) {
  Liens l;
  auto lien = l.b.lien(l.m, l.rin, l.kai, l.c2);
  auto etat = [&](std::int64_t chapitre, std::string nature, bool rompue = false) {
    return l.b.faire([&](Connexion& c) {
      return poser_etat_relation(c, l.m, lien, {chapitre, std::move(nature), " détail ", rompue, Ton::Rival});
    });
  };
  EXPECT_EQ(etat(l.c1, "ennemis").error(),
            Erreur::refuse("Ce lien n'existe pas encore à ce chapitre : il naît plus tard."));
  EXPECT_EQ(etat(l.chapitre_etranger, "x").error(), Erreur::refuse("Ce chapitre n'existe pas dans ce manga."));
  EXPECT_EQ(etat(l.c3, "  ").error(), Erreur::refuse("Dis en quelques mots ce que devient le lien."));
  auto sur_naissance = etat(l.c2, " ennemis ");
  ASSERT_TRUE(sur_naissance);
  // Set again on the same chapter: one state, the second values, the same id.
  auto encore = etat(l.c2, "", true);
  ASSERT_TRUE(encore);
  EXPECT_EQ(*encore, *sur_naissance);
  EXPECT_EQ(l.b.ligne("SELECT id, nature, detail, ton, rompue FROM relation_etat"),
            std::to_string(*sur_naissance) + "||détail|rival|1");
  // A link of another manga is not found.
  auto etranger = l.b.lien(l.autre_manga, l.etranger, l.b.fiche(l.autre_manga, "B"));
  auto r = l.b.faire([&](Connexion& c) {
    return poser_etat_relation(c, l.m, etranger, {l.c1, "x", "", false, Ton::Neutre});
  });
  EXPECT_EQ(r.error(), Erreur::introuvable());
}

TEST(RelationsHistoire, CreationModificationEtRetraits) {
  Liens l;
  auto id = l.b.faire([&](Connexion& c) {
    return ajouter_relation(c, l.m, {l.rin, l.kai, "  frère ", "\tnés le même jour ", std::nullopt, Ton::Famille});
  });
  ASSERT_TRUE(id);
  EXPECT_EQ(l.b.ligne("SELECT manga_id, de, vers, nature, detail, ton, debut FROM relation"),
            std::to_string(l.m) + "|" + std::to_string(l.rin) + "|" + std::to_string(l.kai) +
                "|frère|nés le même jour|famille|<NULL>");
  EXPECT_EQ(l.b.faire([&](Connexion& c) { return ajouter_relation(c, 999, l.lien(l.rin, l.kai)); }).error(),
            Erreur::introuvable());
  auto etat = l.b.etat(*id, l.c3);
  // Both ends may change; the states stay attached.
  ASSERT_TRUE(l.b.faire([&](Connexion& c) { return modifier_relation(c, l.m, *id, l.lien(l.sora, l.rin, l.c1)); }));
  EXPECT_EQ(l.b.ligne("SELECT de, vers, debut, (SELECT count(*) FROM relation_etat) FROM relation"),
            std::to_string(l.sora) + "|" + std::to_string(l.rin) + "|" + std::to_string(l.c1) + "|1");
  // A state goes only through its own link; a link goes with its states.
  auto autre = l.b.lien(l.m, l.kai, l.sora);
  l.b.faire([&](Connexion& c) {
    EXPECT_EQ(retirer_etat_relation(c, l.m, autre, etat).error(), Erreur::introuvable());
    EXPECT_TRUE(retirer_etat_relation(c, l.m, *id, etat));
    EXPECT_EQ(retirer_etat_relation(c, l.m, *id, etat).error(), Erreur::introuvable());
    EXPECT_TRUE(retirer_relation(c, l.m, *id));
    EXPECT_EQ(retirer_relation(c, l.m, *id).error(), Erreur::introuvable());
    EXPECT_EQ(retirer_relation(c, l.autre_manga, autre).error(), Erreur::introuvable());
  });
  EXPECT_EQ(l.b.entier("SELECT count(*) FROM relation"), 1);
}

TEST(RelationsHistoire, TrouverRelationEntrePrendLaPlusAncienne) {
  Liens l;
  auto premier = l.b.lien(l.m, l.kai, l.rin);
  l.b.lien(l.m, l.rin, l.kai);
  l.b.faire([&](Connexion& c) {
    for (auto [a, b] : {std::pair{l.rin, l.kai}, {l.kai, l.rin}}) {
      auto r = trouver_relation_entre(c, l.m, a, b).value();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->id, premier);
      EXPECT_TRUE(r->etats.empty());
    }
    EXPECT_FALSE(trouver_relation_entre(c, l.m, l.rin, l.sora).value());
    EXPECT_FALSE(trouver_relation_entre(c, l.autre_manga, l.rin, l.kai).value());
  });
}

TEST(RelationsHistoire, TonDepuisNature) {
  const std::vector<std::pair<std::optional<std::string_view>, Ton>> cas{
      {"Maître et élève", Ton::Mentor}, {"  Sœur ", Ton::Famille}, {"AMIS!", Ton::Allie},
      {"Rivalité", Ton::Rival},         {"amoureux", Ton::Amour},  {"MENTOR", Ton::Mentor},
      {"mon ami", Ton::Neutre},         {"", Ton::Neutre},         {std::nullopt, Ton::Neutre},
      {"père", Ton::Famille},           {"alliés", Ton::Allie},    {"ennemi juré", Ton::Neutre},
  };
  for (const auto& [texte, ton] : cas) {
    SCOPED_TRACE(std::string(texte.value_or("<absent>")));
    EXPECT_EQ(ton_depuis_nature(texte), ton);
  }
}

TEST(RelationsHistoire, EtatsEnOrdreDeLHistoireEnDeuxRequetes) {
  Liens l;
  // The part-less arc a2 has rang 2 and the part rang 1: c1, c2 (in the part) come before c3, c4.
  auto lien = l.b.lien(l.m, l.rin, l.kai);
  for (auto ch : {l.c4, l.c1, l.c3, l.c2}) l.b.etat(lien, ch, "n" + std::to_string(ch));
  auto second = l.b.lien(l.m, l.kai, l.sora, l.c3);
  l.b.lien(l.autre_manga, l.etranger, l.b.fiche(l.autre_manga, "B"));
  l.b.sql("UPDATE relation SET ton = 'amour' WHERE id = " + std::to_string(second));
  l.b.faire([&](Connexion& c) {
    auto arcs = lister_arcs_et_chapitres(c, l.m).value();
    test::CompteurRequetes n(c);
    auto liens = lister_relations(c, l.m, arcs);
    EXPECT_EQ(n.nombre(), 2u);
    EXPECT_EQ(lister_relations(c, l.m).value().size(), 2u);
    ASSERT_TRUE(liens);
    ASSERT_EQ(liens->size(), 2u);
    std::vector<std::int64_t> chapitres;
    for (const auto& e : (*liens)[0].etats) chapitres.push_back(e.chapitre_id);
    EXPECT_EQ(chapitres, (std::vector<std::int64_t>{l.c1, l.c2, l.c3, l.c4}));
    EXPECT_EQ((*liens)[1].ton, Ton::Amour);
    EXPECT_EQ((*liens)[1].debut, l.c3);
  });
}

// One character's links read alone are that character's links of the whole network, in the same
// order with their states in the same order: a state on a chapter of another manga sorts last,
// and another manga's links never come in.
TEST(RelationsHistoire, LiensDUnPersonnageCommeDansToutLeReseau) {
  Liens l;
  auto rin_kai = l.b.lien(l.m, l.rin, l.kai);
  for (auto ch : {l.c4, l.c1, l.c3, l.c2}) l.b.etat(rin_kai, ch, "n" + std::to_string(ch));
  auto kai_sora = l.b.lien(l.m, l.kai, l.sora, l.c3);
  l.b.etat(kai_sora, l.chapitre_etranger, "ailleurs");
  l.b.etat(kai_sora, l.c4, "plus tard");
  l.b.lien(l.m, l.sora, l.rin, l.c2);
  l.b.lien(l.autre_manga, l.etranger, l.b.fiche(l.autre_manga, "B"));
  l.b.faire([&](Connexion& c) {
    const auto tous = lister_relations(c, l.m).value();
    for (const auto fiche : {l.rin, l.kai, l.sora, l.ville, l.etranger}) {
      SCOPED_TRACE(fiche);
      std::vector<Relation> attendus;
      for (const auto& r : tous)
        if (r.de == fiche || r.vers == fiche) attendus.push_back(r);
      EXPECT_EQ(texte_json(lister_relations_de(c, l.m, fiche).value()), texte_json(attendus));
    }
    const auto de_kai = lister_relations_de(c, l.m, l.kai).value();
    ASSERT_EQ(de_kai.size(), 2u);
    ASSERT_EQ(de_kai[1].etats.size(), 2u);
    EXPECT_EQ(de_kai[1].etats.back().chapitre_id, l.chapitre_etranger);
  });
}

// Every operation on links leaves no statement running behind it, found or not, refused or not:
// one stepped to its first row and left there would keep its read snapshot, and the state's
// upsert (RETURNING) would keep its change uncommitted and make the next commit fail.
TEST(RelationsHistoire, AucuneInstructionLaisseeEnCours) {
  Liens l;
  const auto lien = l.b.lien(l.m, l.rin, l.kai, l.c2);
  l.b.etat(lien, l.c3);
  const std::vector<std::pair<const char*, std::function<Resultat<void>(Connexion&)>>> cas = {
      {"lien trouvé", [&](Connexion& c) { return trouver_relation_entre(c, l.m, l.kai, l.rin).map([](auto&&) {}); }},
      {"lien absent", [&](Connexion& c) { return trouver_relation_entre(c, l.m, l.rin, l.sora).map([](auto&&) {}); }},
      {"lien du manga", [&](Connexion& c) { return verifier_relation(c, l.m, lien); }},
      {"état posé",
       [&](Connexion& c) {
         return poser_etat_relation(c, l.m, lien, {l.c4, "ennemis", "", false, Ton::Rival}).map([](auto&&) {});
       }},
      {"état avant la naissance",
       [&](Connexion& c) {
         return poser_etat_relation(c, l.m, lien, {l.c1, "x", "", false, Ton::Rival}).map([](auto&&) {});
       }},
      {"naissance déplacée",
       [&](Connexion& c) { return modifier_relation(c, l.m, lien, l.lien(l.rin, l.kai, l.c1)).map([](auto&&) {}); }},
      {"réseau", [&](Connexion& c) { return lister_relations(c, l.m).map([](auto&&) {}); }},
      {"liens de Rin", [&](Connexion& c) { return lister_relations_de(c, l.m, l.rin).map([](auto&&) {}); }},
  };
  for (const auto& [nom, operation] : cas) {
    SCOPED_TRACE(nom);
    ASSERT_TRUE(l.b.faire([&](Connexion& c) -> Resultat<void> {
      (void)operation(c);
      EXPECT_EQ(test::instructions_en_cours(c), std::vector<std::string>{});
      // A write transaction right after commits.
      TransactionEcriture t(c);
      c.exec("UPDATE fiche SET nom = nom WHERE id = " + std::to_string(l.rin));
      t.valider();
      return {};
    }));
  }
}
