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

#include "noyau/base/base.hpp"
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

namespace {

std::string erreur_systeme(int e) { return std::strerror(e); }

// The byte of `zarn.sqlite` that the instance holding it locks: outside the bytes SQLite locks
// (from 0x40000000, 512 of them), within any file system's offsets.
constexpr off_t OCTET_VERROU_BASE = 0x7FFFFFFF;

// The mark of a holder that has emptied `zarn.verrou` of what an earlier run left: a write lock
// on the whole file, of the open file description's kind, which neither meets the file's flock
// nor goes with another descriptor's close.
bool marquer_fichier_vide(int fd) {
  struct flock marque {};
  marque.l_type = F_WRLCK;
  marque.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &marque) == 0;
}

bool fichier_marque(int fd) {
  struct flock essai {};
  essai.l_type = F_RDLCK;
  essai.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &essai) == 0 && essai.l_type != F_UNLCK;
}

constexpr std::string_view MOT_ARRET = "arret";

void reecrire(int fd, std::string_view texte) {
  if (::ftruncate(fd, 0) != 0) return;
  if (::pwrite(fd, texte.data(), texte.size(), 0) < 0) return;
}

// The running instance as its `zarn.verrou` says, read only once the holder has emptied it: until
// then the file may hold the port of an earlier run, which another program may hold now.
InstanceEnCours port_note(int fd) {
  InstanceEnCours en_cours;
  if (!fichier_marque(fd)) return en_cours;
  char tampon[16] = {};
  auto lu = ::pread(fd, tampon, sizeof tampon - 1, 0);
  if (lu > 0) {
    std::string_view t(tampon, static_cast<std::size_t>(lu));
    en_cours.arret = t == MOT_ARRET;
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

void VerrouInstance::noter_port(std::uint16_t port) { reecrire(fd_, std::to_string(port)); }

void VerrouInstance::noter_arret() { reecrire(fd_, MOT_ARRET); }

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
  // The file keeps its own lock too: a Zarn of an earlier version locks only the file (and, not
  // marking it, is found without a port).
  const int fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  int err = fd < 0 ? errno : ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  if (err == EWOULDBLOCK && fd >= 0) {
    auto en_cours = port_note(fd);
    ::close(fd);
    if (dossier >= 0) ::close(dossier);
    return en_cours;
  }
  // Ours: the port an earlier run wrote goes before anyone may read it as this one's.
  if (err == 0 && (::ftruncate(fd, 0) != 0 || !marquer_fichier_vide(fd))) err = errno;
  if (err == 0) return VerrouInstance(dossier, fd);
  if (fd >= 0) ::close(fd);
  if (dossier >= 0) ::close(dossier);
  return erreur_systeme(err);
}

std::optional<std::string> tenir_base(const fs::path& donnees) {
  const auto chemin = donnees / FICHIER_BASE;
  // Never closed, on any path (see the header).
  const int fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return chemin.string() + " : " + erreur_systeme(errno);
  struct flock verrou {};
  verrou.l_type = F_WRLCK;
  verrou.l_whence = SEEK_SET;
  verrou.l_start = OCTET_VERROU_BASE;
  verrou.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &verrou) == 0) return std::nullopt;
  if (errno != EAGAIN && errno != EACCES) return chemin.string() + " : " + erreur_systeme(errno);
  return "un autre Zarn se sert déjà de la base de données " + chemin.string() +
         ", depuis un autre dossier de données (elle a été déplacée ou montée ailleurs pendant qu'il tournait) : "
         "fermez cet autre Zarn, puis relancez";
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
