#include "serveur/plateforme/capture_pulse.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pulse/def.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "noyau/enfant_borne.hpp"
#include "serveur/plateforme/capture_enfant.hpp"

extern char** environ;

namespace zarn {

namespace {

using Horloge = std::chrono::steady_clock;
namespace mc = message_capture;

EchecPulse arretee() { return EchecPulse{PA_ERR_CONNECTIONTERMINATED, "la capture s'est arrêtée"}; }

// The child with its end of the pair as standard output; its standard input and errors go
// nowhere. It gets the studio's environment: the sound server is found as the studio would.
std::optional<pid_t> lancer(const OptionsCapturePulse& o, int canal) {
  std::vector<std::string> arguments{std::string(ARGUMENT_CAPTURE_SON),
                                     std::to_string(::getpid()),
                                     o.appareil,
                                     o.nom,
                                     o.flottant ? "f32" : "s16",
                                     std::to_string(o.taux),
                                     std::to_string(o.canaux),
                                     std::to_string(o.octets_fragment)};
  if (o.serveur) arguments.push_back(*o.serveur);
  return lancer_enfant(o.programme.empty() ? std::filesystem::path("/proc/self/exe") : o.programme, arguments, -1,
                       canal, environ);
}

// A whole message at the front of what the child wrote.
struct Message {
  char genre;
  std::uint32_t longueur;
  const char* corps;   // its bytes, for the kinds that carry some
  std::size_t taille;  // the message's size in the buffer
};

}  // namespace

// The child, its end of the pair, and what it wrote that was not taken yet.
struct CapturePulse::Interne {
  pid_t pid = -1;
  int canal = -1;
  std::vector<char> tampon;
  std::size_t debut = 0;  // bytes of `tampon` already taken
  bool fin = false;       // the child closed its end
  std::optional<EchecPulse> echec;

  ~Interne() {
    if (canal >= 0) ::close(canal);
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  // Takes what the child wrote, without waiting.
  void lire() {
    if (fin) return;
    if (debut > 0 && debut * 2 >= tampon.size()) {
      tampon.erase(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(debut));
      debut = 0;
    }
    char bloc[1 << 16];
    for (;;) {
      const ssize_t n = ::recv(canal, bloc, sizeof bloc, MSG_DONTWAIT);
      if (n > 0) {
        tampon.insert(tampon.end(), bloc, bloc + n);
        // What waits here stays bounded: the rest stays in the socket until this much is taken.
        if (tampon.size() - debut > 4 * (mc::ENTETE + mc::LONGUEUR_MAX)) return;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      fin = true;
      return;
    }
  }

  // The message at the front, once whole; an error when the bytes are no message of ours.
  tl::expected<std::optional<Message>, EchecPulse> premier() const {
    const std::size_t dispo = tampon.size() - debut;
    if (dispo < mc::ENTETE) return std::nullopt;
    const char* p = tampon.data() + debut;
    std::uint32_t longueur = 0;
    std::memcpy(&longueur, p + 1, sizeof longueur);
    const bool porte = p[0] == mc::SON || p[0] == mc::ECHEC;
    const bool connu = p[0] == mc::PRET || p[0] == mc::TROU || porte;
    if (!connu || longueur > mc::LONGUEUR_MAX || (p[0] == mc::ECHEC && longueur < sizeof(std::int32_t)))
      return tl::unexpected(EchecPulse{PA_ERR_PROTOCOL, "message de capture invalide"});
    const std::size_t taille = mc::ENTETE + (porte ? longueur : 0);
    if (dispo < taille) return std::nullopt;
    return Message{p[0], longueur, p + mc::ENTETE, taille};
  }

  // The child's failure, once it said it.
  static EchecPulse echec_de(const Message& m) {
    std::int32_t code = 0;
    std::memcpy(&code, m.corps, sizeof code);
    return EchecPulse{code, std::string(m.corps + sizeof code, m.longueur - sizeof code)};
  }
};

CapturePulse::CapturePulse(std::unique_ptr<Interne> i) : i_(std::move(i)) {}
CapturePulse::~CapturePulse() = default;

tl::expected<std::unique_ptr<CapturePulse>, EchecPulse> CapturePulse::ouvrir(const OptionsCapturePulse& options) {
  const auto limite = Horloge::now() + options.delai;
  int paire[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire) != 0)
    return tl::unexpected(EchecPulse{PA_ERR_INTERNAL, std::string("capture : ") + std::strerror(errno)});
  auto i = std::make_unique<Interne>();
  i->canal = paire[0];
  const auto pid = lancer(options, paire[1]);
  ::close(paire[1]);
  if (!pid) return tl::unexpected(EchecPulse{PA_ERR_NOTSUPPORTED, "programme de capture non lancé"});
  i->pid = *pid;
  for (;;) {
    i->lire();
    auto m = i->premier();
    if (!m) return tl::unexpected(m.error());
    if (*m) {
      if ((*m)->genre == mc::ECHEC) return tl::unexpected(Interne::echec_de(**m));
      if ((*m)->genre != mc::PRET) return tl::unexpected(EchecPulse{PA_ERR_PROTOCOL, "message de capture invalide"});
      i->debut += (*m)->taille;
      return std::unique_ptr<CapturePulse>(new CapturePulse(std::move(i)));
    }
    if (i->fin) return tl::unexpected(EchecPulse{PA_ERR_NOTSUPPORTED, "programme de capture arrêté sans réponse"});
    const auto reste = std::chrono::ceil<std::chrono::milliseconds>(limite - Horloge::now()).count();
    // Past the deadline the child is ended with the rest (it may be held for good by the library).
    if (reste <= 0) return tl::unexpected(EchecPulse{PA_ERR_TIMEOUT, "le serveur de son ne répond pas"});
    pollfd attente{i->canal, POLLIN, 0};
    ::poll(&attente, 1, static_cast<int>(std::min<long long>(reste, 1000)));
  }
}

tl::expected<MorceauPulse, EchecPulse> CapturePulse::regarder() {
  for (;;) {
    if (i_->echec) return tl::unexpected(*i_->echec);
    auto m = i_->premier();
    if (m && !*m) {
      i_->lire();
      m = i_->premier();
    }
    if (!m) {
      i_->echec = m.error();
      continue;
    }
    if (!*m) {
      if (i_->fin) i_->echec = arretee();
      if (i_->echec) continue;
      return MorceauPulse{};
    }
    const Message& lu = **m;
    if (lu.genre == mc::SON) return MorceauPulse{lu.corps, lu.longueur};
    if (lu.genre == mc::TROU) return MorceauPulse{nullptr, lu.longueur};
    if (lu.genre == mc::ECHEC) {
      i_->echec = Interne::echec_de(lu);
      continue;
    }
    i_->debut += lu.taille;  // a second "ready" says nothing
  }
}

void CapturePulse::liberer() {
  auto m = i_->premier();
  if (m && *m && ((*m)->genre == mc::SON || (*m)->genre == mc::TROU)) i_->debut += (*m)->taille;
}

void CapturePulse::attendre(std::chrono::milliseconds delai) {
  if (i_->echec || i_->fin) return;
  auto m = i_->premier();
  if (!m || *m) return;
  pollfd attente{i_->canal, POLLIN, 0};
  ::poll(&attente, 1, static_cast<int>(std::clamp<std::int64_t>(delai.count(), 0, 60'000)));
}

}  // namespace zarn
