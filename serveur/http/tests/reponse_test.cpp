/*
 * Checks how an error becomes an HTTP answer and what is logged on the way. One table gives, for
 * each kind of error, its status, code, exact JSON body, log rule and two text forms; the first
 * test runs all of it, and the second reuses it to check that fixed codes are in the exported
 * list. The last two cover the helpers that answer without the table: a direct JSON error, and a
 * number or an error in one result. Details meant for the log must not reach the body.
 */
#include "serveur/http/reponse.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "noyau/journal.hpp"
#include "types/codes_erreur.hpp"

using zarn::Erreur;

namespace {

// corps is what the client receives, while affichage is the text that goes to the log when
// journalise is true. debug also names the case in failure traces.
struct CasErreur {
  Erreur erreur;
  std::uint16_t statut;
  std::string code;
  std::string corps;
  bool journalise;
  std::string affichage;
  std::string debug;
};

// Shared by the base, migration, synchro and interne errors: their details differ, but the client
// reads the same sentence each time.
const std::string INTERNE = R"({"code":"interne","message":"Un problème est survenu. Rien n'a été perdu."})";

// For database errors the numeric code chooses the answer, not the text. SQLite keeps the primary
// code in the low byte: 517 is 2 × 256 + 5, so it is answered like 5, with 503, while 13 gives 507
// and 1 stays a 500. A file code is passed on as it is, and its case counts: "ZARN_RECENT" isn't
// the known "zarn_recent", so it keeps its own code but takes the sentence for a damaged file.
std::vector<CasErreur> cas() {
  return {
      {Erreur::introuvable(), 404, "introuvable",
       R"({"code":"introuvable","message":"Cet élément n'existe pas ou plus."})", false, "introuvable", "Introuvable"},
      {Erreur::refuse("Donne un titre à la scène."), 422, "refuse",
       R"({"code":"refuse","message":"Donne un titre à la scène."})", false,
       "demande refusée : Donne un titre à la scène.", R"(Refuse("Donne un titre à la scène."))"},
      {Erreur::refuse(""), 422, "refuse", R"({"code":"refuse","message":""})", false,
       "demande refusée : ", R"(Refuse(""))"},
      {Erreur::refuse("a \"b\" \\ c\nd"), 422, "refuse", R"({"code":"refuse","message":"a \"b\" \\ c\nd"})", false,
       "demande refusée : a \"b\" \\ c\nd", R"(Refuse("a \"b\" \\ c\nd"))"},
      // A refusal whose sentence never changes carries its own code.
      {Erreur::refuse("rien_a_relire", "Réponds d'abord."), 422, "rien_a_relire",
       R"({"code":"rien_a_relire","message":"Réponds d'abord."})", false, "demande refusée : Réponds d'abord.",
       R"(Refuse("rien_a_relire", "Réponds d'abord."))"},
      {Erreur::quota_atteint(), 429, "quota_atteint",
       "{\"code\":\"quota_atteint\",\"message\":\"Quota du jour atteint pour ce modèle gratuit. Réessaie plus tard ou "
       "choisis un autre modèle dans Réglages \u203A Mon IA. Tes idées sont gardées.\"}",
       false, "le quota de l'agent est atteint", "QuotaAtteint"},
      {Erreur::cle_agent(), 503, "cle_agent",
       "{\"code\":\"cle_agent\",\"message\":\"L'agent n'est pas branché. Connecte ton IA dans Réglages \u203A Mon "
       "IA.\"}",
       true, "la clé de l'agent est absente ou refusée", "CleAgent"},
      {Erreur::agent("délai dépassé"), 502, "agent_muet",
       R"({"code":"agent_muet","message":"L'agent ne répond pas pour l'instant. Réessaie dans un moment."})", true,
       "l'agent ne répond pas : délai dépassé", R"(Agent("délai dépassé"))"},
      {Erreur::base("no such table: x", 1), 500, "interne", INTERNE, true, "base de données : no such table: x",
       R"(Base(SqliteFailure(1, "no such table: x")))"},
      // Another program holds the database (a busy snapshot too), or the disk is full: said as such.
      {Erreur::base("database is locked", 5), 503, "base_occupee",
       R"({"code":"base_occupee","message":"Un autre programme utilise la base de données de Zarn. Rien n'a été changé : réessaie quand il l'aura libérée."})",
       true, "base de données : database is locked", R"(Base(SqliteFailure(5, "database is locked")))"},
      {Erreur::base("database is locked", 517), 503, "base_occupee",
       R"({"code":"base_occupee","message":"Un autre programme utilise la base de données de Zarn. Rien n'a été changé : réessaie quand il l'aura libérée."})",
       true, "base de données : database is locked", R"(Base(SqliteFailure(517, "database is locked")))"},
      {Erreur::base("database or disk is full", 13), 507, "disque_plein",
       R"({"code":"disque_plein","message":"Le disque est plein. Rien n'a été changé : libère de la place, puis réessaie."})",
       true, "base de données : database or disk is full", R"(Base(SqliteFailure(13, "database or disk is full")))"},
      {Erreur::migration("version 29"), 500, "interne", INTERNE, true, "migration : version 29",
       R"(Migration("version 29"))"},
      {Erreur::synchro("paquet refusé", zarn::CauseSynchro::Interne), 500, "interne", INTERNE, true,
       "synchronisation : paquet refusé", R"(Synchro("paquet refusé"))"},
      {Erreur::interne("secret détail"), 500, "interne", INTERNE, true, "interne : secret détail",
       R"(Interne("secret détail"))"},
      // A write over a version the record no longer has: nothing written, its own status and code.
      {Erreur::change_ailleurs(), 409, "change_ailleurs",
       R"({"code":"change_ailleurs","message":"Ceci a changé ailleurs (un autre onglet ou un autre appareil) depuis que tu l'as ouvert : rien n'a été remplacé."})",
       false, "changé ailleurs depuis la version lue", "ChangeAilleurs"},
      {Erreur::fichier(zarn::ZARN_RECENT), 422, "zarn_recent",
       R"({"code":"zarn_recent","message":"Ce fichier .zarn vient d'une version plus récente de Zarn. Mets Zarn à jour pour l'ouvrir."})",
       false, "fichier .zarn : zarn_recent", R"(Fichier("zarn_recent"))"},
      {Erreur::fichier(zarn::ZARN_ABIME), 422, "zarn_abime",
       R"({"code":"zarn_abime","message":"Ce fichier .zarn est abîmé ou n'en est pas un. Rien n'a été changé."})",
       false, "fichier .zarn : zarn_abime", R"(Fichier("zarn_abime"))"},
      {Erreur::fichier("ZARN_RECENT"), 422, "ZARN_RECENT",
       R"({"code":"ZARN_RECENT","message":"Ce fichier .zarn est abîmé ou n'en est pas un. Rien n'a été changé."})",
       false, "fichier .zarn : ZARN_RECENT", R"(Fichier("ZARN_RECENT"))"},
  };
}

}  // namespace

