// The search index during a receive: the triggers' temporary copies, and an index after a receive
// equal to the one the triggers make when the same changes are applied one by one.
#include <gtest/gtest.h>

#include "kit_test/transport_memoire.hpp"
#include "noyau/synchro/horloge.hpp"
#include "noyau/synchro/reception.hpp"
#include "noyau/synchro/recherche_differee.hpp"
#include "noyau/synchro/scellement.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"

namespace zarn::synchro {
namespace {

using zarn::test::TransportMemoire;

// Checks that search indexing can be put off during a transaction and caught up later with the
// same result. One test compares rewritten trigger text with expected text. Two more run the
// deferral on a real database, one ending in a catch-up and commit, the other in a rollback, and
// check that the triggers come back unchanged. The last feeds one list of changes to two
// databases, directly to one and as a sealed packet to the other, then compares index,
// registrations and triggers. AUTRE is the device name that stamps those changes and sends the
// packets.
constexpr const char* AUTRE = "bbbbbbbbbbbbbbbb";
// An hour ahead of this machine's clock: newer than anything stamped here, still accepted.
const std::uint64_t PLUS_TARD = synchro::heure_murale_ms() + 3'600'000;

// An accepted trigger becomes a TEMP trigger prefixed differe_, whose writes to cherche go to
// cherche_attente, with cle in place of rowid. A deletion turns into an inserted row with present
// at 0, so the pending table records removals as well as additions. Statements on other tables are
// copied as they stand, even when the table's name ends in cherche.
TEST(CopieDifferee, FormesConnuesEtRefusees) {
  struct Cas {
    const char* cas;
    std::string nom;  // as sqlite_schema names it
    std::string sql;
    // An empty optional means the trigger must be refused, not copied unchanged.
    std::optional<std::string> copie;
  };
  const Cas cas[] = {
      {"ajout avec condition", "cherche_idee_ajout",
       "CREATE TRIGGER cherche_idee_ajout AFTER INSERT ON idee WHEN new.statut <> 'x' BEGIN\n"
       "  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 1, '', new.texte, new.manga_id);\n"
       "END",
       "CREATE TEMP TRIGGER \"differe_cherche_idee_ajout\" AFTER INSERT ON idee WHEN new.statut <> 'x' BEGIN\n"
       "  INSERT INTO cherche_attente (cle, titre, texte, manga_id) VALUES (16 * new.id + 1, '', new.texte, "
       "new.manga_id);\nEND"},
      {"retrait puis ajout", "t",
       "CREATE TRIGGER t AFTER UPDATE OF nom ON fiche BEGIN\n"
       "  DELETE FROM cherche WHERE rowid = 16 * old.id + 2;\n"
       "  INSERT INTO cherche (rowid, titre, texte, manga_id) SELECT 16 * new.id + 2, new.nom, '', new.manga_id;\n"
       "END",
       "CREATE TEMP TRIGGER \"differe_t\" AFTER UPDATE OF nom ON fiche BEGIN\n"
       "  INSERT INTO cherche_attente (cle, present) VALUES (16 * old.id + 2, 0);\n"
       "  INSERT INTO cherche_attente (cle, titre, texte, manga_id) SELECT 16 * new.id + 2, new.nom, '', "
       "new.manga_id;\nEND"},
      {"autre table", "t", "CREATE TRIGGER t AFTER DELETE ON arc BEGIN DELETE FROM recherche WHERE x = old.id; END",
       "CREATE TEMP TRIGGER \"differe_t\" AFTER DELETE ON arc BEGIN DELETE FROM recherche WHERE x = old.id; END"},
      {"mise à jour de l'index", "t", "CREATE TRIGGER t AFTER UPDATE ON arc BEGIN UPDATE cherche SET titre = ''; END",
       std::nullopt},
      {"retrait d'une plage", "t",
       "CREATE TRIGGER t AFTER DELETE ON arc BEGIN DELETE FROM cherche WHERE rowid > 3; END", std::nullopt},
      {"retrait sans fin", "t", "CREATE TRIGGER t AFTER DELETE ON arc BEGIN DELETE FROM cherche WHERE rowid = 3 END",
       std::nullopt},
      {"colonnes dans un autre ordre", "t",
       "CREATE TRIGGER t AFTER INSERT ON arc BEGIN INSERT INTO cherche (titre, rowid) VALUES ('', 1); END",
       std::nullopt},
      {"nom entre guillemets", "t", "CREATE TRIGGER \"t\" AFTER DELETE ON arc BEGIN SELECT 1; END", std::nullopt},
  };
  // EXPECT rather than ASSERT, so one wrong form does not hide the results of the following ones.
  for (const auto& c : cas) EXPECT_EQ(copie_differee(c.nom, c.sql), c.copie) << c.cas;
}

struct DeclencheursRecherche : test::BaseSynchro {
  std::vector<std::string> declencheurs() {
    // Name and SQL text together: equal lists mean the triggers were recreated word for word, not
    // merely under the same names. An unqualified sqlite_schema reads the main database, so
    // temporary copies do not appear here.
    return test::colonne(*c, "SELECT name || ' ' || sql FROM sqlite_schema WHERE type = 'trigger' ORDER BY name");
  }
};

TEST_F(DeclencheursRecherche, ToutDeclencheurDeLIndexEstDiffereEtRevient) {
  const auto avant = declencheurs();
  // Counts the triggers that insert into the index. One that only deletes from it is not counted,
  // which is why the number of deferred triggers is compared further down with "at least" and not
  // with equality.
  const auto de_l_index =
      n("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND sql LIKE '%INTO cherche (%'");
  // Without a floor, a pattern that matched nothing would make the later comparison with this
  // count pass trivially.
  ASSERT_GT(de_l_index, 10);
  c->exec("BEGIN IMMEDIATE");
  const auto differee = differer_recherche(*c);
  ASSERT_TRUE(differee) << differee.error().texte;
  // Every one of the schema's search triggers has a copy: none is left writing row by row.
  EXPECT_EQ(static_cast<std::int64_t>(differee->declencheurs.size()),
            n("SELECT count(*) FROM temp.sqlite_schema WHERE type = 'trigger'"));
  EXPECT_GE(static_cast<std::int64_t>(differee->declencheurs.size()), de_l_index);
  // The originals must be gone from the main schema while their copies exist; otherwise a write
  // would reach the index at once and be queued too.
  EXPECT_EQ(n("SELECT count(*) FROM main.sqlite_schema WHERE type = 'trigger' AND sql LIKE '%cherche%'"), 0);
  c->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'lanterne', 'auteur', 'carnet')");
  // The row is in idee but not yet searchable: its index entry waits for the catch-up.
  EXPECT_EQ(n("SELECT count(*) FROM cherche WHERE cherche MATCH 'lanterne'"), 0);
  // The catch-up runs inside the same transaction, so the rows, their index entries and the
  // restored triggers are committed together.
  ASSERT_TRUE(rattraper_recherche(*c, *differee));
  c->exec("COMMIT");
  EXPECT_EQ(n("SELECT count(*) FROM cherche WHERE cherche MATCH 'lanterne'"), 1);
  EXPECT_EQ(declencheurs(), avant);
  // Counts tables as well as triggers: the deferral must leave nothing at all in the temporary
  // schema.
  EXPECT_EQ(n("SELECT count(*) FROM temp.sqlite_schema"), 0);
  // Back in place: the next write indexes itself.
  c->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'boussole', 'auteur', 'carnet')");
  EXPECT_EQ(n("SELECT count(*) FROM cherche WHERE cherche MATCH 'boussole'"), 1);
}

