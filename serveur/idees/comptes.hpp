#pragma once
// A project's ideas counted per status without reading them again on every screen: the counts of
// every project are read once per connection into temporary tables and kept right by temporary
// triggers on the idea table. Nothing is stored in the file: the tables and triggers live only in
// the connection, are rebuilt when another connection has committed since (PRAGMA data_version),
// and roll back with the transaction that changed them.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

struct ComptesIdees {
  struct Statut {
    std::string statut;
    std::int64_t idees = 0;
    std::int64_t rangees = 0;  // those filed on a sheet
  };
  std::vector<Statut> statuts;

  // The ideas of those statuses; only those filed on a sheet with `rangees_seules`.
  std::int64_t total(std::initializer_list<std::string_view> quels, bool rangees_seules = false) const;
};

Resultat<ComptesIdees> comptes_idees(Connexion& c, std::int64_t manga_id);

}  // namespace zarn