// Runs the pure functions first, then builds the full answer and compares the two views of the
// same error.
TEST(Erreur, ChaqueVarianteDonneSonStatutSonCorpsEtSonJournal) {
  for (const auto& c : cas()) {
    SCOPED_TRACE(c.debug);
    auto m = zarn::message_erreur(c.erreur);
    EXPECT_EQ(m.statut, c.statut);
    EXPECT_EQ(m.code, c.code);
    EXPECT_EQ(zarn::affichage_erreur(c.erreur), c.affichage);
    EXPECT_EQ(zarn::debug_erreur(c.erreur), c.debug);

    // Opened after the calls above, so the events counted below come from reponse_erreur alone.
    zarn::journal::Capture capture;
    auto rep = zarn::reponse_erreur(c.erreur);
    EXPECT_EQ(rep.statut, c.statut);
    EXPECT_EQ(rep.corps, c.corps);
    // Must stop the test on failure, since the next lines index the first header.
    ASSERT_EQ(rep.entetes.size(), 1u);
    EXPECT_EQ(rep.entetes[0].first, "content-type");
    EXPECT_EQ(rep.entetes[0].second, "application/json");

    auto ev = capture.evenements();
    if (c.journalise) {
      // One event exactly: an error logged twice would fail here just as one not logged at all.
      ASSERT_EQ(ev.size(), 1u);
      EXPECT_EQ(ev[0].niveau, zarn::journal::Niveau::Error);
      EXPECT_EQ(ev[0].cible, "zarn_noyau::erreur");
      EXPECT_EQ(ev[0].message, "erreur serveur");
      ASSERT_EQ(ev[0].champs.size(), 1u);
      EXPECT_EQ(ev[0].champs[0].first, "erreur");
      // The log gets the detailed text: for interne("secret détail") the field holds "interne :
      // secret détail", while the body holds only the general sentence.
      EXPECT_EQ(ev[0].champs[0].second, c.affichage);
    } else {
      // Refusals, a reached quota, conflicts and file errors are expected answers and leave no log
      // line.
      EXPECT_TRUE(ev.empty());
    }
  }
}

