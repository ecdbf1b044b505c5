// The model's readings of the characters screen: the portrait of a character and the reading of
// a link, their exact user messages, their budgets, and their routes with a scripted chat object.
#include <gtest/gtest.h>

#include "serveur/bible/reponse_ia.hpp"
#include "serveur/bord/tests/lectures_outils.hpp"
#include "serveur/lectures/lecture_lien.hpp"
#include "serveur/lectures/portrait.hpp"

namespace zarn::test {
namespace {

// One manga with two characters, a universe sheet, two chapters and a link from Kael to Rin that
// has a state in each chapter. The exact messages compared below are built from these rows, so a
// changed text or insertion order here changes what the tests must expect.
struct Personnages : BaseLectures {
  std::int64_t manga = 0, rin = 0, kael = 0, port = 0, forge = 0, vent = 0, lien_id = 0;
  Personnages() {
    // Qualified because the member manga hides the base method of the same name.
    manga = BaseLectures::manga("Les Braises");
    rin = fiche(manga, "Rin");
    kael = fiche(manga, "Kael");
    // Belongs to the manga but is not a character, so asking for its portrait must give 404.
    port = fiche(manga, "Port", "univers");
    const auto depart = arc(manga, 1, {}, "Départ");
    forge = chapitre(depart, 1, "La forge");
    vent = chapitre(depart, 2, "Le vent");
    // Its id is kept because the same idea also answers a story question below: the portrait
    // therefore shows it twice, once among the ideas and once as a step.
    const auto peur = idee(manga, "Rin a peur du feu", "brouillon", rin);
    // The outer blanks matter: the portrait prints the text as stored, while the link's message
    // trims it.
    idee(manga, "  Rin rit  ", "canon", rin);
    // Attached to Rin but in reserve, so neither expected message contains it.
    idee(manga, "pas encore rangée", "reserve", rin);
    reponse(manga, peur, "heros.faiblesse");
    // The link starts at chapter 2 although one of its states sits on chapter 1; the reading lists
    // both states, whatever the start.
    lien_id = inserer(
        "INSERT INTO relation (manga_id, de, vers, nature, detail, ton, debut) "
        "VALUES (?1, ?2, ?3, 'frère', '  jumeaux  ', 'mentor', CAST(?4 AS INTEGER))",
        {n(manga), n(kael), n(rin), n(vent)});
    // An empty nature with rompue at 1 gives "le lien est rompu." with no brackets after it.
    inserer(
        "INSERT INTO relation_etat (relation_id, chapitre_id, nature, detail, rompue) VALUES (?1, ?2, '', 'trahison ', "
        "1)",
        {n(lien_id), n(forge)});
    inserer("INSERT INTO relation_etat (relation_id, chapitre_id, nature, ton) VALUES (?1, ?2, 'alliés', 'allie')",
            {n(lien_id), n(vent)});
  }
  // m at 0 stands for the fixture's own manga; another value puts the same sheet under a manga
  // that may not own it.
  std::string portrait(std::int64_t fiche_id, std::int64_t m = 0) const {
    return "/api/mangas/" + std::to_string(m ? m : manga) + "/personnages/" + std::to_string(fiche_id) + "/agent";
  }
  std::string lien(std::int64_t id, std::int64_t m = 0) const {
    return "/api/mangas/" + std::to_string(m ? m : manga) + "/relations/" + std::to_string(id) + "/agent";
  }
};

// Feeds the answer shape written in each task text to the reader of replies. If a prompt asked for
// a field the reader does not know, the two would drift apart and this would fail.
TEST(LecturesPersonnages, LesFormesDemandeesSontLues) {
  EXPECT_EQ(texte_reponse_ia(forme_demandee(TACHE_PORTRAIT)), "ton résumé");
  EXPECT_EQ(texte_reponse_ia(forme_demandee(TACHE_LIEN)), "ta réponse");
}

TEST(RoutePortrait, MessageReponseEtHistorique) {
  Personnages b;
  b.ia->repondre(R"({"texte":"  Rin est une rieuse qui craint le feu.  "})");
  const auto r = b.poster(b.portrait(b.rin));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"({"texte":"Rin est une rieuse qui craint le feu.","proposes":0})");
  const auto appels = b.ia->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  ASSERT_EQ(appels[0].messages.size(), 2u);
  EXPECT_EQ(appels[0].messages[0].role, "system");
  EXPECT_TRUE(appels[0].messages[0].content.ends_with(TACHE_PORTRAIT));
  // The link is written in its stored direction, from Kael to Rin, whichever side Rin is on.
  EXPECT_EQ(appels[0].messages[1],
            (MessageIa{"user",
                       "Manga : Les Braises\n\nPersonnage : Rin\n\nIdées rangées dans sa fiche :\n- Rin a peur du feu\n"
                       "-   Rin rit  \n\nÉtapes du mode Histoire où il apparaît :\n- Sa faiblesse : Rin a peur du feu\n"
                       "\nSes liens avec les autres personnages :\n- Kael → Rin : frère (jumeaux)\n"}));
  // The history keeps a short fixed question as the author's turn, not the long message that was
  // sent to the model.
  EXPECT_EQ(b.derniere_discussion(),
            "portrait|Portrait de Rin|Résume ce personnage.|Rin est une rieuse qui craint le feu.");
}

TEST(RouteLien, MessageReponseEtHistorique) {
  Personnages b;
  // Plain prose instead of JSON: it is accepted whole as the text.
  b.ia->repondre("Un lien de maître à élève.");
  const auto r = b.poster(b.lien(b.lien_id));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"({"texte":"Un lien de maître à élève.","proposes":0})");
  const auto m = b.derniers_messages();
  EXPECT_TRUE(m[0].content.ends_with(TACHE_LIEN));
  // Ideas come newest first here, the reverse of the portrait's order, and stored tones are
  // printed as labels: 'mentor' becomes "Maître et élève".
  EXPECT_EQ(m[1].content,
            "Manga : Les Braises\n\nPersonnage : Kael\n(rien d'écrit dans sa fiche)\n"
            "\nPersonnage : Rin\n- Rin rit\n- Rin a peur du feu\n"
            "\nLe lien, de Kael vers Rin : frère (ton : Maître et élève)\nCe que l'auteur en dit : jumeaux\n"
            "Le lien naît à : Départ — Le vent\n"
            "\nCe que devient le lien, chapitre par chapitre :\n- Départ — La forge : le lien est rompu. trahison\n"
            "- Départ — Le vent : alliés (ton : Alliés)\n");
  EXPECT_EQ(b.derniere_discussion(), "lien|Lien Kael → Rin|Que comprends-tu de ce lien ?|Un lien de maître à élève.");