// Covers the path where the catch-up is never reached. SQLite's schema changes are transactional,
// in the temporary database too, so the rollback alone must bring back the dropped triggers and
// remove the copies.
TEST_F(DeclencheursRecherche, UnRetourArriereRendLesDeclencheurs) {
  const auto avant = declencheurs();
  c->exec("BEGIN IMMEDIATE");
  ASSERT_TRUE(differer_recherche(*c));
  c->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'lanterne', 'auteur', 'carnet')");
  c->exec("ROLLBACK");
  EXPECT_EQ(declencheurs(), avant);
  EXPECT_EQ(n("SELECT count(*) FROM temp.sqlite_schema"), 0);
  c->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'boussole', 'auteur', 'carnet')");
  EXPECT_EQ(n("SELECT count(*) FROM cherche WHERE cherche MATCH 'boussole'"), 1);
}

// Two studios with the same story: one applies the changes one by one with the triggers in place,
// the other receives them as a packet. Their indexes must be the same entry for entry, and so must
// their rows' registrations (the receive registers new rows through copies of the insert triggers).
class IndexApresReception : public ::testing::Test {
 protected:
  // Declared before the connections, hence destroyed after them: members go in reverse order, and
  // the database files lie under this path.
  zarn::test::RepertoireTemporaire rep;
  std::unique_ptr<Connexion> un_par_un, recu;
  CleCompte cle = *nouvelle_cle_compte();
  // Keeps its packets from one call of appliquer to the next, so the second receive is given a
  // store holding both.
  TransportMemoire store;

