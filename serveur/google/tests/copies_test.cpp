// Project copies against the fake Google and real data directories: what goes up and when, how
// a copy replaces the last one, what the listing shows, what a restore makes or refuses.
#include "serveur/google/copies.hpp"

#include <gtest/gtest.h>

#include "kit_test/faux_google.hpp"
#include "kit_test/repertoire.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/google/tests/outils_google.hpp"
#include "noyau/synchro/scellement.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn::google {
namespace {

using zarn::test::FauxGoogle;
using zarn::test::FichierFaux;
using zarn::test::PanneGoogle;

// This is handed to the code under test as its clock, in milliseconds. The ages in the tables are
// therefore exact, and a boundary such as ten minutes can be hit to the millisecond.
constexpr std::int64_t MAINTENANT = 1'767'225'600'000;
constexpr std::int64_t MINUTE = 60'000;

// One data directory: the studio's shared connection and the run's own one, and a Drive client.
struct Poste {
  // Members are built in declaration order, and base and c both open files under rep, so rep must
  // stay first. It is also destroyed last, after the connections into the directory have closed.
  zarn::test::RepertoireTemporaire rep;
  BasePartagee base;
  std::unique_ptr<Connexion> c;
  ClientDrive client;
  explicit Poste(const FauxGoogle& faux)
      : base(*ouvrir_base(rep.chemin())),
        c(*synchro::ouvrir_connexion_cycle(rep.chemin() / FICHIER_BASE)),
        client(test::client_faux(faux)) {}
  // Inserts the row by plain SQL and returns its rowid. In a new directory the first project gets
  // 1, then 2 and 3, and several tests below use those numbers directly. The insert is enough for
  // uuid() to find an identifier afterwards.
  std::int64_t projet(const std::string& titre) {
    SQLite::Statement q(*c, "INSERT INTO manga (titre) VALUES (?1)");
    q.bind(1, titre);
    q.exec();
    return c->getLastInsertRowid();
  }
  std::string uuid(std::int64_t id) { return *uuid_manga(*c, id); }
  // The key is the prefix followed by the project's identifier. The outer result is unwrapped
  // here, so a failed read is not reported as a missing mark; an empty optional means that no mark
  // is stored.
  std::optional<std::string> marque(std::string_view prefixe, const std::string& projet) {
    return *synchro::lire_etat_synchro(*c, std::string(prefixe) + projet);
  }
  // A failed ASSERT leaves this helper but not the test that called it, so the caller carries on
  // with the failure recorded.
  void marquer(std::string_view prefixe, const std::string& projet, const std::string& valeur) {
    ASSERT_TRUE(synchro::ecrire_etat_synchro(*c, std::string(prefixe) + projet, valeur));
  }
  std::int64_t n(const std::string& sql) { return zarn::test::entier(*c, sql); }
};

struct Copies : ::testing::Test {
  FauxGoogle faux;
  // This is the account key that the devices of a test share. Another call to
  // nouvelle_cle_compte() stands for a different account, which the refusal and listing tests use.
  synchro::CleCompte cle = *synchro::nouvelle_cle_compte();

