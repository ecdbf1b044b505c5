// Storing the agent's proposals and deciding them, every kind and every refusal path.
#include "serveur/pouvoir/propositions.hpp"

#include <string>

#include <gtest/gtest.h>

#include "serveur/pouvoir/tests/pouvoir_outils.hpp"

namespace zarn::test {
namespace {

using Sorte = SortePropositionPouvoir;

// Checks that storing a proposal trims, cuts and filters it, and that deciding it changes the
// system or vision it targets, or leaves both as they were. Each test builds its own database from
// PROJET_COMPLET, and the helpers call the functions under the lock, then read the rows back with
// plain SQL. A proposal is first stored as pending, then decided by its id. Accepting writes the
// change and marks the row, while an error leaves the row pending.
struct Propositions : BasePouvoir {
  Propositions() { sql(PROJET_COMPLET); }

  Resultat<std::vector<PropositionPouvoir>> stocker(const std::vector<PropositionPouvoir>& p,
                                                    std::int64_t manga = 1) const {
    return sous_verrou([&](Connexion& c) { return enregistrer_propositions(c, manga, p); });
  }
  // Stores one proposal directly and gives its id.
  std::int64_t proposer(std::optional<std::int64_t> systeme, Sorte sorte, const std::string& nom,
                        const std::string& texte) const {
    // The text must not be blank and the system must belong to manga 1: front() needs the one
    // proposal to have been kept. The lambda returns a bare id, so value() unwraps what the lock
    // helper puts around it.
    return sous_verrou([&](Connexion& c) {
             auto r = enregistrer_propositions(c, 1, {{0, systeme, sorte, nom, texte}});
             return r->front().id;
           })
        .value();
  }
  Resultat<EtatPouvoir> decider(std::int64_t id, bool accepter, std::int64_t manga = 1) const {
    return sous_verrou([&](Connexion& c) { return decider_proposition(c, manga, id, accepter); });
  }
  std::string etat(std::int64_t id) const {
    return ligne("SELECT etat FROM pouvoir_proposition WHERE id = " + std::to_string(id));
  }
  // Decodes the stored JSON rather than the returned state, so a check sees what was really
  // written. The row must exist, since the result is dereferenced at once.
  Systeme systeme(std::int64_t id) const {
    return *lire_systeme_json(ligne("SELECT donnees FROM pouvoir_systeme WHERE id = " + std::to_string(id)));
  }
};

// Six proposals go in and two come out. Only the first four are looked at: the blank one uses up a
// place, and the one for system 3 is dropped because that system is not in this manga.
TEST(EnregistrerPropositions, QuatrePremieresCoupeesEtFiltrees) {
  Propositions b;
  const std::vector<PropositionPouvoir> donnees{
      {0, 1, Sorte::Limite, " Court ", "  " + std::string(1500, 't') + "  "},
      {0, 1, Sorte::Cout, "", "   "},                                     // blank: skipped but counted
      {0, 3, Sorte::Limite, "", "système d'un autre manga"},              // dropped with its system
      {0, 3, Sorte::Reformulation, std::string(200, 'n'), "reformulée"},  // kept without a system
      {0, 1, Sorte::Regle, "", "cinquième"},
      {0, 1, Sorte::Regle, "", "sixième"},
  };
  auto r = b.stocker(donnees);
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].nom, "Court");
  // Trimming comes before cutting. Cutting the padded text at 1000 first would leave two spaces
  // and 998 letters, so 998 after the trim.
  EXPECT_EQ((*r)[0].texte, std::string(1000, 't'));
  EXPECT_EQ((*r)[0].etat, EtatPropositionPouvoir::Attente);
  // A reformulation survives the loss of its system because, without one, it is aimed at the
  // vision. Other kinds, like the Limite above it, have nothing left to apply to.
  EXPECT_EQ((*r)[1].systeme_id, std::nullopt);
  EXPECT_EQ((*r)[1].nom, std::string(120, 'n'));
  // Both are valid, so only their position excludes them. If the blank second entry did not count,
  // "cinquième" would have been the fourth and been stored.
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_proposition WHERE texte IN ('cinquième', 'sixième')"), 0);
  // The manga is checked even when there is nothing to store.
  EXPECT_EQ(b.stocker({}, 77).error(), Erreur::introuvable());
}

TEST(EnregistrerPropositions, GardeLesTrentePlusRecentesEnAttente) {
  Propositions b;
  // Two pending ones in the fixture plus 28: 30 pending, and one decided.
  for (int i = 0; i < 7; ++i)
    ASSERT_TRUE(
        b.stocker(std::vector<PropositionPouvoir>(4, {0, 1, Sorte::Cout, "", "p" + std::to_string(i)})).has_value());
  // The four proposals of each call have the same text and are still stored as four rows:
  // duplicates are not merged.
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_proposition WHERE etat = 'attente'"), 30);
  ASSERT_TRUE(b.stocker({{0, 1, Sorte::Cout, "", "a"}, {0, 1, Sorte::Cout, "", "b"}}).has_value());
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_proposition WHERE etat = 'attente'"), 30);
  // Two more would make 32 pending, so the two oldest pending rows, 101 and 102, make room.
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_proposition WHERE id IN (101, 102)"), 0);
  // A decided proposal is neither counted in the thirty nor removed to make room, although 103 is
  // older than the new ones.
  EXPECT_EQ(b.etat(103), "acceptee");
}

