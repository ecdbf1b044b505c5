#pragma once
// The registration of a received new row. The schema's insert trigger of each synchronised table
// registers every new row under a random uuid, which the receive then had to re-key to the
// incoming uuid and clock (a second write of the same line, its key moved in the index). For the
// receive's transaction, those triggers are swapped for temporary copies that take the awaited
// uuid and clock at once, through a function of the connection; every other insert registers as
// before. A failure rolls the swap back with everything else.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::synchro {

// What the copies read: the identity the next row inserted into `table` takes. The first row of
// that table to ask takes it (`prise`, its rowid); any other row gets nothing and registers as
// usual.
struct IdentiteAttendue {
  bool active = false;
  std::string table;
  std::string uuid;
  std::string hlc;
  std::optional<std::int64_t> prise;
};

// The schema's triggers taken out for the transaction (name and CREATE text), and the identity
// their copies read (owned by the connection's function; null when nothing was swapped).
struct InscriptionsDirectes {
  std::vector<std::pair<std::string, std::string>> declencheurs;
  IdentiteAttendue* attendue = nullptr;
};

// The temporary copy of a table's insert trigger: "CREATE TEMP TRIGGER direct_<name>" whose
// registration takes the awaited uuid and clock when there is one for this row. Nothing when the
// text is not the one this knows how to copy (then the triggers stay as they are).
std::optional<std::string> copie_inscription(std::string_view nom, std::string_view table, std::string_view sql);

// Inside a write transaction: registers the function and swaps the insert trigger of every
// synchronised table. When one of them is missing or cannot be copied, nothing is swapped.
Resultat<InscriptionsDirectes> inscrire_directement(Connexion& c);

// Inside the same transaction: the schema's triggers come back, the function goes.
Resultat<void> retablir_inscriptions(Connexion& c, const InscriptionsDirectes& inscriptions);

}  // namespace zarn::synchro
