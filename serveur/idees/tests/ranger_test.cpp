// Filing a session on a real database: every refusal leaves everything as it was (sheets created
// on the way included), a filing applies every decision and closes the session, and the backup
// copy follows the commit without ever failing the filing.
#include "serveur/idees/ranger_seance.hpp"

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "noyau/journal.hpp"
#include "serveur/idees/tests/idees_outils.hpp"
#include "serveur/sauvegarde/dossier.hpp"

using namespace zarn;
using test::BaseIdees;
using test::lire_json;

namespace {

// Manga m: sheets Rin (character) and Port (world), chapter 1, an open session with the notebook
// a, b, c (a placed on the chapter), an idea r of the session already in the reserve. Manga
// autre: sheet Étranger and its own session with the idea x.
struct Carnet : BaseIdees {
  // The order of these members matters: each initialiser uses ids made above it, and the notes are
  // written as a, b, c, r, so their ids rise in that order.
  std::int64_t m = manga("Essai");
  std::int64_t autre = manga("Autre");
  std::int64_t rin = fiche(m, "Rin");
  std::int64_t port = fiche(m, "Port", "univers");
  std::int64_t etranger = fiche(autre, "Étranger");
  std::int64_t chapitre_1 = chapitre(arc(m, 1), 1);
  std::int64_t s = seance(m);
  std::int64_t a = note(m, s, "a");
  std::int64_t b = note(m, s, "b");
  std::int64_t c = note(m, s, "c");
  // Starts as an ordinary note; the constructor then changes its status. Filing it through the
  // real operation would close the session the tests need open.
  std::int64_t r = note(m, s, "r");
  std::int64_t s_autre = seance(autre);
  std::int64_t x = note(autre, s_autre, "x");

  Carnet() {
    sql("UPDATE idee SET statut = 'reserve' WHERE id = " + std::to_string(r));
    // Gives a discard something to remove from idee_place, and a refused filing something it must
    // leave there.
    placer(a, "chapitre_id", chapitre_1);
  }

  // Everything a filing may change.
  std::string etat() const {
    // Folds the four tables into one text so that a test can compare before and after with a
    // single equality. The ifnull calls matter: in SQL, joining a NULL gives NULL, and
    // group_concat skips it, so an idea without a sheet would vanish from the text.
    return ligne(
        "SELECT (SELECT group_concat(id || ':' || statut || ':' || ifnull(fiche_id, '-'), ' ') FROM idee), "
        "(SELECT group_concat(id || ':' || etat || ':' || ifnull(fermee_le, '-'), ' ') FROM seance), "
        "(SELECT group_concat(nom, ' ') FROM fiche), (SELECT count(*) FROM idee_place)");
  }

  // Goes through the JSON reader and then the real filing. A body that cannot be read throws, so a
  // slip in a test's JSON cannot pass for a refusal by the filing.
  Resultat<SeanceRangee> ranger(std::int64_t manga, std::int64_t seance, const std::string& corps,
                                const std::optional<std::filesystem::path>& dossier = {}) const {
    auto decisions = lire_decisions(lire_json(corps));
    if (!decisions) throw std::runtime_error(decisions.error());
    return ranger_seance_et_copier(base, manga, seance, *decisions, dossier);
  }

