/*
 * Accepts connections on a loopback port with one thread and answers each connection on a thread
 * of its own. A request is read, recorded, held while the server is held, matched to a script by
 * choisir, then held again, delayed, answered or cut as the chosen reply says. The public methods
 * only change or read the shared Etat under its mutex, and a single condition variable wakes both
 * the connection threads and the tests that wait for them. Destruction relies on an order: raise
 * the stop flag, wake every wait and every blocking socket call, join the accepting thread, then
 * join the connection threads.
 */
#include "kit_test/faux_serveur.hpp"

#include <sys/socket.h>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace zarn::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Holds either a list of replies with the index of the next one, or a handler; a handler that is
// set wins over the list.
struct Script {
  std::vector<ReponseScriptee> suite;
  std::size_t prochaine = 0;
  Gestionnaire gestionnaire;
};

// The match is exact and case-sensitive: "POST" and "/agent" give the key "POST /agent".
std::string cle_script(std::string_view methode, std::string_view chemin) {
  return std::string(methode) + ' ' + std::string(chemin);
}

bool a_entete(const Entetes& entetes, std::string_view nom) {
  for (const auto& [n, v] : entetes)
    if (boost::iequals(n, nom)) return true;
  return false;
}

}  // namespace

// The pointer refers into this request's own headers, so it must not outlive the request or a
// change to them.
const std::string* RequeteRecue::entete(std::string_view nom) const {
  for (const auto& [n, v] : entetes)
    if (boost::iequals(n, nom)) return &v;
  return nullptr;
}

ReponseScriptee ReponseScriptee::fermeture() {
  ReponseScriptee r;
  r.fermer_sans_repondre = true;
  return r;
}

ReponseScriptee ReponseScriptee::json(std::string corps, std::uint16_t statut) {
  ReponseScriptee r;
  r.statut = statut;
  r.entetes.emplace_back("content-type", "application/json");
  r.corps = std::move(corps);
  return r;
}

ReponseScriptee ReponseScriptee::texte(std::string corps, std::uint16_t statut) {
  ReponseScriptee r;
  r.statut = statut;
  r.entetes.emplace_back("content-type", "text/plain; charset=utf-8");
  r.corps = std::move(corps);
  return r;
}

// The mutex guards the flags, counters, scripts, records, open sockets and thread list. The
// accepting thread uses the acceptor without it, since a blocking accept under the lock would stop
// everything else.
struct FauxServeur::Etat {
  mutable std::mutex mutex;
  mutable std::condition_variable changement;
  bool arret = false;
  bool retenu = false;
  std::size_t reponses_retenues = 0;  // held in all
  std::uint64_t liberations = 0;      // liberer_reponses() calls
  std::map<std::string, Script> scripts;
  Gestionnaire defaut;
  std::vector<RequeteRecue> requetes;
  std::set<int> connexions;  // open sockets, shut down at the end to wake their readers
  std::vector<std::thread> fils;
  // Never run, because the socket calls are all synchronous. It is declared before the acceptor,
  // which is built on it and must be destroyed first.
  asio::io_context io;
  tcp::acceptor accepteur{io};

  ReponseScriptee choisir(const RequeteRecue& requete) {
    Gestionnaire gestionnaire;
    {
      std::lock_guard verrou(mutex);
      auto it = scripts.find(cle_script(requete.methode, requete.chemin));
      if (it == scripts.end()) {
        gestionnaire = defaut;
      } else if (it->second.gestionnaire) {
        gestionnaire = it->second.gestionnaire;
      } else {
        Script& s = it->second;
        // With two replies the index goes 0, 1, 1...: prochaine stops at 2 and min brings it back
        // to 1. repondre_suite refuses an empty list, which would make size() - 1 wrap around.
        const std::size_t i = std::min(s.prochaine, s.suite.size() - 1);
        if (s.prochaine < s.suite.size()) ++s.prochaine;
        return s.suite[i];
      }
    }
    // Outside the lock: a handler may script the server or read what it recorded.
    if (!gestionnaire) {
      ReponseScriptee r;
      r.statut = 404;
      return r;
    }
    return gestionnaire(requete);
  }

