#pragma once
// A program of our own run as a short-lived child for work on outside bytes that a large library
// does (reading a PDF, drawing an SVG): the system bounds it (address space, CPU time, no core
// file, no file written) and a wall-clock deadline ends it, so that a crash, a hang or a flood
// costs that input and never the running studio. Its input goes on its standard input once the
// bounds hold; what it writes on its standard output comes back, up to a bound of its own.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace zarn {

struct BornesEnfant {
  std::uint64_t memoire = 1ull << 30;        // address space, in bytes
  std::chrono::seconds processeur{60};       // CPU time
  std::chrono::milliseconds delai{120'000};  // wall-clock deadline
  std::uint64_t sortie_max = 64ull << 20;    // bytes taken from its output
};

// How a child failed. What the input caused (its CPU bound, a crash or an allocation its memory
// bound refused, a refusal of its own) is told apart from what the moment caused (a signal from
// elsewhere, the deadline, the caller's stop): the same input may well pass another time.
enum class FinEnfant {
  Lancement,   // not started, or its bounds could not be set
  Delai,       // past the deadline: killed
  Arret,       // the caller asked to stop: killed
  SortieTrop,  // wrote past sortie_max: killed
  Processeur,  // ended by its CPU bound
  Plantage,    // ended by the signal of a fault of its own (a crash, an abort, an allocation refused)
  Signal,      // ended by another signal: none of ours (a user's, the system's out-of-memory killer)
  Statut,      // exited with a status other than 0
};

struct EchecEnfant {
  FinEnfant fin = FinEnfant::Lancement;
  int valeur = 0;  // Statut: the exit status; Plantage, Signal: the signal
  bool operator==(const EchecEnfant&) const = default;
};

struct IssueEnfant {
  std::string sortie;
};

// What a child spent, as the system counted it once it was reaped.
struct DepensesEnfant {
  std::uint64_t memoire_max = 0;  // its peak resident memory, in bytes
  double processeur = 0;          // CPU seconds, user and system
  double duree = 0;               // wall-clock seconds
};

// Runs `programme` with `arguments` (after its name) and an empty environment, feeds it `entree`
// and takes its output. `continuer` is asked at least every 50 ms while the child works; false
// ends the child. The child is always reaped; `depenses`, when given, gets what it spent.
tl::expected<IssueEnfant, EchecEnfant> executer_enfant(const std::filesystem::path& programme,
                                                       std::span<const std::string> arguments, std::string_view entree,
                                                       const BornesEnfant& bornes,
                                                       const std::function<bool()>& continuer = {},
                                                       DepensesEnfant* depenses = nullptr);

// Starts `programme` with `arguments` (after its name): `entree` as its standard input (-1: none),
// `sortie` as its standard output, its errors to nowhere, no other descriptor of the studio, every
// signal unblocked and at its default, the environment `environnement` (null-terminated), in a
// process group of its own (a Ctrl-C or a hang-up meant for the studio's terminal never reaches
// it: the studio stops its children itself). The child's process number, or nothing when it
// could not start.
std::optional<int> lancer_enfant(const std::filesystem::path& programme, std::span<const std::string> arguments,
                                 int entree, int sortie, char* const* environnement);

// The child's side. Ties the child to its parent, named by `parent` (its process number, which
// the parent passes as an argument; 1 for a studio that is the first process of a container): the
// child dies with it, and false when it has already gone or the text is no process number.
bool lier_au_parent(std::string_view parent);
// The whole standard input; nothing on a read error.
std::optional<std::string> lire_entree_standard();
// Writes all of `octets` on the standard output.
bool ecrire_sortie_standard(std::string_view octets);

}  // namespace zarn