  // {"idee_id": id, "rangement": rangement}
  static std::string d(std::int64_t id, const std::string& rangement) {
    // `rangement` is pasted in as raw JSON, so it must already be a complete value such as RESERVE
    // or the result of fiche_().
    return R"({"idee_id":)" + std::to_string(id) + R"(,"rangement":)" + rangement + "}";
  }
  // The trailing underscore keeps the inherited fiche(), which creates the sheets above, from
  // being hidden.
  static std::string fiche_(std::int64_t id) { return R"({"vers":"fiche","fiche_id":)" + std::to_string(id) + "}"; }
  // The name is inserted without escaping: no quotes or backslashes in it.
  static std::string nouvelle(const std::string& nom) {
    return R"({"vers":"nouvelle_fiche","genre":"personnage","nom":")" + nom + R"("})";
  }
};

using C = Carnet;

const std::string RESERVE = R"({"vers":"reserve"})";
const std::string ECARTER = R"({"vers":"ecarter"})";

// A size above 1 means something already follows the bracket, so a comma is due. Two items x and y
// give [x,y], and no item gives [].
std::string liste(std::initializer_list<std::string> decisions) {
  std::string s = "[";
  for (const auto& d : decisions) s += (s.size() > 1 ? "," : "") + d;
  return s + "]";
}

TEST(Rangement, ToutOuRien) {
  const struct {
    const char* nom;
    // Functions and not plain strings, because the ids exist only once the row's own Carnet has
    // been built.
    std::function<std::string(const C&)> corps;
    std::function<Erreur(const C&)> erreur;
    bool autre_seance = false;
  } cas[] = {
      {"deux décisions pour une idée",
       [](const C& k) {
         // Every idea is covered, so the second decision for a is the only fault.
         return liste({C::d(k.a, RESERVE), C::d(k.b, RESERVE), C::d(k.a, RESERVE), C::d(k.c, RESERVE)});
       },
       [](const C&) { return Erreur::refuse("Une idée a reçu deux décisions."); }},
      {"une idée sans décision",
       [](const C& k) {
         // Only b is left out, and the message must name it.
         return liste({C::d(k.c, RESERVE), C::d(k.a, RESERVE)});
       },
       [](const C& k) { return Erreur::refuse("L'idée " + std::to_string(k.b) + " n'a pas encore de décision."); }},
      {"aucune décision", [](const C&) { return std::string("[]"); },
       [](const C& k) { return Erreur::refuse("L'idée " + std::to_string(k.a) + " n'a pas encore de décision."); }},
      {"une idée d'une autre séance",
       [](const C& k) {
         // The three notes of the session are all decided, which leaves x, from the other manga's
         // session, as the only reason to refuse.
         return liste({C::d(k.a, ECARTER), C::d(k.b, RESERVE), C::d(k.c, RESERVE), C::d(k.x, ECARTER)});
       },
       [](const C& k) {
         return Erreur::refuse("L'idée " + std::to_string(k.x) + " n'est pas dans le carnet de cette séance.");
       }},
      {"une idée déjà rangée",
       [](const C& k) {
         // r does belong to this session, but its status is already reserve, so it no longer
         // counts as part of the notebook.
         return liste({C::d(k.r, RESERVE), C::d(k.a, RESERVE), C::d(k.b, RESERVE), C::d(k.c, RESERVE)});
       },
       [](const C& k) {
         return Erreur::refuse("L'idée " + std::to_string(k.r) + " n'est pas dans le carnet de cette séance.");
       }},
      {"une idée qui n'existe pas",
       [](const C& k) {
         return liste({C::d(k.a, RESERVE), C::d(k.b, RESERVE), C::d(k.c, RESERVE), C::d(999, RESERVE)});
       },
       [](const C&) { return Erreur::refuse("L'idée 999 n'est pas dans le carnet de cette séance."); }},
      {"la fiche d'un autre manga",
       [](const C& k) {
         // The discard of a comes before the bad sheet in the list, so the comparison of states
         // also shows that a keeps its status and its place on the chapter.
         return liste({C::d(k.a, ECARTER), C::d(k.b, C::fiche_(k.etranger)), C::d(k.c, RESERVE)});
       },
       [](const C&) { return Erreur::introuvable(); }},
      {"une nouvelle fiche puis un refus",
       [](const C& k) {
         // The first decision asks for a new sheet and the second for the same name in lower case;
         // the third then fails on an unknown sheet. The list of sheet names in etat() would
         // reveal a Kai left behind.
         return liste({C::d(k.a, C::nouvelle("Kai")), C::d(k.b, C::nouvelle("kai")), C::d(k.c, C::fiche_(999))});
       },
       [](const C&) { return Erreur::introuvable(); }},
      {"une nouvelle fiche sans nom",
       [](const C& k) {
         // A name made of one space counts as empty. The valid Kai before it must not survive
         // either.
         return liste({C::d(k.a, C::nouvelle("Kai")), C::d(k.b, C::nouvelle(" ")), C::d(k.c, RESERVE)});
       },
       [](const C&) { return Erreur::refuse("Le nom de la fiche est vide."); }},
      {"la séance d'un autre manga", [](const C& k) { return liste({C::d(k.x, RESERVE)}); },
       [](const C&) {
         return Erreur::refuse(CODE_SEANCE_PAS_OUVERTE, "Cette séance n'est pas ouverte pour ce manga.");
       },
       true},
  };
  for (const auto& cas_ : cas) {
    SCOPED_TRACE(cas_.nom);
    // A fresh database for each row, so no row depends on what an earlier one left.
    Carnet k;
    const auto avant = k.etat();
    // The manga is k.m in every row; only the last row pairs it with the other manga's session.
    auto r = k.ranger(k.m, cas_.autre_seance ? k.s_autre : k.s, cas_.corps(k));
    ASSERT_FALSE(r.has_value()) << r->rangees;
    EXPECT_EQ(r.error(), cas_.erreur(k));
    EXPECT_EQ(k.etat(), avant);
  }
}

TEST(Rangement, ChaqueChoixEtLaFermeture) {
  Carnet k;
  const auto d = k.note(k.m, k.s, "d");
  const auto e = k.note(k.m, k.s, "e");
  // With a placed by the constructor, all three ideas now sit on the chapter, so the later check
  // can tell which filing choice removes a place.
  k.placer(k.b, "chapitre_id", k.chapitre_1);
  k.placer(k.c, "chapitre_id", k.chapitre_1);
  // Out of id order: applied in the order given.
  auto n = k.ranger(k.m, k.s,
                    liste({C::d(e, C::nouvelle("KAI")), C::d(k.a, ECARTER), C::d(k.b, C::fiche_(k.port)),
                           C::d(k.c, RESERVE), C::d(d, C::nouvelle(" kai "))}));
  ASSERT_TRUE(n.has_value()) << debug_erreur(n.error());
  EXPECT_EQ(n->rangees, 5u);
  // The decision for e comes first in the list, so its spelling names the sheet. Were decisions
  // applied by id, d would come first and this query for KAI would find nothing.
  const auto kai = k.entier("SELECT id FROM fiche WHERE nom = 'KAI'");
  // Rin, Port and Étranger make three, and KAI is the fourth: " kai " matches it once case and
  // outer spaces are set aside.
  EXPECT_EQ(k.entier("SELECT count(*) FROM fiche"), 4);  // one new sheet, found again by the second decision
  // The columns come back joined by "|", with "-" for no sheet. The session id is included because
  // a filed idea must keep the session it came from.
  const auto statut = [&](std::int64_t id) {
    return k.ligne("SELECT statut, ifnull(fiche_id, '-'), seance_id FROM idee WHERE id = " + std::to_string(id));
  };
  const auto s = std::to_string(k.s);
  EXPECT_EQ(statut(k.a), "ecarte|-|" + s);
  EXPECT_EQ(statut(k.b), "brouillon|" + std::to_string(k.port) + "|" + s);
  EXPECT_EQ(statut(k.c), "reserve|-|" + s);
  EXPECT_EQ(statut(d), "brouillon|" + std::to_string(kai) + "|" + s);
  EXPECT_EQ(statut(e), "brouillon|" + std::to_string(kai) + "|" + s);
  // Only the discarded idea leaves the story map.
  EXPECT_EQ(k.ligne("SELECT group_concat(idee_id) FROM idee_place"), std::to_string(k.b) + "," + std::to_string(k.c));
  // The closing time changes on each run, so GLOB checks only its shape, a date, a T and a final
  // Z, and yields 1 on a match.
  EXPECT_EQ(
      k.ligne("SELECT etat, fermee_le GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*Z' FROM seance WHERE id = " +
              s),
      "fermee|1");
  // The other manga's session is untouched; the next opening is a new, empty session.
  EXPECT_EQ(k.ligne("SELECT etat FROM seance WHERE id = " + std::to_string(k.s_autre)), "ouverte");
  // Opening returns the current session when there is one, so a different id shows that the closed
  // session was not picked up again.
  auto nouvelle = BaseIdees::valeur(k.faire([&](Connexion& c) { return ouvrir_seance(c, k.m); }));
  EXPECT_NE(nouvelle.seance.id, k.s);
  EXPECT_TRUE(nouvelle.idees.empty());
  // A closed session cannot be filed again.
  EXPECT_EQ(k.ranger(k.m, k.s, "[]").error(),
            Erreur::refuse(CODE_SEANCE_PAS_OUVERTE, "Cette séance n'est pas ouverte pour ce manga."));
}

TEST(Rangement, CarnetVideEtListeVide) {
  BaseIdees b;
  const auto m = b.manga("Vide");
  const auto s = b.seance(m);
  test::RepertoireTemporaire dossier;
  // The decisions are passed directly, without the JSON reader. An empty list is accepted here
  // because the notebook is empty; with notes waiting, the same list is refused for the first
  // undecided idea.
  auto n = ranger_seance_et_copier(b.base, m, s, {}, dossier.chemin());
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->rangees, 0u);
  EXPECT_EQ(n->sauvegarde_impossible, std::nullopt);
  EXPECT_EQ(b.ligne("SELECT etat FROM seance"), "fermee");
  // Closing an empty session still makes a copy.
  EXPECT_EQ(sauvegarde::lister_sauvegardes(dossier.chemin())->size(), 1u);
}