  // Matches the whole name and returns copies in the fake's own order, which the tests read as
  // oldest first. The result is a snapshot: a head taken before a second pass still shows its old
  // properties afterwards.
  std::vector<FichierFaux> nommes(std::string_view nom) {
    std::vector<FichierFaux> r;
    for (auto& f : faux.fichiers())
      if (f.nom == nom) r.push_back(f);
    return r;
  }
  // A gtest ASSERT cannot be used in a function that returns a value, so a failure is thrown and
  // gtest reports it as a failed test. The count returned is the number of projects sent in this
  // pass, not the number of files.
  std::size_t envoyer(Poste& p, std::int64_t maintenant = MAINTENANT) {
    auto r = envoyer_copies(*p.c, p.client, cle, maintenant);
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
};

TEST_F(Copies, EnvoyeesListeesEtRestaureesAilleurs) {
  // Both devices talk to the same fake Google but have separate directories, so b can reach the
  // copies without ever having held the projects.
  Poste a(faux), b(faux);
  const auto kaze = a.projet("TITRE-EN-CLAIR-Kaze");
  const auto umi = a.projet("Umi");
  EXPECT_EQ(envoyer(a), 2u);
  EXPECT_EQ(nommes("zarn-p-" + a.uuid(kaze)).size(), 1u);
  EXPECT_EQ(nommes("zarn-p-" + a.uuid(umi)).size(), 1u);
  // The title may travel only inside sealed content. Searching the raw bytes of each stored file,
  // heads and pieces alike, shows that it does not appear there in clear.
  for (const auto& f : faux.fichiers()) EXPECT_EQ(f.contenu.find("TITRE-EN-CLAIR"), std::string::npos) << f.nom;
  EXPECT_EQ(a.marque(MARQUE_COPIE_MS, a.uuid(kaze)), std::to_string(MAINTENANT));
  EXPECT_TRUE(a.marque(MARQUE_COPIE_EMPREINTE, a.uuid(kaze)));

  const auto entetes = lire_entetes(b.client, cle);
  ASSERT_TRUE(entetes) << debug_erreur(entetes.error());
  ASSERT_EQ(entetes->size(), 2u);
  // Newest first. Both copies went out in one pass under one clock value, so equal times have to
  // be accepted.
  EXPECT_GE((*entetes)[0].cree_ms, (*entetes)[1].cree_ms);
  auto copies = copies_de(*entetes);
  // The flag depends on the directory asked, not on Drive. The same list is marked twice: b holds
  // neither project, and the second call must overwrite the earlier answers with true for a.
  marquer_ici(*b.c, copies);
  for (const auto& c : copies) EXPECT_FALSE(c.ici);
  marquer_ici(*a.c, copies);
  for (const auto& c : copies) EXPECT_TRUE(c.ici);

  // Another device that never synced the project gets it under its own title...
  auto restaure = restaurer_copie(b.base, b.client, cle, a.uuid(kaze));
  ASSERT_TRUE(restaure) << debug_erreur(restaure.error());
  EXPECT_EQ(restaure->titre, "TITRE-EN-CLAIR-Kaze");
  EXPECT_EQ(b.n("SELECT COUNT(*) FROM manga"), 1);
  // ...and the device that has it gets a second project.
  restaure = restaurer_copie(a.base, a.client, cle, a.uuid(kaze));
  ASSERT_TRUE(restaure) << debug_erreur(restaure.error());
  EXPECT_EQ(restaure->titre, "TITRE-EN-CLAIR-Kaze (copie)");
  // The two original projects plus the restored one: the restore adds a row and does not overwrite
  // the project it came from.
  EXPECT_EQ(a.n("SELECT COUNT(*) FROM manga"), 3);
}

TEST_F(Copies, EspacementEtEmpreinte) {
  // copie_ms is the time mark planted before the pass, and no value means the mark is deleted.
  // meme_empreinte keeps the real digest so that the content looks unchanged. marque_avancee says
  // whether the time mark must equal MAINTENANT afterwards.
  struct Cas {
    const char* nom;
    std::optional<std::string> copie_ms;
    bool meme_empreinte;
    bool envoyee;
    bool marque_avancee;
  };
  const std::string t = std::to_string(MAINTENANT);
  // Ten minutes is the spacing and the boundary counts as due: a mark 600,000 ms old sends, one
  // 300,000 ms old does not. A mark five minutes ahead still holds the copy back, but one a full
  // day ahead is ignored, as is one that is not a number. Unchanged content sends nothing yet
  // moves the time mark, so the next comparison waits for the spacing again.
  const std::vector<Cas> cas = {
      {"sans marque", std::nullopt, false, true, true},
      {"5 minutes", std::to_string(MAINTENANT - 5 * MINUTE), false, false, false},
      {"10 minutes pile", std::to_string(MAINTENANT - 10 * MINUTE), false, true, true},
      {"11 minutes", std::to_string(MAINTENANT - 11 * MINUTE), false, true, true},
      {"5 minutes dans le futur", std::to_string(MAINTENANT + 5 * MINUTE), false, false, false},
      {"un jour dans le futur", std::to_string(MAINTENANT + 1440 * MINUTE), false, true, true},
      {"illisible", "hier", false, true, true},
      {"contenu inchangé", std::to_string(MAINTENANT - 11 * MINUTE), true, false, true},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    // Each case gets its own Google and directory, so marks and files left by one row cannot
    // affect the next.
    FauxGoogle g;
    Poste p(g);
    const auto projet = p.uuid(p.projet("Kaze"));
    // The digest of the content, as a first copy records it.
    ASSERT_TRUE(envoyer_copies(*p.c, p.client, cle, MAINTENANT - 60 * MINUTE));
    // Taken from a real first pass an hour earlier. That pass also leaves a full copy on Drive,
    // which the file count below needs as its starting point.
    const auto empreinte = *p.marque(MARQUE_COPIE_EMPREINTE, projet);
    // Planting a different digest makes the project look changed without touching it. After a send
    // the real digest must be back, which the end of the loop checks.
    p.marquer(MARQUE_COPIE_EMPREINTE, projet, k.meme_empreinte ? empreinte : "autre");
    if (k.copie_ms)
      p.marquer(MARQUE_COPIE_MS, projet, *k.copie_ms);
    else
      p.c->exec("DELETE FROM synchro_etat WHERE cle LIKE 'copie_ms:%'");
    const auto versions_avant = g.fichiers().size();
    // Forgets the requests of the first pass, so that the POST count below covers the second one
    // alone.
    g.effacer_requetes();
    const auto envoyees = envoyer_copies(*p.c, p.client, cle, MAINTENANT);
    ASSERT_TRUE(envoyees);
    EXPECT_EQ(*envoyees, k.envoyee ? 1u : 0u);
    std::size_t envois = 0;
    // Reads are not counted, since a pass may look at Drive without sending. What matters is
    // whether there was an upload at all, not how many requests it took.
    for (const auto& r : g.requetes()) envois += r.methode == "POST" ? 1 : 0;
    EXPECT_EQ(envois > 0, k.envoyee);
    EXPECT_EQ(g.fichiers().size(), versions_avant);  // a copy replaces the last one
    EXPECT_EQ(p.marque(MARQUE_COPIE_MS, projet) == t, k.marque_avancee);
    if (k.envoyee) {
      EXPECT_EQ(p.marque(MARQUE_COPIE_EMPREINTE, projet), empreinte);
    }
  }
}

TEST_F(Copies, UneCopieRemplaceLaPrecedente) {
  Poste p(faux);
  const auto projet = p.uuid(p.projet("Kaze"));
  ASSERT_EQ(envoyer(p, MAINTENANT), 1u);
  const auto tete = nommes("zarn-p-" + projet).at(0);
  const auto ancienne = tete.proprietes["v"].get<std::string>();
  // Changing the title changes the content, and the next pass runs 11 minutes later, so neither
  // the digest nor the spacing holds the copy back.
  p.c->exec("UPDATE manga SET titre = 'Kaze no Uta'");
  ASSERT_EQ(envoyer(p, MAINTENANT + 11 * MINUTE), 1u);

  const auto tetes = nommes("zarn-p-" + projet);
  ASSERT_EQ(tetes.size(), 1u);
  EXPECT_EQ(tetes[0].id, tete.id);  // updated in place
  const auto nouvelle = tetes[0].proprietes["v"].get<std::string>();
  EXPECT_NE(nouvelle, ancienne);
  // A piece's "p" holds the "v" of the head it belongs to. If a piece of the first copy were still
  // there it would carry the old version and fail here.
  for (const auto& m : nommes("zarn-pc")) EXPECT_EQ(m.proprietes["p"], nouvelle);
  // The title is read from the sealed header, so this shows that the head's content was replaced
  // along with its properties.
  EXPECT_EQ(lire_entetes(p.client, cle)->at(0).titre, "Kaze no Uta");
}

TEST_F(Copies, DeuxTetesEtGrosCorps) {
  Poste p(faux);
  // No project row is needed: ecrire_copie_drive works on Drive alone and takes the identifier and
  // the sealed bytes as given.
  const std::string projet(32, 'a');
  // Two devices raced: two heads, each naming its own version.
  ASSERT_TRUE(ecrire_copie_drive(p.client, projet, "tete-1", "corps-1"));
  // Files placed straight into the fake bypass the client and its cleaning up, which is how the
  // state left by a race is built. This version even has two pieces at index 0, so removal has to
  // go by file and not by index.
  const auto autre = faux.deposer("zarn-p-" + projet, {{"v", "AAAAbbbb1234"}, {"n", "1"}}, "tete-2");
  faux.deposer("zarn-pc", {{"p", "AAAAbbbb1234"}, {"i", "0"}}, "corps-2");
  faux.deposer("zarn-pc", {{"p", "AAAAbbbb1234"}, {"i", "0"}}, "corps-2 encore");
  const auto premiere = nommes("zarn-p-" + projet).at(0).id;

  // A sealed body of 9 MiB goes as three pieces; the oldest head names them, the other head and
  // every piece of the older versions are gone.
  const std::string corps(9u * 1024u * 1024u, 'x');
  ASSERT_TRUE(ecrire_copie_drive(p.client, projet, "tete-3", corps));
  const auto tetes = nommes("zarn-p-" + projet);
  ASSERT_EQ(tetes.size(), 1u);
  EXPECT_EQ(tetes[0].id, premiere);
  EXPECT_NE(tetes[0].id, autre);
  EXPECT_EQ(tetes[0].contenu, "tete-3");
  EXPECT_EQ(tetes[0].proprietes["n"], "3");
  const auto version = tetes[0].proprietes["v"].get<std::string>();
  const auto morceaux = nommes("zarn-pc");
  ASSERT_EQ(morceaux.size(), 3u);
  std::string joint;
  // Indexes start at 0 and have no gaps, and each piece names the version the head now holds.
  // Joining them in that order must give back the body byte for byte.
  for (std::size_t i = 0; i < morceaux.size(); ++i) {
    EXPECT_EQ(morceaux[i].proprietes["p"], version);
    EXPECT_EQ(morceaux[i].proprietes["i"], std::to_string(i));
    joint += morceaux[i].contenu;
  }
  EXPECT_EQ(joint, corps);
}

TEST_F(Copies, RestaurationsRefusees) {
  // A genuine copy made under the fixture's key. Its head and piece are transplanted into another
  // Google at the end of the test, as the one restore that must succeed.
  Poste source(faux);
  source.projet("Kaze");
  ASSERT_EQ(envoyer(source), 1u);
  const auto vraie = nommes("zarn-p-" + source.uuid(1)).at(0);
  const auto vraie_version = vraie.proprietes["v"].get<std::string>();
  const auto vrai_morceau = nommes("zarn-pc").at(0);
  // Sealed with a throwaway key but with the right associated data for the project, so the key is
  // the one thing wrong with it.
  const auto corps_autre_cle = *synchro::sceller_paquet(synchro::nouvelle_cle_compte()->donnees, "zarn",
                                                        donnees_associees_corps(std::string(32, 'c')));

  struct Cas {
    const char* nom;
    std::string projet;
    json::Json proprietes_tete;                                 // null: no head
    std::vector<std::pair<std::string, std::string>> morceaux;  // index, content (version "Version00001")
    std::optional<Erreur> attendue;
  };
  const std::string v = "Version00001";
  // The expected error tells how far a restore gets. No head, or a malformed identifier, gives
  // introuvable. A head without "v" or "n", or with a malformed version, counts as no head. A
  // count that is zero, unreadable or larger than the pieces found gives an incomplete copy. The
  // malformed identifier and version contain a quote and a search clause, which would change a
  // Drive query if they were inserted as they are.
  const std::vector<Cas> cas = {
      {"sans copie", std::string(32, 'c'), nullptr, {}, Erreur::introuvable()},
      {"identifiant invalide", "../zarn-p-x' or name contains '", nullptr, {}, Erreur::introuvable()},
      {"tête sans propriétés",
       std::string(32, 'c'),
       json::Json::object(),
       {},
       Erreur::synchro("drive : copie sans tête", CauseSynchro::Service)},
      {"tête sans n",
       std::string(32, 'c'),
       {{"v", v}},
       {{"0", "x"}},
       Erreur::synchro("drive : copie sans tête", CauseSynchro::Service)},
      {"version invalide",
       std::string(32, 'c'),
       {{"v", "v' or name contains 'z"}, {"n", "1"}},
       {},
       Erreur::synchro("drive : copie sans tête", CauseSynchro::Service)},
      {"n=3, deux morceaux",
       std::string(32, 'c'),
       {{"v", v}, {"n", "3"}},
       {{"0", "x"}, {"1", "y"}},
       Erreur::synchro("drive : copie incomplète", CauseSynchro::Service)},
      {"n=0",
       std::string(32, 'c'),
       {{"v", v}, {"n", "0"}},
       {{"0", "x"}},
       Erreur::synchro("drive : copie incomplète", CauseSynchro::Service)},
      {"n illisible",
       std::string(32, 'c'),
       {{"v", v}, {"n", "un"}},
       {{"0", "x"}},
       Erreur::synchro("drive : copie incomplète", CauseSynchro::Service)},
      {"scellée pour une autre clé",
       std::string(32, 'c'),
       {{"v", v}, {"n", "1"}},
       {{"0", corps_autre_cle}},
       Erreur::fichier(ZARN_ABIME)},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    FauxGoogle g;
    Poste p(g);
    // A null entry places no head, while an empty object places a head without properties; the two
    // expect different errors. The content is plain text, so the errors about the count show that
    // the properties and pieces are judged before the head's content matters.
    if (!k.proprietes_tete.is_null()) g.deposer("zarn-p-" + k.projet, k.proprietes_tete, "tete");
    for (const auto& [i, contenu] : k.morceaux) g.deposer("zarn-pc", {{"p", v}, {"i", i}}, contenu);
    const auto r = restaurer_copie(p.base, p.client, cle, k.projet);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), *k.attendue) << debug_erreur(r.error());
    // A refused restore leaves no project behind, not even an empty one.
    EXPECT_EQ(p.n("SELECT COUNT(*) FROM manga"), 0);
  }