// Every code but "refuse" comes with a sentence that never changes, which the interface has in
// six languages (the exported list is what its own test checks).
TEST(Erreur, ChaqueCodeAuTexteFixeEstExporte) {
  for (const auto& c : cas()) {
    SCOPED_TRACE(c.debug);
    // A file code that is neither of the two known ones is passed through from the caller, so it
    // can't be in a fixed list.
    const bool code_de_fichier_inconnu =
        c.erreur.genre == Erreur::Genre::Fichier && c.code != zarn::ZARN_ABIME && c.code != zarn::ZARN_RECENT;
    if (c.code == "refuse" || code_de_fichier_inconnu) continue;
    EXPECT_TRUE(zarn::code_erreur_fixe(c.code)) << c.code;
  }
  // The sentence of a "refuse" is given by the caller and varies, so the code alone can't stand
  // for one text.
  EXPECT_FALSE(zarn::code_erreur_fixe("refuse"));
}

TEST(Erreur, JsonErreurNeJournaliseJamais) {
  zarn::journal::Capture capture;
  auto rep = zarn::json_erreur(401, "session", "Session expirée.");
  EXPECT_EQ(rep.statut, 401);
  EXPECT_EQ(rep.corps, R"({"code":"session","message":"Session expirée."})");
  // Even a 500 leaves no log line when it is built directly; logging belongs to reponse_erreur.
  auto rep500 = zarn::json_erreur(500, "interne", "x");
  EXPECT_EQ(rep500.statut, 500);
  EXPECT_TRUE(capture.evenements().empty());
}

TEST(Erreur, RepondreNombre) {
  struct Cas {
    zarn::Resultat<std::uint64_t> r;
    std::uint16_t statut;
    std::string corps;
  };
  // The largest 64-bit value must come out with all its digits: it is far above 2^53, where a
  // passage through a double would lose the last ones. A failed result takes the same body as
  // reponse_erreur.
  std::vector<Cas> cas{{0u, 200, "0"},
                       {std::numeric_limits<std::uint64_t>::max(), 200, "18446744073709551615"},
                       {zarn::Echec(Erreur::introuvable()), 404,
                        R"({"code":"introuvable","message":"Cet élément n'existe pas ou plus."})"}};
  for (const auto& c : cas) {
    auto rep = zarn::repondre_nombre(c.r);
    EXPECT_EQ(rep.statut, c.statut);
    EXPECT_EQ(rep.corps, c.corps);
    // Looked up in two spellings: the search for a header name ignores case.
    ASSERT_NE(rep.entete("Content-Type"), nullptr);
    EXPECT_EQ(*rep.entete("content-type"), "application/json");
  }
}
