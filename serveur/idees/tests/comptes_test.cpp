// The kept counts of ideas against a fresh count after every kind of write: the real operations,
// cascades, a rolled-back transaction, a write from another connection, a sync receive.
#include "serveur/idees/comptes.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <functional>
#include <map>

#include "kit_test/transport_memoire.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/reception.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/scellement.hpp"
#include "serveur/idees/tests/idees_outils.hpp"

using namespace zarn;
using test::BaseIdees;

namespace {

using Decompte = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;  // statut -> (idées, rangées)

// The reference count, made from the table itself. count(fiche_id) skips NULL, so it gives the
// filed ideas only: an idea in reserve without a sheet adds 1 to the first number and 0 to the
// second.
Decompte frais(Connexion& c, std::int64_t manga) {
  Decompte d;
  SQLite::Statement st(c, "SELECT statut, count(*), count(fiche_id) FROM idee WHERE manga_id = ?1 GROUP BY statut");
  st.bind(1, manga);
  while (st.executeStep()) d[st.getColumn(0).getString()] = {st.getColumn(1).getInt64(), st.getColumn(2).getInt64()};
  return d;
}

// The kept counts in the same shape as frais. Statuses at zero on both sides are dropped because
// GROUP BY gives no row for a status without ideas; left in, they would make equal counts compare
// as different.
Decompte garde(Connexion& c, std::int64_t manga) {
  Decompte d;
  auto comptes = comptes_idees(c, manga);
  // A failed read throws, since an empty map could pass for the correct count of a project without
  // ideas.
  if (!comptes) throw std::runtime_error(debug_erreur(comptes.error()));
  for (const auto& s : comptes->statuts)
    if (s.idees != 0 || s.rangees != 0) d[s.statut] = {s.idees, s.rangees};
  return d;
}

// An hour ahead of this machine's clock: newer than anything stamped here, still accepted.
const std::uint64_t PLUS_TARD = synchro::heure_murale_ms() + 3'600'000;

// Two projects with sheets and ideas in several statuses. Members are initialised in the order of
// their declaration, so the projects must stay above their sheets, and the sheets above the ideas
// that name them.
struct Comptes : BaseIdees {
  std::int64_t m = manga("Essai");
  std::int64_t autre = manga("Autre");
  std::int64_t rin = fiche(m, "Rin");
  std::int64_t port = fiche(m, "Port", "univers");
  std::int64_t loin = fiche(autre, "Loin");
  std::int64_t un = idee(m, "un", "brouillon", rin);
  std::int64_t deux = idee(m, "deux", "canon", port);
  std::int64_t trois = idee(m, "trois", "reserve");
  std::int64_t quatre = idee(autre, "quatre", "canon", loin);