  void SetUp() override {
    un_par_un = zarn::test::base_en_version(rep.chemin() / "un_par_un.sqlite", VERSION_SCHEMA);
    recu = zarn::test::base_en_version(rep.chemin() / "recu.sqlite", VERSION_SCHEMA);
    // Both sides need the same local id and the same uuid: references to m1 must resolve on each,
    // and manga_id is part of the index entries compared.
    for (auto* c : {un_par_un.get(), recu.get()})
      c->exec(
          "INSERT INTO manga (id, titre) VALUES (1, 'Kaze');"
          "UPDATE synchro_ligne SET uuid = 'm1' WHERE table_nom = 'manga'");
  }

  static Changement ecrit(const std::string& table, const std::string& uuid, std::uint64_t ms,
                          const std::string& colonnes) {
    // The offset orders the changes: 20 gives a stamp 20 ms after PLUS_TARD, newer than one made
    // with 16. The false marks a write, as opposed to a deletion.
    Changement ch{table, uuid, texte_hlc(Hlc{PLUS_TARD + ms, 0, AUTRE}), false, {}};
    const json::Json lu = json::lire(colonnes).value();
    for (const auto& [k, v] : lu.items()) ch.colonnes.emplace(k, v);
    return ch;
  }
  static Changement efface(const std::string& table, const std::string& uuid, std::uint64_t ms) {
    return {table, uuid, texte_hlc(Hlc{PLUS_TARD + ms, 0, AUTRE}), true, {}};
  }

  // The changes are in clock order and need no second pass.
  void appliquer(const std::vector<Changement>& changements) {
    // This side has its search triggers in place, so its index is the reference.
    Connexion& c = *un_par_un;
    c.exec("BEGIN IMMEDIATE");
    ASSERT_TRUE(pause_synchro(c, true));
    CacheDescriptions cache;
    std::vector<TexteGarde> gardes;
    for (const auto& ch : changements) {
      auto issue = appliquer_changement(c, cache, ch, gardes);
      c.liberer_requetes();
      ASSERT_TRUE(issue) << issue.error().texte;
      // A change left waiting would need a second pass, which this loop does not make. Lists must
      // therefore put a row before those that refer to it, such as an arc before its chapter.
      ASSERT_NE(issue->genre, IssueChangement::Genre::EnAttente) << ch.uuid << " : " << issue->raison;
    }
    ASSERT_TRUE(pause_synchro(c, false));
    c.exec("COMMIT");

    std::string clair = "[";
    for (const auto& ch : changements) {
      // The opening bracket alone has size 1, so the first change gets no comma before it.
      if (clair.size() > 1) clair += ',';
      ajouter_changement(clair, ch);
    }
    clair += ']';
    // The number is computed before the packet is added: 1 for the first call, 2 for the second.
    store.paquets.push_back({store.paquets.size() + 1, AUTRE, *sceller_paquet(cle.donnees, clair, AUTRE)});
    auto bilan = recevoir_changements(*recu, cle, store);
    ASSERT_TRUE(bilan) << bilan.error().texte;
    ASSERT_EQ(bilan->en_attente, 0u);
  }

