// The Drive sync transport against the fake Google: packets cut into pieces and read back,
// markers that do not read or are incomplete, the cursor's strict bound, presence files, the key
// witness, the key file, the space used and the wipe.
#include <gtest/gtest.h>

#include <limits>

#include "kit_test/faux_serveur.hpp"
#include "noyau/synchro/google/outils_drive.hpp"
#include "noyau/synchro/google/tests/outils_google.hpp"
#include "noyau/synchro/google/transport_drive.hpp"

namespace zarn::google {
namespace {

using zarn::test::FauxGoogle;
using zarn::test::FichierFaux;
using TexteLu = Resultat<std::optional<std::string>>;

// Every packet after `apres`, in one lot.
Resultat<std::vector<PaquetDrive>> tirer(ClientDrive& client, std::int64_t apres, SuiviPull* suivi = nullptr) {
  // With no limit on bytes, one lot must hold everything, so `suite` has to be false. A failed
  // receive leaves here with its error, which the tests compare.
  auto lot = TRY(recevoir_lot_drive(client, apres, std::numeric_limits<std::size_t>::max(), suivi));
  EXPECT_FALSE(lot.suite);
  return std::move(lot.paquets);
}

// The client is built from the fake's address and tokens, so `faux` must stay declared before it:
// members are built in order and destroyed in reverse.
struct TransportDriveTest : ::testing::Test {
  FauxGoogle faux;
  ClientDrive client = test::client_faux(faux);
  // Files keep the order in which the fake lists them; the tests count on oldest first when they
  // take back() or index 0.
  std::vector<FichierFaux> nommes(std::string_view nom) {
    std::vector<FichierFaux> v;
    for (auto& f : faux.fichiers())
      if (f.nom == nom) v.push_back(std::move(f));
    return v;
  }
  std::size_t telechargements() {
    std::size_t n = 0;
    for (const auto& r : faux.requetes())
      if (r.methode == "GET" && r.chemin.starts_with("/drive/v3/files/")) ++n;
    return n;
  }
  // A marker and its pieces put there by hand.
  void marqueur(json::Json proprietes) { faux.deposer("zarn-m", std::move(proprietes), "{}"); }
  void morceau(const std::string& p, std::optional<std::string> i, std::string contenu) {
    json::Json pr{{"p", p}};
    if (i) pr["i"] = *i;
    faux.deposer("zarn-c", std::move(pr), std::move(contenu));
  }
};

// Sends a packet, checks the files it left, then reads it back. The cursor moves to each packet's
// date, so every round must receive its own packet and none of the earlier ones.
TEST_F(TransportDriveTest, PaquetsEnMorceauxAllerRetour) {
  struct Cas {
    std::size_t taille;
    std::vector<std::size_t> morceaux;
  };
  // An empty packet still travels as one empty piece, so its marker says n = 1 and never 0. One
  // byte over TAILLE_MORCEAU gives a second piece of a single byte.
  const Cas cas[] = {{0, {0}}, {TAILLE_MORCEAU, {TAILLE_MORCEAU}}, {TAILLE_MORCEAU + 1, {TAILLE_MORCEAU, 1}}};
  std::int64_t curseur = 0;
  for (const auto& c : cas) {
    std::string donnees(c.taille, '\0');
    // The bytes vary along the text, so a lost or shifted piece would show in the comparison.
    for (std::size_t i = 0; i < donnees.size(); ++i) donnees[i] = static_cast<char>(i * 7 % 251);
    auto date = envoyer_paquet_drive(client, synchro::PaquetSortant{"appareil-a", donnees});
    ASSERT_TRUE(date) << date.error().texte;
    const auto marqueurs = nommes("zarn-m");
    // Markers of the earlier rounds are still there; the last one belongs to this round. It refers
    // into `marqueurs`, which must live as long.
    const auto& m = marqueurs.back();
    EXPECT_EQ(*date, m.cree_ms);
    EXPECT_EQ(m.contenu, "{}");
    EXPECT_EQ(m.proprietes["n"], std::to_string(c.morceaux.size()));
    EXPECT_EQ(m.proprietes["a"], "appareil-a");
    const std::string p = m.proprietes["p"];
    EXPECT_EQ(p.size(), 12u);
    std::vector<std::size_t> tailles;
    for (const auto& f : nommes("zarn-c"))
      if (f.proprietes["p"] == p) {
        EXPECT_EQ(f.proprietes["i"], std::to_string(tailles.size()));
        // No piece may be newer than its marker, though the same millisecond is allowed. The
        // marker comes last so that a reader who sees it can expect all its pieces.
        EXPECT_LT(f.cree_ms, m.cree_ms + 1);
        tailles.push_back(f.contenu.size());
      }
    EXPECT_EQ(tailles, c.morceaux) << c.taille;

    auto recus = tirer(client, curseur);
    ASSERT_TRUE(recus) << recus.error().texte;
    ASSERT_EQ(recus->size(), 1u) << c.taille;
    EXPECT_EQ((*recus)[0].donnees, donnees);
    EXPECT_EQ((*recus)[0].appareil, "appareil-a");
    EXPECT_EQ((*recus)[0].identifiant, p);
    EXPECT_EQ((*recus)[0].date_ms, *date);
    curseur = *date;
  }
  // A cursor of 0 lists every marker, oldest first.
  auto tous = tirer(client, 0);
  ASSERT_TRUE(tous);
  // Receiving deletes nothing: the three packets are still there for another device with its own
  // cursor.
  ASSERT_EQ(tous->size(), 3u);
  EXPECT_EQ((*tous)[2].donnees.size(), TAILLE_MORCEAU + 1);
}

TEST_F(TransportDriveTest, MarqueursParticuliers) {
  // The count reads as 3 despite its sign, and a marker without `a` still gives its packet, with
  // an empty device name.
  marqueur({{"p", "AAAAAAAAAAAA"}, {"n", "+3"}});  // no `a`
  // Put first, yet read last: without an index it ranks after 0 and 1. The second piece "1" is
  // dropped as a repeat, which leaves A, B, C, the three that n announces.
  morceau("AAAAAAAAAAAA", std::nullopt, "C");
  morceau("AAAAAAAAAAAA", "1", "B");
  morceau("AAAAAAAAAAAA", "0", "A");
  morceau("AAAAAAAAAAAA", "1", "B");                       // listed twice
  marqueur({{"n", "1"}, {"a", "x"}});                      // no p: skipped
  marqueur({{"p", "BBBBBBBBBBBB"}, {"a", "x"}});           // no n: skipped
  marqueur({{"p", "x' or name contains '"}, {"n", "1"}});  // not an id of ours: never queried
  auto recus = tirer(client, 0);
  ASSERT_TRUE(recus) << recus.error().texte;
  ASSERT_EQ(recus->size(), 1u);
  EXPECT_EQ((*recus)[0].donnees, "ABC");
  EXPECT_EQ((*recus)[0].appareil, "");
  // The odd identifier holds a quote that would close the query's literal. Its encoded text must
  // appear in no request, so it is rejected before any query is built.
  for (const auto& r : faux.requetes()) EXPECT_EQ(r.requete.find("or%20name"), std::string::npos);
}

TEST_F(TransportDriveTest, MarqueurIncomplet) {
  struct Cas {
    std::string n;
    std::size_t morceaux;
  };
  // Too few pieces, a count of zero and a count that does not read all end in the same error. A
  // marker with no `n` at all is skipped instead, as the test above shows.
  const Cas cas[] = {{"2", 1}, {"0", 0}, {"x", 1}};
  for (const auto& c : cas) {
    // Each case needs its own fake: an incomplete marker fails the whole pull, so one left from an
    // earlier case would hide the result of the next.
    FauxGoogle autre;
    ClientDrive cl = test::client_faux(autre);
    autre.deposer("zarn-m", json::Json{{"p", "CCCCCCCCCCCC"}, {"n", c.n}}, "{}");
    for (std::size_t i = 0; i < c.morceaux; ++i)
      autre.deposer("zarn-c", json::Json{{"p", "CCCCCCCCCCCC"}, {"i", std::to_string(i)}}, "x");
    EXPECT_EQ(tirer(cl, 0), Echec(Erreur::synchro("drive : paquet incomplet", CauseSynchro::Service))) << c.n;
  }
}

// The SuiviPull carries the count of failures from one pull to the next. An incomplete marker
// first blocks the packets behind it, which gives its pieces time to arrive, and is passed over
// once the tries run out.
TEST_F(TransportDriveTest, UnMarqueurIncompletEstSauteApresPlusieursEssais) {
  marqueur({{"p", "DDDDDDDDDDDD"}, {"n", "2"}, {"a", "x"}});
  morceau("DDDDDDDDDDDD", "0", "a");
  ASSERT_TRUE(envoyer_paquet_drive(client, synchro::PaquetSortant{"y", "suivant"}));
  SuiviPull suivi;
  // Fails one time less than ECHECS_INCOMPLET_MAX; the pull after the loop reaches the limit and
  // skips the marker. With a limit of 3, two pulls would fail and the third would go on.
  for (unsigned essai = 1; essai < ECHECS_INCOMPLET_MAX; ++essai) {
    EXPECT_EQ(tirer(client, 0, &suivi), Echec(Erreur::synchro("drive : paquet incomplet", CauseSynchro::Service)));
    EXPECT_EQ(suivi.incomplets.at("DDDDDDDDDDDD"), essai);
  }
  auto recus = tirer(client, 0, &suivi);
  ASSERT_TRUE(recus) << recus.error().texte;
  ASSERT_EQ(recus->size(), 1u);
  EXPECT_EQ((*recus)[0].donnees, "suivant");
  // Once its missing piece shows up, it reads.
  morceau("DDDDDDDDDDDD", "1", "b");
  recus = tirer(client, 0, &suivi);
  ASSERT_TRUE(recus);
  ASSERT_EQ(recus->size(), 2u);
  EXPECT_EQ((*recus)[0].donnees, "ab");
  // A packet that reads at last has its count erased, so no old failures remain against it.
  EXPECT_TRUE(suivi.incomplets.empty());
  // Packets already received are neither listed piece by piece nor downloaded again.
  suivi.deja_recus = {(*recus)[0].identifiant, (*recus)[1].identifiant};
  faux.effacer_requetes();
  recus = tirer(client, 0, &suivi);
  ASSERT_TRUE(recus);
  EXPECT_TRUE(recus->empty());
  // The one request is the listing of the markers.
  EXPECT_EQ(faux.requetes().size(), 1u);
}

// A pull in lots: the markers are listed and their packets fetched until the lot holds the
// bytes asked, then the next lot lists again from the position the receive reached. This
// device's own packets come without their bytes; a marker said to have more pieces than any
// packet is refused before anything of it is fetched.
TEST_F(TransportDriveTest, LotsParOctets) {
  // The creation dates serve below both as the cursors to start from and as the names of the
  // packets expected.
  std::vector<std::int64_t> dates;
  for (const char* appareil : {"a", "moi", "a", "a"})
    dates.push_back(*envoyer_paquet_drive(client, synchro::PaquetSortant{appareil, std::string(1000, 'x')}));
  struct Cas {
    std::int64_t apres;
    std::size_t octets;
    std::vector<std::int64_t> paquets;
    bool suite;
  };
  // Packets of another device weigh 1000 bytes and those of "moi" nothing. With 1500 asked, the
  // total goes 1000, 1000, 2000 and stops after the third, with one left, so `suite` is true. A
  // limit of 1 still gives a whole packet, so a receive always moves forward. In the last case the
  // markers run out before the 5000 bytes, and `suite` is false.
  const Cas cas[] = {
      {0, 1, {dates[0]}, true},
      {0, 1500, {dates[0], dates[1], dates[2]}, true},
      {dates[0], 1000, {dates[1], dates[2]}, true},
      {dates[1], 5000, {dates[2], dates[3]}, false},
  };
  for (const auto& c : cas) {
    faux.effacer_requetes();
    auto lot = recevoir_lot_drive(client, c.apres, c.octets, nullptr, "moi");
    ASSERT_TRUE(lot) << lot.error().texte;
    std::vector<std::int64_t> lues;
    for (const auto& p : lot->paquets) {
      lues.push_back(p.date_ms);
      EXPECT_EQ(p.donnees.size(), p.appareil == "moi" ? 0u : 1000u);
    }
    EXPECT_EQ(lues, c.paquets) << c.apres << " " << c.octets;
    EXPECT_EQ(lot->suite, c.suite) << c.apres << " " << c.octets;
    // One listing of markers, then for each packet of another device its pieces and their download.
    std::size_t autres = 0;
    for (const auto& p : lot->paquets) autres += p.appareil != "moi";
    // In the second case, for example, two of the three packets come from another device: 1 + 2 ×
    // 2 = 5 requests.
    EXPECT_EQ(faux.requetes().size(), 1 + 2 * autres) << c.apres << " " << c.octets;
  }

  marqueur({{"p", "EEEEEEEEEEEE"}, {"n", std::to_string(MORCEAUX_MAX + 1)}, {"a", "a"}});
  faux.effacer_requetes();
  // Starting from the last date leaves only the oversized marker to list. It fails as
  // PaquetIllisible, and the single request below shows that its pieces were not even listed.
  auto trop = recevoir_lot_drive(client, dates[3], 1u << 30, nullptr, "moi");
  ASSERT_FALSE(trop);
  EXPECT_EQ(trop.error().cause, CauseSynchro::PaquetIllisible) << trop.error().texte;
  EXPECT_EQ(faux.requetes().size(), 1u);
}

TEST_F(TransportDriveTest, CurseurStrict) {
  // The frozen clock gives the packet a known creation time, so the bound can be tried to the
  // millisecond: a cursor equal to it finds nothing, one millisecond less finds the packet.
  faux.figer_horloge(1'767'225'600'000);
  ASSERT_TRUE(envoyer_paquet_drive(client, synchro::PaquetSortant{"a", "un"}));
  EXPECT_TRUE(tirer(client, 1'767'225'600'000)->empty());
  EXPECT_EQ(tirer(client, 1'767'225'599'999)->size(), 1u);
  const auto listes = faux.requetes();
  bool vu = false;
  // Looks for the strict comparison in the encoded query itself (%3E is >), which shows that the
  // bound is sent to Drive with its milliseconds.
  for (const auto& r : listes)
    vu = vu || r.requete.find("createdTime%20%3E%20%272026-01-01T00%3A00%3A00.000Z%27") != std::string::npos;
  EXPECT_TRUE(vu);
}

TEST_F(TransportDriveTest, Presences) {
  ASSERT_TRUE(publier_appareil(client, {"moi", "PC", 10}));
  // A second publication rewrites the device's file instead of adding one, so there is still a
  // single file below.
  ASSERT_TRUE(publier_appareil(client, {"moi", "PC", 20}));
  ASSERT_EQ(nommes("zarn-a-moi").size(), 1u);
  EXPECT_EQ(nommes("zarn-a-moi")[0].contenu, R"({"id":"moi","genre":"PC","vu_ms":20})");
  EXPECT_EQ(nommes("zarn-a-moi")[0].proprietes, json::Json::object());

  // Two presence files of one device: the older is updated, both are listed.
  faux.deposer("zarn-a-moi", json::Json::object(), R"({"id":"moi","genre":"PC","vu_ms":5})");
  faux.deposer("zarn-a-tel", json::Json::object(), R"( {"id":"tel","genre":"Android","vu_ms":25} )");
  // A vu_ms written as text drops the whole entry, and so does content that is not JSON; neither
  // fails the reading of the other devices.
  faux.deposer("zarn-a-mal", json::Json::object(), R"({"id":"mal","genre":"PC","vu_ms":"30"})");
  faux.deposer("zarn-a-nul", json::Json::object(), "pas du JSON");
  // The name contains the prefix without starting with it. If it were accepted, its vu_ms of 99
  // would put it first in the list.
  faux.deposer("x-zarn-a-autre", json::Json::object(), R"({"id":"autre","genre":"PC","vu_ms":99})");
  ASSERT_TRUE(publier_appareil(client, {"moi", "PC", 30}));
  const auto fichiers = nommes("zarn-a-moi");
  ASSERT_EQ(fichiers.size(), 2u);
  EXPECT_EQ(fichiers[0].contenu, R"({"id":"moi","genre":"PC","vu_ms":30})");
  EXPECT_EQ(fichiers[1].contenu, R"({"id":"moi","genre":"PC","vu_ms":5})");
  auto appareils = lire_appareils(client);
  ASSERT_TRUE(appareils) << appareils.error().texte;
  // Most recently seen first: 30, 25, 5. The two files of "moi" are not merged, so a caller can
  // meet the same id twice.
  const std::vector<synchro::Appareil> attendus{{"moi", "PC", 30}, {"tel", "Android", 25}, {"moi", "PC", 5}};
  ASSERT_EQ(appareils->size(), attendus.size());
  for (std::size_t i = 0; i < attendus.size(); ++i) {
    EXPECT_EQ((*appareils)[i].id, attendus[i].id);
    EXPECT_EQ((*appareils)[i].genre, attendus[i].genre);
    EXPECT_EQ((*appareils)[i].vu_ms, attendus[i].vu_ms);
  }
}

TEST_F(TransportDriveTest, TemoinEtFichierCle) {
  EXPECT_EQ(lire_temoin(client), TexteLu(std::nullopt));
  // The length is given because the text is treated as bytes: \x01 and seven letters make 8, and
  // they must come back unchanged.
  ASSERT_TRUE(ecrire_temoin(client, std::string("\x01premier", 8)));
  ASSERT_TRUE(ecrire_temoin(client, "second"));
  // Writing adds a file and reading takes the oldest, so the first witness written keeps its
  // authority over later ones.
  EXPECT_EQ(lire_temoin(client), TexteLu(std::optional<std::string>(std::string("\x01premier", 8))));
  EXPECT_EQ(nommes("zarn-temoin").size(), 2u);

  EXPECT_EQ(lire_fichier_cle(client), TexteLu(std::nullopt));
  faux.deposer("zarn-cle", json::Json::object(), " \u00a0abandon mots\n");
  faux.deposer("zarn-cle", json::Json::object(), "autre");
  // The ends are trimmed, the no-break space and the newline included, while the space between the
  // words stays. Of the two key files the older is read.
  EXPECT_EQ(lire_fichier_cle(client), TexteLu(std::optional<std::string>("abandon mots")));
  ASSERT_TRUE(effacer_fichiers_cle(client));
  EXPECT_TRUE(nommes("zarn-cle").empty());
  EXPECT_EQ(nommes("zarn-temoin").size(), 2u);
  faux.deposer("zarn-cle", json::Json::object(), "\xff\xfe");
  // Bytes that are not valid UTF-8 count as no key file rather than as an error.
  EXPECT_EQ(lire_fichier_cle(client), TexteLu(std::nullopt));
}

TEST_F(TransportDriveTest, EspaceUtilise) {
  EXPECT_EQ(espace_utilise(client), 0u);
  faux.deposer("a", json::Json::object(), "12345");
  faux.deposer("b", json::Json::object(), "123");
  EXPECT_EQ(espace_utilise(client), 8u);

  zarn::test::FauxServeur serveur;
  // Scripted by hand to give sizes in odd forms. Only "10" and "+5" count, for 15; a size that is
  // absent, not a number or negative adds nothing and does not fail the sum.
  serveur.repondre("GET", "/drive/v3/files",
                   zarn::test::json_statut(200, R"({"files":[{"id":"a","size":"10"},{"id":"b"},{"id":"c","size":"x"},)"
                                                R"({"id":"d","size":"+5"},{"id":"e","size":"-1"}]})"));
  client.adresses.drive = serveur.adresse() + "/drive/v3";
  EXPECT_EQ(espace_utilise(client), 15u);
}

// Markers go before everything else. A wipe stopped halfway then leaves pieces that no marker
// names, which pulls don't look for, and not markers whose pieces are gone, which would make them
// fail.
TEST_F(TransportDriveTest, ToutEffacerCommenceParLesMarqueurs) {
  ASSERT_TRUE(envoyer_paquet_drive(client, synchro::PaquetSortant{"a", "un"}));
  ASSERT_TRUE(publier_appareil(client, {"a", "PC", 1}));
  ASSERT_TRUE(envoyer_paquet_drive(client, synchro::PaquetSortant{"a", "deux"}));
  std::set<std::string> marqueurs;
  // The paths are noted before the wipe, since the files can't be listed afterwards.
  for (const auto& m : nommes("zarn-m")) marqueurs.insert("/drive/v3/files/" + m.id);
  faux.effacer_requetes();
  ASSERT_TRUE(tout_effacer_drive(client));
  EXPECT_TRUE(faux.fichiers().empty());
  std::vector<std::string> suppressions;
  for (const auto& r : faux.requetes())
    if (r.methode == "DELETE") suppressions.push_back(r.chemin);
  // Two markers, two pieces and one presence file. Only the first two deletions are checked for
  // their kind; the order between the two markers is free.
  ASSERT_EQ(suppressions.size(), 5u);
  EXPECT_TRUE(marqueurs.contains(suppressions[0]));
  EXPECT_TRUE(marqueurs.contains(suppressions[1]));
  // A failed delete stops the wipe with its error.
  faux.deposer("x", json::Json::object(), "");
  faux.injecter({.methode = "DELETE", .chemin = "/drive/v3/files/", .statut = 500});
  // The file put back above gives the wipe something to delete, so that it meets the scripted 500.
  EXPECT_EQ(tout_effacer_drive(client), Echec(Erreur::synchro("drive 500 : suppression", CauseSynchro::Service)));
}

}  // namespace
}  // namespace zarn::google
