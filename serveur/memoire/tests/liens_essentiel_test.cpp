/*
 * Checks what the agent's memory says about the links around cited characters, the author's key
 * answers, the arcs and the names left over. Apart from one check of an SQL ordering and one test
 * on sheets built in memory, each test fills a fresh fixture database, reads it through valeur and
 * compares exact text, so wording, order and line ends all count. The section writers append to a
 * TexteBorne, and most take a second ceiling of their own. The links test also follows the set of
 * sheets already shown, which the writer reads and extends.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "serveur/communs/ordre.hpp"
#include "serveur/memoire/essentiel_arcs.hpp"
#include "serveur/memoire/liens_proches.hpp"
#include "serveur/memoire/tests/memoire_outils.hpp"

using namespace zarn;
using test::BaseMemoire;

namespace {

// Sheets 4 to 6 join the fixture's: Maya, Sora and Ren.
constexpr const char* LIENS = R"sql(
INSERT INTO fiche (id, manga_id, genre, nom) VALUES (4, 1, 'personnage', 'Maya'), (5, 1, 'personnage', 'Sora'),
  (6, 1, 'personnage', 'Ren');
INSERT INTO relation (id, manga_id, de, vers, nature, ton) VALUES
  (1, 1, 1, 2, 'frères', 'famille'),
  (2, 1, 1, 4, 'rivaux', 'rival'),
  (3, 1, 5, 1, 'maître', 'mentor'),
  (4, 1, 1, 6, 'inconnus', 'neutre');
INSERT INTO relation_etat (relation_id, chapitre_id, nature, ton, rompue) VALUES
  (2, 3, 'ennemis jurés', 'rival', 1),
  (2, 1, 'amis', 'allie', 0),
  (3, 2, '   ', 'allie', 0);
INSERT INTO resume (manga_id, fiche_id, texte) VALUES (1, 4, 'Maya, la rivale de toujours');
INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES
  (1, 'Sora enseigne le sabre', 'auteur', 'brouillon', 5), (1, 'Sora a peur du feu', 'auteur', 'canon', 5),
  (1, 'Ren en carnet', 'auteur', 'carnet', 6);
)sql";

// What the section writers need besides the connection. The sheets are kept beside the index built
// from them.
struct Contexte {
  std::vector<Fiche> fiches;
  FichesParId par_id;
  ResumesParSujet resumes;
};

// Call it after the test's inserts: it is a snapshot, and rows added later do not reach it. A
// failed read throws in valeur and ends the test here, rather than showing up later as an empty
// section.
Contexte lire_contexte(const BaseMemoire& b) {
  Contexte x;
  x.fiches = b.valeur([](Connexion& c) { return lister_fiches(c, 1); });
  x.par_id = indexer_fiches(x.fiches);
  x.resumes = indexer_resumes(b.valeur([](Connexion& c) { return lire_resumes(c, 1); }));
  return x;
}

}  // namespace

TEST(LiensProches, OrdreInverseDuSquelette) {
  // The backwards order is the story order with every key descending.
  std::string inverse;
  // Only commas outside parentheses separate sort keys. With a depth count, "f(a, b), c" becomes
  // "f(a, b) DESC, c DESC"; without it, DESC would land inside the call.
  int profondeur = 0;
  for (const char c : std::string_view(POSITION_CHAPITRE)) {
    if (c == ',' && profondeur == 0) inverse += " DESC";
    profondeur += c == '(' ? 1 : c == ')' ? -1 : 0;
    inverse += c;
  }
  // No comma follows the last key, so its DESC is added here.
  EXPECT_EQ(inverse + " DESC", POSITION_CHAPITRE_INVERSE);
}

TEST(LiensProches, LiensVus) {
  BaseMemoire b;
  // Link 2 gets its chapter 3 state before its chapter 1 state, so taking the last row written
  // would give "amis" instead of "ennemis jurés".
  b.sql(LIENS);
  b.sql("INSERT INTO relation (id, manga_id, de, vers, nature, ton) VALUES (5, 1, 2, 1, 'frères', 'amour');");
  // Links count in both directions: 5>1 is found through its target. Link 1>2 touches both cited
  // sheets and still comes once.
  const auto liens = b.valeur([](Connexion& c) { return liens_vus(c, {1, 2}); });
  std::vector<std::string> vus;
  for (const auto& l : liens)
    vus.push_back(std::to_string(l.de) + ">" + std::to_string(l.vers) + " " + l.nature + " (" + std::string(l.ton) +
                  (l.rompu ? ", rompu" : "") + ")");
  EXPECT_EQ(vus, (std::vector<std::string>{
                     "1>2 frères (Famille)",
                     "1>4 ennemis jurés (Rivaux, rompu)",  // the state of its last chapter in story order
                     "5>1 maître (Alliés)",                // a blank state nature keeps the link's own
                     "1>6 inconnus (Autre)",
                     "2>1 frères (Amour)",  // the opposite direction stays apart
                 }));
  // Keys match exactly: an empty key, or "Rival" with a capital, falls back to "Autre".
  for (const auto& [cle, libelle] : std::vector<std::pair<std::string, std::string>>{{"allie", "Alliés"},
                                                                                     {"rival", "Rivaux"},
                                                                                     {"amour", "Amour"},
                                                                                     {"famille", "Famille"},
                                                                                     {"mentor", "Maître et élève"},
                                                                                     {"neutre", "Autre"},
                                                                                     {"", "Autre"},
                                                                                     {"Rival", "Autre"}})
    EXPECT_EQ(libelle_ton_lien(cle), libelle) << cle;
}

TEST(LiensProches, Sections) {
  BaseMemoire b;
  b.sql(LIENS);
  const auto x = lire_contexte(b);
  const auto ecrire = [&](std::vector<std::int64_t> citees, std::size_t plafond,
                          std::unordered_set<std::int64_t>& montrees) {
    // This limit is far above the expected text, so only the ceiling passed as plafond can cut it.
    TexteBorne borne{{}, 0, 10000};
    b.valeur(
        [&](Connexion& c) { return sections_liens_proches(c, borne, x.par_id, x.resumes, montrees, citees, plafond); });
    return borne.texte;
  };
  // Rin counts as already shown. The call adds the close characters it writes, hence 4, 5 and 6
  // afterwards; Kai, cited but not in the set, is neither listed as close nor added.
  std::unordered_set<std::int64_t> montrees{1};
  // The three close characters take different paths: Maya has a summary, Sora has none and is
  // described by her canon idea rather than her draft, and Ren's only idea has the status
  // "carnet", which leaves him with nothing written.
  EXPECT_EQ(ecrire({1, 2}, 10000, montrees),
            "\n## Ses liens\n"
            "- Rin → Kai : frères (Famille)\n"
            "- Rin → Maya : ennemis jurés (Rivaux, rompu depuis)\n"
            "- Sora → Rin : maître (Alliés)\n"
            "- Rin → Ren : inconnus (Autre)\n"
            "\n## Les personnages proches\n"
            "- Maya : Maya, la rivale de toujours\n"
            "- Sora : Sora a peur du feu\n"
            "- Ren : (rien d'écrit)\n");
  EXPECT_EQ(montrees, (std::unordered_set<std::int64_t>{1, 4, 5, 6}));

  // The ceiling drops link lines, counted at the end; the dropped links still bring their close characters.
  std::unordered_set<std::int64_t> aucune;
  const std::string entete = "\n## Ses liens\n- Rin → Kai : frères (Famille)\n";
  // The ceiling counts characters. The heading and first link take 48 bytes but 45 characters, as
  // "è" also has a second byte, so 46 leaves one character: too few for the next link. The line
  // counting the rest is written all the same.
  const std::string texte = ecrire({1}, entete.size() - 2, aucune);  // "→" is 3 bytes, one character
  EXPECT_EQ(texte, entete + "(… et 3 autre(s) lien(s))\n");
  EXPECT_TRUE(aucune.empty());

  // No link: neither section.
  std::unordered_set<std::int64_t> rien;
  // Sheet 3 has no link in the fixture.
  EXPECT_EQ(ecrire({3}, 10000, rien), "");
}

TEST(EssentielArcs, MotsDeLAuteur) {
  BaseMemoire b;
  b.sql(R"sql(
INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES
  (1, 1, 'Il a peur du noir', 'auteur', 'brouillon'), (2, 1, 'Il ment', 'auteur', 'canon'),
  (3, 1, 'Il veut voler', 'auteur', 'reserve'), (4, 1, 'Le roi', 'auteur', 'canon'),
  (5, 1, 'Un besoin', 'auteur', 'canon');
INSERT INTO histoire_reponse (id, manga_id, idee_id, etape) VALUES
  (1, 1, 1, 'heros.faiblesse'), (2, 1, 2, 'heros.faiblesse'), (3, 1, 3, 'heros.desir'),
  (4, 1, 4, 'autres.adversaire'), (5, 1, 5, 'heros.besoin');
)sql");
  const auto mots = b.valeur([](Connexion& c) { return essentiel_auteur(c, 1); });
  // Stops the test on a wrong count, before mots[0] and mots[1] are read out of range.
  ASSERT_EQ(mots.size(), 2u);
  // The answer attached last; a reserved idea is not filed; heros.besoin is not a key step.
  EXPECT_EQ(mots[0].titre, "Sa faiblesse");
  EXPECT_EQ(mots[0].texte, "Il ment");
  EXPECT_EQ(mots[1].titre, "L'adversaire");
  // Setting the latest answer's idea aside does not empty the step: the earlier answer, idea 1,
  // takes its place.
  b.sql("UPDATE idee SET statut = 'reserve' WHERE id = 2");
  EXPECT_EQ(b.valeur([](Connexion& c) { return essentiel_auteur(c, 1); })[0].texte, "Il a peur du noir");
}

TEST(EssentielArcs, SectionsEssentielEtArcs) {
  BaseMemoire b;
  b.sql(
      "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'Il ment', 'auteur', 'canon');"
      "INSERT INTO histoire_reponse (manga_id, idee_id, etape) VALUES (1, 1, 'monde.prix');"
      "INSERT INTO resume (manga_id, arc_id, texte) VALUES (1, 3, 'La guerre commence');");
  const auto x = lire_contexte(b);
  const auto arcs = b.valeur([](Connexion& c) { return arcs_avec_chapitres(c, 1); });
  const auto ecrire = [&](std::size_t plafond) {
    TexteBorne borne{{}, 0, 10000};
    b.valeur([&](Connexion& c) { return sections_essentiel_et_arcs(c, 1, borne, arcs, x.resumes, plafond); });
    return borne.texte;
  };
  // Arc deux has no chapter and is listed all the same; the dash and summary appear only for the
  // arc that has one.
  const std::string tout =
      "\n## L'essentiel, dans les mots de l'auteur\n"
      "- Le prix des pouvoirs : Il ment\n"
      "\n## Les arcs (3 en tout)\n"
      "- Arc un (2 chapitres)\n"
      "- Arc deux (0 chapitres)\n"
      "- Arc trois (1 chapitres) — La guerre commence\n";
  EXPECT_EQ(ecrire(10000), tout);
  // The arcs' heading counts every arc even when the list stops early.
  const std::size_t jusqu_au_premier = tout.find("- Arc deux");
  // The cut text is pure ASCII, so a byte offset from find serves as a character count. Five spare
  // characters cannot hold the line of Arc deux; the list ends there, and unlike the links it adds
  // no line counting the rest.
  EXPECT_EQ(ecrire(jusqu_au_premier + 5), tout.substr(0, jusqu_au_premier));
}

TEST(EssentielArcs, AutresNoms) {
  std::vector<Fiche> fiches;
  const auto fiche = [&](std::int64_t id, GenreFiche genre, std::string nom) {
    fiches.push_back(Fiche{id, 1, genre, std::move(nom), StatutIdee::Brouillon});
  };
  fiche(1, GenreFiche::Personnage, "Aki");
  fiche(2, GenreFiche::Personnage, "Ben");
  fiche(3, GenreFiche::Personnage, "Cyd");
  fiche(4, GenreFiche::Univers, "Port");
  // Ben has no entry and ranks as having no idea, after Aki and Cyd with 5 each. Port's 9 would
  // put it first if both genres shared one list.
  const std::unordered_map<std::int64_t, std::size_t> idees{{1, 5}, {3, 5}, {4, 9}};
  const auto ecrire = [&](std::size_t limite, std::unordered_set<std::int64_t> montrees) {
    TexteBorne borne{{}, 0, limite};
    ligne_autres_noms(borne, fiches, idees, montrees);
    return borne.texte;
  };
  // Most ideas first, equal counts in name order; a universe sheet never among the characters.
  EXPECT_EQ(ecrire(1000, {}),
            "\n## Autres personnages (noms seulement) : Aki, Cyd, Ben\n"
            "\n## Autres fiches d'univers (noms seulement) : Port\n");
  // With every sheet already shown, the headings go too.
  EXPECT_EQ(ecrire(1000, {1, 2, 3, 4}), "");
  EXPECT_EQ(ecrire(1000, {3}),
            "\n## Autres personnages (noms seulement) : Aki, Ben\n"
            "\n## Autres fiches d'univers (noms seulement) : Port\n");
  // The room keeps 40 characters free: the names that do not fit are counted.
  const std::string debut = "\n## Autres personnages (noms seulement) : ";  // 42 characters
  // Aki fits exactly: 42 + 3 + 40 = 85. The count of the other two is written in the 40 reserved
  // characters. The universe line would need 47 + 4 + 40 = 91, so it is left out whole.
  EXPECT_EQ(ecrire(42 + 3 + 40, {}), debut + "Aki (… et 2 autres)\n");
  // One character less and not even Aki fits; a heading is never written without a name.
  EXPECT_EQ(ecrire(42 + 2 + 40, {}), "");
}
