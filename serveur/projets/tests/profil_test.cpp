/*
 * Reads and saves the questionnaire of an existing manga through its profile route, and calls the
 * storing function directly once. A save replaces the whole set of answers, may change the title
 * with them, and must carry the version obtained from an earlier read. Most tests therefore read
 * the version, post, then compare the reply with the stored row. Refusals, conflicts and database
 * failures must leave the title and the answers as they were, so both are checked afterwards.
 */
#include "serveur/projets/profil.hpp"

#include <gtest/gtest.h>

#include "serveur/projets/tests/projets_outils.hpp"

using namespace zarn;
using test::attendre_erreur;
using test::BaseProjets;
using test::corps_json;
using test::lire_json;
using test::type_contenu;

namespace {

constexpr const char* INTROUVABLE = "Cet élément n'existe pas ou plus.";

// The body with the version of the title and answers as the screen reads them now.
json::Json versionne(const BaseProjets& b, std::int64_t id, json::Json corps) {
  // The version is read again at each call because a save makes the earlier one stale. The body is
  // a copy, so the caller's own object stays without a version.
  corps["version"] = corps_json(b.get("/api/mangas/" + std::to_string(id) + "/profil"))["version"];
  return corps;
}

std::string ligne_profil(const BaseProjets& b, std::int64_t id) {
  return b.ligne("SELECT genre, tons, monde, theme, heros, parcours_fait FROM manga_profil WHERE manga_id = " +
                 std::to_string(id));
}

}  // namespace

TEST(Profil, LectureDuQuestionnaireSansId) {
  BaseProjets b;
  auto sans_ligne = b.manga("Sans ligne");
  auto en_cours = b.manga("En cours");
  b.sql("INSERT INTO manga_profil (manga_id, genre, tons, parcours_fait) VALUES (" + std::to_string(en_cours) +
        ", 'shonen', 'epique', 0)");
  auto fini = b.manga("Fini");
  b.sql("INSERT INTO manga_profil (manga_id, genre, tons, monde, theme, heros) VALUES (" + std::to_string(fini) +
        ", 'josei', 'sombre,leger', 'futur', 'amour', 'groupe')");

  // An unfinished questionnaire reads as if nothing had been answered: the second manga has a
  // genre and a tone stored but gives this same text. Here it is an empty profile with "fini"
  // false, where the list of mangas gives null.
  const std::string vide = R"({"genre":null,"tons":[],"monde":null,"theme":null,"heros":null,"fini":false})";
  struct Cas {
    std::int64_t id;
    std::string corps;
  };
  for (const auto& c : std::vector<Cas>{
           {sans_ligne, R"({"titre":"Sans ligne","profil":)" + vide + "}"},
           {en_cours, R"({"titre":"En cours","profil":)" + vide + "}"},
           {fini, R"({"titre":"Fini","profil":{"genre":"josei","tons":["sombre","leger"],"monde":"futur",)"
                  R"("theme":"amour","heros":"groupe","fini":true}})"},
       }) {
    auto r = b.get("/api/mangas/" + std::to_string(c.id) + "/profil");
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(type_contenu(r), "application/json");
    // The record, then the version the screen sends back with its save.
    const std::string debut = c.corps.substr(0, c.corps.size() - 1) + R"(,"version":")";
    // The version cannot be known in advance, so the text is compared only up to its opening
    // quote. To get there, the closing brace of the expected record is dropped and the start of
    // the version field is added.
    EXPECT_EQ(r.corps.substr(0, debut.size()), debut);
    // 34 characters remain after that quote: 32 for the version, then its closing quote and the
    // final brace.
    EXPECT_EQ(r.corps.size(), debut.size() + 34) << r.corps;
  }
  // The last manga inserted has the highest id, so the next number belongs to none.
  attendre_erreur(b.get("/api/mangas/" + std::to_string(fini + 1) + "/profil"), 404, "introuvable", INTROUVABLE);
}