// The copy holds the filing; a copy that fails is logged and told, and the filing stands; no folder,
// no copy.
TEST(Rangement, CopieApresLeCommit) {
  {
    Carnet k;
    test::RepertoireTemporaire dossier;
    auto n = k.ranger(k.m, k.s, liste({C::d(k.a, RESERVE), C::d(k.b, RESERVE), C::d(k.c, RESERVE)}), dossier.chemin());
    ASSERT_TRUE(n.has_value());
    auto copies = sauvegarde::lister_sauvegardes(dossier.chemin());
    ASSERT_TRUE(copies.has_value());
    ASSERT_EQ(copies->size(), 1u);
    // Opens the copy as a database of its own. It can read "fermee" there only if the copy was
    // taken after the filing was written.
    SQLite::Database copie(copies->front().string());
    EXPECT_EQ(copie.execAndGet("SELECT etat FROM seance WHERE id = " + std::to_string(k.s)).getString(), "fermee");
  }
  {
    Carnet k;
    test::RepertoireTemporaire dossier;
    const auto fichier = dossier.chemin() / "fichier";
    // Puts a regular file where a folder would be needed, so "fichier/copies" cannot be created
    // and the copy has to fail. The temporary stream closes at the end of the statement, before
    // the filing starts.
    std::ofstream(fichier) << "pas un dossier";
    // Must be alive before the filing runs, so that it catches what the filing logs.
    journal::Capture capture;
    auto n =
        k.ranger(k.m, k.s, liste({C::d(k.a, RESERVE), C::d(k.b, RESERVE), C::d(k.c, RESERVE)}), fichier / "copies");
    ASSERT_TRUE(n.has_value()) << debug_erreur(n.error());
    EXPECT_EQ(n->rangees, 3u);
    // The caller is told too, in the words of the log.
    ASSERT_TRUE(n->sauvegarde_impossible);
    EXPECT_FALSE(n->sauvegarde_impossible->empty());
    EXPECT_EQ(k.ligne("SELECT etat FROM seance WHERE id = " + std::to_string(k.s)), "fermee");
    // Searches the captured events for one at level Error whose "erreur" field equals the text
    // returned to the caller; other events are ignored.
    bool journalise = false;
    for (const auto& e : capture.evenements())
      if (e.message == "sauvegarde impossible" && e.niveau == journal::Niveau::Error)
        for (const auto& [nom, valeur] : e.champs)
          journalise = journalise || (nom == "erreur" && valeur == *n->sauvegarde_impossible);
    EXPECT_TRUE(journalise);
  }
  {
    Carnet k;
    auto n = k.ranger(k.m, k.s, liste({C::d(k.a, RESERVE), C::d(k.b, RESERVE), C::d(k.c, RESERVE)}));
    ASSERT_TRUE(n.has_value());
    // Without a folder argument, the filing must not fall back on one of its own under the data
    // directory.
    EXPECT_FALSE(std::filesystem::exists(k.donnees.chemin() / "sauvegardes"));
  }
}

