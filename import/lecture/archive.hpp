#pragma once
// Entries of the ZIP-based manuscripts (DOCX, ODT, EPUB), read from the file's bytes in memory
// under two bounds: one per entry, and one for the whole file, so that an archive cannot make
// the reader inflate or keep more than a known amount whatever it holds or repeats.
#include <cstdint>
#include <string>
#include <string_view>

#include "import/lecture/code.hpp"
#include "import/lecture/veille.hpp"
#include "noyau/fichier_zarn/lecture.hpp"

namespace zarn {

// An entry that reaches this many bytes once unpacked is too big: 60 MiB.
inline constexpr std::uint64_t LIMITE_ENTREE_ARCHIVE = 62'914'560;
// What one file may unpack and produce in all: four entries at their limit.
inline constexpr std::uint64_t BUDGET_FICHIER_ARCHIVE = 4 * LIMITE_ENTREE_ARCHIVE;

struct BudgetArchive {
  std::uint64_t limite_entree = LIMITE_ENTREE_ARCHIVE;
  // Bytes the file may still unpack; the e-book reader charges its produced text to it as well.
  std::uint64_t reste = BUDGET_FICHIER_ARCHIVE;
  // Set once the file has asked for more than its budget: the reader stops with "trop_gros".
  bool epuise = false;
};

// The entry whose stored name equals `nom` byte for byte, read as UTF-8 (each invalid sequence
// gives U+FFFD; a byte-order mark or a declared encoding is not looked at). "abime" when it is
// missing, encrypted, packed by another method than stored or deflate, damaged or fails its
// checksum; "trop_gros" when it reaches the entry limit or the file's budget. A stop of the watch
// gives "abime".
TexteLu lire_entree_archive(const ArchiveZip& archive, std::string_view nom, BudgetArchive& budget,
                            const Veille& veille = {});

// The archive that the file's bytes hold, then one entry of it: "abime" when they hold none.
TexteLu lire_entree_fichier(std::string_view octets, std::string_view nom, BudgetArchive& budget,
                            const Veille& veille = {});

// Charges `octets` of produced text to the budget; false (and the budget spent) past it.
bool imputer_budget(BudgetArchive& budget, std::uint64_t octets);

}  // namespace zarn
