#include <gtest/gtest.h>

#include <pulse/def.h>

#include <thread>

#include "serveur/dictee/micro_pulse.hpp"
#include "serveur/dictee/moteur_linux.hpp"
#include "serveur/dictee/tests/reconnaisseur_scripte.hpp"

using namespace zarn::dictee;
using namespace zarn::dictee::essai;
using namespace std::chrono_literals;

namespace {

// One step of a case: a command to the engine, or a packet of sound for the microphone.
struct Pas {
  enum Quoi { Commencer, Son, Arreter, Annuler, Barriere } quoi;
  std::uint64_t session = 0;
  std::string langue = "en";
  PaquetScripte paquet{};
};

Pas commencer(std::uint64_t s, std::string langue = "en") { return {Pas::Commencer, s, std::move(langue)}; }
Pas son(bool parole, std::string hypothese, std::size_t taille = 1) {
  return {Pas::Son, 0, {}, {parole, std::move(hypothese), taille, {}, {}}};
}
Pas panne(std::string_view code) { return {Pas::Son, 0, {}, {false, {}, 1, EchecMoteur{code, "panne"}, {}}}; }
Pas son_final(bool parole, std::string final) { return {Pas::Son, 0, {}, {parole, {}, 1, {}, std::move(final)}}; }
Pas arreter(std::uint64_t s) { return {Pas::Arreter, s}; }
Pas annuler(std::uint64_t s) { return {Pas::Annuler, s}; }
// Every queued packet heard and every command done.
Pas barriere() { return {Pas::Barriere}; }

struct Banc {
  explicit Banc(ReglagesMoteurLinux reglages = {}) {
    moteur = MoteurLinux::lancer(plateforme->reconnaisseurs(), plateforme->micro(), reglages);
  }
  void jouer(const std::vector<Pas>& pas) {
    for (const auto& p : pas) switch (p.quoi) {
        case Pas::Commencer: moteur->commencer(p.session, p.langue, collecte.rappel()); break;
        case Pas::Son: plateforme->pousser(p.paquet); break;
        case Pas::Arreter: moteur->arreter(p.session); break;
        case Pas::Annuler: moteur->annuler(p.session); break;
        case Pas::Barriere:
          ASSERT_TRUE(plateforme->attendre_vide());
          // Commands run in order, after the packet being heard: a reply means all before it ran.
          (void)moteur->preparer("en");
          break;
      }
  }
  std::shared_ptr<PlateformeScriptee> plateforme = std::make_shared<PlateformeScriptee>();
  Collecte collecte;
  std::shared_ptr<MoteurLinux> moteur;
};

struct CasEcoute {
  std::string nom;
  std::vector<Pas> pas;
  std::vector<std::string> attendu;
  ReglagesMoteurLinux reglages{};
};

ReglagesMoteurLinux avec(auto modifier) {
  ReglagesMoteurLinux r;
  modifier(r);
  return r;
}

}  // namespace