  // From the start, neutral, no detail, a broken state with a nature.
  b.sql("UPDATE relation SET debut = NULL, ton = 'neutre', detail = ' ' WHERE id = " + std::to_string(b.lien_id));
  b.sql("UPDATE relation_etat SET nature = 'brouille' WHERE rompue = 1");
  b.ia->repondre(R"({"texte":"ok"})");
  ASSERT_EQ(b.poster(b.lien(b.lien_id)).statut, 200);
  const auto& texte = b.derniers_messages()[1].content;
  // The tone is followed directly by the start of the link: a blank detail writes no line of its
  // own.
  EXPECT_NE(texte.find("frère (ton : Autre)\nLe lien existe depuis le début.\n\n"), std::string::npos) << texte;
  EXPECT_NE(texte.find("- Départ — La forge : le lien est rompu (brouille). trahison\n"), std::string::npos) << texte;
}

TEST(EcrireFicheBornee, QuatreMilleCaracteresLesPlusRecentsDAbord) {
  FicheEtIdees f;
  f.fiche.nom = "Rin";
  for (int i = 0; i < 40; ++i) {
    Idee idee;
    // A letter per idea makes the order visible: the last one, i = 39, is written with 'N'.
    idee.texte = std::string(200, static_cast<char>('A' + i % 26));
    f.idees.push_back(idee);
  }
  std::string s;
  ecrire_fiche_bornee(s, f);
  std::string attendu = "\nPersonnage : Rin\n";
  // With its dash each line counts 202 characters: nineteen take 3838, and a twentieth would reach
  // 4040, over 4000. So ideas 39 down to 21 stay and the 21 from 0 to 20 are only counted.
  for (int i = 39; i >= 21; --i) attendu += "- " + std::string(200, static_cast<char>('A' + i % 26)) + "\n";
  EXPECT_EQ(s, attendu + "(… et 21 idée(s) plus ancienne(s))\n");

  // Each idea trimmed and cut to 280 (282 characters a line): fourteen fit, the fifteenth does not,
  // and the older short one still does.
  FicheEtIdees g;
  g.fiche.nom = "Kael";
  for (int i = 0; i < 16; ++i) {
    Idee idee;
    // The short idea is the oldest. A long one loses its blanks, then its 500 characters become
    // 279 and an ellipsis.
    idee.texte = i == 0 ? "court" : "  " + std::string(500, 'x');
    g.idees.push_back(idee);
  }
  std::string h;
  ecrire_fiche_bornee(h, g);
  std::string longues;
  for (int i = 0; i < 14; ++i) longues += "- " + std::string(279, 'x') + "…\n";
  // Fourteen long lines use 3948 of the 4000 characters and leave 52: too little for the
  // fifteenth, enough for "- court". A line that does not fit is skipped and the walk goes on, so
  // one idea is counted as left out.
  EXPECT_EQ(h, "\nPersonnage : Kael\n" + longues + "- court\n(… et 1 idée(s) plus ancienne(s))\n");
}

