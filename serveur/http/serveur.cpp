#include "serveur/http/serveur.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_set>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "noyau/erreur.hpp"
#include "noyau/fil_reseau.hpp"
#include "noyau/journal.hpp"
#include "serveur/http/gardes.hpp"
#include "serveur/http/pool_requetes.hpp"
#include "serveur/http/sortie.hpp"

namespace zarn::http {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto avec_code = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t LIMITE_ENTETES = 64 * 1024;
// The read buffer never grows past the head limit and a little room: chunk-size lines with
// their extensions and trailers must fit in it too.
constexpr std::size_t LIMITE_TAMPON = LIMITE_ENTETES + 8 * 1024;
constexpr auto DELAI_VIDANGE = std::chrono::seconds(2);
// A reply from this size on leaves as much free memory in the allocator once sent. Trimming walks
// the whole heap (tens of ms): below this size it would cost more than the reply itself.
constexpr std::size_t GRANDE_REPONSE = 8 << 20;
constexpr std::string_view CIBLE = "zarn_serveur";

bool valeur_sure(std::string_view v) {
  return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The head of a reply, written by hand: the handlers' replies are small and this skips the
// serializer's bookkeeping.
std::string ecrire_tete(const ReponseHttp& r, std::optional<std::size_t> longueur, bool fermer, bool morcele) {
  std::string t;
  t.reserve(256);
  t += "HTTP/1.1 ";
  t += std::to_string(r.statut);
  t += ' ';
  auto raison = bhttp::obsolete_reason(static_cast<bhttp::status>(r.statut));
  t.append(raison.data(), raison.size());
  t += "\r\n";
  for (const auto& [nom, valeur] : r.entetes) {
    if (boost::iequals(nom, "content-length") || boost::iequals(nom, "transfer-encoding") ||
        boost::iequals(nom, "connection"))
      continue;
    if (!valeur_sure(nom) || !valeur_sure(valeur) || nom.empty()) {
      journal::erreur(CIBLE, "en-tête de réponse invalide écarté", {{"nom", nom}});
      continue;
    }
    t += nom;
    t += ": ";
    t += valeur;
    t += "\r\n";
  }
  if (longueur) {
    t += "content-length: ";
    t += std::to_string(*longueur);
    t += "\r\n";
  }
  if (morcele) t += "transfer-encoding: chunked\r\n";
  if (fermer) t += "connection: close\r\n";
  t += "\r\n";
  return t;
}

bool sans_corps(std::uint16_t statut) { return (statut >= 100 && statut < 200) || statut == 204 || statut == 304; }

// The chunk that ends a chunked body.
constexpr std::string_view DERNIER_MORCEAU = "0\r\n\r\n";

// The size line of one chunk.
struct TailleMorceau {
  char texte[20];
  std::size_t longueur;
  explicit TailleMorceau(std::size_t n)
      : longueur(static_cast<std::size_t>(std::snprintf(texte, sizeof texte, "%zx\r\n", n))) {}
  asio::const_buffer tampon() const { return asio::buffer(texte, longueur); }
};

std::string morceau(std::string_view donnees) {
  const TailleMorceau taille(donnees.size());
  std::string m(taille.texte, taille.longueur);
  m.append(donnees);
  m += "\r\n";
  return m;
}

}  // namespace

std::string formater_evenement(std::string_view evenement, std::string_view donnees) {
  std::string e;
  if (!evenement.empty()) {
    e += "event: ";
    e += evenement;
    e += '\n';
  }
  while (true) {
    auto fin = donnees.find('\n');
    e += "data: ";
    e += donnees.substr(0, fin);
    e += '\n';
    if (fin == std::string_view::npos) break;
    donnees.remove_prefix(fin + 1);
  }
  e += '\n';
  return e;
}

// One event stream: the handler's thread queues frames, the connection writes them. It
// touches no socket or timer itself, so a handler thread may outlive the server safely.
class EtatFlux final : public EcrivainFlux {
 public:
  bool envoyer(std::string_view evenement, std::string_view donnees) override {
    return pousser(morceau(formater_evenement(evenement, donnees)));
  }
  bool commentaire(std::string_view texte) override {
    std::string c = ":";
    if (!texte.empty()) c += ' ';
    c += texte;
    c += "\n\n";
    return pousser(morceau(c));
  }
  bool ouvert() const override {
    std::lock_guard l(mutex_);
    return !fini_;
  }
  bool attendre_fin(std::chrono::milliseconds duree) override {
    std::unique_lock l(mutex_);
    cv_.wait_for(l, duree, [&] { return fini_; });
    return !fini_;
  }