// The listening state machine, session by session, against a scripted recogniser and microphone.
TEST(MoteurLinux, EtatsDeLEcoute) {
  const std::vector<CasEcoute> cas = {
      {"parole, fin d'énoncé, puis arrêt",
       {commencer(1), son(true, "go"), son(true, "go forward"), son(false, "go forward"), barriere(), arreter(1)},
       {"1 pret", "1 partiel «go»", "1 partiel «go forward»", "1 final «go forward» ms", "1 fin ms"}},
      {"deux énoncés dans une session",
       {commencer(1), son(true, "one"), son(false, "one"), son(true, "two"), son(false, "two"), barriere(), arreter(1)},
       {"1 pret", "1 partiel «one»", "1 final «one» ms", "1 partiel «two»", "1 final «two» ms", "1 fin ms"}},
      {"arrêt en pleine parole : le dernier texte est rendu",
       {commencer(1), son(true, "hello"), barriere(), arreter(1)},
       {"1 pret", "1 partiel «hello»", "1 final «hello» ms", "1 fin ms"}},
      {"le son déjà capté est entendu avant l'arrêt",
       {commencer(1), barriere(), son(true, "late"), arreter(1)},
       {"1 pret", "1 partiel «late»", "1 final «late» ms", "1 fin ms"}},
      {"annuler : plus rien, pas même la fin",
       {commencer(1), son(true, "hello"), barriere(), annuler(1), barriere(), arreter(1)},
       {"1 pret", "1 partiel «hello»"}},
      {"arrêt et annulation d'une autre session sans effet",
       {commencer(1), barriere(), arreter(7), annuler(8), son(true, "still"), barriere(), arreter(1)},
       {"1 pret", "1 partiel «still»", "1 final «still» ms", "1 fin ms"}},
      {"un texte blanc ne donne pas de final",
       {commencer(1), son(true, "  "), son(false, "  "), barriere(), arreter(1)},
       // garde l'espace ordinaire : the engine's two blanks, not French punctuation.
       {"1 pret", "1 partiel «  »", "1 fin ms"}},
      {"une nouvelle session termine la précédente",
       {commencer(1), barriere(), commencer(2), barriere(), arreter(1), arreter(2)},
       {"1 pret", "1 fin", "2 pret", "2 fin ms"}},
      {"langue sans modèle", {commencer(1, "fr"), barriere()}, {"1 erreur langue_absente"}},
      {"micro en panne en pleine session, puis la session suivante repart",
       {commencer(1), son(true, "hi"), panne("micro_absent"), barriere(), commencer(2), son(true, "ok"), barriere(),
        arreter(2)},
       {"1 pret", "1 partiel «hi»", "1 erreur micro_absent", "2 pret", "2 partiel «ok»", "2 final «ok» ms",
        "2 fin ms"}},
      {"un énoncé trop long est coupé en textes finals",
       {commencer(1), son(true, "long", 1600), son(true, "longer", 1600), barriere(), arreter(1)},
       {"1 pret", "1 partiel «long»", "1 partiel «longer»", "1 final «longer» ms", "1 fin ms"},
       avec([](auto& r) { r.enonce_max = 200ms; })},
      {"silence trop long : la session finit seule, sans mesure",
       {commencer(1), son(false, ""), barriere(), arreter(1)},
       {"1 pret", "1 fin"},
       avec([](auto& r) { r.silence_max = 0ms; })},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b(c.reglages);
    b.jouer(c.pas);
    EXPECT_EQ(b.collecte.attendre(c.attendu.size(), 2s), c.attendu);
    // Nothing more arrives after the barrier.
    b.jouer({barriere()});
    EXPECT_EQ(b.collecte.lignes(), c.attendu);
  }
}

// A final text measures from the latest partial text; one with no partial since the previous
// final measures 0. The end measures from the stop.
TEST(MoteurLinux, MesuresDuFinalEtDeLaFin) {
  Banc b;
  b.jouer({commencer(1), son(true, "go")});
  b.collecte.attendre(2);
  std::this_thread::sleep_for(30ms);  // the measured span itself, not a wait for an event
  b.jouer({son(false, "go"), son(true, ""), son_final(false, "again"), barriere(), arreter(1)});
  const auto e = b.collecte.attendre(5);
  ASSERT_EQ(
      e, (std::vector<std::string>{"1 pret", "1 partiel «go»", "1 final «go» ms", "1 final «again» ms", "1 fin ms"}));
  const auto ev = b.collecte.evenements();
  EXPECT_GE(*ev[2].ms, 30u);
  EXPECT_EQ(*ev[3].ms, 0u);  // no partial since the previous final
  EXPECT_LT(*ev[4].ms, 1000u);
}

// A microphone that gives nothing at all (a stuck sound server) ends the session with an error
// instead of holding it open.
TEST(MoteurLinux, MicroMuet) {
  Banc b(avec([](auto& r) { r.muet_max = 100ms; }));
  b.jouer({commencer(1)});
  EXPECT_EQ(b.collecte.attendre(2), (std::vector<std::string>{"1 pret", "1 erreur micro_absent"}));
}

// The microphone cannot be opened: the code of its failure, then nothing for that session.
TEST(MoteurLinux, MicroQuiNeSOuvrePas) {
  for (std::string_view code : {"micro_absent", "micro_refuse", "micro_occupe", "echec"}) {
    Banc b;
    b.plateforme->echec_micro = EchecMoteur{code, "refus"};
    b.jouer({commencer(1), barriere()});
    EXPECT_EQ(b.collecte.lignes(), std::vector<std::string>{"1 erreur " + std::string(code)});
  }
}

