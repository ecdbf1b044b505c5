#pragma once
// The sound capture's child. The sound server's client library can stop its own loop for good when
// the server goes at the wrong moment (while the connection is being set up, it may spin forever
// under its lock), so the capture runs in a program of its own: `<programme> --capter-son <pid>
// <appareil> <nom> <f32|s16> <taux> <canaux> <octets_fragment> [<serveur>]` opens the stream
// through the sound module and writes what it captures on its standard output as messages; the
// studio reads them and can always end the child. <pid> is the process that started it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zarn {

inline constexpr std::string_view ARGUMENT_CAPTURE_SON = "--capter-son";

// One message: a kind byte, then the length (4 bytes, host order: both ends are one build on one
// machine) of what follows.
namespace message_capture {
inline constexpr std::size_t ENTETE = 5;
inline constexpr char PRET = 'P';   // the stream runs; nothing follows
inline constexpr char SON = 'S';    // a fragment: its bytes follow
inline constexpr char TROU = 'T';   // the length is that much silence; nothing follows
inline constexpr char ECHEC = 'E';  // the error number (4 bytes) and its text follow; the child ends
// No fragment of the server comes near it; a longer length is no message of ours.
inline constexpr std::uint32_t LONGUEUR_MAX = 1u << 20;
}  // namespace message_capture

// The capture mode's body, given the arguments after ARGUMENT_CAPTURE_SON. The process's exit
// status. The child dies with the process named first, and does nothing when it has gone.
int servir_capture_son(std::span<char* const> arguments);

// The capture mode when the program was started as the capture's child (its first argument is
// ARGUMENT_CAPTURE_SON): its exit status; nothing otherwise. Every program that runs the server
// calls it first, since the server starts the running program as that child.
std::optional<int> servir_si_capture_son(int argc, char** argv);

}  // namespace zarn