TEST(Profil, SuiteDEnregistrements) {
  // One manga, saved again and again: each step checks the reply, the title and the stored row.
  struct Etape {
    const char* nom;
    const char* corps;
    std::string titre;  // title after the step
    std::string ligne;  // genre|tons|monde|theme|heros|parcours_fait after the step
    std::string profil;
  };
  const std::string long_titre(20'000, 'y');
  // The steps build on one another, so their order matters. A blank or absent title keeps the
  // current one: the third step still expects "Arrivée" from the second. An absent answer is not
  // kept but cleared: the theme "reve" saved by the second step is NULL after the third, which
  // does not send it.
  const std::vector<Etape> etapes{
      {"corps vide", "{}", "Départ", "<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|1",
       R"({"genre":null,"tons":[],"monde":null,"theme":null,"heros":null,"fini":true})"},
      {"titre rogné, tons en double",
       R"({"titre":"  Arrivée \n","profil":{"genre":"shonen","tons":["epique","epique"],"theme":"reve"}})", "Arrivée",
       "shonen|epique|<NULL>|reve|<NULL>|1",
       R"({"genre":"shonen","tons":["epique"],"monde":null,"theme":"reve","heros":null,"fini":true})"},
      {"titre blanc gardé, sans thème, fini faux",
       R"({"titre":"\u3000 ","profil":{"genre":"shonen","tons":["sombre","leger"],"heros":"ado","fini":false}})",
       "Arrivée", "shonen|sombre,leger|<NULL>|<NULL>|ado|1",
       R"({"genre":"shonen","tons":["sombre","leger"],"monde":null,"theme":null,"heros":"ado","fini":true})"},
      {"titre long jamais coupé", nullptr, long_titre, "<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|1",
       R"({"genre":null,"tons":[],"monde":null,"theme":null,"heros":null,"fini":true})"},
  };
  BaseProjets b;
  auto id = b.manga("Départ");
  // The row starts unfinished, with a genre that the first step must clear. "polar" and "roman"
  // differ from what a new profile receives, so a save that rewrote the whole row would be
  // noticed.
  b.sql("INSERT INTO manga_profil (manga_id, genre, parcours_fait, genre_recit, format) VALUES (" + std::to_string(id) +
        ", 'seinen', 0, 'polar', 'roman')");
  for (const auto& e : etapes) {
    SCOPED_TRACE(e.nom);
    // The long title is built at run time, so its step has no literal body: nullptr stands for an
    // object holding that title alone.
    json::Json corps = e.corps ? lire_json(e.corps) : json::Json{{"titre", long_titre}};
    auto r = b.post("/api/mangas/" + std::to_string(id) + "/profil", versionne(b, id, corps));
    ASSERT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(type_contenu(r), "application/json");
    EXPECT_EQ(r.corps, R"({"id":)" + std::to_string(id) + R"(,"titre":)" + json::ecrire_texte(e.titre) +
                           R"(,"profil":)" + e.profil + "}");
    EXPECT_EQ(b.ligne("SELECT titre FROM manga WHERE id = " + std::to_string(id)), e.titre);
    EXPECT_EQ(ligne_profil(b, id), e.ligne);
    // Columns the questionnaire does not own keep their values.
    EXPECT_EQ(b.ligne("SELECT genre_recit, format FROM manga_profil WHERE manga_id = " + std::to_string(id)),
              "polar|roman");
    // What is read back is what was answered, without the id.
    auto lu = corps_json(b.get("/api/mangas/" + std::to_string(id) + "/profil"));
    EXPECT_FALSE(lu.contains("id"));
    EXPECT_EQ(lu["profil"], lire_json(e.profil));
  }
  // Four saves leave a single row, so each one updates the existing profile instead of adding
  // another.
  EXPECT_EQ(b.nombre_profils(), 1);
}

TEST(Profil, RefusSansRienChanger) {
  BaseProjets b;
  auto id = b.manga("Intact");
  // A valid save comes first, so the refusals below have real answers to damage, and not just an
  // empty row.
  ASSERT_EQ(b.post("/api/mangas/" + std::to_string(id) + "/profil",
                   versionne(b, id, lire_json(R"({"profil":{"genre":"kodomo","tons":["leger"]}})")))
                .statut,
            200);
  const auto avant = ligne_profil(b, id);
  const auto journal_avant = b.entier("SELECT count(*) FROM synchro_ligne");
  struct Cas {
    const char* corps;
    const char* phrase;
  };
  // Each body also carries a new title that would be acceptable alone. It must not be stored when
  // the answers are refused, because title and profile are saved as one. In the second case the
  // world is reported although the hero comes first in the body.
  for (const auto& c : std::vector<Cas>{
           {R"({"titre":"Nouveau titre","profil":{"genre":"Shonen"}})", "Choix inconnu pour le genre."},
           {R"({"titre":"Nouveau titre","profil":{"heros":"ado ","monde":"espace"}})", "Choix inconnu pour le monde."},
           {R"({"titre":"Nouveau titre","profil":{"tons":["sombre","leger","epique"]}})", "2 tons au plus."},
           {R"({"titre":"Nouveau titre","profil":{"tons":["rouge"]}})", "Choix inconnu pour le ton."},
       }) {
    SCOPED_TRACE(c.corps);
    attendre_erreur(b.post("/api/mangas/" + std::to_string(id) + "/profil", versionne(b, id, lire_json(c.corps))), 422,
                    "refuse", c.phrase);
    EXPECT_EQ(b.ligne("SELECT titre FROM manga WHERE id = " + std::to_string(id)), "Intact");
    EXPECT_EQ(ligne_profil(b, id), avant);
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_ligne"), journal_avant);
  }
}

TEST(Profil, MangaInconnuIntrouvableAvantTout) {
  BaseProjets b;
  auto id = b.manga("Seul");
  // Both bodies name a version, so they have the expected shape and get past that check. The
  // second also holds an unknown theme, yet the reply is 404: the manga is looked up before the
  // answers are judged.
  for (const char* corps : {R"({"version":"v"})", R"({"titre":"X","profil":{"theme":"inconnu"},"version":"v"})"}) {
    SCOPED_TRACE(corps);
    attendre_erreur(b.post("/api/mangas/" + std::to_string(id + 7) + "/profil", lire_json(corps)), 404, "introuvable",
                    INTROUVABLE);
  }
  EXPECT_EQ(b.nombre_profils(), 0);
  EXPECT_EQ(b.nombre_mangas(), 1);
}

TEST(Profil, CorpsDUneAutreFormeRefuseEnTexte) {
  BaseProjets b;
  auto id = b.manga("Forme");
  for (const char* corps : {R"("titre")", R"({"titre":null})", R"({"profil":"shonen"})"}) {
    SCOPED_TRACE(corps);
    auto r = b.post("/api/mangas/" + std::to_string(id) + "/profil", lire_json(corps));
    EXPECT_EQ(r.statut, 422);
    EXPECT_EQ(type_contenu(r), "text/plain; charset=utf-8");
  }
  EXPECT_EQ(b.nombre_profils(), 0);
}

TEST(Profil, PanneDeLaBaseAnnuleLeTitre) {
  BaseProjets b;
  auto id = b.manga("Avant la panne");
  // The manga has no profile row yet, so the save has to insert one and meets the trigger. The new
  // title sent with it must then be undone too.
  b.sql("CREATE TEMP TRIGGER panne BEFORE INSERT ON manga_profil BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
  attendre_erreur(
      b.post("/api/mangas/" + std::to_string(id) + "/profil", versionne(b, id, lire_json(R"({"titre":"Après"})"))), 500,
      "interne", "Un problème est survenu. Rien n'a été perdu.");
  EXPECT_EQ(b.ligne("SELECT titre FROM manga"), "Avant la panne");
}

TEST(Profil, EnregistrerProfilDansLaTransactionDeLAppelant) {
  BaseProjets b;
  auto id = b.manga("Appelant");
  auto r = avec_base(b.base, [&](Connexion& c) -> Resultat<ProfilManga> {
    // The transaction is opened by hand to play the caller's part. The function must work inside
    // it and leave it open, so that the ROLLBACK below can still cancel everything.
    c.exec("BEGIN");
    ProfilManga p;
    p.genre = "seinen";
    p.tons = {"", "emouvant", "emouvant"};
    auto stocke = enregistrer_profil(c, id, p);
    EXPECT_TRUE(c.dans_transaction());
    c.exec("ROLLBACK");
    return stocke;
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
  ProfilManga attendu;
  attendu.genre = "seinen";
  attendu.tons = {"emouvant"};
  attendu.fini = true;
  // The returned profile is the cleaned one, not the one passed in: the empty and the repeated
  // tone are gone, and it is marked finished.
  EXPECT_EQ(*r, attendu);
  // The caller rolled back: nothing of it stays.
  EXPECT_EQ(b.nombre_profils(), 0);
}

// Two tabs read the profile; the newer one's answers are saved, the older one's title and answers
// are refused (409) with nothing written, and a save that names no version is refused before it.
TEST(Profil, UnOngletPlusAncienNEcrasePasLesReponses) {
  BaseProjets b;
  auto id = b.manga("Deux onglets");
  const auto chemin = "/api/mangas/" + std::to_string(id) + "/profil";
  // Read once and used by both saves, as two tabs opened at the same moment would do. The first
  // save makes it stale for the second.
  const auto lu = corps_json(b.get(chemin))["version"];
  auto nouveau = lire_json(R"({"titre":"Deux onglets","profil":{"genre":"shonen","tons":["epique"]}})");
  nouveau["version"] = lu;
  ASSERT_EQ(b.post(chemin, nouveau).statut, 200);
  const auto apres = ligne_profil(b, id);
  // The empty profile matters: if this save went through, it would clear the genre and the tone
  // just stored, as well as change the title.
  auto ancien = lire_json(R"({"titre":"Un autre titre","profil":{}})");
  ancien["version"] = lu;
  attendre_erreur(b.post(chemin, ancien), 409, "change_ailleurs",
                  "Ceci a changé ailleurs (un autre onglet ou un autre appareil) depuis que tu l'as "
                  "ouvert\u00a0: rien n'a été remplacé.");
  ancien.erase("version");
  EXPECT_EQ(b.post(chemin, ancien).statut, 422);
  // Checked after both refusals, so neither the stale version nor the missing one may have touched
  // the newer answers.
  EXPECT_EQ(ligne_profil(b, id), apres);
  EXPECT_EQ(b.ligne("SELECT titre FROM manga WHERE id = " + std::to_string(id)), "Deux onglets");
}