// Preparing loads a recogniser once per language and keeps it; another language replaces it; a
// failed set-up leaves nothing, so the next command sets up again.
TEST(MoteurLinux, PreparerEtGarderLeReconnaisseur) {
  Banc b;
  b.plateforme->langues = {"en-gb", "en-us", "es-es"};
  EXPECT_EQ(b.moteur->preparer("en"), std::nullopt);
  EXPECT_EQ(b.moteur->preparer("en"), std::nullopt);
  EXPECT_EQ(b.moteur->preparer("fr"), std::optional<std::string_view>("langue_absente"));
  EXPECT_EQ(b.moteur->preparer("es"), std::nullopt);
  b.plateforme->echec_creation = EchecMoteur{"langue_absente", "modèle illisible"};
  EXPECT_EQ(b.moteur->preparer("en"), std::optional<std::string_view>("langue_absente"));
  b.plateforme->echec_creation.reset();
  b.jouer({commencer(1), barriere(), arreter(1)});
  EXPECT_EQ(b.collecte.attendre(2), (std::vector<std::string>{"1 pret", "1 fin ms"}));
  EXPECT_EQ(b.plateforme->appels(), (std::vector<std::string>{"creer en-us", "libere en-us", "creer es-es",
                                                              "libere es-es", "creer en-us", "creer en-us", "micro"}));
}

// Preparing another language while a session listens ends that session first.
TEST(MoteurLinux, PreparerUneAutreLangueFinitLaSession) {
  Banc b;
  b.plateforme->langues = {"en-us", "es-es"};
  b.jouer({commencer(1), barriere()});
  EXPECT_EQ(b.moteur->preparer("es"), std::nullopt);
  EXPECT_EQ(b.collecte.attendre(2), (std::vector<std::string>{"1 pret", "1 fin"}));
}

TEST(MoteurLinux, PlateformeEtReglage) {
  Banc b;
  EXPECT_EQ(b.moteur->plateforme(), "linux");
  for (std::string_view quoi : {"langue", "confidentialite", "micro", ""}) EXPECT_FALSE(b.moteur->ouvrir_reglage(quoi));
}

TEST(MoteurLinux, EtiquetteDeLangue) {
  const std::vector<std::pair<std::string_view, std::string_view>> cas = {
      {"en", "en-US"}, {"es", "es-ES"}, {"pt", "pt-PT"},    {"de", "de-DE"}, {"it", "it-IT"},
      {"fr", "fr-FR"}, {"EN", "fr-FR"}, {"en-GB", "fr-FR"}, {"", "fr-FR"}};
  for (const auto& [langue, etiquette] : cas) EXPECT_EQ(etiquette_langue(langue), etiquette) << langue;
}

TEST(MoteurLinux, ChoixDeLaLangue) {
  struct Cas {
    std::vector<std::string> langues;
    std::string_view etiquette;
    std::optional<std::size_t> choix;
  };
  const std::vector<Cas> cas = {
      {{"en-gb", "en-us"}, "en-US", 1},  // exact wins over order
      {{"en-gb", "en-au"}, "en-US", 0},  // then the first of the same language
      {{"EN-us"}, "en-US", 0},           // case ignored
      {{"en"}, "en-US", 0},              // a bare two-letter model
      {{"en-us"}, "fr-FR", std::nullopt},
      {{"en_GB.x"}, "en-US", 0},  // any character after the first two bytes
      {{}, "en-US", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(choisir_langue(c.langues, c.etiquette), c.choix) << c.etiquette;
}

TEST(MoteurLinux, CodesDuServeurDeSon) {
  const std::vector<std::pair<int, std::string_view>> cas = {{PA_ERR_ACCESS, "micro_refuse"},
                                                             {PA_ERR_AUTHKEY, "micro_refuse"},
                                                             {PA_ERR_BUSY, "micro_occupe"},
                                                             {PA_ERR_CONNECTIONREFUSED, "micro_absent"},
                                                             {PA_ERR_CONNECTIONTERMINATED, "micro_absent"},
                                                             {PA_ERR_NOENTITY, "micro_absent"},
                                                             {PA_ERR_INVALIDSERVER, "micro_absent"},
                                                             {PA_ERR_TIMEOUT, "micro_absent"},
                                                             {PA_ERR_KILLED, "micro_absent"},
                                                             {PA_ERR_PROTOCOL, "echec"},
                                                             {PA_ERR_INTERNAL, "echec"},
                                                             {9999, "echec"}};
  for (const auto& [code, nom] : cas) EXPECT_EQ(code_erreur_pulse(code), nom) << code;
}
