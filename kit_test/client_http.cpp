#include "kit_test/client_http.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace zarn::test {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

void poser_delai(tcp::socket& s, std::chrono::milliseconds delai) {
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 µs, which keeps tv_usec below one million.
  tv.tv_sec = static_cast<time_t>(delai.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((delai.count() % 1000) * 1000);
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool connecter(tcp::socket& s, std::uint16_t port, std::chrono::milliseconds delai, std::string& erreur) {
  boost::system::error_code ec;
  s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  if (ec) {
    erreur = "connexion : " + ec.message();
    return false;
  }
  poser_delai(s, delai);
  return true;
}

bhttp::request<bhttp::string_body> construire(std::uint16_t port, const RequeteTest& r) {
  bhttp::request<bhttp::string_body> req;
  req.method_string(r.methode);
  req.target(r.cible);
  req.version(11);
  bool a_hote = false;
  for (const auto& [n, v] : r.entetes) a_hote = a_hote || boost::iequals(n, "host");
  if (r.hote_auto && !a_hote) req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  // insert, unlike set, keeps repeated names, so a test can send the same header twice.
  for (const auto& [n, v] : r.entetes) req.insert(n, v);
  bool a_longueur = false;
  for (const auto& [n, v] : r.entetes)
    a_longueur = a_longueur || boost::iequals(n, "content-length") || boost::iequals(n, "transfer-encoding");
  req.body() = r.corps;
  // A caller's own framing header is left alone, even if it disagrees with the body. An empty POST
  // or PUT still announces a length of 0, while an empty GET announces none.
  if (!a_longueur && (!r.corps.empty() || r.methode == "POST" || r.methode == "PUT"))
    req.content_length(r.corps.size());
  return req;
}

EntetesTest copier(const bhttp::fields& f) {
  EntetesTest e;
  for (const auto& c : f) e.emplace_back(std::string(c.name_string()), std::string(c.value()));
  return e;
}

}  // namespace

// The pointer leads into entetes, so it must not outlive this response; null when the header is
// absent.
const std::string* ReponseTest::entete(std::string_view nom) const {
  for (const auto& [n, v] : entetes)
    if (boost::iequals(n, nom)) return &v;
  return nullptr;
}

std::size_t ReponseTest::nombre(std::string_view nom) const {
  std::size_t n = 0;
  for (const auto& e : entetes) n += boost::iequals(e.first, nom) ? 1 : 0;
  return n;
}

// ioc is declared before the socket, which is built from it and must be destroyed first.
struct ClientHttp::Impl {
  asio::io_context ioc;
  tcp::socket socket{ioc};
  boost::beast::flat_buffer tampon;
  std::chrono::milliseconds delai;
};

ClientHttp::ClientHttp(std::uint16_t port, std::chrono::milliseconds delai)
    : port_(port), impl_(std::make_unique<Impl>()) {
  impl_->delai = delai;
}

ClientHttp::~ClientHttp() = default;

bool ClientHttp::connecte() const { return impl_->socket.is_open(); }

ReponseTest ClientHttp::envoyer(const RequeteTest& r) {
  ReponseTest sortie;
  auto& s = impl_->socket;
  if (!s.is_open()) {
    // Bytes left from the previous connection would otherwise be parsed as the start of the new
    // response.
    impl_->tampon.clear();
    if (!connecter(s, port_, impl_->delai, sortie.erreur)) return sortie;
  }
  boost::system::error_code ec;
  auto req = construire(port_, r);
  bhttp::write(s, req, ec);
  // A refused upload may fail to write in full while the answer is already there: read anyway.
  bhttp::response_parser<bhttp::string_body> p;
  p.body_limit(boost::none);
  // An answer to HEAD may announce a length with no body behind it; without this the parser would
  // wait for those bytes.
  if (r.methode == "HEAD") p.skip(true);
  boost::system::error_code ec_lecture;
  bhttp::read(s, impl_->tampon, p, ec_lecture);
  if (ec_lecture) {
    // The message is built before close, which overwrites the write error held in ec.
    sortie.erreur = "lecture : " + ec_lecture.message() + (ec ? " (écriture : " + ec.message() + ")" : "");
    s.close(ec);
    return sortie;
  }
  auto& rep = p.get();
  sortie.statut = static_cast<int>(rep.result_int());
  sortie.entetes = copier(rep.base());
  sortie.corps = std::move(rep.body());
  // Closing here makes the next call open a new connection.
  if (!rep.keep_alive()) {
    s.shutdown(tcp::socket::shutdown_both, ec);
    s.close(ec);
  }
  return sortie;
}

ReponseTest envoyer_http(std::uint16_t port, const RequeteTest& requete) {
  ClientHttp c(port);
  return c.envoyer(requete);
}

struct FluxTest::Impl {
  asio::io_context ioc;
  tcp::socket socket{ioc};
  boost::beast::flat_buffer tampon;
  bhttp::response_parser<bhttp::buffer_body> parseur;
  std::string recu;
  bool fini = false;
};

FluxTest::FluxTest(std::uint16_t port, const RequeteTest& r, std::chrono::milliseconds delai)
    : impl_(std::make_unique<Impl>()) {
  std::string erreur;
  if (!connecter(impl_->socket, port, delai, erreur)) {
    impl_->fini = true;
    return;
  }
  boost::system::error_code ec;
  auto req = construire(port, r);
  bhttp::write(impl_->socket, req, ec);
  impl_->parseur.body_limit(boost::none);
  // Body bytes that arrive along with the header stay in tampon for prochain.
  if (!ec) bhttp::read_header(impl_->socket, impl_->tampon, impl_->parseur, ec);
  if (ec) {
    impl_->fini = true;
    return;
  }
  statut_ = static_cast<int>(impl_->parseur.get().result_int());
  entetes_ = copier(impl_->parseur.get().base());
}

FluxTest::~FluxTest() = default;

std::optional<std::string> FluxTest::prochain() {
  while (true) {
    // Looked for before the end test, so events already received are still delivered after the
    // stream ends; an unfinished tail is dropped. With "data: a\n\ndata: b\n\n", fin is 7, nine
    // characters are erased and the second event needs no read.
    if (auto fin = impl_->recu.find("\n\n"); fin != std::string::npos) {
      std::string e = impl_->recu.substr(0, fin);
      impl_->recu.erase(0, fin + 2);
      return e;
    }
    if (impl_->fini || impl_->parseur.is_done()) return std::nullopt;
    char bloc[4096];
    // bloc is local to each pass, so the parser must be pointed at it again before every read.
    impl_->parseur.get().body().data = bloc;
    impl_->parseur.get().body().size = sizeof bloc;
    boost::system::error_code ec;
    bhttp::read_some(impl_->socket, impl_->tampon, impl_->parseur, ec);
    // need_buffer only says that the block is full; the next pass supplies another.
    if (ec == bhttp::error::need_buffer) ec = {};
    // The parser leaves the unused space in size: 4000 left of 4096 means 96 bytes to append.
    impl_->recu.append(bloc, sizeof bloc - impl_->parseur.get().body().size);
    if (ec) impl_->fini = true;
  }
}

void FluxTest::fermer() {
  boost::system::error_code ec;
  impl_->socket.shutdown(tcp::socket::shutdown_both, ec);
  impl_->socket.close(ec);
  impl_->fini = true;
}

}  // namespace zarn::test