  void terminer() {
    {
      std::lock_guard l(mutex_);
      if (fini_) return;
      fini_ = true;
      if (reveil_) reveil_();
    }
    cv_.notify_all();
  }
  void brancher(std::function<void()> reveil) {
    std::lock_guard l(mutex_);
    reveil_ = std::move(reveil);
  }
  void debrancher() { brancher(nullptr); }
  // The handler's preparation is done (or the stream ended first).
  void preparer() {
    std::lock_guard l(mutex_);
    prepare_ = true;
    if (reveil_) reveil_();
  }
  bool pret() const {
    std::lock_guard l(mutex_);
    return prepare_ || fini_;
  }

  // Connection side.
  void prendre(std::vector<std::string>& sortie, std::uint64_t& jusqua, bool& fini) {
    std::lock_guard l(mutex_);
    while (!file_.empty()) {
      sortie.push_back(std::move(file_.front()));
      file_.pop_front();
    }
    jusqua = pousses_;
    fini = fini_;
  }
  void ecrits(std::uint64_t n) {
    {
      std::lock_guard l(mutex_);
      ecrits_ = n;
    }
    cv_.notify_all();
  }

 private:
  bool pousser(std::string trame) {
    std::unique_lock l(mutex_);
    if (fini_) return false;
    file_.push_back(std::move(trame));
    std::uint64_t numero = ++pousses_;
    if (reveil_) reveil_();
    cv_.wait(l, [&] { return ecrits_ >= numero || fini_; });
    return ecrits_ >= numero;
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> file_;
  std::uint64_t pousses_ = 0, ecrits_ = 0;
  bool fini_ = false;
  bool prepare_ = false;
  std::function<void()> reveil_;
};

struct Connexion;

// The handler's reply, or the reply of what it threw.
ReponseHttp appeler(const Gestionnaire& g, const Requete& r);

struct ServeurHttp::Impl {
  OptionsServeur options;
  // Declared before the io_context: connections unregister while it is destroyed.
  std::mutex mutex;
  std::condition_variable cv;
  std::unordered_set<Connexion*> connexions;
  bool arrete = false;
  std::once_flag arret_lance;
  std::atomic<bool> en_arret{false};
  std::vector<std::weak_ptr<EtatFlux>> flux;

  std::shared_ptr<const Routeur> routeur;
  JetonPartage jeton;
  PoolRequetes pool;
  // One runtime per network thread: a shared one serialises every completion on its lock.
  // The listener lives on the first; each connection stays on the one it was given.
  std::vector<std::unique_ptr<asio::io_context>> iocs;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> gardes;
  std::size_t suivant = 0;
  tcp::acceptor ecouteur;
  std::vector<std::thread> fils;

  explicit Impl(OptionsServeur o)
      : options(o),
        pool(std::max(1u, o.fils_bloquants), o.connexions_max),
        iocs(creer_iocs(std::max(1u, o.fils_reseau))),
        ecouteur(*iocs.front()) {}

  static std::vector<std::unique_ptr<asio::io_context>> creer_iocs(unsigned n) {
    std::vector<std::unique_ptr<asio::io_context>> v;
    for (unsigned i = 0; i < n; ++i) v.push_back(std::make_unique<asio::io_context>(1));
    return v;
  }

  asio::awaitable<void> accepter();
  // Below the cap, or room made by closing the connection that has waited longest for a
  // request; false when every connection is busy.
  bool faire_place();
  void arreter();
};

struct Connexion : std::enable_shared_from_this<Connexion> {
  // Attente: waiting for a request or reading its head (a stop or the cap may close it then).
  enum class Etat { Attente, Occupee, Flux };

  Connexion(tcp::socket s, ServeurHttp::Impl& serveur) : socket(std::move(s)), serveur(serveur) {
    std::lock_guard l(serveur.mutex);
    serveur.connexions.insert(this);
  }
  ~Connexion() {
    {
      std::lock_guard l(serveur.mutex);
      serveur.connexions.erase(this);
    }
    serveur.cv.notify_all();
  }

  asio::awaitable<void> boucle();
  asio::awaitable<bool> ecrire(std::span<const asio::const_buffer> tampons);
  asio::awaitable<void> repondre(const ReponseHttp& r, bool tete, bool fermer);
  asio::awaitable<std::optional<ReponseHttp>> executer_morcele(const Gestionnaire* g, Requete& requete, bool sans_cache,
                                                               bool garder, bool& fermer, std::size_t& pic);
  asio::awaitable<void> fermer_en_douceur();
  asio::awaitable<void> diffuser(const GestionnaireFlux& f, Requete requete);

  // On the strand: a stop asks the connection to end after its current answer.
  void demander_fin() {
    arret = true;
    boost::system::error_code ec;
    if (etat == Etat::Attente) socket.close(ec);
    if (flux) flux->terminer();
  }
  void couper() {
    fermer_net();
    echeance.cancel();
    if (flux) flux->terminer();
  }
  // A reset, not a graceful close: unsent replies are dropped at once instead of waiting in the
  // system for a client that does not read.
  void fermer_net() {
    boost::system::error_code ec;
    socket.set_option(asio::socket_base::linger(true, 0), ec);
    socket.close(ec);
  }

