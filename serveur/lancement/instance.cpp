#include "serveur/lancement/instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "noyau/environnement.hpp"
#include "noyau/fichier_atomique.hpp"
#include "serveur/config/fichiers.hpp"
#include "serveur/http/gardes.hpp"

namespace zarn::lancement {

namespace fs = std::filesystem;

VerrouInstance::~VerrouInstance() {
  if (fd_ >= 0) ::close(fd_);
  if (dossier_ >= 0) ::close(dossier_);
}

void VerrouInstance::noter_port(std::uint16_t port) {
  auto texte = std::to_string(port);
  if (::ftruncate(fd_, 0) != 0) return;
  if (::pwrite(fd_, texte.data(), texte.size(), 0) < 0) return;
}

namespace {

std::string erreur_systeme(int e) { return std::strerror(e); }

// The port the holder wrote, read from a descriptor of `zarn.verrou`.
InstanceEnCours port_note(int fd) {
  char tampon[16] = {};
  auto lu = ::pread(fd, tampon, sizeof tampon - 1, 0);
  InstanceEnCours en_cours;
  if (lu > 0) {
    std::string_view t(tampon, static_cast<std::size_t>(lu));
    unsigned long n = 0;
    bool ok = !t.empty() && t.size() <= 5;
    for (char c : t) ok = ok && std::isdigit(static_cast<unsigned char>(c)) && (n = n * 10 + (c - '0'), true);
    if (ok && n > 0 && n <= 65535) en_cours.port = static_cast<std::uint16_t>(n);
  }
  return en_cours;
}

// The instance that holds the directory, from its file, only read: a start that finds the
// directory held creates nothing in it.
InstanceEnCours instance_notee(const fs::path& chemin) {
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return InstanceEnCours{.port = std::nullopt, .fichier_retire = errno == ENOENT};
  auto en_cours = port_note(fd);
  ::close(fd);
  return en_cours;
}

}  // namespace

std::variant<VerrouInstance, InstanceEnCours, std::string> prendre_verrou(const fs::path& donnees) {
  // The directory first: a lock file can be removed under a running instance, and a start would
  // then lock a new file of that name and open the same database. Close-on-exec, so that no child
  // keeps the lock after the program ends.
  int dossier = ::open(donnees.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dossier < 0) return erreur_systeme(errno);
  const auto chemin = donnees / FICHIER_VERROU;
  if (::flock(dossier, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(dossier);
    dossier = -1;
    if (err == EWOULDBLOCK) return instance_notee(chemin);
    // A file system that cannot lock a directory (some network ones): the file's lock alone.
  }
  // The file keeps its own lock too: a Zarn of an earlier version locks only the file.
  const int fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  const int err = fd < 0 ? errno : ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  if (err == 0) return VerrouInstance(dossier, fd);
  auto en_cours = fd < 0 ? InstanceEnCours{} : port_note(fd);
  if (fd >= 0) ::close(fd);
  if (dossier >= 0) ::close(dossier);
  if (err != EWOULDBLOCK) return erreur_systeme(err);
  return en_cours;
}

std::optional<std::string> lire_jeton_range(const fs::path& donnees) {
  auto texte = config::lire_fichier_texte(donnees / FICHIER_JETON);
  if (!texte) return std::nullopt;
  std::string jeton(rogner(*texte));
  if (jeton.empty()) return std::nullopt;
  bool propre = std::all_of(jeton.begin(), jeton.end(),
                            [](unsigned char c) { return c < 0x80 && (std::isalnum(c) || c == '-' || c == '_'); });
  if (!propre) return std::nullopt;
  return jeton;
}

std::optional<std::string> ranger_jeton(const fs::path& donnees, const std::string& jeton) {
  // A new owner-only file renamed into place: a link planted at the name is replaced, never
  // followed, and a reader never sees a cut token.
  if (auto r = ecrire_fichier_atomique(donnees / FICHIER_JETON, jeton); !r) return r.error().texte;
  return std::nullopt;
}

std::string adresse_depart(std::uint16_t port, const std::optional<std::string>& jeton) {
  auto base = "http://127.0.0.1:" + std::to_string(port) + "/";
  return jeton ? base + "?k=" + *jeton : base;
}

bool repond_comme_zarn(std::uint16_t port, const std::string& jeton) {
  namespace asio = boost::asio;
  namespace http = boost::beast::http;
  try {
    asio::io_context io;
    boost::beast::tcp_stream flux(io);
    flux.expires_after(std::chrono::seconds(3));
    flux.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    http::request<http::empty_body> req(http::verb::get, "/api/sante", 11);
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(zarn::http::ENTETE_JETON, jeton);
    http::write(flux, req);
    boost::beast::flat_buffer tampon;
    http::response_parser<http::string_body> rep;
    rep.body_limit(64 * 1024);
    http::read(flux, tampon, rep);
    return rep.get().result_int() == 200;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace zarn::lancement