  void executer(const std::string& sql) const {
    ASSERT_TRUE(faire([&](Connexion& c) { c.exec(sql); }));
  }
  void verifier(const std::string& apres) const {
    // Both projects are compared after each write, which also catches a change counted in the
    // wrong project. After the last case autre is gone, and reading its counts must still succeed
    // and agree with the table.
    auto r = faire([&](Connexion& c) {
      for (std::int64_t p : {m, autre}) EXPECT_EQ(garde(c, p), frais(c, p)) << apres << ", projet " << p;
    });
    ASSERT_TRUE(r) << debug_erreur(r.error());
  }
};

// The cases form one sequence on one database: each starts from the rows left by those before it.
// The idea 'ailleurs', for example, is inserted in one case and deleted in the next, so moving or
// removing a case changes what later ones test.
TEST(ComptesIdees, RestentJustesAPresChaqueEcriture) {
  Comptes b;
  const std::int64_t seance = b.seance(b.m);
  synchro::CleCompte cle = *synchro::nouvelle_cle_compte();
  test::TransportMemoire store;
  struct Cas {
    const char* nom;
    std::function<void()> ecrire;
  };
  // The first case writes nothing: it checks the counts as first built from the rows of the
  // fixture, before any later write has to be followed.
  const Cas cas[] = {
      {"premier compte", [] {}},
      {"idée notée au carnet", [&] { b.note(b.m, seance, "cinq"); }},
      {"idée gardée d'une séance",
       [&] { ASSERT_TRUE(b.faire([&](Connexion& c) { return garder_piste(c, b.m, seance, "six"); })); }},
      {"idée créée rangée", [&] { b.idee(b.m, "sept", "canon", b.rin); }},
      {"idée mise en réserve",
       [&] { b.executer("UPDATE idee SET statut = 'reserve' WHERE id = " + std::to_string(b.un)); }},
      {"idée rangée sur une fiche",
       [&] {
         // Only the sheet changes here: trois stays in reserve, so its status keeps the same
         // number of ideas and gains one filed idea.
         b.executer("UPDATE idee SET fiche_id = " + std::to_string(b.port) + " WHERE id = " + std::to_string(b.trois));
       }},
      {"idée écartée puis reprise",
       [&] {
         // Two opposite changes that must cancel out: deux leaves canon and comes back to it,
         // still on its sheet.
         b.executer("UPDATE idee SET statut = 'ecarte' WHERE id = " + std::to_string(b.deux));
         b.executer("UPDATE idee SET statut = 'canon' WHERE id = " + std::to_string(b.deux));
       }},
      {"texte seul changé",
       [&] { b.executer("UPDATE idee SET texte = 'deux bis' WHERE id = " + std::to_string(b.deux)); }},
      {"idée supprimée", [&] { b.executer("DELETE FROM idee WHERE id = " + std::to_string(b.un)); }},
      {"idée remplacée",
       [&] {
         // REPLACE removes the row that holds this id and inserts another. The counts must lose an
         // idea in canon filed on port and gain one in brouillon without a sheet; following the
         // insert alone would leave the old one counted.
         b.executer("INSERT OR REPLACE INTO idee (id, manga_id, texte, origine, statut, valide_par_auteur) VALUES (" +
                    std::to_string(b.deux) + ", " + std::to_string(b.m) + ", 'neuf', 'auteur', 'brouillon', 1)");
       }},
      {"fiche supprimée (ses idées perdent leur fiche)",
       [&] { b.executer("DELETE FROM fiche WHERE id = " + std::to_string(b.port)); }},
      {"transaction annulée",
       [&] {
         // Checked at two moments: inside the transaction the counts must include the uncommitted
         // rows, and after ROLLBACK, when verifier runs, they must have forgotten them. The UPDATE
         // has no WHERE, so the ideas of both projects are touched.
         ASSERT_TRUE(b.faire([&](Connexion& c) {
           c.exec("BEGIN");
           c.exec("INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur) VALUES (" +
                  std::to_string(b.m) + ", 'perdue', 'auteur', 'canon', 1)");
           c.exec("UPDATE idee SET statut = 'reserve'");
           EXPECT_EQ(garde(c, b.m), frais(c, b.m)) << "dans la transaction";
           c.exec("ROLLBACK");
         }));
       }},
      {"point de sauvegarde annulé",
       [&] {
         ASSERT_TRUE(b.faire([&](Connexion& c) {
           c.exec("SAVEPOINT essai");
           c.exec("DELETE FROM idee WHERE manga_id = " + std::to_string(b.m));
           // ROLLBACK TO undoes the delete but leaves the savepoint open; the RELEASE that follows
           // closes it.
           c.exec("ROLLBACK TO essai");
           c.exec("RELEASE essai");
         }));
       }},
      {"écriture d'une autre connexion",
       [&] {
         // The counts are kept in this connection's temp schema, which another connection neither
         // sees nor updates, so its committed writes have to be noticed in some other way.
         auto autre = ouvrir_a_part(b.base);
         ASSERT_TRUE(autre);
         (*autre)->exec("INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur) VALUES (" +
                        std::to_string(b.m) + ", 'ailleurs', 'auteur', 'brouillon', 1)");
         (*autre)->exec("UPDATE idee SET statut = 'reserve' WHERE id = " + std::to_string(b.quatre));
       }},
      {"compte pendant une lecture en cours",
       [&] {
         // Another connection's commit asks for a rebuild, which waits while a statement is under
         // way: the counts then come from the file.
         auto autre = ouvrir_a_part(b.base);
         ASSERT_TRUE(autre);
         (*autre)->exec("DELETE FROM idee WHERE texte = 'ailleurs'");
         ASSERT_TRUE(b.faire([&](Connexion& c) {
           // A single step leaves this statement in the middle of its read, which lasts until it
           // is destroyed at the end of the lambda.
           SQLite::Statement en_cours(c, "SELECT id FROM idee");
           ASSERT_TRUE(en_cours.executeStep());
           EXPECT_EQ(garde(c, b.m), frais(c, b.m));
           // The six temp objects must still be there, neither dropped nor doubled by a read made
           // while the statement is open.
           EXPECT_EQ(c.execAndGet("SELECT count(*) FROM temp.sqlite_schema WHERE name LIKE 'zarn_compte%'").getInt(),
                     6);
         }));
       }},
      {"réception d'une synchronisation",
       [&] {
         ASSERT_TRUE(b.faire([&](Connexion& c) -> Resultat<void> {
           // Run first so that the local rows have their entries in synchro_ligne, from which the
           // uuids are read below.
           TRY(synchro::relever_changements(c));
           c.exec("UPDATE synchro_journal SET envoye = 1");
           // A change names a row by uuid, since a rowid has meaning only in its own database.
           // This one becomes the "ref" that ties the received idea to the project.
           const std::string manga =
               c.execAndGet("SELECT uuid FROM synchro_ligne WHERE table_nom = 'manga' AND rowid_local = " +
                            std::to_string(b.m))
                   .getString();
           const std::string trois =
               c.execAndGet("SELECT uuid FROM synchro_ligne WHERE table_nom = 'idee' AND rowid_local = " +
                            std::to_string(b.trois))
                   .getString();
           const std::string appareil = "bbbbbbbbbbbbbbbb";
           // Stamps start from PLUS_TARD, so they are later than those given to the local rows,
           // and the number added orders the changes within the packet.
           const auto hlc = [&](std::uint64_t ms) { return synchro::texte_hlc({PLUS_TARD + ms, 0, appareil}); };
           const auto colonnes = [](const std::string& j) {
             synchro::ColonnesChangement cols;
             // Held in a variable because items() refers to it: iterating over a temporary would
             // leave the loop reading a destroyed value.
             const json::Json lu = json::lire(j).value();
             for (const auto& [k, v] : lu.items()) cols.emplace(k, v);
             return cols;
           };
           std::string clair = "[";
           synchro::ajouter_changement(
               clair, {"idee", "recue", hlc(1), false,
                       colonnes(R"({"manga_id":{"ref":")" + manga +
                                R"("},"texte":"reçue","origine":"auteur","statut":"canon","valide_par_auteur":1})")});
           clair += ',';
           // The second change aims at trois, an idea that already exists here, and carries no
           // columns, whereas the first brings a new idea with all of its own.
           synchro::ajouter_changement(clair, {"idee", trois, hlc(2), true, {}});
           clair += ']';
           store.paquets.push_back({1, appareil, TRY(synchro::sceller_paquet(cle.donnees, clair, appareil))});
           const auto bilan = TRY(synchro::recevoir_changements(c, cle, store));
           // Without this check the case could pass for nothing: if the changes were ignored, the
           // table would not move and the counts would agree anyway.
           EXPECT_EQ(bilan.appliques, 2u);
           return {};
         }));
       }},
      {"après la réception", [&] { b.idee(b.m, "dix", "reserve"); }},
      {"projet supprimé", [&] { b.executer("DELETE FROM manga WHERE id = " + std::to_string(b.autre)); }},
  };
  for (const Cas& c : cas) {
    // An ASSERT that fails inside a case leaves only its own lambda, so the comparison and the
    // later cases still run.
    c.ecrire();
    b.verifier(c.nom);
  }
}

// Building the counts writes nothing a copy would have to keep: the connection's change count
// (the exit copy is made only when it moved) stays where it was, and the file holds no trace.
TEST(ComptesIdees, LireNeCompteAucunChangement) {
  // The change count is read after the fixture has written its rows, so any difference comes from
  // the reads between the two measures.
  Comptes b;
  auto r = b.faire([&](Connexion& c) {
    // SQLite adds up the rows inserted, updated and deleted through this connection, temp tables
    // included, so filling the counts with ordinary inserts would move it.
    const auto avant = sqlite3_total_changes64(c.poignee());
    EXPECT_EQ(garde(c, b.m), frais(c, b.m));
    EXPECT_EQ(garde(c, b.autre), frais(c, b.autre));
    EXPECT_EQ(sqlite3_total_changes64(c.poignee()), avant);
    EXPECT_EQ(c.execAndGet("SELECT count(*) FROM main.sqlite_schema WHERE name LIKE 'zarn_compte%'").getInt(), 0);
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
}

}  // namespace