  void passer(Etat e) {
    etat = e;
    depuis = std::chrono::steady_clock::now().time_since_epoch().count();
  }
  // The socket is closed when the delay runs out: whatever read or write waits then ends.
  // `net`: reset rather than close (a reply nobody reads).
  void armer(std::chrono::steady_clock::duration delai, bool net = false) {
    echeance.expires_after(delai);
    echeance.async_wait([faible = weak_from_this(), net](boost::system::error_code e) {
      if (e) return;
      if (auto c = faible.lock()) {
        boost::system::error_code ec;
        if (net)
          c->fermer_net();
        else
          c->socket.close(ec);
      }
    });
  }
  void desarmer() { echeance.cancel(); }

  // While a handler runs the client sends nothing more, unless it pipelines its next request:
  // the end of its stream then means it left, and the handler's work may stop. Peeking leaves
  // pipelined bytes for the next read.
  void surveiller_depart(std::shared_ptr<Abandon> abandon) {
    socket.async_wait(tcp::socket::wait_read, [faible = weak_from_this(), abandon](boost::system::error_code e) {
      if (e) return;  // the handler answered first
      auto c = faible.lock();
      if (!c || !c->socket.is_open()) return;
      char octet = 0;
      const ssize_t n = ::recv(c->socket.native_handle(), &octet, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0) return;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        c->surveiller_depart(abandon);
        return;
      }
      abandon->demander();
    });
  }