  // A piece listed twice under one index counts once toward n.
  FauxGoogle g;
  Poste p(g);
  const auto projet = source.uuid(1);
  // The real head says n = 1, and two identical pieces follow. Counting files would give 2 and
  // refuse the copy; counting distinct indexes gives 1. This directory has no project yet, so the
  // title comes back without a suffix.
  g.deposer("zarn-p-" + projet, vraie.proprietes, vraie.contenu);
  g.deposer("zarn-pc", vrai_morceau.proprietes, vrai_morceau.contenu);
  g.deposer("zarn-pc", vrai_morceau.proprietes, vrai_morceau.contenu);
  const auto r = restaurer_copie(p.base, p.client, cle, projet);
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(r->titre, "Kaze");
  EXPECT_EQ(vraie_version, vrai_morceau.proprietes["p"]);
}

TEST_F(Copies, ListeTrieeEtFiltree) {
  Poste p(faux);
  // Seals a header for the project under the key given, naming the project both inside the header
  // and in the associated data. The title is built from the time, so 100 gives "T100" and shows
  // which header was kept.
  const auto entete = [&](const std::string& projet, std::int64_t cree_ms, const synchro::CleCompte& k) {
    return *synchro::sceller_paquet(k.donnees,
                                    ecrire_entete_copie({projet, "T" + std::to_string(cree_ms), cree_ms, 9, "c"}),
                                    donnees_associees_entete(projet));
  };
  const auto etrangere = *synchro::nouvelle_cle_compte();
  const std::string p1(32, '1'), p2(32, '2'), p3(32, '3'), p4(32, '4');
  faux.deposer("zarn-p-" + p1, json::Json::object(), entete(p1, 100, cle));
  faux.deposer("zarn-p-" + p2, json::Json::object(), entete(p2, 300, cle));
  faux.deposer("zarn-p-" + p3, json::Json::object(), entete(p3, 200, etrangere));  // another account's key
  // The file name says p4 but the seal was made for p1, so opening it with p4's associated data
  // fails. Had it been accepted, its time of 500 would have put it first.
  faux.deposer("zarn-p-" + p4, json::Json::object(), entete(p1, 500, cle));        // sealed for another project
  faux.deposer("copie-zarn-p-" + p1, json::Json::object(), entete(p1, 400, cle));  // only contains the prefix
  faux.deposer("zarn-p-" + p2, json::Json::object(), entete(p2, 250, cle));        // a second, newer head
  faux.deposer("zarn-p-" + p1, json::Json::object(), "pas scellé");
  const auto entetes = lire_entetes(p.client, cle);
  ASSERT_TRUE(entetes) << debug_erreur(entetes.error());
  // Seven files go in and two entries come out, newest first: 300 for p2, then 100 for p1. Heads
  // that cannot be opened are left out without failing the listing.
  ASSERT_EQ(entetes->size(), 2u);
  EXPECT_EQ((*entetes)[0].projet, p2);
  EXPECT_EQ((*entetes)[0].cree_ms, 300);  // the oldest head of the project
  EXPECT_EQ((*entetes)[1].projet, p1);
  json::JsonOrdonne j = copies_de(*entetes);
  // The text comparison fixes the key order. "ici" is false because marquer_ici was not called,
  // and the header's "contenu" is not passed on.
  EXPECT_EQ(json::ecrire(j[1]), R"({"projet":")" + p1 + R"(","titre":"T100","cree_ms":100,"taille":9,"ici":false})");

  // One failed download fails the listing.
  faux.injecter(PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files/", .statut = 500});
  EXPECT_FALSE(lire_entetes(p.client, cle));
}

TEST_F(Copies, UnProjetEnEchecNArretePasLesAutres) {
  // preparer runs once the three projects exist and just before the pass. It breaks something for
  // the first project; the other fields say which error must come back and how many of the other
  // two still go out.
  struct Cas {
    const char* nom;
    std::function<void(Poste&, FauxGoogle&)> preparer;
    std::function<bool(const Erreur&)> premiere;
    std::size_t suivants_envoyes;  // of projects 2 and 3
  };
  const std::vector<Cas> cas = {
      {"sans ligne de synchronisation",
       [](Poste& p, FauxGoogle&) {
         p.c->exec("DELETE FROM synchro_ligne WHERE table_nom = 'manga' AND rowid_local = 1");
       },
       [](const Erreur& e) { return e.genre == Erreur::Genre::Base; }, 2},
      {"Drive refuse un envoi",
       [](Poste&, FauxGoogle& g) { g.injecter(PanneGoogle{.methode = "POST", .chemin = "/upload/drive/v3/files"}); },
       [](const Erreur& e) { return e.texte.starts_with("drive 500"); }, 2},
      // An unreachable Drive ends the pass: the others would wait out the same failure.
      {"Drive injoignable",
       [](Poste&, FauxGoogle& g) {
         // The same single fault as in the row above, but the connection is closed instead of
         // answered. There, projects 2 and 3 went out after it; here none does, so the pass itself
         // must have stopped.
         g.injecter(PanneGoogle{.methode = "POST", .chemin = "/upload/drive/v3/files", .fermer = true});
       },
       [](const Erreur& e) { return e.texte.starts_with("hors ligne"); }, 0},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    FauxGoogle g;
    Poste p(g);
    for (const char* titre : {"Un", "Deux", "Trois"}) p.projet(titre);
    // Read before preparer runs, because the first case deletes this project's synchronisation
    // row.
    const auto uuid1 = p.uuid(1);
    k.preparer(p, g);
    // The pass reports the first project's error even when the later ones were sent, so a failed
    // result does not mean that nothing reached Drive.
    const auto r = envoyer_copies(*p.c, p.client, cle, MAINTENANT);
    ASSERT_FALSE(r);
    EXPECT_TRUE(k.premiere(r.error())) << debug_erreur(r.error());
    // Without a time mark the project counts as due, so the next pass tries it again at once.
    EXPECT_FALSE(p.marque(MARQUE_COPIE_MS, uuid1));
    std::size_t envoyes = 0;
    for (std::int64_t id : {2, 3}) envoyes += p.marque(MARQUE_COPIE_MS, p.uuid(id)) ? 1 : 0;
    EXPECT_EQ(envoyes, k.suivants_envoyes);
    std::size_t tetes = 0;
    // Counts heads on Drive as well as local marks: a mark without a head would hide a copy that
    // does not exist.
    for (const auto& f : g.fichiers()) tetes += f.nom.starts_with("zarn-p-") ? 1 : 0;
    EXPECT_EQ(tetes, k.suivants_envoyes);
  }
}

// Writing uses one fixed key order, while reading takes the keys in any order and ignores unknown
// ones. A negative time is accepted, but a negative size is refused.
TEST(EnteteCopie, LectureStricte) {
  const EnteteCopie e{"p", "T", -5, 12, "c"};
  EXPECT_EQ(ecrire_entete_copie(e), R"({"projet":"p","titre":"T","cree_ms":-5,"taille":12,"contenu":"c"})");
  EXPECT_EQ(lire_entete_copie(ecrire_entete_copie(e)), e);
  EXPECT_EQ(lire_entete_copie(R"({"contenu":"c","taille":12,"cree_ms":-5,"titre":"T","projet":"p","x":1})"), e);
  // In turn: a missing key, a negative size, a fractional time, a number as identifier, a repeated
  // key, an array and empty text. Each must be refused outright and not filled in with defaults.
  for (const char* mauvais : {
           R"({"projet":"p","titre":"T","cree_ms":-5,"taille":12})",
           R"({"projet":"p","titre":"T","cree_ms":-5,"taille":-12,"contenu":"c"})",
           R"({"projet":"p","titre":"T","cree_ms":1.5,"taille":12,"contenu":"c"})",
           R"({"projet":1,"titre":"T","cree_ms":-5,"taille":12,"contenu":"c"})",
           R"({"projet":"p","projet":"q","titre":"T","cree_ms":-5,"taille":12,"contenu":"c"})",
           R"([])",
           "",
       })
    EXPECT_FALSE(lire_entete_copie(mauvais)) << mauvais;
}

}  // namespace
}  // namespace zarn::google