  // One line of text per index entry, in rowid order. The default condition "1" is true for every
  // row; a MATCH condition keeps the entries found by a word.
  static std::vector<std::string> index(Connexion& c, const std::string& condition = "1") {
    return test::colonne(c, "SELECT rowid || '|' || titre || '|' || texte || '|' || manga_id FROM cherche WHERE " +
                                condition + " ORDER BY rowid");
  }

  // Compares stored columns first, then searches: two indexes can hold the same columns and still
  // differ in the words that lead to them.
  void memes_index() {
    ASSERT_EQ(index(*recu), index(*un_par_un));
    for (const char* mot : {"aki", "ren", "renji", "mio", "rival", "trahison", "depart", "lune", "braise", "phare"})
      EXPECT_EQ(index(*recu, std::string("cherche MATCH '") + mot + "'"),
                index(*un_par_un, std::string("cherche MATCH '") + mot + "'"))
          << mot;
    // An FTS5 command written as an insert into the column named after the table; it fails if the
    // index's words disagree with its content.
    recu->exec("INSERT INTO cherche (cherche) VALUES ('integrity-check')");
    // The local manga was collected by the receive (clock, clean): the received rows are compared.
    const std::string inscriptions =
        "SELECT table_nom || '|' || uuid || '|' || ifnull(rowid_local, '-') || '|' || ifnull(hlc, '-') || '|' || "
        "efface || '|' || sale FROM synchro_ligne WHERE uuid <> 'm1' ORDER BY table_nom, uuid";
    EXPECT_EQ(test::colonne(*recu, inscriptions), test::colonne(*un_par_un, inscriptions));
    // The receiving side must end with the same triggers, text included, as the side that applied
    // the changes directly.
    EXPECT_EQ(
        test::colonne(*recu, "SELECT name || ' ' || sql FROM sqlite_schema WHERE type = 'trigger' ORDER BY name"),
        test::colonne(*un_par_un, "SELECT name || ' ' || sql FROM sqlite_schema WHERE type = 'trigger' ORDER BY name"));
  }
};