  tcp::socket socket;
  ServeurHttp::Impl& serveur;
  boost::beast::flat_buffer tampon{LIMITE_TAMPON};
  asio::steady_timer signal{socket.get_executor()};
  asio::steady_timer echeance{socket.get_executor()};
  // Read by the accept loop, under the server's mutex, to choose whom to close.
  std::atomic<Etat> etat{Etat::Attente};
  std::atomic<std::chrono::steady_clock::rep> depuis{std::chrono::steady_clock::now().time_since_epoch().count()};
  // No request on it has shown the session token yet.
  std::atomic<bool> anonyme{true};
  bool evincee = false;  // guarded by the server's mutex
  bool arret = false;
  std::shared_ptr<EtatFlux> flux;
};

// Each piece the socket takes must go within the write delay: a client that never reads its
// answer must not hold the connection, and a slow one still gets a large reply whole.
asio::awaitable<bool> Connexion::ecrire(std::span<const asio::const_buffer> tampons) {
  boost::beast::buffers_suffix<std::span<const asio::const_buffer>> reste(tampons);
  while (asio::buffer_size(reste) != 0) {
    armer(serveur.options.delai_ecriture, /*net=*/true);
    auto [ec, n] = co_await socket.async_write_some(reste, avec_code);
    desarmer();
    if (ec) co_return false;
    reste.consume(n);
  }
  co_return true;
}

asio::awaitable<void> Connexion::repondre(const ReponseHttp& r, bool tete, bool fermer) {
  bool vide = sans_corps(r.statut);
  std::string t = ecrire_tete(r, vide ? std::nullopt : std::optional<std::size_t>(r.corps.size()), fermer, false);
  std::array<asio::const_buffer, 2> tampons{asio::buffer(t), asio::buffer(r.corps)};
  if (tete || vide) tampons[1] = asio::const_buffer();
  const bool ecrit = co_await ecrire(tampons);
  if (!ecrit) {
    boost::system::error_code e;
    socket.close(e);
  }
}

// Runs the handler on the pool and sends what it pours as it comes, chunked. Gives back the
// handler's reply when it poured nothing; otherwise nothing, the reply having been sent whole, or
// the connection cut (the handler failed after its first piece, or the client stopped reading).
// Always waits for the handler: it reads the request in place.
asio::awaitable<std::optional<ReponseHttp>> Connexion::executer_morcele(const Gestionnaire* g, Requete& requete,
                                                                        bool sans_cache, bool garder, bool& fermer,
                                                                        std::size_t& pic) {
  auto sortie = std::make_shared<SortieMorcelee>();
  requete.sortie = sortie;
  signal.expires_at(asio::steady_timer::time_point::max());
  sortie->brancher([faible = weak_from_this()] {
    if (auto c = faible.lock()) asio::post(c->socket.get_executor(), [c] { c->signal.cancel(); });
  });
  serveur.pool.poster([g, requete = &requete, sortie] { sortie->finir(appeler(*g, *requete)); });

  std::deque<std::string> pieces;
  std::optional<ReponseHttp> tete, fin;
  std::optional<std::uint16_t> statut;  // once the head is out
  bool casse = false;
  std::string en_tete;
  std::vector<TailleMorceau> tailles;
  std::vector<asio::const_buffer> tampons;
  constexpr std::string_view FIN_LIGNE = "\r\n";
  while (true) {
    sortie->prendre(pieces, tete, fin);
    if (fin && !statut && !tete) {
      sortie->brancher(nullptr);
      co_return std::move(fin);
    }
    tampons.clear();
    tailles.clear();
    if (tete) {
      if (sans_cache) tete->poser_entete("cache-control", "no-store");
      entetes_securite(*tete);
      statut = tete->statut;
      fermer = !garder || arret;
      en_tete = ecrire_tete(*tete, std::nullopt, fermer, true);
      tampons.push_back(asio::buffer(en_tete));
      tete.reset();
    }
    const bool fin_coupee = fin && fin->statut != *statut;
    const bool fin_ecrite = fin && !fin_coupee;
    tailles.reserve(pieces.size() + 1);
    for (const auto& p : pieces) {
      if (p.empty()) continue;
      tailles.emplace_back(p.size());
      tampons.push_back(tailles.back().tampon());
      tampons.push_back(asio::buffer(p));
      tampons.push_back(asio::buffer(FIN_LIGNE));
    }
    if (fin_ecrite) {
      if (!fin->corps.empty()) {
        tailles.emplace_back(fin->corps.size());
        tampons.push_back(tailles.back().tampon());
        tampons.push_back(asio::buffer(fin->corps));
        tampons.push_back(asio::buffer(FIN_LIGNE));
      }
      tampons.push_back(asio::buffer(DERNIER_MORCEAU));
    }
    if (!casse && !tampons.empty()) {
      const bool ecrit = co_await ecrire(tampons);
      if (!ecrit) casse = true;
    }
    pieces.clear();
    if (fin) {
      sortie->brancher(nullptr);
      pic = sortie->pic();
      // A page cut short must not read as a whole one: the client sees the connection fail.
      if (casse || fin_coupee) {
        if (fin_coupee) journal::erreur(CIBLE, "réponse interrompue après ses premiers morceaux");
        fermer_net();
        fermer = true;
      }
      co_return std::nullopt;
    }
    if (!tampons.empty()) continue;  // more may have come while writing
    co_await signal.async_wait(avec_code);
  }
}

// After a refusal that left a body unread: stop sending, read what the client still sends for
// a moment, so that closing does not reset the connection before it reads the answer.
asio::awaitable<void> Connexion::fermer_en_douceur() {
  // Only draining now: the connection cap may take this slot first.
  passer(Etat::Attente);
  boost::system::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  asio::steady_timer minuterie(socket.get_executor());
  minuterie.expires_after(DELAI_VIDANGE);
  minuterie.async_wait([this, moi = shared_from_this()](boost::system::error_code e) {
    if (!e) {
      boost::system::error_code ec2;
      socket.close(ec2);
    }
  });
  std::vector<char> poubelle(64 * 1024);
  while (socket.is_open()) {
    auto [e, n] = co_await socket.async_read_some(asio::buffer(poubelle), avec_code);
    (void)n;
    if (e) break;
  }
  minuterie.cancel();
  socket.close(ec);
}

asio::awaitable<void> Connexion::diffuser(const GestionnaireFlux& f, Requete requete) {
  passer(Etat::Flux);
  flux = std::make_shared<EtatFlux>();
  {
    std::lock_guard l(serveur.mutex);
    std::erase_if(serveur.flux, [](const auto& w) { return w.expired(); });
    serveur.flux.push_back(flux);
  }
  signal.expires_at(asio::steady_timer::time_point::max());
  flux->brancher([faible = weak_from_this()] {
    if (auto c = faible.lock()) asio::post(c->socket.get_executor(), [c] { c->signal.cancel(); });
  });
  if (arret) flux->terminer();

  // The handler runs on a thread of its own: its preparation may take a lock, and its body may
  // wait on its source for as long as the client listens, which would starve the pool.
  std::thread([routeur = serveur.routeur, &f, requete = std::move(requete), flux = flux]() {
    auto avec_garde = [&](auto&& etape) {
      try {
        etape();
      } catch (const std::exception& e) {
        journal::erreur(CIBLE, "flux d'événements interrompu", {{"erreur", e.what()}});
        flux->terminer();
      } catch (...) {
        journal::erreur(CIBLE, "flux d'événements interrompu");
        flux->terminer();
      }
    };
    CorpsFlux corps;
    avec_garde([&] { corps = f(requete); });
    flux->preparer();
    if (corps) avec_garde([&] { corps(*flux); });
    flux->terminer();
  }).detach();

  // The head goes out only once the handler is prepared (subscribed to its source).
  while (!flux->pret()) co_await signal.async_wait(avec_code);

  ReponseHttp r;
  r.entetes.emplace_back("content-type", "text/event-stream");
  r.entetes.emplace_back("cache-control", "no-cache");
  entetes_securite(r);
  std::string t = ecrire_tete(r, std::nullopt, true, true);
  const std::array<asio::const_buffer, 1> tete{asio::buffer(t)};
  const bool tete_ecrite = co_await ecrire(tete);
  if (!tete_ecrite) {
    flux->terminer();
    co_return;
  }

  // A stream client sends nothing more: the end of its side means it left.
  auto lecture = std::make_shared<std::array<char, 512>>();
  auto lire = std::make_shared<std::function<void()>>();
  *lire = [moi = shared_from_this(), lecture, lire_faible = std::weak_ptr(lire)]() {
    moi->socket.async_read_some(asio::buffer(*lecture), [moi, lire_faible](boost::system::error_code e, std::size_t) {
      if (e) {
        moi->flux->terminer();
        return;
      }
      if (auto l = lire_faible.lock()) (*l)();
    });
  };
  (*lire)();

  std::vector<std::string> trames;
  std::uint64_t jusqua = 0;
  bool fini = false;
  bool casse = false;
  while (true) {
    trames.clear();
    flux->prendre(trames, jusqua, fini);
    if (!trames.empty()) {
      std::vector<asio::const_buffer> tampons;
      for (const auto& tr : trames) tampons.push_back(asio::buffer(tr));
      const bool ecrites = co_await ecrire(tampons);
      if (!ecrites) {
        casse = true;
        break;
      }
      flux->ecrits(jusqua);
      continue;
    }
    if (fini) break;
    co_await signal.async_wait(avec_code);
  }
  flux->terminer();
  if (!casse) {
    const std::array<asio::const_buffer, 1> fin{asio::buffer(DERNIER_MORCEAU)};
    co_await ecrire(fin);
  }
  boost::system::error_code e;
  socket.shutdown(tcp::socket::shutdown_both, e);
  socket.close(e);
  *lire = nullptr;
}

// Free coroutines taking their arguments by value: lambda coroutines with captures are
// fragile under g++ 12.
ReponseHttp appeler(const Gestionnaire& g, const Requete& r) {
  try {
    return g(r);
  } catch (const std::exception& e) {
    return reponse_erreur(Erreur::interne(e.what()));
  } catch (...) {
    return reponse_erreur(Erreur::interne("exception inconnue"));
  }
}

// Runs the handler on the pool and resumes the connection on its own runtime. The request
// stays in the suspended connection frame, so only pointers travel.
template <class Jeton>
auto executer(PoolRequetes& pool, const Gestionnaire* g, const Requete* requete, Jeton&& jeton) {
  return asio::async_initiate<Jeton, void(ReponseHttp)>(
      [&pool, g, requete](auto suite) {
        auto ex = asio::get_associated_executor(suite);
        pool.poster([g, requete, suite = std::move(suite), ex]() mutable {
          ReponseHttp r = appeler(*g, *requete);
          asio::post(ex, [suite = std::move(suite), r = std::move(r)]() mutable { std::move(suite)(std::move(r)); });
        });
      },
      jeton);
}

// Routes declared immediate (the health probe) and the built-in files answer on the network
// thread, where the hop to the pool would cost more than they do. They read what the process holds
// in memory, behind locks held for a copy only; the database, the vault and the disk are faults
// there (noyau/fil_reseau.hpp), since one slow answer would stall every connection of the thread.
ReponseHttp executer_ici(const Gestionnaire* g, const Requete& requete) {
  ReponseFilReseau marque;
  return appeler(*g, requete);
}

asio::awaitable<void> servir_connexion(std::shared_ptr<Connexion> c) { co_await c->boucle(); }

bool fin_de_connexion(const boost::system::error_code& ec) {
  return ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message || ec == asio::error::eof ||
         ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::bad_descriptor || ec == asio::error::broken_pipe;
}

// A head too large for the limit or the read buffer.
bool tete_trop_grande(const boost::system::error_code& ec) {
  return ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow;
}

// Whether the handler takes a body: the built-in files and reading routes never do, so their
// bodies are never buffered.
bool lit_un_corps(const Routeur::Correspondance& route, Methode methode) {
  return route.issue == Routeur::Issue::Route && !route.flux && methode != Methode::Get && methode != Methode::Head;
}

asio::awaitable<void> Connexion::boucle() {
  const Routeur& routeur = *serveur.routeur;
  const JetonSession& jeton = *serveur.jeton;
  const auto& options = serveur.options;
  while (socket.is_open() && !arret) {
    passer(Etat::Attente);
    if (tampon.size() == 0) {
      armer(options.delai_inactif);
      auto [attente] = co_await socket.async_wait(tcp::socket::wait_read, avec_code);
      if (attente || !socket.is_open() || arret) break;
      passer(Etat::Attente);
    }
    bhttp::request_parser<bhttp::string_body> analyseur;
    analyseur.header_limit(LIMITE_ENTETES);
    analyseur.body_limit(boost::none);
    armer(options.delai_lecture);
    auto [ec, n] = co_await bhttp::async_read_header(socket, tampon, analyseur, avec_code);
    desarmer();
    (void)n;
    passer(Etat::Occupee);
    if (ec) {
      if (!fin_de_connexion(ec) && socket.is_open()) {
        ReponseHttp r = tete_trop_grande(ec) ? refus_texte(431, "Request Header Fields Too Large")
                                             : refus_texte(400, "Bad Request");
        entetes_securite(r);
        co_await repondre(r, false, true);
        co_await fermer_en_douceur();
      }
      break;
    }

    auto& tete = analyseur.get();
    Requete requete;
    requete.methode = lire_methode(tete.method_string());
    // An absolute-form target (as sent to a proxy) is taken for its path and query.
    std::optional<std::string> cible_reduite = cible_origine(tete.target());
    bool garder = tete.keep_alive();
    bool corps_attendu = !analyseur.is_done();
    bool est_tete = requete.methode == Methode::Head;
    if (!cible_reduite) {
      ReponseHttp r = refus_texte(400, "Bad Request");
      entetes_securite(r);
      co_await repondre(r, est_tete, true);
      if (corps_attendu) co_await fermer_en_douceur();
      break;
    }
    std::string_view cible = *cible_reduite;
    auto qm = cible.find('?');
    requete.chemin = std::string(cible.substr(0, qm));
    if (qm != std::string_view::npos) requete.requete = std::string(cible.substr(qm + 1));
    requete.entetes.reserve(16);
    for (const auto& champ : tete) requete.entetes.emplace_back(champ.name_string(), champ.value());

    // Refusals before the body: the guards read only the head.
    // The route is found first only for its session rule; its own refusals come after the guards.
    Routeur::Correspondance route = routeur.trouver(requete.methode, requete.chemin);
    IssueJeton session = verifier_jeton(jeton, cible, requete.entetes, route.session);
    if (session.jeton_montre) anonyme = false;
    std::optional<ReponseHttp> refus = std::move(session.reponse);
    if (!refus) refus = garde_origine(requete.methode, requete.entetes);
    if (!refus) {
      if (route.issue == Routeur::Issue::MethodeRefusee) {
        ReponseHttp r;
        r.statut = 405;
        r.entetes.emplace_back("allow", route.permises);
        refus = std::move(r);
      } else if (!route.gestionnaire && !route.flux) {
        refus = refus_texte(404, "Not Found");
      } else if (corps_attendu && lit_un_corps(route, requete.methode) && analyseur.content_length() &&
                 *analyseur.content_length() > route.limite) {
        refus = refus_texte(413, "Failed to buffer the request body: length limit exceeded");
      }
    }
    if (refus) {
      entetes_securite(*refus);
      bool fermer = !garder || corps_attendu || arret;
      co_await repondre(*refus, est_tete, fermer);
      if (corps_attendu) co_await fermer_en_douceur();
      if (fermer) break;
      continue;
    }

    // A body the handler does not read is left unread: the answer goes out, then the
    // connection closes after a short drain.
    const bool corps_ignore = corps_attendu && !lit_un_corps(route, requete.methode);
    if (corps_attendu && !corps_ignore) {
      if (auto attente = tete[bhttp::field::expect]; boost::iequals(attente, "100-continue")) {
        auto [e, m] = co_await asio::async_write(
            socket, asio::buffer(std::string_view("HTTP/1.1 100 Continue\r\n\r\n")), avec_code);
        (void)m;
        if (e) break;
      }
      analyseur.body_limit(route.limite);
      const std::uint64_t annonce = analyseur.content_length().value_or(route.limite);
      armer(options.delai_lecture + std::chrono::seconds(annonce >> 20));
      auto [e, m] = co_await bhttp::async_read(socket, tampon, analyseur, avec_code);
      desarmer();
      (void)m;
      if (e == bhttp::error::body_limit) {
        ReponseHttp r = refus_texte(413, "Failed to buffer the request body: length limit exceeded");
        entetes_securite(r);
        co_await repondre(r, est_tete, true);
        co_await fermer_en_douceur();
        break;
      }
      if (e) {
        // Bad chunk framing, or chunk extensions or trailers beyond the buffer.
        if (!fin_de_connexion(e) && socket.is_open()) {
          ReponseHttp r = refus_texte(400, "Bad Request");
          entetes_securite(r);
          co_await repondre(r, est_tete, true);
          co_await fermer_en_douceur();
        }
        break;
      }
      requete.corps = std::move(analyseur.get().body());
    }
    requete.langue = langue_requete(requete.entetes);
    requete.parametres = std::move(route.parametres);

    std::optional<ReponseHttp> refus_flux;
    if (route.flux && route.controle) {
      ReponseFilReseau marque;
      refus_flux = (*route.controle)(requete);
    }
    if (refus_flux) {
      entetes_securite(*refus_flux);
      co_await repondre(*refus_flux, est_tete, true);
      break;
    }
    if (route.flux) {
      co_await diffuser(*route.flux, std::move(requete));
      co_return;
    }

    const Gestionnaire* g = route.gestionnaire;
    // No co_await inside a conditional expression: GCC 12 miscompiles that in coroutines.
    ReponseHttp reponse;
    if (route.execution == Execution::Immediate) {
      reponse = executer_ici(g, requete);
    } else {
      // Only a handler that can run long watches for the client leaving: the watch costs a
      // poll registration on each request.
      const bool longue = route.execution == Execution::Longue;
      if (longue) {
        auto abandon = std::make_shared<Abandon>();
        requete.abandon = abandon;
        surveiller_depart(abandon);
      }
      std::optional<ReponseHttp> entiere;
      bool fermer_morcele = false;
      std::size_t pic = 0;
      if (est_tete)
        entiere = co_await executer(serveur.pool, g, &requete, asio::use_awaitable);
      else
        entiere = co_await executer_morcele(g, requete, session.adresse_de_depart, garder && !corps_ignore,
                                            fermer_morcele, pic);
      if (longue) {
        boost::system::error_code annule;
        socket.cancel(annule);
      }
      if (!entiere) {
        if (pic >= GRANDE_REPONSE) ::malloc_trim(0);
        if (corps_ignore && socket.is_open()) co_await fermer_en_douceur();
        if (fermer_morcele || !socket.is_open()) break;
        continue;
      }
      reponse = std::move(*entiere);
    }
    // The address still holds the token: no cache may keep this page under it.
    if (session.adresse_de_depart) reponse.poser_entete("cache-control", "no-store");
    entetes_securite(reponse);
    bool fermer = !garder || arret || corps_ignore;
    co_await repondre(reponse, est_tete, fermer);
    if (reponse.corps.size() >= GRANDE_REPONSE) {
      // Given back to the system at once: otherwise each page of megabytes leaves its peak resident.
      reponse = {};
      ::malloc_trim(0);
    }
    if (corps_ignore) co_await fermer_en_douceur();
    if (fermer) break;
  }
  desarmer();
  boost::system::error_code ec;
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

asio::awaitable<void> ServeurHttp::Impl::accepter() {
  asio::steady_timer pause(*iocs.front());
  while (!en_arret) {
    auto [ec] = co_await ecouteur.async_wait(tcp::acceptor::wait_read, avec_code);
    if (en_arret || ec == asio::error::operation_aborted || !ecouteur.is_open()) co_return;
    if (ec) {
      journal::erreur(CIBLE, "écoute en échec", {{"erreur", ec.message()}});
      pause.expires_after(std::chrono::seconds(1));
      co_await pause.async_wait(avec_code);
      continue;
    }
    // accept4 sets close-on-exec atomically: a program we launch never inherits a socket.
    int fd = ::accept4(ecouteur.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      int e = errno;
      if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR || e == ECONNABORTED || e == EPROTO || e == EPERM) continue;
      journal::erreur(CIBLE, "acceptation en échec",
                      {{"erreur", std::error_code(e, std::system_category()).message()}});
      pause.expires_after(std::chrono::seconds(1));
      co_await pause.async_wait(avec_code);
      continue;
    }
    // A runtime with one thread serialises its connections' handlers by itself.
    asio::io_context& cible = *iocs[suivant++ % iocs.size()];
    tcp::socket socket(cible);
    boost::system::error_code e;
    socket.assign(tcp::v4(), fd, e);
    if (e) {
      ::close(fd);
      continue;
    }
    socket.set_option(tcp::no_delay(true), e);
    if (!faire_place()) {
      socket.close(e);
      continue;
    }
    auto c = std::make_shared<Connexion>(std::move(socket), *this);
    asio::co_spawn(cible, servir_connexion(std::move(c)), asio::detached);
  }
}

bool ServeurHttp::Impl::faire_place() {
  std::shared_ptr<Connexion> choisie;
  {
    std::lock_guard l(mutex);
    std::size_t ouvertes = 0, anonymes = 0;
    Connexion* anonyme_ancienne = nullptr;  // longest waiting without the token, busy or not
    Connexion* attente_ancienne = nullptr;  // longest waiting for a request, those without the token first
    auto avant = [](const Connexion* a, const Connexion* b) {
      if (a->anonyme != b->anonyme) return a->anonyme.load();
      return a->depuis < b->depuis;
    };
    for (Connexion* c : connexions) {
      if (c->evincee) continue;
      ++ouvertes;
      if (c->anonyme) {
        ++anonymes;
        if (!anonyme_ancienne || c->depuis < anonyme_ancienne->depuis) anonyme_ancienne = c;
      }
      if (c->etat == Connexion::Etat::Attente && (!attente_ancienne || avant(c, attente_ancienne)))
        attente_ancienne = c;
    }
    // The newcomer has not shown the token either.
    Connexion* cible = nullptr;
    if (anonymes >= options.connexions_anonymes_max)
      cible = anonyme_ancienne;
    else if (ouvertes >= options.connexions_max)
      cible = attente_ancienne ? attente_ancienne : anonyme_ancienne;
    else
      return true;
    if (!cible) return false;
    choisie = cible->weak_from_this().lock();
    if (!choisie) return true;  // already on its way out
    choisie->evincee = true;
  }
  asio::post(choisie->socket.get_executor(), [choisie] { choisie->couper(); });
  return true;
}

void ServeurHttp::Impl::arreter() {
  std::call_once(arret_lance, [this] {
    en_arret = true;
    asio::post(*iocs.front(), [this] {
      boost::system::error_code ec;
      ecouteur.close(ec);
    });
    auto pour_chaque = [this](auto action) {
      // Copied out first: the last reference may drop here, and the destructor takes the mutex.
      std::vector<std::shared_ptr<Connexion>> vivantes;
      {
        std::lock_guard l(mutex);
        for (Connexion* c : connexions)
          if (auto sp = c->weak_from_this().lock()) vivantes.push_back(std::move(sp));
      }
      for (auto& sp : vivantes) asio::post(sp->socket.get_executor(), [sp, action] { action(*sp); });
    };
    pour_chaque([](Connexion& c) { c.demander_fin(); });
    {
      std::unique_lock l(mutex);
      if (!cv.wait_for(l, options.delai_arret, [&] { return connexions.empty(); })) {
        l.unlock();
        journal::avert(CIBLE, "arrêt : connexions coupées après le délai");
        pour_chaque([](Connexion& c) { c.couper(); });
        l.lock();
        cv.wait_for(l, std::chrono::seconds(1), [&] { return connexions.empty(); });
      }
    }
    gardes.clear();
    for (auto& c : iocs) c->stop();
    // Stream handlers may still run on their threads: cut them off from the network side.
    std::vector<std::shared_ptr<EtatFlux>> restants;
    {
      std::lock_guard l(mutex);
      for (auto& w : flux)
        if (auto f = w.lock()) restants.push_back(std::move(f));
    }
    for (auto& f : restants) {
      f->terminer();
      f->debrancher();
    }
    for (auto& f : fils)
      if (f.joinable() && f.get_id() != std::this_thread::get_id()) f.join();
    {
      std::lock_guard l(mutex);
      arrete = true;
    }
    cv.notify_all();
  });
}

ServeurHttp::ServeurHttp(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ServeurHttp::~ServeurHttp() {
  if (!impl_->fils.empty()) impl_->arreter();
  // Handlers still running finish first; then their completions, queued on the stopped
  // network side, run once against closed sockets. Nothing then refers from one context to
  // the other when both are destroyed.
  impl_->pool.joindre();
  for (auto& c : impl_->iocs) {
    c->restart();
    c->poll();
  }
}

tl::expected<std::unique_ptr<ServeurHttp>, std::error_code> ServeurHttp::lier(std::uint16_t port,
                                                                              OptionsServeur options) {
  auto impl = std::make_unique<Impl>(options);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return tl::unexpected(std::error_code(errno, std::system_category()));
  boost::system::error_code ec;
  impl->ecouteur.assign(tcp::v4(), fd, ec);
  if (ec) {
    ::close(fd);
    return tl::unexpected(std::error_code(ec));
  }
  impl->ecouteur.set_option(tcp::acceptor::reuse_address(true), ec);
  impl->ecouteur.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  if (!ec) impl->ecouteur.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) impl->ecouteur.non_blocking(true, ec);
  if (ec) return tl::unexpected(std::error_code(ec));
  return std::unique_ptr<ServeurHttp>(new ServeurHttp(std::move(impl)));
}

std::uint16_t ServeurHttp::port() const {
  boost::system::error_code ec;
  return impl_->ecouteur.local_endpoint(ec).port();
}

PoolRequetes& ServeurHttp::pool() { return impl_->pool; }

void ServeurHttp::servir(std::shared_ptr<const Routeur> routeur, JetonPartage jeton) {
  impl_->routeur = std::move(routeur);
  impl_->jeton = std::move(jeton);
  for (auto& c : impl_->iocs) impl_->gardes.emplace_back(c->get_executor());
  asio::co_spawn(*impl_->iocs.front(), impl_->accepter(), asio::detached);
  for (unsigned i = 0; i < std::max(1u, impl_->options.fils_reseau); ++i)
    impl_->fils.emplace_back([this, i] { impl_->iocs[i]->run(); });
}

void ServeurHttp::arreter() { impl_->arreter(); }

void ServeurHttp::attendre() {
  std::unique_lock l(impl_->mutex);
  impl_->cv.wait(l, [&] { return impl_->arrete; });
}

}  // namespace zarn::http
