// The guided path on a real database: the view (gauges, open steps, chapters, filed ideas), and
// its writes (attach, detach, typed answers), each all or nothing.
#include "serveur/parcours/vue.hpp"

#include <cctype>

#include <gtest/gtest.h>

#include "kit_test/compteur_requetes.hpp"
#include "serveur/idees/tests/idees_outils.hpp"
#include "serveur/parcours/reponses.hpp"

using namespace zarn;
using test::BaseIdees;

namespace {

// One letter per step, chapters apart: v, c, s for the gauge, in capitals when the step is open.
std::string etapes(const std::vector<ChapitreParcours>& chapitres) {
  std::string s;
  for (const auto& ch : chapitres) {
    if (!s.empty()) s += ' ';
    for (const auto& e : ch.etapes) {
      // The enum value indexes the string, so the gauges must stay numbered 0 to 2 in the order
      // empty, started, solid. A started step that is open gives 'C'.
      const char g = "vcs"[static_cast<int>(e.jauge)];
      s += e.ouverte ? static_cast<char>(std::toupper(g)) : g;
    }
  }
  return s;
}

// Per chapter: "o" or "-" for open, "f" or "." for done.
std::string chapitres(const std::vector<ChapitreParcours>& chapitres) {
  // Two characters per chapter with no separator: "ofo.-.-.-." reads as "of", "o.", "-.", "-.",
  // "-.".
  std::string s;
  for (const auto& ch : chapitres) s += std::string(ch.ouvert ? "o" : "-") + (ch.fait ? "f" : ".");
  return s;
}
std::string etapes(const VueParcours& vue) { return etapes(vue.chapitres); }
std::string chapitres(const VueParcours& vue) { return chapitres(vue.chapitres); }

// A fresh database with two projects and one sheet in each. Members are initialised in declaration
// order, so m and autre must stay above the sheets that use them. The sheets get ids 1 and 2 in
// that order, and OrdreDesRefus relies on these numbers.
struct Parcours : BaseIdees {
  std::int64_t m = manga("Essai");
  std::int64_t autre = manga("Autre");
  std::int64_t rin = fiche(m, "Rin");
  std::int64_t ailleurs = fiche(autre, "Ailleurs");