TEST_F(IndexApresReception, MemeIndexQueLesDeclencheurs) {
  const std::string m = R"("manga_id":{"ref":"m1"})";
  // Builds a reference to another row by uuid: ref("a1") gives {"ref":"a1"}.
  auto ref = [](const char* u) { return std::string(R"({"ref":")") + u + "\"}"; };
  appliquer({
      ecrit("partie", "p1", 1, "{" + m + R"(,"rang":1,"titre":"Le départ","resume":"Aki quitte la vallée"})"),
      ecrit("arc", "a1", 2, "{" + m + R"(,"rang":1,"titre":"Lune rousse","resume":"Une nuit de braise"})"),
      ecrit("arc", "a2", 3, "{" + m + R"(,"rang":2,"titre":"Le phare","resume":""})"),
      ecrit("chapitre", "c1", 4, R"({"arc_id":)" + ref("a1") + R"(,"rang":1,"titre":"Aki seule"})"),
      ecrit("chapitre", "c2", 5, R"({"arc_id":)" + ref("a2") + R"(,"rang":1,"titre":"Au phare"})"),
      ecrit("fiche", "f1", 6, "{" + m + R"(,"genre":"personnage","nom":"Aki"})"),
      ecrit("fiche", "f2", 7, "{" + m + R"(,"genre":"personnage","nom":"Ren"})"),
      ecrit("fiche", "f3", 8, "{" + m + R"(,"genre":"personnage","nom":"Mio"})"),
      ecrit("relation", "r1", 9,
            "{" + m + R"(,"de":)" + ref("f1") + R"(,"vers":)" + ref("f2") +
                R"(,"nature":"rival","detail":"depuis l'école"})"),
      ecrit("relation_etat", "e1", 10,
            R"({"relation_id":)" + ref("r1") + R"(,"chapitre_id":)" + ref("c1") + R"(,"nature":"trahison"})"),
      ecrit("resume", "s1", 11, "{" + m + R"(,"arc_id":)" + ref("a1") + R"(,"texte":"Aki part de nuit"})"),
      ecrit("resume", "s2", 12, "{" + m + R"(,"arc_id":)" + ref("a2") + R"(,"texte":"Le phare s'éteint"})"),
      ecrit("idee", "i1", 13, "{" + m + R"(,"texte":"Une lune double","origine":"auteur","statut":"carnet"})"),
      ecrit("idee", "i2", 14, "{" + m + R"(,"texte":"Ren ment","origine":"auteur","statut":"canon"})"),
      ecrit("idee", "i3", 15, "{" + m + R"(,"texte":"Mio a vu la braise","origine":"agent","statut":"propose"})"),
      ecrit("idee", "i4", 16, "{" + m + R"(,"texte":"Le dernier phare","origine":"auteur","statut":"carnet"})"),
  });
  memes_index();
  // Two texts contain the word, the summary of arc a1 and idea i3. One match shows that i3, still
  // at propose, is kept out of the index.
  ASSERT_EQ(index(*recu, "cherche MATCH 'braise'").size(), 1u);

  // Stamps restart at 20, above the 16 of the first batch, so these changes are newer than the
  // rows they touch. Updates carry just the columns that change.
  appliquer({
      // Texts move between rows.
      ecrit("arc", "a1", 20, R"({"titre":"Le phare"})"),
      ecrit("arc", "a2", 21, R"({"titre":"Lune rousse"})"),
      ecrit("idee", "i1", 22, R"({"texte":"Une lune triple"})"),
      // Out of the index, into it.
      ecrit("idee", "i2", 23, R"({"statut":"propose"})"),
      ecrit("idee", "i3", 24, R"({"statut":"carnet","valide_par_auteur":1})"),
      // A link written before one of its sheets is renamed keeps the old name, as with the triggers.
      ecrit("relation", "r2", 25,
            "{" + m + R"(,"de":)" + ref("f2") + R"(,"vers":)" + ref("f3") + R"(,"nature":"allié","detail":""})"),
      ecrit("fiche", "f2", 26, R"({"nom":"Renji"})"),
      // Deletions that cascade: the sheet's link and the link's state; the arc's chapter and summary.
      efface("fiche", "f1", 27),
      efface("arc", "a2", 28),
      // The last idea's number comes back for a new one.
      efface("idee", "i4", 29),
      ecrit("idee", "i5", 30, "{" + m + R"(,"texte":"Un phare neuf","origine":"auteur","statut":"carnet"})"),
      // Written and gone within one receive.
      ecrit("fiche", "f4", 31, "{" + m + R"(,"genre":"univers","nom":"Braise"})"),
      efface("fiche", "f4", 32),
      ecrit("chapitre", "c1", 33, R"({"titre":"Aki et Mio"})"),
  });
  memes_index();
  // What the case is about actually happened.
  EXPECT_EQ(index(*recu, "cherche MATCH 'renji'").size(), 1u);
  // Link r2 was written at 25, when f2 was still Ren, and the rename came at 26. The filter on
  // texte is needed because other entries, such as the sheet f3, also contain Mio.
  EXPECT_EQ(test::texte(*recu, "SELECT titre FROM cherche WHERE cherche MATCH 'mio' AND texte LIKE 'allié%'"),
            "Ren → Mio");
  // The word came from state e1: deleting sheet f1 removes link r1, which removes e1 and its
  // entry.
  EXPECT_TRUE(index(*recu, "cherche MATCH 'trahison'").empty());
  // Confirms the reuse: if i1 to i4 took ids 1 to 4, deleting i4 frees 4 and i5 takes it. One
  // index key is then removed and written again within a single receive, so the order of the two
  // must be kept.
  EXPECT_EQ(test::entier(*recu,
                         "SELECT count(*) FROM idee WHERE id = (SELECT max(id) FROM idee) AND texte = 'Un phare neuf'"),
            1);
}

}  // namespace
}  // namespace zarn::synchro
