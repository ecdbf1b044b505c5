/*
 * Turns a sound stream into messages on standard output, for the process that reads them. The
 * arguments are checked first, then the sound module is loaded and the stream opened; a ready
 * message goes out before the first sound. The loop then polls and forwards until the capture or a
 * write fails. Failures along the way are sent as a message holding the error number and its text.
 */
#include "serveur/plateforme/capture_enfant.hpp"

#include <pulse/def.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <string>

#include "noyau/enfant_borne.hpp"
#include "serveur/plateforme/module_son.hpp"

namespace zarn {

namespace {

// The time one wait for the stream may take: the child notices a parent gone at its next write.
constexpr std::int64_t ATTENTE_MS = 100;

// The length is given apart from the body because a hole announces a length with no bytes behind
// it.
bool message(char genre, std::uint32_t longueur, const void* corps = nullptr, std::size_t octets = 0) {
  char entete[message_capture::ENTETE];
  entete[0] = genre;
  std::memcpy(entete + 1, &longueur, sizeof longueur);
  return ecrire_sortie_standard(std::string_view(entete, sizeof entete)) &&
         (octets == 0 || ecrire_sortie_standard(std::string_view(static_cast<const char*>(corps), octets)));
}

// The text is cut so that the 4 bytes of the number and the text together stay within the longest
// length.
bool echec(int code, std::string_view texte) {
  const auto code32 = static_cast<std::int32_t>(code);
  std::string corps(sizeof code32, '\0');
  std::memcpy(corps.data(), &code32, sizeof code32);
  corps.append(texte.substr(0, message_capture::LONGUEUR_MAX - sizeof code32));
  return message(message_capture::ECHEC, static_cast<std::uint32_t>(corps.size()), corps.data(), corps.size());
}

// A fragment (or a hole, without data) as messages of at most the longest length.
bool transmettre(const char* donnees, std::size_t octets) {
  // A fragment of 1,500,000 bytes leaves as two messages, of 1,048,576 and 451,424 bytes.
  while (octets > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(octets, message_capture::LONGUEUR_MAX));
    if (!(donnees ? message(message_capture::SON, n, donnees, n) : message(message_capture::TROU, n))) return false;
    if (donnees) donnees += n;
    octets -= n;
  }
  return true;
}

template <class N>
bool nombre(std::string_view texte, N& valeur) {
  // The whole text must be read as a number: "48000x" and an empty text are both refused.
  const auto fin = texte.data() + texte.size();
  const auto r = std::from_chars(texte.data(), fin, valeur);
  return r.ec == std::errc() && r.ptr == fin;
}

}  // namespace

int servir_capture_son(std::span<char* const> arguments) {
  // Dies with the studio.
  if (arguments.empty() || !lier_au_parent(arguments[0])) return 2;
  // A reader gone makes the next write fail: the child then ends.
  std::signal(SIGPIPE, SIG_IGN);

  ZarnOptionsCapture o{};
  std::uint32_t canaux = 0;
  // Read before the count is checked, hence the guard on the size.
  const std::string_view format = arguments.size() > 3 ? arguments[3] : "";
  if (arguments.size() < 7 || arguments.size() > 8 || (format != "f32" && format != "s16") ||
      !nombre(arguments[4], o.taux) || !nombre(arguments[5], canaux) || canaux == 0 || canaux > 255 ||
      !nombre(arguments[6], o.octets_fragment)) {
    echec(PA_ERR_INVALID, "arguments de capture invalides");
    return 2;
  }
  o.appareil = arguments[1];
  o.nom = arguments[2];
  o.flottant = format == "f32" ? 1 : 0;
  // Can't wrap, as the check above keeps the value between 1 and 255; 256 would have become 0.
  o.canaux = static_cast<std::uint8_t>(canaux);
  o.serveur = arguments.size() == 8 ? arguments[7] : nullptr;

  auto son = module_son();
  if (!son) {
    echec(PA_ERR_NOTSUPPORTED, son.error());
    return 1;
  }
  ZarnEchecSon e{};
  ZarnCapture* capture = (*son)->capture_ouvrir(&o, &e);
  if (!capture) {
    echec(e.code, e.texte);
    return 1;
  }
  if (!message(message_capture::PRET, 0)) return 0;
  for (;;) {
    const void* donnees = nullptr;
    std::size_t octets = 0;
    if ((*son)->capture_regarder(capture, &donnees, &octets, &e) != 0) {
      echec(e.code, e.texte);
      break;
    }
    // Covers only an empty result. A hole has a length but no data, and goes on to be sent as
    // silence.
    if (octets == 0) {
      (*son)->capture_attendre(capture, ATTENTE_MS);
      continue;
    }
    if (!transmettre(static_cast<const char*>(donnees), octets)) break;
  }
  (*son)->capture_fermer(capture);
  // Also reached after a capture error: the reader learns of it from the message, not from the
  // exit status.
  return 0;
}

std::optional<int> servir_si_capture_son(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != ARGUMENT_CAPTURE_SON) return std::nullopt;
  return servir_capture_son(std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
}

}  // namespace zarn
