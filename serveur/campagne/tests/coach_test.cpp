// The structure coach: its context, its messages, the reading of the reply, and the order of its
// checks, with a scripted chat object; then end to end against a fake model server.
#include "serveur/campagne/coach.hpp"

#include <gtest/gtest.h>

#include "kit_test/espaces.hpp"

#include "kit_test/faux_serveur.hpp"
#include "serveur/ia/etat_mon_ia.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "serveur/scenes/tests/scenes_outils.hpp"

namespace zarn {
namespace {

using test::BaseScenes;
using test::DiscussionScriptee;

// The fixture pairs a scenes database holding one manga with a scripted chat object, so the coach
// can be run without a network.
struct Coach : BaseScenes {
  std::int64_t m = manga("Le Sabre");
  // Shared so that the coach uses the very object on which the test scripts replies and later
  // reads the recorded calls.
  std::shared_ptr<DiscussionScriptee> ia = std::make_shared<DiscussionScriptee>();

  // Throws on failure, which lets the tests compare the text directly; the exception then fails
  // the test with the error's description.
  std::string contexte() const {
    auto r = avec_base(base, [&](Connexion& c) { return rassembler_contexte_coach(c, m); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return r->texte;
  }
  // Runs the coach with an account present. Without an id it uses the fixture's manga; another id
  // serves to test a manga that does not exist.
  Resultat<ReponseCoach> demander(const DemandeCoach& d, std::optional<std::int64_t> id = {},
                                  std::string langue = "fr") const {
    auto source = [this] { return DiscussionPartagee(ia); };
    return demander_coach(base, source, id.value_or(m), d, langue);
  }
  // Rin with a voice, Jo without one, a universe sheet that is no character.
  void fiches_voix() const {
    const auto id = std::to_string(m);
    sql("INSERT INTO fiche (manga_id, genre, nom) VALUES (" + id + ", 'personnage', 'Rin'), (" + id +
        ", 'univers', 'Empire'), (" + id + ", 'personnage', 'Jo'), (" + id + ", 'personnage', 'Muet')");
    sql("INSERT INTO atelier_voix (fiche_id, manga_id, maniere, jamais) SELECT id, manga_id, 'sèche', 'merci' FROM "
        "fiche "
        "WHERE nom = 'Rin'");
    // Jo has tics only. The context does not print them, yet they are enough for Jo to be listed,
    // with both printed fields empty.
    sql("INSERT INTO atelier_voix (fiche_id, manga_id, tics) SELECT id, manga_id, 'hm' FROM fiche WHERE nom = 'Jo'");
    // A manner made only of blanks counts as no voice, so Muet must not appear in the context at
    // all.
    sql("INSERT INTO atelier_voix (fiche_id, manga_id, maniere) SELECT id, manga_id, '  ' FROM fiche WHERE nom = "
        "'Muet'");
  }
  // Writes the row directly, past the checks of repondre_mission, so a test can store an unknown
  // mission or an empty text. q counts from 0, while the context shows it from 1. The text is
  // pasted into the SQL and must not contain a single quote.
  void reponse(const std::string& mission, int q, const std::string& texte) const {
    sql("INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (" + std::to_string(m) + ", '" +
        mission + "', " + std::to_string(q) + ", '" + texte + "')");
  }
};

// The request the tests start from: a known mission, no answer yet, and the genre that expects a
// single question back. Tests that need another case copy it and change one or more fields.
const DemandeCoach DEMANDE{"premisse.phrase", "", GenreCoach::Question, "Quelle est ton histoire ?"};

// Rows are inserted out of order on purpose. The expected text shows known missions in catalogue
// order, then questions by number, with a mission outside the catalogue last rather than dropped.
TEST(ContexteCoach, OrdreDesReponsesEtLignes) {
  Coach b;
  b.reponse("ecriture.trois", 0, "trois");
  b.reponse("etapes.desir", 1, "désir 2");
  b.reponse("etapes.desir", 0, "désir 1");
  b.reponse("zzz.inconnue", 0, "hors catalogue");
  b.reponse("premisse.phrase", 2, "phrase 3");
  const auto s = b.scene(b.m, "Départ", 1, "Il part tôt.");
  b.sql(
      "UPDATE scene SET but = 'partir', opposant = 'la nuit', conflit = 'peur', retournement = 'aube', "
      "changement = 'libre', trame = 'ouverture' WHERE id = " +
      std::to_string(s));
  // Port is inserted first but has rank 2, so Forge must come out first. Its empty role and change
  // are still printed, as "()" and "change=".
  b.sql("INSERT INTO atelier_lieu (manga_id, rang, nom, role, reflet, changement) VALUES (" + std::to_string(b.m) +
        ", 2, 'Port', 'depart', 'calme', 'tempête'), (" + std::to_string(b.m) + ", 1, 'Forge', '', 'feu', '')");
  b.sql("INSERT INTO atelier_symbole (id, manga_id, rang, nom, debut, fin) VALUES (1, " + std::to_string(b.m) +
        ", 1, 'Sabre', 'rouillé', 'brillant')");
  // This one link between the symbol and the scene is what gives "1 scène(s)" in the expected
  // text.
  b.sql("INSERT INTO atelier_apparition (symbole_id, scene_id, sens) VALUES (1, " + std::to_string(s) + ", 'x')");
  b.sql("INSERT INTO atelier_revelation (manga_id, rang, texte, force) VALUES (" + std::to_string(b.m) +
        ", 1, 'Le père vit', 3)");
  b.fiches_voix();
  // Whichever space the joined pieces and this text give French punctuation.
  EXPECT_EQ(
      test::espaces_ordinaires(b.contexte()),
      test::espaces_ordinaires(
          "- premisse.phrase (q3) : phrase 3\n"
          "- etapes.desir (q1) : désir 1\n"
          "- etapes.desir (q2) : désir 2\n"
          "- ecriture.trois (q1) : trois\n"
          "- zzz.inconnue (q1) : hors catalogue\n"
          "- scène « Départ » : désir=partir ; opposant=la nuit ; conflit=peur ; retournement=aube ; change=libre ; "
          "trame=ouverture ; 3 mots\n"
          "- lieu « Forge » () : reflet=feu ; change=\n"
          "- lieu « Port » (depart) : reflet=calme ; change=tempête\n"
          "- symbole « Sabre » : début=rouillé ; fin=brillant ; 1 scène(s)\n"
          "- révélation : Le père vit (force 3)\n"
          "- voix de Rin : manière=sèche ; ne dit jamais=merci\n"
          "- voix de Jo : manière= ; ne dit jamais=\n"));
}

// Each block starts from a new database and tests one limit. In the three byte limits, a line that
// does not fit ends its section instead of being skipped in favour of a shorter one.
TEST(ContexteCoach, Budgets) {
  {
    Coach b;  // answers stop at the first line that would pass 5000 bytes, break not counted
    const std::string texte(4970, 'a');
    b.reponse("premisse.phrase", 0, texte);  // "- premisse.phrase (q1) : " is 25 bytes: 4995
    b.reponse("premisse.unique", 0, "bb");   // 4996 + 31 > 5000: stops here
    b.reponse("premisse.unique", 1, "");     // shorter, never tried
    const auto c = b.contexte();
    EXPECT_EQ(c, "- premisse.phrase (q1) : " + texte + "\n");
  }
  {
    Coach b;  // 31 scenes: the 31st never listed
    // Names run from S0 to S30, so S29 is the thirtieth scene and the last one allowed.
    for (int i = 0; i < 31; ++i) b.scene(b.m, std::string("S").append(std::to_string(i)), i);
    const auto c = b.contexte();
    EXPECT_NE(c.find("« S29 »"), std::string::npos);
    EXPECT_EQ(c.find("« S30 »"), std::string::npos);
  }
  {
    Coach b;  // a scene line over 7000 bytes ends the scenes; a later short one is not tried
    // The name alone is under the limit; the labels around it bring the line past 7000 bytes.
    b.scene(b.m, std::string(6950, 'x'), 1);
    b.scene(b.m, "court", 2);
    b.sql("INSERT INTO atelier_revelation (manga_id, rang, texte) VALUES (" + std::to_string(b.m) + ", 1, 'r')");
    const auto c = b.contexte();
    EXPECT_EQ(c.find("court"), std::string::npos);
    EXPECT_EQ(c.find("xxxx"), std::string::npos);
    // Ending the scenes does not end the context: the revelation that follows is still listed. It
    // was inserted without a force and shows as 2.
    EXPECT_EQ(c, "- révélation : r (force 2)\n");
  }
  {
    Coach b;  // workshop lines up to 9000 bytes, the break counted
    // The answer line takes about 4930 bytes and each long revelation about 4020. The first brings
    // the total to roughly 8950, and the second would pass 9000. The third, about 30 bytes, would
    // still fit, so its absence shows that the section stopped.
    b.reponse("premisse.phrase", 0, std::string(4900, 'a'));
    const std::string nom(3990, 'n');
    b.sql("INSERT INTO atelier_revelation (manga_id, rang, texte) VALUES (" + std::to_string(b.m) + ", 1, '" + nom +
          "'), (" + std::to_string(b.m) + ", 2, '" + nom + "'), (" + std::to_string(b.m) + ", 3, 'r')");
    const auto c = b.contexte();
    EXPECT_LE(c.size(), 9000u);
    EXPECT_EQ(c.find("(force 2)\n- révélation : r"), std::string::npos);
  }
}

TEST(MessagesCoach, SystemeEtUtilisateur) {
  // A context made only of blanks must be presented as "(rien encore)", just as the blank answer
  // below becomes "(vide)".
  ContexteCoach vide{{1, "Le Sabre", std::nullopt}, " \n"};
  DemandeCoach d = DEMANDE;
  d.genre = GenreCoach::Piste;
  // The text has 501 characters and must lose only the z. The é is the 500th character but takes
  // two bytes, so a cut at 500 bytes would split it.
  d.question = std::string(499, 'q') + "éz";
  d.reponse = " \t";
  // French adds no language instruction: the system message must end with the text of the genre
  // itself.
  auto fr = messages_coach(vide, d, "fr");
  ASSERT_EQ(fr.size(), 2u);
  EXPECT_EQ(fr[0].role, "system");
  EXPECT_TRUE(fr[0].content.starts_with("Tu es le coach de STRUCTURE du mode Histoire de Zarn."));
  EXPECT_TRUE(
      fr[0].content.ends_with("Réponds seulement par un objet JSON : {\"lignes\": [\"...\"]}.\n\n"
                              "L'auteur demande un coup de pouce. Donne 2 ou 3 pistes de quelques mots chacune "
                              "(10 mots au plus), sous forme de possibilités (« Et si… ? »), jamais en phrases "
                              "d'histoire rédigées. Il choisira, ou aucune."));
  EXPECT_EQ(fr[1].role, "user");
  EXPECT_EQ(fr[1].content,
            "Manga : « Le Sabre ».\nCe que l'auteur a déjà écrit :\n(rien encore)\n"
            "Mission en cours : premisse.phrase\nQuestion affichée : " +
                std::string(499, 'q') + "é\nSa réponse pour l'instant : (vide)");

  ContexteCoach plein{{1, "T", std::nullopt}, "- ligne\n"};
  // The answer is cut at 4000 characters without being trimmed: the leading space is kept and
  // counted, which leaves room for 3999 letters.
  d.reponse = " " + std::string(4100, 'r');
  // The regional tag en-GB must be reduced to its language, named "English" in the instruction.
  // The context's own line break, followed by the template's, gives the blank line expected below.
  auto en = messages_coach(plein, d, "en-GB");
  EXPECT_TRUE(en[0].content.ends_with("Il choisira, ou aucune.\n\nRéponds en English."));
  EXPECT_EQ(en[1].content,
            "Manga : « T ».\nCe que l'auteur a déjà écrit :\n- ligne\n\nMission en cours : premisse.phrase\n"
            "Question affichée : " +
                std::string(499, 'q') + "é\nSa réponse pour l'instant : " + " " + std::string(3999, 'r'));
}

TEST(LireReponseCoach, Lignes) {
  // The second text has 221 characters. Cutting it at 220 leaves 219 letters and a space; the
  // space is removed before the ellipsis is added, hence 219 letters and "…" in the expected line.
  const std::string l220(220, 'x'), l221 = std::string(219, 'x') + " y";
  struct Cas {
    const char* nom;
    std::string reponse;
    GenreCoach genre;
    std::vector<std::string> lignes;  // empty: Agent("réponse vide")
  };
  // The genre sets the limits: a question keeps one line of at most 220 characters, a hint up to
  // three lines of 90. The ellipsis comes on top of that length, so 91 letters give 90 and "…".
  // Leading marks are removed only as one unbroken run, so a star after the first space stays.
  const auto Q = GenreCoach::Question, P = GenreCoach::Piste, V = GenreCoach::Verifier;
  const std::vector<Cas> cas{
      {"objet JSON", R"({"lignes":["Et si… ?","Ou bien ?"]})", P, {"Et si… ?", "Ou bien ?"}},
      {"texte autour", "Voici : {\"lignes\": [\"Une\"]} fin.", P, {"Une"}},
      {"lignes en un texte", R"({"lignes":"Seule"})", V, {"Seule"}},
      {"éléments non textes sautés", R"({"lignes":[1,"a",null,"b"]})", P, {"a", "b"}},
      {"tableau vide", R"({"lignes":[]})", P, {}},
      {"objet sans lignes", R"({"autre":["a"]})", P, {}},
      {"lignes d'un autre type", R"({"lignes":3})", P, {}},
      {"texte simple à tirets",
       "Trois pistes :\n- Et si elle ment ?\r\n- Et si le port brûle ?",
       P,
       {"Trois pistes :", "Et si elle ment ?", "Et si le port brûle ?"}},
      {"marques au début seulement",
       "- * étoile gardée\n•• point\n*-*- mêlées",
       V,
       {"* étoile gardée", "point", "mêlées"}},
      {"lignes vides ignorées", "\n\n  -  \nune\n", V, {"une"}},
      {"question : une ligne", "a\nb\nc", Q, {"a"}},
      {"quatre pistes : trois", R"({"lignes":["1","2","3","4"]})", P, {"1", "2", "3"}},
      {"220 caractères gardés", l220, Q, {l220}},
      {"221 coupés, blanc final ôté", l221, Q, {std::string(219, 'x') + "…"}},
      {"piste coupée à 90", std::string(91, 'p'), P, {std::string(90, 'p') + "…"}},
      {"accolades sans JSON", "{pas du json}", V, {"{pas du json}"}},
      {"vide", "  \n ", Q, {}},
  };
  // The case name is attached to each check, since one loop covers the whole table.
  for (const auto& c : cas) {
    auto r = lire_reponse_coach(c.reponse, c.genre);
    if (c.lignes.empty()) {
      ASSERT_FALSE(r) << c.nom;
      EXPECT_EQ(r.error(), Erreur::agent("réponse vide")) << c.nom;
    } else {
      ASSERT_TRUE(r) << c.nom;
      EXPECT_EQ(*r, c.lignes) << c.nom;
    }
  }
}

// Fixes the order mission, account, manga, model call. Each step uses a request that would also
// fail a later check, or counts the calls, so swapping two checks changes the error seen here.
TEST(DemanderCoach, OrdreDesVerifications) {
  Coach b;
  int demandes_de_compte = 0;
  // Counts how often the account is asked for, which shows that an unknown mission is refused
  // before that lookup.
  auto sans_compte = [&]() -> DiscussionPartagee {
    ++demandes_de_compte;
    return nullptr;
  };
  DemandeCoach inconnue = DEMANDE;
  // Only the capital letter differs from a known key: mission keys are matched exactly.
  inconnue.mission = "premisse.Phrase";
  EXPECT_EQ(demander_coach(b.base, sans_compte, b.m, inconnue, "fr").error(), Erreur::introuvable());
  EXPECT_EQ(demandes_de_compte, 0);
  // No account: 503 before the database, even for a manga that does not exist.
  EXPECT_EQ(demander_coach(b.base, sans_compte, 999, DEMANDE, "fr").error(), Erreur::cle_agent());
  // With an account, the missing manga is found before any call.
  EXPECT_EQ(b.demander(DEMANDE, 999).error(), Erreur::introuvable());
  EXPECT_TRUE(b.ia->appels().empty());

  // A failure of the model must reach the caller unchanged, not be turned into an empty reply.
  b.ia->echouer(Erreur::quota_atteint());
  EXPECT_EQ(b.demander(DEMANDE).error(), Erreur::quota_atteint());
  b.ia->repondre(R"({"lignes":["Qui veut-il sauver ?"]})");
  auto ok = b.demander(DEMANDE, {}, "de");
  ASSERT_TRUE(ok) << debug_erreur(ok.error());
  EXPECT_EQ(ok->lignes, std::vector<std::string>{"Qui veut-il sauver ?"});
  // The reply as serialised also carries par_l_ia, which tells the client that the lines come from
  // the model.
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(*ok)), R"({"lignes":["Qui veut-il sauver ?"],"par_l_ia":true})");
  const auto appels = b.ia->appels();
  // The failed call is recorded too, so the successful one is at index 1. The request for manga
  // 999 added none.
  ASSERT_EQ(appels.size(), 2u);
  EXPECT_EQ(appels[1].taille, TailleModele::Petit);
  EXPECT_TRUE(appels[1].messages[0].content.ends_with("Réponds en Deutsch."));
  EXPECT_NE(appels[1].messages[1].content.find("(rien encore)"), std::string::npos);
}

// Runs the whole path, from the HTTP route through the account and the model client to a local
// fake server, where the tests above replace the chat object.
TEST(CoachHttp, ContreUnFauxServeurDeModeles) {
  // Keeps provider settings of the machine running the tests from influencing the result.
  test::effacer_variables_fournisseurs();
  test::FauxServeur faux;
  faux.repondre(
      "POST", "/api/v1/chat/completions",
      test::ReponseScriptee::json(R"({"choices":[{"message":{"content":"- Et si le sabre parlait ?\n- Et si ?"}}]})"));
  // The test keeps its own handle on the vault, so it can add the key later while the server is
  // already running.
  auto coffre = std::make_shared<CoffreMemoire>();
  auto mon_ia = creer_etat_mon_ia(std::nullopt, coffre, std::make_shared<OuvreurJournal>(), 0);
  // Sends the account's calls to the fake server, so no real service is contacted.
  mon_ia->base = faux.adresse();
  test::ServeurScenes e([&](EtatServeur& etat) { etat.mon_ia = mon_ia; });
  const auto m = std::to_string(e.b.manga("Le Sabre"));
  const std::string cible = "/api/mangas/" + m + "/campagne/coach";
  const std::string corps = R"({"mission":"premisse.phrase","reponse":"","genre":"piste","question":"Et ?"})";

  // No key in the vault: 503 before anything reaches the model server.
  auto sans = e.post(cible, corps);
  EXPECT_EQ(sans.statut, 503);
  EXPECT_EQ(test::lire_json(sans.corps)["code"], "cle_agent");
  // Still without a key, yet the answer is 404 and not 503, because the mission is checked before
  // the account.
  auto inconnue = e.post(cible, R"({"mission":"x","reponse":"","genre":"piste","question":"Et ?"})");
  EXPECT_EQ(inconnue.statut, 404);
  // An unknown genre is refused while the body is decoded, before the coach runs.
  EXPECT_EQ(e.post(cible, R"({"mission":"premisse.phrase","reponse":"","genre":"aide","question":"?"})").statut, 422);
  // None of the three refusals may have reached the model server.
  EXPECT_EQ(faux.nombre_requetes(), 0u);

  // The same server instance now finds the key, which shows that the account is read at each
  // request.
  coffre->ecrire_coffre(ENTREE_MON_IA, "sk-or-test");
  auto r = e.post(cible, corps);
  EXPECT_EQ(r.statut, 200) << r.corps;
  // The model replied in plain text with dashes, not in JSON, and both lines come through without
  // their marks.
  EXPECT_EQ(r.corps, R"({"lignes":["Et si le sabre parlait ?","Et si ?"],"par_l_ia":true})");
  ASSERT_EQ(faux.nombre_requetes(), 1u);
  const auto requete = faux.requetes()[0];
  ASSERT_NE(requete.entete("authorization"), nullptr);
  EXPECT_EQ(*requete.entete("authorization"), "Bearer sk-or-test");
  auto envoye = test::lire_json(requete.corps);
  // Index 1 is the user message, which must carry the title read from the database.
  EXPECT_NE(envoye["messages"][1]["content"].get<std::string>().find("Manga : « Le Sabre »."), std::string::npos);

  // A reply with no usable line is the model's failure.
  faux.repondre("POST", "/api/v1/chat/completions",
                test::ReponseScriptee::json(R"({"choices":[{"message":{"content":"{\"lignes\":[]}"}}]})"));
  // The model's answer is valid JSON with an empty list. It must give 502 with its own code, so
  // the client can tell it from the missing key's 503.
  auto vide = e.post(cible, corps);
  EXPECT_EQ(vide.statut, 502);
  EXPECT_EQ(test::lire_json(vide.corps)["code"], "agent_muet");
}

}  // namespace
}  // namespace zarn
