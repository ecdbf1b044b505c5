#pragma once
// PDF manuscripts. The PDF library is a large parser fed with outside bytes: it runs in a
// short-lived child process (a program started with ARGUMENT_LECTEUR_PDF, the studio's own in
// practice) under memory and CPU limits and a deadline, so that a crash or a hang costs that
// file ("abime") and never the running studio.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "import/lecture/archive.hpp"
#include "import/lecture/code.hpp"
#include "import/lecture/veille.hpp"

namespace zarn {

// The reader mode: `<programme> --lire-pdf <pid>` reads a PDF on standard input and writes its
// outcome on standard output; <pid> is the process that started it.
inline constexpr std::string_view ARGUMENT_LECTEUR_PDF = "--lire-pdf";

struct LecteurPdf {
  std::filesystem::path programme;                   // a program that has the reader mode
  std::uint64_t memoire = 1ull << 30;                // address space of the child, in bytes
  std::chrono::seconds processeur{60};               // CPU time of the child
  std::chrono::milliseconds delai{120'000};          // wall-clock deadline
  std::uint64_t texte_max = BUDGET_FICHIER_ARCHIVE;  // text taken from the child, in bytes
};

// The reader of the running program (/proc/self/exe) with the default limits.
LecteurPdf lecteur_pdf_du_programme();

// The pages' text in page order, each followed by a line feed; "abime" when the bytes are not
// a PDF or the child fails (crash, limit, deadline), "protege" for an encrypted document, with
// no password tried, "pdf_image" when no page has text, "trop_gros" past `texte_max`. The watch
// is asked at least every 50 ms while the child works; a stop ends the child and gives "abime".
TexteLu lire_pdf(std::string_view octets, const LecteurPdf& lecteur, const Veille& veille = {});

// The reader mode's body: the whole standard input given to `lire`, its outcome written on
// standard output. The process's exit status. `parent` is the argument after
// ARGUMENT_LECTEUR_PDF: the child dies with that process, and does nothing when it has already
// gone (or the argument is no process number).
int servir_lecteur_pdf(std::string_view parent, const std::function<TexteLu(std::string_view)>& lire);

}  // namespace zarn
