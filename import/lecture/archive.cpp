#include "import/lecture/archive.hpp"

#include <zip.h>

#include <algorithm>

#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr std::uint64_t MORCEAU_LECTURE = 1 << 20;

}  // namespace

bool imputer_budget(BudgetArchive& budget, std::uint64_t octets) {
  if (octets > budget.reste) {
    budget.reste = 0;
    budget.epuise = true;
    return false;
  }
  budget.reste -= octets;
  return true;
}

TexteLu lire_entree_archive(const ArchiveZip& archive, std::string_view nom, BudgetArchive& budget,
                            const Veille& veille) {
  if (budget.epuise) return EchecLecture(CodeLecture::TropGros);
  auto entree = ouvrir_entree_zip(archive, nom);
  if (!entree) return EchecLecture(CodeLecture::Abime);
  // One byte past the budget is enough to know the file asks for more than it may.
  const bool par_budget = budget.reste < budget.limite_entree;
  const std::uint64_t limite = std::max<std::uint64_t>(par_budget ? budget.reste + 1 : budget.limite_entree, 1);
  std::string octets;
  // The directory's size claim only sizes the first buffer, never beyond the limit; one byte
  // more lets the end show without growing a buffer that the claim sized right.
  const std::uint64_t annonce = entree->taille_annoncee().value_or(1 << 16);
  octets.resize(static_cast<std::size_t>(std::min<std::uint64_t>(annonce, limite - 1) + 1));
  std::uint64_t lu = 0;
  while (lu < limite) {
    if (lu == octets.size())
      octets.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(2 * lu, 1 << 16), limite)));
    // Bounded requests: the library is far slower when asked for tens of megabytes at once.
    const std::uint64_t demande = std::min<std::uint64_t>(octets.size() - lu, MORCEAU_LECTURE);
    const zip_int64_t r = zip_fread(entree->poignee(), octets.data() + lu, demande);
    if (r < 0) {
      // Damaged data or a checksum mismatch: what was inflated still counts.
      imputer_budget(budget, lu);
      return EchecLecture(CodeLecture::Abime);
    }
    if (r == 0) break;
    lu += static_cast<std::uint64_t>(r);
    if (!veille.avancer(static_cast<std::uint64_t>(r))) {
      imputer_budget(budget, lu);
      return EchecLecture(CodeLecture::Abime);
    }
  }
  // At the entry limit the entry alone is too big; at the budget's, the whole file is (the
  // charge below marks the budget spent).
  imputer_budget(budget, lu);
  if (lu == limite) return EchecLecture(CodeLecture::TropGros);
  octets.resize(static_cast<std::size_t>(lu));
  if (utf8::premier_octet_invalide(octets) == std::string_view::npos) return octets;
  return utf8::remplacer_invalides(octets);
}

TexteLu lire_entree_fichier(std::string_view octets, std::string_view nom, BudgetArchive& budget,
                            const Veille& veille) {
  auto archive = ouvrir_archive(octets);
  if (!archive) return EchecLecture(CodeLecture::Abime);
  return lire_entree_archive(*archive, nom, budget, veille);
}

}  // namespace zarn
