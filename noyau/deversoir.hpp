#pragma once
// Where a long text goes while it is still being written: each piece is handed over once it
// reaches MORCEAU_DEVERSE bytes, so that a reply of megabytes never sits whole in one buffer
// (which, that large, is fresh memory faulted in page by page and given back after). Without a
// destination (an empty function) the text simply grows whole, as before.
#include <cstddef>
#include <functional>
#include <string>

namespace zarn {

// Takes a piece the writer has finished with; it must not block on the piece's reader.
using Deversoir = std::function<void(std::string&&)>;

// Small enough to come from the allocator's reused memory rather than a mapping of its own.
inline constexpr std::size_t MORCEAU_DEVERSE = 64 * 1024;

// Room for one piece and the record that passes its end.
inline void preparer_morceau(std::string& texte) { texte.reserve(MORCEAU_DEVERSE + 16 * 1024); }

// Hands `texte` over once it holds a full piece, leaving it empty with room for the next.
inline void deverser_si_plein(const Deversoir& deversoir, std::string& texte) {
  if (!deversoir || texte.size() < MORCEAU_DEVERSE) return;
  deversoir(std::move(texte));
  texte = std::string();
  preparer_morceau(texte);
}

}  // namespace zarn