// One case for each kind and, for Palier, one with a name and one without. Each case gets a new
// database, so the newest row or last tier is the one the case added.
TEST(DeciderProposition, ChaqueSorteAcceptee) {
  struct Cas {
    Sorte sorte;
    std::string nom;
    // Looks at the record the accepted proposal should have changed. The lambdas hold texte by
    // reference, which lives as long as the table.
    std::function<void(const Propositions&)> verifier;
  };
  // Long enough that a name derived from it has to be shortened: 59 characters, up to the end of
  // "exception", then an ellipsis.
  const std::string texte = "Le vent se paie d'une respiration, toujours, sans exception aucune ici.";
  // Contre shows the append: the system already holds "le vide", so the text goes on a second
  // line. A reformulation leaves its text alone in resume.
  const Cas cas[] = {
      {Sorte::Limite, "", [&](const Propositions& b) { EXPECT_EQ(b.systeme(1).limites, texte); }},
      {Sorte::Cout, "", [&](const Propositions& b) { EXPECT_EQ(b.systeme(1).cout, texte); }},
      {Sorte::Contre, "", [&](const Propositions& b) { EXPECT_EQ(b.systeme(1).contre, "le vide\n" + texte); }},
      {Sorte::Technique, "Rafale",
       [&](const Propositions& b) {
         // The comparison is on the exact JSON text, so key order and defaults count. The zero id
         // and systeme_id are what the record carries; the real ones are in the table's columns.
         EXPECT_EQ(b.ligne("SELECT donnees FROM pouvoir_technique ORDER BY id DESC LIMIT 1"),
                   R"({"id":0,"systeme_id":0,"branche_id":null,"nom":"Rafale","effet":")" + texte +
                       R"(","cout":"","limite":"","palier":0,"vue_au":null,"decide_au":null})");
       }},
      {Sorte::Regle, "",
       [&](const Propositions& b) {
         EXPECT_EQ(b.ligne("SELECT donnees FROM pouvoir_regle ORDER BY id DESC LIMIT 1"),
                   R"({"id":0,"systeme_id":0,"texte":")" + texte + R"(","sorte":"loi"})");
       }},
      {Sorte::Branche, "",
       [&](const Propositions& b) {
         // Without a name, the branch takes the shortened text as its name and keeps the full text
         // as its description.
         EXPECT_EQ(
             b.ligne("SELECT donnees FROM pouvoir_branche ORDER BY id DESC LIMIT 1"),
             R"({"id":0,"systeme_id":0,"nom":"Le vent se paie d'une respiration, toujours, sans exception…","description":")" +
                 texte + R"("})");
       }},
      {Sorte::Palier, "",
       [&](const Propositions& b) {
         // Unlike a branch, an unnamed tier does not keep the full text: only the shortened name
         // is stored and the condition stays empty. With a name, the text becomes the condition,
         // as the next case shows.
         EXPECT_EQ(b.systeme(1).paliers.back(),
                   (Palier{"Le vent se paie d'une respiration, toujours, sans exception…", ""}));
       }},
      {Sorte::Palier, "Ouragan",
       [&](const Propositions& b) {
         EXPECT_EQ(b.systeme(1).paliers.back(), (Palier{"Ouragan", texte}));
       }},
      {Sorte::Reformulation, "", [&](const Propositions& b) { EXPECT_EQ(b.systeme(1).resume, texte); }},
  };
  for (const auto& c : cas) {
    Propositions b;
    const auto id = b.proposer(1, c.sorte, c.nom, texte);
    auto r = b.decider(id, true);
    ASSERT_TRUE(r.has_value()) << cle(c.sorte) << " : " << debug_erreur(r.error());
    EXPECT_EQ(b.etat(id), "acceptee") << cle(c.sorte);
    // The returned state lists what is still to be decided, so the proposal just accepted must be
    // gone from it.
    EXPECT_TRUE(std::none_of(r->propositions.begin(), r->propositions.end(),
                             [&](const PropositionPouvoir& p) { return p.id == id; }));
    c.verifier(b);
    // Deciding again changes nothing.
    const auto apres = b.ligne("SELECT donnees FROM pouvoir_systeme WHERE id = 1") +
                       b.ligne("SELECT count(*) FROM pouvoir_technique") +
                       b.ligne("SELECT count(*) FROM pouvoir_branche");
    // A second decision succeeds without acting, even the opposite one: refusing after accepting
    // neither undoes the change nor alters the row's state.
    ASSERT_TRUE(b.decider(id, true).has_value());
    ASSERT_TRUE(b.decider(id, false).has_value());
    // A repeated Contre would show up as a third line in the system's data, and a repeated
    // Technique or Branche as a higher count.
    EXPECT_EQ(b.ligne("SELECT donnees FROM pouvoir_systeme WHERE id = 1") +
                  b.ligne("SELECT count(*) FROM pouvoir_technique") + b.ligne("SELECT count(*) FROM pouvoir_branche"),
              apres);
    EXPECT_EQ(b.etat(id), "acceptee");
  }
}