// Which refusal wins when several apply, then what a failing or unreadable model reply gives.
TEST(RoutesLectures, RefusDansLOrdre) {
  Personnages b;
  const auto autre = b.BaseLectures::manga("Autre");
  const auto sien = b.fiche(autre, "Sien");
  // Both ends and the link belong to the other manga, so the path is wrong only by its manga.
  const auto lien_autre = b.inserer("INSERT INTO relation (manga_id, de, vers, nature) VALUES (?1, ?2, ?3, 'x')",
                                    {b.n(autre), b.n(sien), b.n(b.fiche(autre, "Lui"))});
  const auto vide = b.fiche(b.manga, "Vide");
  struct Cas {
    const char* quoi;
    std::string chemin;
    bool avec_ia;
    int statut;
  };
  // The first two rows have two faults at once, no model and no such manga: 503 must win over 404.
  const Cas cas[] = {
      {"sans modèle, manga absent (portrait)", b.portrait(b.rin, 999), false, 503},
      {"sans modèle, manga absent (lien)", b.lien(b.lien_id, 999), false, 503},
      {"manga absent", b.portrait(b.rin, 999), true, 404},
      {"fiche d'univers", b.portrait(b.port), true, 404},
      {"fiche d'un autre manga", b.portrait(sien), true, 404},
      {"lien d'un autre manga", b.lien(lien_autre), true, 404},
      {"lien absent", b.lien(9999), true, 404},
      {"rien d'écrit", b.portrait(vide), true, 422},
  };
  for (const auto& c : cas) {
    const auto r = b.poster(c.chemin, c.avec_ia);
    EXPECT_EQ(r.statut, c.statut) << c.quoi;
  }
  EXPECT_EQ(corps_json(b.poster(b.portrait(vide)))["message"],
            "Il n'y a encore rien d'écrit sur ce personnage. Range d'abord une idée dans sa fiche.");
  // None of the refusals above reached the model, including the sheet with nothing written.
  EXPECT_TRUE(b.ia->appels().empty());

  b.ia->echouer(Erreur::quota_atteint());
  EXPECT_EQ(b.poster(b.portrait(b.rin)).statut, 429);
  // Valid JSON whose text is a number counts as no answer; it is not turned into the text "3".
  b.ia->repondre(R"({"texte":3})");
  EXPECT_EQ(code_erreur(b.poster(b.lien(b.lien_id))), "agent_muet");
  b.ia->repondre("[1]");
  EXPECT_EQ(b.poster(b.portrait(b.rin)).statut, 502);
  // A failed exchange leaves no trace: the history is written only once a usable text exists.
  EXPECT_EQ(b.discussions(), 0);
  // A link whose two ends have nothing written is still read.
  const auto nu = b.inserer("INSERT INTO relation (manga_id, de, vers, nature) VALUES (?1, ?2, ?3, 'x')",
                            {b.n(b.manga), b.n(vide), b.n(b.kael)});
  b.ia->repondre("ok");
  ASSERT_EQ(b.poster(b.lien(nu)).statut, 200);
  const auto& texte = b.derniers_messages()[1].content;
  EXPECT_NE(texte.find(
                "Personnage : Vide\n(rien d'écrit dans sa fiche)\n\nPersonnage : Kael\n(rien d'écrit dans sa fiche)\n"),
            std::string::npos)
      << texte;
}

}  // namespace
}  // namespace zarn::test