// Body readers: the array of decisions, each an object or a pair.
TEST(LireDecisions, Formes) {
  // The first decision is an object with an extra key, which is ignored. The second is a pair, and
  // its rangement is a pair too: ["fiche",2] means sheet 2.
  auto lues = lire_decisions(lire_json(R"([{"idee_id":3,"rangement":{"vers":"reserve"},"note":1},[4,["fiche",2]]])"));
  ASSERT_TRUE(lues.has_value()) << lues.error();
  // Must stop the test on a wrong size, since both elements are indexed below.
  ASSERT_EQ(lues->size(), 2u);
  EXPECT_EQ((*lues)[0].idee_id, 3);
  EXPECT_EQ((*lues)[0].rangement.vers, Vers::Reserve);
  EXPECT_EQ((*lues)[1].idee_id, 4);
  EXPECT_EQ((*lues)[1].rangement.fiche_id, 2);
  // Each body breaks one rule: not an array, no rangement, no idee_id, an id given as a string, a
  // capital in the choice, a pair with a third element, and an entry that is neither object nor
  // pair.
  for (const char* corps :
       {R"({"idee_id":3,"rangement":{"vers":"reserve"}})", R"([{"idee_id":3}])",
        R"([{"rangement":{"vers":"reserve"}}])", R"([{"idee_id":"3","rangement":{"vers":"reserve"}}])",
        R"([{"idee_id":3,"rangement":{"vers":"Reserve"}}])", R"([[3,{"vers":"reserve"},1]])", R"([7])"})
    EXPECT_FALSE(lire_decisions(lire_json(corps)).has_value()) << corps;
}

}  // namespace