  VueParcours vue() const {
    return valeur(faire([&](Connexion& c) { return charger_parcours(c, m); }));
  }
  // The dashboard's reading: each step with its newest answer alone.
  std::vector<ChapitreParcours> resume() const {
    return valeur(faire([&](Connexion& c) { return chapitres_parcours(c, m); }));
  }
  // Each call inserts a new idea, a draft filed under Rin, which is what rattacher demands of an
  // idea.
  std::int64_t rangee(const std::string& texte = "rangée") const { return idee(m, texte, "brouillon", rin); }
  // What a write may change.
  std::string etat() const {
    // One line of text to compare before and after a refused write. Links are spelled out with
    // their question, '-' standing for NULL, so a changed link shows as well as an added one;
    // ideas and sheets are only counted.
    return ligne(
        "SELECT (SELECT count(*) FROM idee), (SELECT count(*) FROM fiche), "
        "(SELECT group_concat(idee_id || ':' || etape || ':' || ifnull(question, '-'), ' ') FROM histoire_reponse)");
  }
  Resultat<VueParcours> repondre(const std::string& etape, std::optional<std::uint64_t> question,
                                 const std::string& texte, Rangement rangement, std::int64_t manga = 0) const {
    // A manga of 0 stands for the fixture's own project; another value, such as 999, is passed
    // through as it is.
    return faire([&](Connexion& c) {
      return repondre_etape(c, manga ? manga : m, NouvelleReponseParcours{etape, question, texte, rangement});
    });
  }
  Resultat<VueParcours> attacher(std::int64_t idee, const std::string& etape) const {
    return faire([&](Connexion& c) { return rattacher(c, m, Rattachement{idee, etape}); });
  }
  // The trailing underscore matters: a member named detacher would hide the free function called
  // in the lambda.
  Resultat<VueParcours> detacher_(std::int64_t idee, const std::string& etape) const {
    return faire([&](Connexion& c) { return detacher(c, m, Rattachement{idee, etape}); });
  }
};

// The two empty members, genre and name, belong to the new-sheet choice and are not read for an
// existing sheet.
Rangement dans_fiche(std::int64_t id) { return Rangement{Vers::Fiche, id, {}, {}}; }
Rangement nouvelle_fiche(const std::string& nom) {
  return Rangement{Vers::NouvelleFiche, 0, GenreFiche::Personnage, nom};
}

// The rows pin the opening rule. A step is open when it is the first, when the step before it has
// an answer, even across chapters, or when it has an answer itself. With heros.besoin alone the
// first chapter reads "VCV": first step, answered step, step after an answer. A chapter opens with
// its first step and is done once all its steps have an answer. The gauge is empty at 0, started
// at 1 and solid from 2 answers on.
TEST(VueParcoursTest, OuverturesEtJauges) {
  const struct {
    const char* nom;
    std::vector<const char*> reponses;  // one kept idea per entry, on that step
    const char* etapes;
    const char* chapitres;
    unsigned faits;
  } cas[] = {
      {"sans réponse", {}, "Vvv vvv vvv vvvv vv", "o.-.-.-.-.", 0},
      {"une réponse", {"heros.faiblesse"}, "CVv vvv vvv vvvv vv", "o.-.-.-.-.", 0},
      {"deux idées sur une étape", {"heros.faiblesse", "heros.faiblesse"}, "SVv vvv vvv vvvv vv", "o.-.-.-.-.", 0},
      {"trois idées",
       {"heros.faiblesse", "heros.faiblesse", "heros.faiblesse"},
       "SVv vvv vvv vvvv vv",
       "o.-.-.-.-.",
       0},
      {"le chapitre 1 fait",
       {"heros.faiblesse", "heros.besoin", "heros.desir"},
       "CCC Vvv vvv vvvv vv",
       "ofo.-.-.-.",
       1},
      {"seulement le besoin", {"heros.besoin"}, "VCV vvv vvv vvvv vv", "o.-.-.-.-.", 0},
      {"le désir ouvre le chapitre 2", {"heros.desir"}, "VvC Vvv vvv vvvv vv", "o.o.-.-.-.", 0},
      {"hors d'ordre", {"monde.prix", "decoupage.rythme"}, "Vvv vvv vvC Vvvv vC", "o.-.-.o.-.", 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Parcours b;
    // A new idea for each entry, since one idea counts once per step. The links go in through the
    // fixture's helper because rattacher would refuse a closed step such as monde.prix.
    for (const char* etape : c.reponses) b.reponse(b.m, b.rangee(), etape);
    const auto vue = b.vue();
    EXPECT_EQ(etapes(vue), c.etapes);
    EXPECT_EQ(chapitres(vue), c.chapitres);
    EXPECT_EQ(vue.faits, c.faits);
    // The short reading carries one answer per step at most, yet its gauges must reflect the full
    // count: three ideas on heros.faiblesse still give 'S'.
    const auto resume = b.resume();
    EXPECT_EQ(etapes(resume), c.etapes);
    EXPECT_EQ(chapitres(resume), c.chapitres);
    EXPECT_EQ(chapitres_faits(resume), c.faits);
  }
}

// Four ideas follow different fates once linked: one loses its sheet, one is linked to two steps,
// one moves to the reserve and one belongs to another project. Only the last two must be absent
// from the view.
TEST(VueParcoursTest, ReponsesMontrees) {
  Parcours b;
  const auto sans_fiche = b.rangee("perdra sa fiche");
  const auto partagee = b.rangee("deux étapes");
  const auto en_reserve = b.rangee("ira en réserve");
  b.reponse(b.m, sans_fiche, "heros.faiblesse");
  b.reponse(b.m, partagee, "heros.faiblesse");
  b.reponse(b.m, partagee, "heros.besoin");
  b.reponse(b.m, en_reserve, "heros.besoin");
  // Written straight to the table, past the index check of repondre_etape. heros.besoin has
  // questions 0 and 1 only, so this shows that the view returns the stored index as it is.
  b.sql("UPDATE histoire_reponse SET question = 2 WHERE idee_id = " + std::to_string(partagee) +
        " AND etape = 'heros.besoin'");
  // The status stays a draft, so the idea still counts as an answer and is shown with no sheet
  // name.
  b.sql("UPDATE idee SET fiche_id = NULL WHERE id = " + std::to_string(sans_fiche));
  b.sql("UPDATE idee SET statut = 'reserve', fiche_id = NULL WHERE id = " + std::to_string(en_reserve));
  // Linked to heros.desir, which must still read as empty in the first project: links are read per
  // project.
  b.reponse(b.autre, b.idee(b.autre, "ailleurs", "brouillon", b.ailleurs), "heros.desir");
  const auto vue = b.vue();
  // Two answers remain on heros.faiblesse and one on heros.besoin, and that one opens heros.desir.
  EXPECT_EQ(etapes(vue), "SCV vvv vvv vvvv vv");  // the reserve idea no longer counts
  const auto& faiblesse = vue.chapitres[0].etapes[0].reponses;
  ASSERT_EQ(faiblesse.size(), 2u);
  EXPECT_EQ(faiblesse[0].idee.id, sans_fiche);
  EXPECT_EQ(faiblesse[0].fiche, std::nullopt);
  EXPECT_EQ(faiblesse[0].question, std::nullopt);
  EXPECT_EQ(faiblesse[1].fiche, "Rin");
  const auto& besoin = vue.chapitres[0].etapes[1].reponses;
  ASSERT_EQ(besoin.size(), 1u);
  EXPECT_EQ(besoin[0].idee.id, partagee);
  EXPECT_EQ(besoin[0].question, 2u);
  EXPECT_EQ(vue.manga.titre, "Essai");
  ASSERT_EQ(vue.fiches.size(), 1u);
  EXPECT_EQ(vue.fiches[0].nom, "Rin");
  // The dashboard's reading keeps each step's newest kept answer, as the whole view has it last.
  const auto resume = b.resume();
  EXPECT_EQ(etapes(resume), etapes(vue));
  for (std::size_t k = 0; k < vue.chapitres.size(); ++k)
    for (std::size_t e = 0; e < vue.chapitres[k].etapes.size(); ++e) {
      const auto& toutes = vue.chapitres[k].etapes[e].reponses;
      const auto& derniere = resume[k].etapes[e].reponses;
      // One answer is expected where the whole view has some and none where it has none, so an
      // empty step must not borrow a neighbour's answer.
      ASSERT_EQ(derniere.size(), toutes.empty() ? 0u : 1u);
      if (!toutes.empty()) {
        // Comparing the JSON covers the idea, the question and the sheet name at once.
        EXPECT_EQ(texte_json(derniere.back()), texte_json(toutes.back()));
      }
    }
}

TEST(VueParcoursTest, TrenteRangeesLesPlusRecentes) {
  Parcours b;
  for (int i = 1; i <= 45; ++i) b.rangee("rangée " + std::to_string(i));
  // These two are inserted last and would come out as the newest if the status or the sheet were
  // ignored.
  b.idee(b.m, "en réserve", "reserve", b.rin);
  b.idee(b.m, "sans fiche", "brouillon");
  const auto vue = b.vue();
  ASSERT_EQ(vue.rangees.size(), 30u);
  // The 30 newest of 45 are 16 to 45, and the list runs from the oldest of them to the newest.
  EXPECT_EQ(vue.rangees.front().texte, "rangée 16");
  EXPECT_EQ(vue.rangees.back().texte, "rangée 45");

  Parcours vide;
  EXPECT_TRUE(vide.vue().rangees.empty());
  EXPECT_EQ(vide.faire([&](Connexion& c) { return charger_parcours(c, 999); }).error(), Erreur::introuvable());
}

// The same statements whatever the number of answers and sheets: no query per step or answer.
TEST(VueParcoursTest, NombreFixeDeRequetes) {
  Parcours b;
  const auto compter = [&] {
    return BaseIdees::valeur(b.faire([&](Connexion& c) {
      // The counter watches this connection and is read after the load, so its number covers what
      // charger_parcours ran.
      test::CompteurRequetes n(c);
      BaseIdees::valeur(charger_parcours(c, b.m));
      return n.nombre();
    }));
  };
  // The project without answers gives the reference count.
  const auto vide = compter();
  // Twelve answers over four steps in three chapters, then a second sheet: one extra query per
  // step, answer or sheet would raise the count.
  for (const char* etape : {"heros.faiblesse", "heros.besoin", "monde.prix", "decoupage.rythme"})
    for (int i = 0; i < 3; ++i) b.reponse(b.m, b.rangee(), etape);
  b.fiche(b.m, "Kai");
  EXPECT_EQ(compter(), vide);
}

// One link goes through its whole life. Attaching to heros.faiblesse opens heros.besoin ("CVv")
// and detaching closes it again ("Vvv"), because openness is worked out from the links at each
// load and not stored.
TEST(Rattachements, AttacherRattacherDetacher) {
  Parcours b;
  const auto idee = b.rangee();
  auto vue = b.attacher(idee, "heros.faiblesse");
  ASSERT_TRUE(vue.has_value()) << debug_erreur(vue.error());
  EXPECT_EQ(etapes(*vue), "CVv vvv vvv vvvv vv");
  EXPECT_EQ(vue->chapitres[0].etapes[0].reponses[0].question, std::nullopt);
  EXPECT_EQ(vue->chapitres[0].etapes[0].reponses[0].fiche, "Rin");
  // Again: the same view, no second link.
  EXPECT_EQ(texte_json(*b.attacher(idee, "heros.faiblesse")), texte_json(*vue));
  EXPECT_EQ(b.entier("SELECT count(*) FROM histoire_reponse"), 1);
  // A link typed with a question keeps it.
  b.sql("UPDATE histoire_reponse SET question = 1");
  // rattacher passes no question, so an upsert that overwrote the row would turn the 1 into NULL
  // here.
  EXPECT_EQ(b.attacher(idee, "heros.faiblesse")->chapitres[0].etapes[0].reponses[0].question, 1u);

  auto apres = b.detacher_(idee, "heros.faiblesse");
  ASSERT_TRUE(apres.has_value());
  EXPECT_EQ(etapes(*apres), "Vvv vvv vvv vvvv vv");
  // The row is already gone, so the DELETE touches nothing and the call reports not found instead
  // of succeeding silently.
  EXPECT_EQ(b.detacher_(idee, "heros.faiblesse").error(), Erreur::introuvable());
  // A link whose idea left the sheets is still removed, though the view does not show it.
  b.attacher(idee, "heros.faiblesse");
  b.sql("UPDATE idee SET statut = 'reserve'");
  // The DELETE looks only at the link table, so the idea's new status does not matter.
  ASSERT_TRUE(b.detacher_(idee, "heros.faiblesse").has_value());
  EXPECT_EQ(b.entier("SELECT count(*) FROM histoire_reponse"), 0);
  // An unknown step gives not found and not the message about steps, since detaching does not look
  // the key up.
  EXPECT_EQ(b.detacher_(idee, "pas.une.etape").error(), Erreur::introuvable());
}

TEST(Rattachements, Refus) {
  Parcours b;
  const auto rangee = b.rangee();
  const auto s = b.seance(b.m);
  // Each row breaks one condition of rattacher. "heros.Faiblesse" shows that keys are compared
  // with their case, and the reserve idea does have a sheet, so its status alone refuses it.
  const struct {
    const char* nom;
    std::int64_t idee;
    const char* etape;
    Erreur erreur;
  } cas[] = {
      {"étape inconnue", rangee, "heros.Faiblesse", Erreur::refuse("Cette étape n'existe pas.")},
      {"étape fermée", rangee, "heros.desir",
       Erreur::refuse("Cette étape n'est pas encore ouverte. Commence par celle d'avant.")},
      {"idée du carnet", b.note(b.m, s, "carnet"), "heros.faiblesse",
       Erreur::refuse("Cette idée n'est pas rangée dans une fiche de ce manga.")},
      {"idée en réserve", b.idee(b.m, "réserve", "reserve", b.rin), "heros.faiblesse",
       Erreur::refuse("Cette idée n'est pas rangée dans une fiche de ce manga.")},
      {"idée sans fiche", b.idee(b.m, "libre"), "heros.faiblesse",
       Erreur::refuse("Cette idée n'est pas rangée dans une fiche de ce manga.")},
      {"idée d'un autre manga", b.idee(b.autre, "ailleurs", "brouillon", b.ailleurs), "heros.faiblesse",
       Erreur::refuse("Cette idée n'est pas rangée dans une fiche de ce manga.")},
      {"idée inconnue", 999, "heros.faiblesse",
       Erreur::refuse("Cette idée n'est pas rangée dans une fiche de ce manga.")},
  };
  // Taken after the table is built, because building its rows inserts ideas.
  const auto avant = b.etat();
  for (const auto& c : cas) {
    EXPECT_EQ(b.attacher(c.idee, c.etape).error(), c.erreur) << c.nom;
    EXPECT_EQ(b.etat(), avant) << c.nom;
  }
  // A wrong key is told even for a project that does not exist.
  EXPECT_EQ(b.faire([&](Connexion& c) {
               return rattacher(c, 999, Rattachement{rangee, "x"});
             }).error(),
            Erreur::refuse("Cette étape n'existe pas."));
  // With a valid key the check goes on to load the path, and there the missing project is found.
  EXPECT_EQ(b.faire([&](Connexion& c) {
               return rattacher(c, 999, Rattachement{rangee, "heros.besoin"});
             }).error(),
            Erreur::introuvable());
}

// Three answers in a row, each relying on the state left by the one before: heros.besoin accepts
// the last one only because heros.faiblesse has been answered.
TEST(ReponsesTapees, RangeeDansSaFiche) {
  Parcours b;
  auto vue = b.repondre("heros.faiblesse", 0, "  Il a peur du noir. ", dans_fiche(b.rin));
  ASSERT_TRUE(vue.has_value()) << debug_erreur(vue.error());
  EXPECT_EQ(etapes(*vue), "CVv vvv vvv vvvv vv");
  const auto& r = vue->chapitres[0].etapes[0].reponses.at(0);
  // Question 0 must come back as 0 and not be taken for no question.
  EXPECT_EQ(r.question, 0u);
  EXPECT_EQ(r.fiche, "Rin");
  // The outer blanks survive, as trimming is used only to detect an empty answer.
  EXPECT_EQ(r.idee.texte, "  Il a peur du noir. ");
  // The query needs no WHERE: this answer's idea is the only one in the database so far. The last
  // column shows that it belongs to no session.
  EXPECT_EQ(b.ligne("SELECT origine, statut, valide_par_auteur, fiche_id, ifnull(seance_id, '-') FROM idee"),
            "auteur|brouillon|1|" + std::to_string(b.rin) + "|-");
  // The answer is also an ordinary filed idea, so it joins the recently filed ones.
  ASSERT_EQ(vue->rangees.size(), 1u);
  // A second answer to the same question, without a question, into a sheet found by name.
  vue = b.repondre("heros.faiblesse", std::nullopt, "Et du vide.", nouvelle_fiche(" rIN "));
  ASSERT_TRUE(vue.has_value());
  EXPECT_EQ(etapes(*vue), "SVv vvv vvv vvvv vv");
  EXPECT_EQ(vue->chapitres[0].etapes[0].reponses.at(1).question, std::nullopt);
  // " rIN " found the existing Rin despite its case and outer blanks, so no second sheet was made.
  EXPECT_EQ(vue->fiches.size(), 1u);
  // A new name: the sheet is in the view that answers.
  vue = b.repondre("heros.besoin", 1, "Être aimé.", nouvelle_fiche("Kai"));
  ASSERT_TRUE(vue.has_value());
  EXPECT_EQ(vue->fiches.size(), 2u);
  EXPECT_EQ(vue->chapitres[0].etapes[1].reponses.at(0).fiche, "Kai");
}

// Checks in order: blank text, step, question, filing choice; nothing stays of a refused answer,
// not even the sheet it created.
TEST(ReponsesTapees, OrdreDesRefus) {
  Parcours b;
  const auto reserve = Rangement{Vers::Reserve, 0, {}, {}};
  const Erreur fermee = Erreur::refuse("Cette étape n'est pas encore ouverte. Commence par celle d'avant.");
  // Most rows also carry faults that later checks would catch, so the expected error proves which
  // check comes first. The first row has blank text, an unknown step, question 9, the reserve and
  // a missing project, and must report the blank text. The largest unsigned value would become -1
  // if it were cast before the bounds check.
  const struct {
    const char* nom;
    const char* etape;
    std::optional<std::uint64_t> question;
    const char* texte;
    Rangement rangement;
    std::int64_t manga;
    Erreur erreur;
  } cas[] = {
      {"texte blanc d'abord", "pas.une.etape", 9, " \n ", reserve, 999, Erreur::refuse("Ta réponse est vide.")},
      {"étape inconnue", "pas.une.etape", 9, "x", reserve, 999, Erreur::refuse("Cette étape n'existe pas.")},
      {"manga absent", "heros.faiblesse", 9, "x", reserve, 999, Erreur::introuvable()},
      {"étape fermée", "heros.desir", 9, "x", reserve, 0, fermee},
      {"question de trop", "heros.besoin", 2, "x", reserve, 0, Erreur::refuse("Cette question n'existe pas.")},
      {"question bien trop grande", "heros.faiblesse", 18446744073709551615ull, "x", dans_fiche(1), 0,
       Erreur::refuse("Cette question n'existe pas.")},
      {"réserve", "heros.faiblesse", 2, "x", reserve, 0, Erreur::refuse("Choisis une fiche pour ranger ta réponse.")},
      {"écarter", "heros.faiblesse", std::nullopt, "x", Rangement{Vers::Ecarter, 0, {}, {}}, 0,
       Erreur::refuse("Choisis une fiche pour ranger ta réponse.")},
      {"fiche d'un autre manga", "heros.faiblesse", 0, "x", dans_fiche(2), 0, Erreur::introuvable()},
      {"nom blanc", "heros.faiblesse", 0, "x", nouvelle_fiche("\t"), 0, Erreur::refuse("Le nom de la fiche est vide.")},
  };
  // This answer opens heros.besoin, so the row with question 2 gets past the step check there.
  // heros.desir stays closed for its own row.
  b.reponse(b.m, b.rangee(), "heros.faiblesse");
  const auto avant = b.etat();
  for (const auto& c : cas) {
    EXPECT_EQ(b.repondre(c.etape, c.question, c.texte, c.rangement, c.manga).error(), c.erreur) << c.nom;
    // The last row fails while the sheet is being chosen and the others sooner, so neither a sheet
    // nor an idea may remain.
    EXPECT_EQ(b.etat(), avant) << c.nom;
  }
}

// A sheet created by the answer goes with the transaction when something after it fails.
TEST(ReponsesTapees, LaFicheCreeeSuitLAnnulation) {
  // A TEMP trigger exists only on the connection that created it, so this test needs the write to
  // run on the same connection as sql.
  Parcours b;
  // Make the link's write fail after the sheet and the idea are written.
  b.sql("CREATE TEMP TRIGGER refuse_lien BEFORE INSERT ON histoire_reponse BEGIN SELECT RAISE(ABORT, 'non'); END");
  const auto avant = b.etat();
  auto r = b.repondre("heros.faiblesse", 0, "x", nouvelle_fiche("Nouvelle"));
  ASSERT_FALSE(r.has_value());
  // The failure comes from SQLite and not from a check of the domain, so it carries the database
  // kind of error.
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
  // RAISE(ABORT) undoes only the statement that fired it. The sheet and the idea inserted earlier
  // disappear only because the transaction is left without valider.
  EXPECT_EQ(b.etat(), avant);
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche WHERE nom = 'Nouvelle'"), 0);
}

}  // namespace
