/*
 * Builds small power-system states in memory and compares the warnings that
 * verifier_coherence_pouvoirs returns with an exact, ordered list. A table holds one row per
 * situation: each row starts from the same base state, a lambda adds what the rule needs, and one
 * test walks the rows. A separate test gives one system many faults at once to pin the order of
 * the warnings. The last test covers the text helpers for folding, stems and negation. Lists are
 * compared whole, so an extra warning fails a row just as a lacking one does.
 */
#include "types/pouvoir/coherence.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "types/pouvoir/corps.hpp"

namespace zarn {

namespace alerte {
// A warning as the power-state body writes it.
void PrintTo(const Alerte& a, std::ostream* os) {
  // gtest finds PrintTo through argument-dependent lookup, so it has to stay in namespace alerte;
  // moved to the unnamed namespace below, it would no longer be picked up and a failed comparison
  // would print in a generic form.
  std::string s;
  ecrire_json(s, a);
  *os << s;
}
}  // namespace alerte

namespace {

using namespace alerte;

// A system with everything written: it gives no warning on its own.
Systeme systeme_complet(std::int64_t id, std::string nom, Durete durete = Durete::Melange) {
  // Cost, limits and counter are all filled, so a case can blank the one field under test and any
  // warning has a single cause. The hardness defaults to Melange, which still asks for a counter
  // but does not report free techniques.
  Systeme s;
  s.id = id;
  s.nom = std::move(nom);
  s.durete = durete;
  s.effet = "projette le souffle";
  s.cout = "la fatigue";
  s.limites = "une fois par jour";
  s.contre = "l'eau";
  return s;
}

// The default cost and limit are not neutral: a cost written on a technique also counts as a cost
// for its system. A case about lacking costs must therefore pass "" explicitly, or "prix" would
// silence the warning it expects.
Technique technique(std::int64_t id, std::int64_t systeme, std::string nom, std::string effet = "",
                    std::string cout = "prix", std::string limite = "borne") {
  Technique t;
  t.id = id;
  t.systeme_id = systeme;
  t.nom = std::move(nom);
  t.effet = std::move(effet);
  t.cout = std::move(cout);
  t.limite = std::move(limite);
  return t;
}

Regle regle(std::int64_t id, std::int64_t systeme, std::string texte, SorteRegle sorte) {
  return Regle{id, systeme, std::move(texte), sorte};
}

// Three chapters numbered 1 to 3 (ids 101, 102, 103) and one character, Rin (sheet 31).
EtatPouvoir etat_de_base() {
  // The chapter ids differ from the chapter numbers on purpose of the checks: vue_au and decide_au
  // hold ids such as 102, never the number 2. An id such as 999 names no chapter, and a sheet
  // other than 31 names no character.
  EtatPouvoir e;
  e.chapitres = {{101, 1, "Un"}, {102, 2, "Deux"}, {103, 3, "Trois"}};
  e.personnages = {{31, "Rin", "heros"}};
  return e;
}

// nom is printed when the row fails; attendu is the full list in the order expected, and an empty
// list means that the state must stay silent.
struct Cas {
  std::string nom;
  EtatPouvoir etat;
  std::vector<Alerte> attendu;
};

// The lambda receives the base state already filled, so it assigns systems, techniques or rules
// and leaves the chapters and Rin in place. Each row gets its own copy, so rows cannot affect one
// another.
template <class F>
Cas cas(std::string nom, F&& remplir, std::vector<Alerte> attendu) {
  EtatPouvoir e = etat_de_base();
  remplir(e);
  return Cas{std::move(nom), std::move(e), std::move(attendu)};
}

std::vector<Cas> cas_par_regle() {
  std::vector<Cas> liste;
  // Systems that cost nothing, have no limit or nothing against them.
  liste.push_back(cas("vide : ni effet ni technique",
                      [](EtatPouvoir& e) {
                        // Even at the hardest setting, with cost, limits and counter all blank, a
                        // system that has neither an effect nor a technique is expected to give
                        // nothing. Writing an effect, as the next row does, is enough to start the
                        // checks.
                        Systeme s;
                        s.id = 1;
                        s.nom = "Rien";
                        s.durete = Durete::Dure;
                        e.systemes = {s};
                      },
                      {}));
  liste.push_back(cas("effet sans coût, sans limite, sans contre",
                      [](EtatPouvoir& e) {
                        // The hardness is left at its default, and SansContre is still expected,
                        // so the default is not treated as soft.
                        Systeme s;
                        s.id = 1;
                        s.nom = "Ki";
                        s.effet = "frappe";
                        e.systemes = {s};
                      },
                      {SansCout{1, "Ki"}, SansLimite{1, "Ki"}, SansContre{1, "Ki"}}));
  liste.push_back(cas("un coût de technique suffit",
                      [](EtatPouvoir& e) {
                        auto s = systeme_complet(1, "Ki");
                        // A text made of blanks counts as unwritten. The system is still not
                        // reported for its cost, because the technique brings "un souffle"; the
                        // limit is empty on both sides, so SansLimite remains.
                        s.cout = " \n";
                        s.limites = "";
                        e.systemes = {s};
                        e.techniques = {technique(10, 1, "Poing", "", "un souffle", "")};
                      },
                      {SansLimite{1, "Ki"}}));
  liste.push_back(cas("doux : rien à contrer",
                      [](EtatPouvoir& e) {
                        // A soft system may leave its counter empty; the next row blanks the same
                        // field on a mixed one and does expect the warning.
                        auto s = systeme_complet(1, "Ki", Durete::Douce);
                        s.contre = "";
                        e.systemes = {s};
                      },
                      {}));
  liste.push_back(cas("mélange : il faut un contre",
                      [](EtatPouvoir& e) {
                        auto s = systeme_complet(1, "Ki", Durete::Melange);
                        // A no-break space takes two bytes in UTF-8, so trimming ASCII blanks
                        // alone would take this field for written text and lose the warning.
                        s.contre = "\u00a0";
                        e.systemes = {s};
                      },
                      {SansContre{1, "Ki"}}));
  // Free techniques: hard systems only, and the system's own cost covers them.
  liste.push_back(
      cas("technique gratuite d'un système dur",
          [](EtatPouvoir& e) {
            auto s = systeme_complet(1, "Ki", Durete::Dure);
            // With the system's own cost blank, each technique is judged by itself: 10 has no cost
            // and is reported, 11 has one and is not. The cost of 11 also keeps SansCout away, so
            // the two rules are seen apart.
            s.cout = "";
            e.systemes = {s};
            e.techniques = {technique(10, 1, "Poing", "", "", ""), technique(11, 1, "Garde", "", "un souffle", "")};
          },
          {TechniqueGratuite{1, 10, "Poing"}}));
  liste.push_back(cas("le coût du système couvre la technique",
                      [](EtatPouvoir& e) {
                        // Same free technique as above, but the system keeps "la fatigue" as its
                        // cost, and that covers the technique.
                        e.systemes = {systeme_complet(1, "Ki", Durete::Dure)};
                        e.techniques = {technique(10, 1, "Poing", "", "", "")};
                      },
                      {}));
  liste.push_back(cas("mélange : pas de technique gratuite",
                      [](EtatPouvoir& e) {
                        auto s = systeme_complet(1, "Ki", Durete::Melange);
                        // Nothing costs anything here, neither system nor technique, yet the mixed
                        // hardness gives the system-wide SansCout without naming the technique.
                        s.cout = "";
                        e.systemes = {s};
                        e.techniques = {technique(10, 1, "Poing", "", "", "borne")};
                      },
                      {SansCout{1, "Ki"}}));
  // The reader must see a technique before it decides a fight.
  liste.push_back(cas("vue et décisive au même chapitre",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Ki")};
                        auto t = technique(10, 1, "Poing");
                        // Seen and decisive in chapter 102 is too late: the technique must be seen
                        // strictly earlier, so equality gives a warning.
                        t.vue_au = 102;
                        t.decide_au = 102;
                        auto vue_avant = technique(11, 1, "Garde");
                        // Seen in chapter number 1 and decisive in number 3, so this one stays
                        // silent.
                        vue_avant.vue_au = 101;
                        vue_avant.decide_au = 103;
                        auto jamais_vue = technique(12, 1, "Saut");
                        // Without vue_au the technique counts as never seen, and any known
                        // decisive chapter is then too early.
                        jamais_vue.decide_au = 101;
                        auto vue_ailleurs = technique(13, 1, "Cri");
                        // A vue_au that names no chapter is treated like no vue_au at all, hence
                        // the warning for "Cri".
                        vue_ailleurs.vue_au = 999;
                        vue_ailleurs.decide_au = 101;
                        auto decide_ailleurs = technique(14, 1, "Rugir");
                        // When the decisive chapter itself is unknown there is nothing to compare
                        // with, so no PremiereLoi follows even though the technique was never
                        // seen.
                        decide_ailleurs.decide_au = 999;
                        e.techniques = {t, vue_avant, jamais_vue, vue_ailleurs, decide_ailleurs};
                      },
                      {PremiereLoi{1, 10, "Poing"}, PremiereLoi{1, 12, "Saut"}, PremiereLoi{1, 13, "Cri"}}));
  liste.push_back(cas("doux qui décide, puis première loi",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Rêve", Durete::Douce)};
                        auto t = technique(10, 1, "Songe");
                        t.decide_au = 999;  // names no chapter: soft warning only
                        auto u = technique(11, 1, "Éveil");
                        // This one names a real chapter and was never seen before it, so it gets
                        // both warnings, the soft one first.
                        u.decide_au = 101;
                        e.techniques = {t, u};
                      },
                      {DouxQuiDecide{1, 10, "Songe"}, DouxQuiDecide{1, 11, "Éveil"}, PremiereLoi{1, 11, "Éveil"}}));
  // Techniques against a prohibition: one common stem for a short rule, two for a longer one.
  liste.push_back(
      cas("interdit court : une racine commune",
          [](EtatPouvoir& e) {
            e.systemes = {systeme_complet(1, "Nécro")};
            // "MORTS" meets "morts" despite the capitals, and that single shared word is enough
            // against this short rule. Technique 11 shares no word with it and shows that the rule
            // does not hit the whole system.
            e.techniques = {technique(10, 1, "Rappel des MORTS"), technique(11, 1, "Soin", "ferme les plaies")};
            e.regles = {regle(20, 1, "Interdit de ressusciter les morts", SorteRegle::Interdit)};
          },
          {ContreUnInterdit{1, 10, "Rappel des MORTS", "Interdit de ressusciter les morts"}}));
  liste.push_back(
      cas("interdit long : deux racines communes",
          [](EtatPouvoir& e) {
            e.systemes = {systeme_complet(1, "Nécro")};
            // Technique 10 shares just "morts" with rule 20, one stem short. Technique 11 reaches
            // two by adding "ressuscitée" from its name to "morts" from its effect, so both fields
            // are read together. Rule 21 also speaks of the dead, but it is an Exception and is
            // not held against techniques.
            e.techniques = {technique(10, 1, "Rappel des morts"), technique(11, 1, "Ressuscitée", "relève les morts")};
            e.regles = {regle(20, 1, "Personne ne ressuscite les morts anciens", SorteRegle::Interdit),
                        regle(21, 1, "Les morts anciens reposent", SorteRegle::Exception)};
          },
          {ContreUnInterdit{1, 11, "Ressuscitée", "Personne ne ressuscite les morts anciens"}}));
  liste.push_back(cas("pluriels, accents et capitales",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Foudre")};
                        // Both words must fold to the stems of the rule: "ÉCLAIRS" loses its
                        // capitals, accent and plural to meet "éclair", and "magiques" meets
                        // "magique".
                        e.techniques = {technique(10, 1, "ÉCLAIRS magiques")};
                        e.regles = {regle(20, 1, "Aucun éclair magique", SorteRegle::Interdit)};
                      },
                      {ContreUnInterdit{1, 10, "ÉCLAIRS magiques", "Aucun éclair magique"}}));
  // Rules that seem to say the opposite: shared words, one negative.
  liste.push_back(cas("lois contraires",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Feu")};
                        // Four rules on the same subject give two pairs. 20 with 22 and 22 with 23
                        // each join a positive and a negative law; 20 with 23 are both positive.
                        // Rule 21 is as negative as 22, but as an Exception it is left out of the
                        // pairs. In a pair, the rule listed first comes first.
                        e.regles = {
                            regle(20, 1, "Le feu brûle toujours la forêt", SorteRegle::Loi),
                            regle(21, 1, "Une exception : le feu ne brûle jamais la forêt", SorteRegle::Exception),
                            regle(22, 1, "Le feu ne brûle jamais la forêt", SorteRegle::Loi),
                            regle(23, 1, "Le feu brûle la forêt chaque été", SorteRegle::Loi)};
                      },
                      {ReglesContraires{1, "Le feu brûle toujours la forêt", "Le feu ne brûle jamais la forêt"},
                       ReglesContraires{1, "Le feu ne brûle jamais la forêt", "Le feu brûle la forêt chaque été"}}));
  liste.push_back(cas(
      "n élidé : négatif",
      [](EtatPouvoir& e) {
        e.systemes = {systeme_complet(1, "Feu")};
        // The elided "n'" marks the second rule as negative although the word "ne" never appears.
        // The pair also joins a Loi with an Interdit, so contradiction is not limited to two laws.
        e.regles = {regle(20, 1, "Le brasier épargne la forêt sacrée", SorteRegle::Loi),
                    regle(21, 1, "Le brasier n'épargne la forêt sacrée qu'en hiver", SorteRegle::Interdit)};
      },
      {ReglesContraires{1, "Le brasier épargne la forêt sacrée", "Le brasier n'épargne la forêt sacrée qu'en hiver"}}));
  // Many techniques and no rule.
  liste.push_back(cas("neuf techniques sans règle",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Ki")};
                        // Nine is the last count that passes without a rule; the next row adds a
                        // tenth technique and expects the warning, which carries that count.
                        for (int i = 0; i < 9; ++i)
                          e.techniques.push_back(technique(10 + i, 1, std::string("T").append(std::to_string(i))));
                      },
                      {}));
  liste.push_back(cas("dix techniques sans règle",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Ki")};
                        for (int i = 0; i < 10; ++i)
                          e.techniques.push_back(technique(10 + i, 1, std::string("T").append(std::to_string(i))));
                      },
                      {TroisiemeLoi{1, "Ki", 10}}));
  liste.push_back(cas("une exception suffit",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Ki")};
                        for (int i = 0; i < 10; ++i)
                          e.techniques.push_back(technique(10 + i, 1, std::string("T").append(std::to_string(i))));
                        // Any kind of rule lifts the warning here, even one Exception for ten
                        // techniques.
                        e.regles = {regle(20, 1, "Sauf la nuit", SorteRegle::Exception)};
                      },
                      {}));
  // Users: rises without reason, techniques above the tier reached.
  liste.push_back(cas("montées sans raison",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Ki")};
                        Utilisateur u{.id = 50, .systeme_id = 1, .fiche_id = 31, .palier = 2};
                        // Each entry is compared with the tier before it, starting from 2. Going 2
                        // to 5 has a reason; 5 to 3 has none, but it is a fall; 3 to 4 is a rise
                        // whose reason is blank. The one warning therefore carries 3 and 4.
                        u.montees = {{std::nullopt, 5, "un duel"}, {std::nullopt, 3, ""}, {std::nullopt, 4, " "}};
                        e.utilisateurs = {u};
                      },
                      {MonteeSansRaison{1, 50, "Rin", 3, 4}}));
  liste.push_back(cas("technique au-dessus du palier, une fois",
                      [](EtatPouvoir& e) {
                        e.systemes = {systeme_complet(1, "Ki")};
                        auto haute = technique(10, 1, "Vague");
                        haute.palier = 5;
                        auto basse = technique(11, 1, "Souffle");
                        basse.palier = 4;
                        e.techniques = {haute, basse};
                        // No character has sheet 77, so the warning shows "?" as the name.
                        Utilisateur u{.id = 50, .systeme_id = 1, .fiche_id = 77, .palier = 1};
                        u.montees = {{std::nullopt, 4, "entraînement"}};
                        // The rise brings the user from tier 1 to 4, and 4 is what counts.
                        // "Souffle" at tier 4 is within reach, "Vague" at tier 5 is not, and
                        // listing it twice still gives one warning.
                        u.techniques = {10, 10, 11};
                        e.utilisateurs = {u};
                      },
                      {AuDessusDuPalier{1, 50, "?", "Vague", 5, 4}}));
  // Interactions: incompatible yet amplifying, one warning per pair.
  liste.push_back(
      cas("interactions contraires",
          [](EtatPouvoir& e) {
            e.systemes = {systeme_complet(1, "Feu"), systeme_complet(2, "Glace"), systeme_complet(3, "Vent")};
            // Direction does not matter: 1-2 and 2-1 are the same pair. Amplifie and Combine both
            // clash with Incompatible, while Contre, as in the pair 1-3, does not. System 9 does
            // not exist, so its name comes out empty.
            e.interactions = {
                {1, 2, 1, NatureInteraction::Incompatible, ""}, {2, 1, 2, NatureInteraction::Amplifie, ""},
                {3, 1, 3, NatureInteraction::Incompatible, ""}, {4, 3, 1, NatureInteraction::Contre, ""},
                {5, 1, 9, NatureInteraction::Combine, ""},      {6, 9, 1, NatureInteraction::Incompatible, ""}};
          },
          {InteractionsContraires{"Feu", "Glace"}, InteractionsContraires{"Feu", ""}}));
  return liste;
}

