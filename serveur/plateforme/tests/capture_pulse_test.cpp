// The sound capture against a private sound server, and its child's bounds: whatever the moment
// the server goes, the capture answers with an error, and a child that never answers, ends without
// a word or writes something else is ended and reaped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pulse/def.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "kit_test/dans_le_temps.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/son_prive.hpp"
#include "serveur/plateforme/capture_pulse.hpp"

namespace zarn {
namespace {

using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;
namespace fs = std::filesystem;

OptionsCapturePulse options_micro(std::string serveur) {
  OptionsCapturePulse o;
  o.appareil = "@DEFAULT_SOURCE@";
  o.nom = "Essai";
  o.flottant = false;
  o.taux = 16000;
  o.canaux = 1;
  o.octets_fragment = 1600;
  o.serveur = std::move(serveur);
  o.programme = test::binaire_zarn();
  return o;
}

bool du_son(const MorceauPulse& m) {
  if (!m.donnees) return false;
  const auto* o = static_cast<const unsigned char*>(m.donnees);
  return std::any_of(o, o + m.octets, [](unsigned char c) { return c != 0; });
}

// Reads until the capture fails; its error, or nothing when none came within `garde`.
std::optional<EchecPulse> jusqu_a_l_echec(CapturePulse& c, std::chrono::milliseconds garde) {
  const auto limite = Horloge::now() + garde;
  while (Horloge::now() < limite) {
    auto m = c.regarder();
    if (!m) return m.error();
    if (m->octets > 0)
      c.liberer();
    else
      c.attendre(100ms);
  }
  return std::nullopt;
}

// The client library frees a server's shared memory under its loop's lock when the server goes,
// and waits there for every fragment still held: a fragment held outside that lock while the
// server goes stopped the capture for good (the reader waits for the lock to give it back). Held
// here on purpose, a fragment of a tone, while the server stops.
TEST(CapturePulse, UnFragmentTenuQuandLeServeurPartFinitEnErreur) {
  auto son = std::make_unique<test::SonPrive>();
  test::RepertoireTemporaire d;
  const auto wav = d.chemin() / "ton.wav";
  test::ecrire_wav(wav, test::ton(30.0));
  auto ouverte = CapturePulse::ouvrir(options_micro(son->serveur()));
  ASSERT_TRUE(ouverte) << ouverte.error().texte;
  std::shared_ptr<CapturePulse> capture(std::move(*ouverte));
  auto lecteur = son->jouer(wav);

  bool tenu = false;
  for (const auto limite = Horloge::now() + 60s; !tenu && Horloge::now() < limite;) {
    auto m = capture->regarder();
    ASSERT_TRUE(m) << m.error().texte;
    if (du_son(*m)) {
      tenu = true;
    } else if (m->octets > 0) {
      capture->liberer();
    } else {
      capture->attendre(100ms);
    }
  }
  ASSERT_TRUE(tenu) << "aucun fragment du son joué";
  son.reset();  // the server goes, the fragment held

  const auto issue = test::dans_le_temps(
      [capture] {
        capture->liberer();
        return jusqu_a_l_echec(*capture, 60s);
      },
      90s);
  ASSERT_TRUE(issue) << "la capture reste bloquée";
  const auto& echec = *issue;
  ASSERT_TRUE(echec) << "aucune erreur après le départ du serveur";
  EXPECT_THAT(echec->code, testing::AnyOf(PA_ERR_CONNECTIONTERMINATED, PA_ERR_KILLED)) << echec->texte;
}

// The server stopped at several moments of the set-up (connecting, setting up the stream, just
// after): the capture opens and then fails, or does not open; never does it stay held.
TEST(CapturePulse, ServeurArreteAPlusieursMomentsDeLOuverture) {
  for (const auto delai : {0ms, 2ms, 5ms, 10ms, 20ms, 50ms}) {
    SCOPED_TRACE(delai.count());
    auto son = std::make_shared<test::SonPrive>();
    const auto o = options_micro(son->serveur());
    const auto issue = test::dans_le_temps(
        [son = std::move(son), o, delai]() mutable -> std::optional<EchecPulse> {
          std::thread arret([&son, delai] {
            std::this_thread::sleep_for(delai);
            son.reset();
          });
          auto capture = CapturePulse::ouvrir(o);
          arret.join();
          if (!capture) return capture.error();
          return jusqu_a_l_echec(**capture, 60s);
        },
        120s);
    ASSERT_TRUE(issue) << "la capture reste bloquée";
    ASSERT_TRUE(*issue) << "aucune erreur après le départ du serveur";
    EXPECT_THAT((*issue)->code,
                testing::AnyOf(PA_ERR_CONNECTIONTERMINATED, PA_ERR_KILLED, PA_ERR_CONNECTIONREFUSED, PA_ERR_TIMEOUT))
        << (*issue)->texte;
  }
}

struct CasEnfant {
  const char* nom;
  const char* script;  // after it writes its process number; none: no program at all
  int code;
  std::chrono::seconds delai;  // short only where the deadline is what ends the child
};

// The library can hold its loop for good while the connection is being set up (the server gone
// at that moment): the child then never answers, and the deadline ends it.
TEST(CapturePulse, EnfantSansReponseArreteEtRecolte) {
  const CasEnfant cas[] = {
      {"ne répond jamais", "exec sleep 600", PA_ERR_TIMEOUT, 3s},
      {"s'arrête sans un mot", "exit 3", PA_ERR_NOTSUPPORTED, 60s},
      {"écrit autre chose", "printf 'Bonjour tout le monde\\n'; exec sleep 600", PA_ERR_PROTOCOL, 60s},
      {"programme absent", nullptr, PA_ERR_NOTSUPPORTED, 60s},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::RepertoireTemporaire d;
    const auto pid = d.chemin() / "pid";
    auto o = options_micro("unix:" + (d.chemin() / "aucun").string());
    o.programme = d.chemin() / "enfant.sh";
    o.delai = c.delai;
    if (c.script) {
      std::ofstream(o.programme) << "#!/bin/sh\necho $$ > '" << pid.string() << "'\n" << c.script << "\n";
      fs::permissions(o.programme, fs::perms::owner_all);
    }
    auto capture = CapturePulse::ouvrir(o);
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.error().code, c.code) << capture.error().texte;
    // Ended and reaped: no process is left under that number.
    pid_t n = 0;
    if (std::ifstream f(pid); f >> n) {
      EXPECT_EQ(::kill(n, 0), -1);
    }
  }
}

}  // namespace
}  // namespace zarn