  void servir(tcp::socket socket) {
    const int descripteur = socket.native_handle();
    // Kept across requests, since a read may already have taken in bytes of the next request on
    // the same connection.
    beast::flat_buffer tampon;
    for (;;) {
      http::request_parser<http::string_body> lecteur;
      // Beast limits request bodies by default, and a large upload would otherwise end as a read
      // error.
      lecteur.body_limit(boost::none);
      beast::error_code ec;
      http::read(socket, tampon, lecteur, ec);
      if (ec) break;
      const auto& m = lecteur.get();

      RequeteRecue requete;
      requete.methode = std::string(m.method_string());
      requete.cible = std::string(m.target());
      // For "/a?b=1", q is 2, so the path is "/a" and the query "b=1". Without "?", q is npos and
      // substr takes the whole target.
      const auto q = requete.cible.find('?');
      requete.chemin = requete.cible.substr(0, q);
      if (q != std::string::npos) requete.requete = requete.cible.substr(q + 1);
      for (const auto& champ : m)
        requete.entetes.emplace_back(std::string(champ.name_string()), std::string(champ.value()));
      requete.corps = m.body();
      const bool garder = m.keep_alive();
      const unsigned version = m.version();
      {
        // Recorded before any wait, so that attendre_requetes sees a request that is still held.
        std::lock_guard verrou(mutex);
        requetes.push_back(requete);
      }
      changement.notify_all();
      {
        std::unique_lock verrou(mutex);
        changement.wait(verrou, [&] { return !retenu || arret; });
        // A stop leaves the loop without an answer, but still goes through the clean-up below it.
        if (arret) break;
      }

      ReponseScriptee r = choisir(requete);
      if (r.retenue) {
        std::unique_lock verrou(mutex);
        ++reponses_retenues;
        // The count is noted under the same lock that announces the held reply, so a release made
        // right after the announcement is not missed. A reply held when the count is 3 leaves at
        // 4, while one held after that release waits for 5.
        const std::uint64_t avant = liberations;
        changement.notify_all();
        changement.wait(verrou, [&] { return liberations != avant || arret; });
        if (arret) break;
      }
      if (r.delai.count() > 0) {
        std::unique_lock verrou(mutex);
        // Waiting on the condition variable rather than sleeping lets the destructor cut a long
        // delay short; true means the server is stopping.
        if (changement.wait_for(verrou, r.delai, [&] { return arret; })) break;
      }
      if (r.fermer_sans_repondre) break;

      http::response<http::string_body> reponse;
      reponse.version(version);
      reponse.result(r.statut);
      // insert keeps repeated names, so a script can send the same header several times.
      for (const auto& [nom, valeur] : r.entetes) reponse.insert(nom, valeur);
      reponse.body() = std::move(r.corps);
      // prepare_payload sets the body length itself, so it is skipped when the script supplies its
      // own framing header.
      if (!a_entete(r.entetes, "content-length") && !a_entete(r.entetes, "transfer-encoding"))
        reponse.prepare_payload();
      // The connection stays open only if the client allows it and the script sets no "connection"
      // header; otherwise it closes after this answer.
      reponse.keep_alive(garder && !a_entete(r.entetes, "connection"));
      http::write(socket, reponse, ec);
      if (ec || !reponse.keep_alive()) break;
    }
    {
      // Removed before the socket closes: the system may reuse the number at once, and the
      // destructor could then shut down a different connection.
      std::lock_guard verrou(mutex);
      connexions.erase(descripteur);
    }
    beast::error_code ignore;
    socket.shutdown(tcp::socket::shutdown_both, ignore);
    socket.close(ignore);
  }

  void accepter() {
    for (;;) {
      tcp::socket socket(io);
      beast::error_code ec;
      accepteur.accept(socket, ec);
      // The stop check and the registration share one lock. A connection is therefore either
      // listed in time for the destructor to shut it down, or dropped here without starting a
      // thread.
      std::lock_guard verrou(mutex);
      if (arret) return;
      if (ec) continue;
      connexions.insert(socket.native_handle());
      fils.emplace_back([this, s = std::move(socket)]() mutable { servir(std::move(s)); });
    }
  }
};