TEST(CoherencePouvoirs, ChaqueRegleASesSeuils) {
  // EXPECT, not ASSERT, lets the walk go on after a bad row, so one run lists each failing
  // situation by name.
  for (const auto& c : cas_par_regle()) EXPECT_EQ(verifier_coherence_pouvoirs(c.etat), c.attendu) << c.nom;
}

TEST(CoherencePouvoirs, OrdreSystemeParSystemePuisInteractions) {
  EtatPouvoir e = etat_de_base();
  // Built bare instead of through systeme_complet, so cost, limits and counter are all lacking.
  // The effect is empty too; its technique is what makes the system count as more than a name.
  Systeme dur;
  dur.id = 2;
  dur.nom = "Lames";
  dur.durete = Durete::Dure;
  e.systemes = {systeme_complet(1, "Ki"), dur};
  // The empty cost and limit matter: the defaults would silence SansCout, SansLimite and
  // TechniqueGratuite.
  auto lame = technique(20, 2, "Lame du ciel", "fend les montagnes", "", "");
  // Decisive in a known chapter and never seen, which calls for PremiereLoi.
  lame.decide_au = 101;
  lame.palier = 3;
  e.techniques = {technique(10, 1, "Poing"), lame};
  e.regles = {regle(30, 2, "Rien ne fend les montagnes", SorteRegle::Interdit)};
  Utilisateur u{.id = 40, .systeme_id = 2, .fiche_id = 31, .palier = 0};
  // From tier 0 to 2 with no reason. The tier reached, 2, is also what puts the tier 3 technique
  // out of reach.
  u.montees = {{101, 2, ""}};
  u.techniques = {20};
  e.utilisateurs = {u};
  e.interactions = {{1, 2, 1, NatureInteraction::Combine, ""}, {2, 1, 2, NatureInteraction::Incompatible, "x"}};
  // For one system: first its own gaps, then its technique, then its user. Interactions close the
  // list. "Ki" stands first in the state but appears only in the last entry, since it is complete.
  const std::vector<Alerte> attendu{
      SansCout{2, "Lames"},
      SansLimite{2, "Lames"},
      SansContre{2, "Lames"},
      TechniqueGratuite{2, 20, "Lame du ciel"},
      PremiereLoi{2, 20, "Lame du ciel"},
      ContreUnInterdit{2, 20, "Lame du ciel", "Rien ne fend les montagnes"},
      MonteeSansRaison{2, 40, "Rin", 0, 2},
      AuDessusDuPalier{2, 40, "Rin", "Lame du ciel", 3, 2},
      InteractionsContraires{"Ki", "Lames"},
  };
  EXPECT_EQ(verifier_coherence_pouvoirs(e), attendu);
}

TEST(CoherencePouvoirs, PliageEtRacines) {
  // Each punctuation mark becomes one space and spaces are not merged, hence the double ones after
  // "strase" and "eclat". The ß folds to a single s, and œ stays as it is.
  EXPECT_EQ(plier_texte_alertes("Straße, ÉCLAT! l'œil 3ème"), "strase  eclat  l œil 3eme");
  // Stems are cut to five letters after folding, then sorted, with repeats merged: "magiques" and
  // "MAGIQUE" give one "magiq". Small words such as "sont" and "dans" are dropped.
  EXPECT_EQ(mots_significatifs("Les magiques MAGIQUE sont interdits dans la forêt"),
            (std::vector<std::string>{"foret", "inter", "magiq"}));
  EXPECT_EQ(mots_significatifs("ne pas y aller"), std::vector<std::string>{"aller"});
  EXPECT_TRUE(contient_negation("Il n'y va jamais"));
  EXPECT_TRUE(contient_negation("Impossible!"));
  // "personnellement" begins with the negative word "personne"; negation must match whole words,
  // not beginnings.
  EXPECT_FALSE(contient_negation("Il y va, personnellement"));
}

}  // namespace
}  // namespace zarn