TEST(DeciderProposition, SchemaVisionEtLignes) {
  Propositions b;
  // The text is trimmed and compared without regard to case, but must match whole. "la roue" comes
  // right after Roue was stored, so getting Flux proves that an unknown name writes the default
  // instead of leaving the old schema.
  const struct {
    const char* texte;
    SchemaSysteme attendu;
  } schemas[] = {
      {" Roue ", SchemaSysteme::Roue}, {"la roue", SchemaSysteme::Flux}, {"PALIERS", SchemaSysteme::Paliers}};
  for (const auto& s : schemas) {
    ASSERT_TRUE(b.decider(b.proposer(2, Sorte::Schema, "", s.texte), true).has_value());
    EXPECT_EQ(b.systeme(2).schema, s.attendu) << s.texte;
  }
  // Two limits in a row give two lines.
  ASSERT_TRUE(b.decider(b.proposer(2, Sorte::Limite, "", "une"), true).has_value());
  ASSERT_TRUE(b.decider(b.proposer(2, Sorte::Limite, "", "deux"), true).has_value());
  EXPECT_EQ(b.systeme(2).limites, "une\ndeux");
  // A reformulation without a system replaces the vision's role.
  auto r = b.decider(102, true);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->vision.role, "Relier les pactes au vent.");
  // Only the role is replaced; the other fields of the vision keep their values.
  EXPECT_EQ(r->vision.theme, "le prix du pouvoir");
  // Refusing records the refusal only.
  const auto avant = b.ligne("SELECT donnees FROM pouvoir_systeme WHERE id = 1");
  ASSERT_TRUE(b.decider(101, false).has_value());
  EXPECT_EQ(b.etat(101), "refusee");
  EXPECT_EQ(b.ligne("SELECT donnees FROM pouvoir_systeme WHERE id = 1"), avant);
}

TEST(DeciderProposition, RefusGardentEnAttente) {
  Propositions b;
  // Proposal 101 exists but belongs to manga 1, and it gets the same answer as an id that does not
  // exist.
  EXPECT_EQ(b.decider(101, true, 2).error(), Erreur::introuvable());
  EXPECT_EQ(b.decider(999, true).error(), Erreur::introuvable());

  // Ten named tiers: a tier is refused and the proposal stays pending.
  b.sql(R"(UPDATE pouvoir_systeme SET donnees = json_set(donnees, '$.paliers', json('[)" + [] {
    std::string s;
    for (int i = 0; i < 10; ++i)
      s += std::string(i ? "," : "") + R"({"nom":"p)" + std::to_string(i) + R"(","condition":""})";
    return s;
  }() + R"(]')) WHERE id = 1)");
  // Storing does not look at the limit of ten; it is checked when the proposal is accepted.
  const auto palier = b.proposer(1, Sorte::Palier, "Onzième", "trop");
  const auto avant = b.ligne("SELECT donnees FROM pouvoir_systeme WHERE id = 1");
  EXPECT_EQ(b.decider(palier, true).error(),
            Erreur::refuse("10 paliers au plus : retire-en un avant d'en ajouter un autre."));
  EXPECT_EQ(b.etat(palier), "attente");
  EXPECT_EQ(b.ligne("SELECT donnees FROM pouvoir_systeme WHERE id = 1"), avant);

  // The element writer's limit: 12 branches.
  b.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)"
      " INSERT INTO pouvoir_branche (systeme_id, donnees) SELECT 1, '{\"nom\":\"b' || i || '\"}' FROM n");
  // The ten inserted rows come on top of the branches the fixture gives system 1, which is what
  // reaches the limit.
  const auto branche = b.proposer(1, Sorte::Branche, "Treizième", "trop");
  EXPECT_EQ(b.decider(branche, true).error(), Erreur::refuse("12 branches au plus : regroupe-les en familles."));
  EXPECT_EQ(b.etat(branche), "attente");

  // A system removed meanwhile removes its proposals with it.
  const auto limite = b.proposer(2, Sorte::Limite, "", "x");
  b.sql("DELETE FROM pouvoir_systeme WHERE id = 2");
  // The proposal's row went with system 2, so the answer is the one for an unknown id.
  EXPECT_EQ(b.decider(limite, true).error(), Erreur::introuvable());
}

}  // namespace
}  // namespace zarn::test