// Port 0 lets the system choose a free port, which is known only after bind. The thread starts
// last, once the acceptor listens and port_ is set.
FauxServeur::FauxServeur() : etat_(std::make_unique<Etat>()) {
  const tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  etat_->accepteur.open(local.protocol());
  etat_->accepteur.set_option(tcp::acceptor::reuse_address(true));
  etat_->accepteur.bind(local);
  etat_->accepteur.listen();
  port_ = etat_->accepteur.local_endpoint().port();
  accepteur_ = std::thread([e = etat_.get()] { e->accepter(); });
}

FauxServeur::~FauxServeur() {
  {
    std::lock_guard verrou(etat_->mutex);
    etat_->arret = true;
    // shutdown makes a blocked read or write return while leaving the descriptor open; closing it
    // remains the job of the connection's thread.
    for (int d : etat_->connexions) ::shutdown(d, SHUT_RDWR);
  }
  etat_->changement.notify_all();
  // One last connection wakes the blocking accept.
  {
    asio::io_context io;
    tcp::socket reveil(io);
    beast::error_code ec;
    reveil.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
  }
  accepteur_.join();
  // Taken after the accepting thread has ended, so no thread can be added any more. The joins
  // happen without the lock, because each connection thread needs it to remove its socket before
  // ending.
  std::vector<std::thread> fils;
  {
    std::lock_guard verrou(etat_->mutex);
    fils = std::move(etat_->fils);
  }
  for (auto& f : fils) f.join();
}

std::string FauxServeur::adresse() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FauxServeur::repondre(std::string methode, std::string chemin, ReponseScriptee reponse) {
  repondre_suite(std::move(methode), std::move(chemin), {std::move(reponse)});
}

void FauxServeur::repondre_suite(std::string methode, std::string chemin, std::vector<ReponseScriptee> suite) {
  if (suite.empty()) throw std::invalid_argument("repondre_suite : suite vide");
  std::lock_guard verrou(etat_->mutex);
  // Replacing the script also restarts the sequence at its first reply. A reply already chosen is
  // a copy and is not affected.
  etat_->scripts[cle_script(methode, chemin)] = Script{std::move(suite), 0, {}};
}

void FauxServeur::repondre_avec(std::string methode, std::string chemin, Gestionnaire gestionnaire) {
  std::lock_guard verrou(etat_->mutex);
  etat_->scripts[cle_script(methode, chemin)] = Script{{}, 0, std::move(gestionnaire)};
}

void FauxServeur::par_defaut(Gestionnaire gestionnaire) {
  std::lock_guard verrou(etat_->mutex);
  etat_->defaut = std::move(gestionnaire);
}

void FauxServeur::retenir() {
  std::lock_guard verrou(etat_->mutex);
  etat_->retenu = true;
}

void FauxServeur::liberer() {
  {
    std::lock_guard verrou(etat_->mutex);
    etat_->retenu = false;
  }
  etat_->changement.notify_all();
}

// The count only grows and a release does not lower it: after one reply was held and let go,
// waiting for the next takes n = 2.
bool FauxServeur::attendre_reponses_retenues(std::size_t n, std::chrono::milliseconds limite) const {
  std::unique_lock verrou(etat_->mutex);
  return etat_->changement.wait_for(verrou, limite, [&] { return etat_->reponses_retenues >= n; });
}

void FauxServeur::liberer_reponses() {
  {
    std::lock_guard verrou(etat_->mutex);
    ++etat_->liberations;
  }
  etat_->changement.notify_all();
}

// Returns a copy, so the caller can go through it while connections keep recording.
std::vector<RequeteRecue> FauxServeur::requetes() const {
  std::lock_guard verrou(etat_->mutex);
  return etat_->requetes;
}

std::size_t FauxServeur::nombre_requetes() const {
  std::lock_guard verrou(etat_->mutex);
  return etat_->requetes.size();
}

bool FauxServeur::attendre_requetes(std::size_t n, std::chrono::milliseconds limite) const {
  std::unique_lock verrou(etat_->mutex);
  return etat_->changement.wait_for(verrou, limite, [&] { return etat_->requetes.size() >= n; });
}

// attendre_requetes counts from zero again after this; scripts and held replies stay as they are.
void FauxServeur::effacer_requetes() {
  std::lock_guard verrou(etat_->mutex);
  etat_->requetes.clear();
}

}  // namespace zarn::test
