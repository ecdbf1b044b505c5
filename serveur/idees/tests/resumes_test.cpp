// Stored summaries: the list with its counts taken now, the contexts of a sheet (continued over
// rounds) and of an arc, the replacement in one transaction, and the routes.
#include "serveur/idees/resumes.hpp"

#include <gtest/gtest.h>

#include "serveur/bible/reponse_ia.hpp"
#include "serveur/bord/tests/lectures_outils.hpp"
#include "serveur/lectures/resume_ia.hpp"
#include "types/utf8.hpp"

namespace zarn::test {
namespace {

// Members are initialised in declaration order, so m must stay above rin, which is created inside
// it.
struct Resumes : BaseLectures {
  std::int64_t m = manga("Longue");
  std::int64_t rin = fiche(m, "Rin");
  // A manga_id of 0 stands for the fixture's own manga; the refusal cases pass another id, such as
  // 999, to aim the same path at a project that does not exist.
  std::string chemin(const std::string& fin, std::int64_t manga_id = 0) const {
    return "/api/mangas/" + std::to_string(manga_id ? manga_id : m) + "/resumes" + fin;
  }
  ContexteResume contexte(SujetResume s) const {
    return valeur(faire([&](Connexion& c) { return contexte_resume(c, m, s); }));
  }
  // Counterpart of contexte for the refusals. It throws when a context does come back, because
  // error() may only be read on a result that holds one.
  Erreur refus_contexte(SujetResume s, std::int64_t manga_id = 0) const {
    auto r = faire([&](Connexion& c) { return contexte_resume(c, manga_id ? manga_id : m, s); });
    if (r) throw std::runtime_error("contexte inattendu");
    return r.error();
  }
};

constexpr SujetResume fiche_(std::int64_t id) { return {GenreSujetResume::Fiche, id}; }
constexpr SujetResume arc_(std::int64_t id) { return {GenreSujetResume::Arc, id}; }

// The example of a reply that the task text shows to the model goes through the same reader as
// real replies. If the form asked for and the form read drift apart, this fails.
TEST(TacheResume, LaFormeDemandeeEstLue) { EXPECT_EQ(texte_reponse_ia(forme_demandee(TACHE_RESUME)), "ton résumé"); }

TEST(ContexteResume, FicheContinueeSurDeuxTours) {
  Resumes b;
  // Sixty ideas of 600 characters and more: about nineteen fit in a round.
  std::vector<std::int64_t> ids;
  // Each idea is a single letter repeated 700 times, from a to z and then from a again, so a
  // skipped or misplaced idea shows up in the expected text.
  for (int i = 0; i < 40; ++i)
    ids.push_back(b.idee(b.m, std::string(700, static_cast<char>('a' + i % 26)), "canon", b.rin));
  // An idea in reserve hangs on the same sheet but must not count: maintenant is expected at 40
  // below, not 41.
  b.idee(b.m, "en réserve", "reserve", b.rin);
  const auto premier = b.contexte(fiche_(b.rin));
  std::string attendu = "Fiche à résumer : Rin (personnage)\n\nSes idées, les plus anciennes d'abord :\n";
  std::size_t n = 0;
  // A line takes 603 characters: "- ", 599 letters, the ellipsis and the newline. The heading
  // takes 76, so 19 lines bring the text to 11533 and a twentieth would make 12136, over the limit
  // of 12000. The count is in characters, not bytes: the accents and the ellipsis take several
  // bytes each.
  while (utf8::nombre_caracteres(attendu) + 603 <= 12000)
    attendu += "- " + std::string(599, static_cast<char>('a' + n++ % 26)) + "…\n";
  EXPECT_EQ(premier.texte, attendu);
  EXPECT_EQ(premier.idees, n);
  // The mark is the id of the last idea that fitted, not of the last one on the sheet, since the
  // next round has to start just after it.
  EXPECT_EQ(premier.idee_max, ids[n - 1]);
  EXPECT_EQ(premier.manga.titre, "Longue");

  // Stores the first round as the route would, with the count and the mark taken from the context.
  // The blanks around the text are dropped, and idees (19, what the summary covers) stays apart
  // from maintenant (40, what the sheet holds now).
  const auto garde = b.valeur(b.faire([&](Connexion& c) {
    return garder_resume(c, b.m, fiche_(b.rin), "  Rin grandit.  ", premier.idees, premier.idee_max);
  }));
  EXPECT_EQ(garde.texte, "Rin grandit.");
  EXPECT_EQ(garde.idees, n);
  EXPECT_EQ(garde.maintenant, 40u);
  const auto second = b.contexte(fiche_(b.rin));
  // The second round quotes the stored summary with its count, then starts at ids[19], the idea
  // made of the letter t. Repeating the first idea, or skipping one, would change that letter.
  EXPECT_TRUE(second.texte.starts_with("Fiche à résumer : Rin (personnage)\n\nTon résumé précédent (sur " +
                                       std::to_string(n) +
                                       " idée(s)) :\nRin grandit.\n"
                                       "\nIdées rangées depuis, les plus anciennes d'abord :\n- " +
                                       std::string(599, static_cast<char>('a' + n % 26)) + "…\n"))
      << second.texte.substr(0, 300);
  // The count runs on from the stored one instead of starting again at each round, and the mark
  // moves forward with it.
  EXPECT_GT(second.idees, n);
  EXPECT_GT(second.idee_max, premier.idee_max);

  // No new idea: the same text asked again; ideas gone lower the count to the sheet's.
  b.valeur(b.faire([&](Connexion& c) { return garder_resume(c, b.m, fiche_(b.rin), "Tout.", 40, ids.back()); }));
  // These two ideas lie well below the mark, so putting them aside brings nothing new to read and
  // only changes how many ideas the sheet has.
  b.sql("UPDATE idee SET statut = 'ecarte' WHERE id IN (" + std::to_string(ids[0]) + ", " + std::to_string(ids[1]) +
        ")");
  const auto troisieme = b.contexte(fiche_(b.rin));
  EXPECT_TRUE(
      troisieme.texte.ends_with("\nIdées rangées depuis, les plus anciennes d'abord :\n"
                                "(aucune nouvelle idée : redis le même résumé, plus clairement si tu peux)\n"));
  // The stored summary claims 40 ideas and two have left, so 38 is given. The mark stays on the
  // last id, which lets an idea added later still be seen as new.
  EXPECT_EQ(troisieme.idees, 38u);
  EXPECT_EQ(troisieme.idee_max, ids.back());
}

TEST(ContexteResume, NomLongCoupeEtRefus) {
  Resumes b;
  // At 11990 letters the name alone would nearly fill the 12000 characters and leave no room for
  // the idea. It is cut to 199 letters and an ellipsis, 200 characters in all.
  const auto long_nom = b.fiche(b.m, std::string(11990, 'N'), "univers");
  b.idee(b.m, "Une idée", "brouillon", long_nom);
  EXPECT_EQ(b.contexte(fiche_(long_nom)).texte,
            "Fiche à résumer : " + std::string(199, 'N') +
                "… (univers)\n\nSes idées, les plus anciennes d'abord :\n- Une idée\n");
  // Rin's only idea is still in the notebook, which does not count as content, so the sheet is
  // refused as empty. The draft idea of the case above did count.
  b.idee(b.m, "carnet", "carnet", b.rin);
  EXPECT_EQ(b.refus_contexte(fiche_(b.rin)),
            Erreur::refuse(FICHE_VIDE, "Cette fiche est encore vide : il n'y a rien à résumer."));
  const auto autre = b.manga("Autre");
  EXPECT_EQ(b.refus_contexte(fiche_(b.fiche(autre, "Sien"))), Erreur::introuvable());
  const auto vide = b.arc(b.m, 1, {}, "Vide");
  EXPECT_EQ(b.refus_contexte(arc_(vide)),
            Erreur::refuse(ARC_SANS_CHAPITRE, "Cet arc n'a pas encore de chapitre : il n'y a rien à résumer."));
  // This arc has no chapter either, yet the answer is "not found": whether the arc belongs to the
  // manga is settled before whether it is empty.
  EXPECT_EQ(b.refus_contexte(arc_(b.arc(autre, 1))), Erreur::introuvable());
  // The same empty arc asked through a missing project is "not found" too, not "without chapter".
  EXPECT_EQ(b.refus_contexte(arc_(vide), 999), Erreur::introuvable());
}

TEST(ContexteResume, ArcTitresEtLiens) {
  Resumes b;
  const auto a = b.arc(b.m, 1, {}, "Départ");
  const auto kael = b.fiche(b.m, "Kael");
  std::vector<std::int64_t> chapitres;
  // At 150 characters the titles are long enough to be cut to 120 in the chapter list, while the
  // link lines further down carry them whole.
  for (int i = 0; i < 40; ++i) chapitres.push_back(b.chapitre(a, i, std::string(150, static_cast<char>('a' + i % 26))));
  const auto lien = b.inserer("INSERT INTO relation (manga_id, de, vers, nature) VALUES (?1, ?2, ?3, ?4)",
                              {b.n(b.m), b.n(kael), b.n(b.rin), std::string(70, 'f')});
  // The state for the second chapter is inserted before the one for the first, so the expected
  // text holds only if the lines follow the chapters and not the order of the rows. The detail
  // loses its leading blanks and is then cut to 159 letters and an ellipsis.
  b.inserer(
      "INSERT INTO relation_etat (relation_id, chapitre_id, nature, ton, rompue, detail) VALUES (?1, ?2, 'ennemis', "
      "'rival', 1, ?3)",
      {b.n(lien), b.n(chapitres[1]), "  " + std::string(200, 'd')});
  // A detail made of blanks counts as none: the expected line stops after the tone, with no full
  // stop and no trailing text.
  b.inserer(
      "INSERT INTO relation_etat (relation_id, chapitre_id, nature, ton, detail) VALUES (?1, ?2, 'amis', 'neutre', '  "
      "')",
      {b.n(lien), b.n(chapitres[0])});
  const auto x = b.contexte(arc_(a));
  std::string titres;
  for (int i = 0; i < 39; ++i) {
    const std::string ligne = "- " + std::string(119, static_cast<char>('a' + i % 26)) + "…";
    if (utf8::nombre_caracteres(titres + "Arc à résumer : Départ (40 chapitres)\n\nSes chapitres :\n") + 123 > 4800)
      break;
    titres += ligne + "\n";
  }
  EXPECT_EQ(x.texte, "Arc à résumer : Départ (40 chapitres)\n\nSes chapitres :\n" + titres +
                         "\nCe que deviennent les liens pendant cet arc :\n"
                         "- " +
                         std::string(150, 'a') + " : Kael → Rin (" + std::string(59, 'f') +
                         "…) devient « amis » (Autre)\n"
                         "- " +
                         std::string(150, 'b') + " : Kael → Rin (" + std::string(59, 'f') +
                         "…) devient « ennemis » (Rivaux), rompu. " + std::string(159, 'd') + "…\n");
  // For an arc the count is of its chapters, including those whose title did not fit, and the mark
  // stays at 0 because there are no ideas to continue from.
  EXPECT_EQ(x.idees, 40u);
  EXPECT_EQ(x.idee_max, 0);
  // A single chapter keeps the plural; no link change, no heading.
  const auto seul = b.arc(b.m, 2, {}, "Seul");
  b.chapitre(seul, 1, "Un");
  EXPECT_EQ(b.contexte(arc_(seul)).texte, "Arc à résumer : Seul (1 chapitres)\n\nSes chapitres :\n- Un\n");
}

TEST(RoutesResumes, ListeRemplacementEtRetrait) {
  Resumes b;
  // A project without summaries gives an empty list, whereas a project that does not exist gives
  // 404.
  EXPECT_EQ(b.demander(http::Methode::Get, b.chemin("")).corps, "[]");
  EXPECT_EQ(b.demander(http::Methode::Get, b.chemin("", 999)).statut, 404);
  const auto a = b.arc(b.m, 1, {}, "Départ");
  b.chapitre(a, 1, "Un");
  b.idee(b.m, "Rin a peur", "canon", b.rin);

  b.ia->repondre(R"({"texte":"Rin a peur du feu."})");
  const auto r = b.poster(b.chemin("/fiches/" + std::to_string(b.rin)));
  ASSERT_EQ(r.statut, 200) << r.corps;
  const auto premier = corps_json(r);
  EXPECT_EQ(premier["sujet"], lire_json(R"({"genre":"fiche","id":)" + std::to_string(b.rin) + "}"));
  EXPECT_EQ(premier["texte"], "Rin a peur du feu.");
  EXPECT_EQ(premier["idees"], 1);
  EXPECT_EQ(premier["maintenant"], 1);
  // One request makes a single call, to the small model. The task closes the system message, and
  // the manga's title is put in front of the same context that contexte_resume builds.
  const auto appels = b.ia->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  EXPECT_TRUE(appels[0].messages[0].content.ends_with(TACHE_RESUME));
  EXPECT_EQ(appels[0].messages[1].content,
            "Manga : Longue\n\nFiche à résumer : Rin (personnage)\n\nSes idées, les plus anciennes d'abord :\n- Rin a "
            "peur\n");

  // A reply that is not JSON is taken as the text itself, and cut to 2500 characters: 2499 letters
  // and the ellipsis.
  b.ia->repondre(std::string(3000, 'x'));
  const auto arc_corps = b.poster(b.chemin("/arcs/" + std::to_string(a))).corps;
  const auto arc_r = lire_json(arc_corps);
  EXPECT_EQ(arc_r["texte"], std::string(2499, 'x') + "…");
  EXPECT_EQ(arc_r["sujet"]["genre"], "arc");
  EXPECT_EQ(arc_r["idees"], 1);

  // Redone: a new id at the end of the list; the old row is gone.
  b.idee(b.m, "Rin rit", "canon", b.rin);
  b.ia->repondre(R"({"texte":"Rin rit et a peur."})");
  const auto refait_corps = b.poster(b.chemin("/fiches/" + std::to_string(b.rin))).corps;
  const auto refait = lire_json(refait_corps);
  EXPECT_GT(refait["id"].get<std::int64_t>(), arc_r["id"].get<std::int64_t>());
  // One summary is a value, the list is written in one pass: the same bytes for each.
  const auto liste_corps = b.demander(http::Methode::Get, b.chemin("")).corps;
  // The arc's summary comes first although the sheet's was made before it, because redoing the
  // sheet gave it a higher id.
  EXPECT_EQ(liste_corps, "[" + arc_corps + "," + refait_corps + "]");
  auto liste = lire_json(liste_corps);
  ASSERT_EQ(liste.size(), 2u);
  EXPECT_EQ(liste[0]["id"], arc_r["id"]);
  EXPECT_EQ(liste[1], refait);
  // Asking for summaries goes through the model but must not leave a discussion behind.
  EXPECT_EQ(b.discussions(), 0);

  // Ideas removed: maintenant below idees.
  b.sql("UPDATE idee SET statut = 'reserve' WHERE fiche_id = " + std::to_string(b.rin));
  EXPECT_EQ(corps_json(b.demander(http::Methode::Get, b.chemin("")))[1]["maintenant"], 0);

  // Removal: an unknown id or another project's leaves the list; a missing project is 404.
  const auto autre = b.manga("Autre");
  EXPECT_EQ(corps_json(b.poster(b.chemin("/9999/retirer"))).size(), 2u);
  // The reply is the list of the project named in the path, hence empty here, even though the id
  // exists in the other one.
  EXPECT_EQ(corps_json(b.poster(b.chemin("/" + refait["id"].dump() + "/retirer", autre))), json::Json::array());
  EXPECT_EQ(b.poster(b.chemin("/1/retirer", 999)).statut, 404);
  const auto apres = corps_json(b.poster(b.chemin("/" + refait["id"].dump() + "/retirer")));
  ASSERT_EQ(apres.size(), 1u);
  // Deleting the arc removes its summary.
  b.sql("DELETE FROM arc WHERE id = " + std::to_string(a));
  EXPECT_EQ(corps_json(b.demander(http::Methode::Get, b.chemin(""))), json::Json::array());
}

TEST(RoutesResumes, RefusEtAncienResumeGarde) {
  Resumes b;
  b.idee(b.m, "Rin", "canon", b.rin);
  // No chat object: 503 before anything, even for what does not exist.
  EXPECT_EQ(b.poster(b.chemin("/fiches/9999", 999), false).statut, 503);
  EXPECT_EQ(b.poster(b.chemin("/arcs/9999"), false).statut, 503);
  EXPECT_EQ(b.poster(b.chemin("/fiches/9999")).statut, 404);
  EXPECT_EQ(b.poster(b.chemin("/arcs/9999")).statut, 404);
  // The unknown subjects were refused before the model was called, so they cost no request.
  EXPECT_TRUE(b.ia->appels().empty());

  b.ia->repondre(R"({"texte":"Premier."})");
  ASSERT_EQ(b.poster(b.chemin("/fiches/" + std::to_string(b.rin))).statut, 200);
  // The id is read along with the text: a summary deleted and inserted again with the same words
  // would still show.
  const auto avant = b.ligne("SELECT id, texte FROM resume");
  // A readable reply whose text is blank counts as a failure of the model, 502, and must not
  // replace what is stored. The quota error that follows comes out as 429 with the same guarantee.
  b.ia->repondre(R"({"texte":"  "})");
  EXPECT_EQ(b.poster(b.chemin("/fiches/" + std::to_string(b.rin))).statut, 502);
  b.ia->echouer(Erreur::quota_atteint());
  EXPECT_EQ(b.poster(b.chemin("/fiches/" + std::to_string(b.rin))).statut, 429);
  EXPECT_EQ(b.ligne("SELECT id, texte FROM resume"), avant);
}

// A failed insert rolls the deletion back: the subject keeps its summary.
TEST(GarderResume, RemplacementEnUneTransaction) {
  Resumes b;
  b.idee(b.m, "Rin", "canon", b.rin);
  b.valeur(b.faire([&](Connexion& c) { return garder_resume(c, b.m, fiche_(b.rin), "Ancien.", 1, 1); }));
  // The trigger stops the insertion alone, so the deletion of the old summary can go through
  // first. That is the state the transaction has to undo.
  b.sql("CREATE TEMP TRIGGER refuse_resume BEFORE INSERT ON resume BEGIN SELECT RAISE(ABORT, 'non'); END");
  const auto r = b.faire([&](Connexion& c) { return garder_resume(c, b.m, fiche_(b.rin), "Nouveau.", 1, 1); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
  EXPECT_EQ(b.ligne("SELECT texte FROM resume"), "Ancien.");
}

}  // namespace
}  // namespace zarn::test
