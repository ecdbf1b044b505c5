#pragma once
// A connection's numeric setting (a PRAGMA) changed for the guard's life, and put back as it was
// after, however the scope ends.
#include <cstdint>
#include <string>

#include "noyau/base/connexion.hpp"

namespace zarn {

class PragmaTenu {
 public:
  // `nom`: a pragma name of this program's own, never outside input.
  PragmaTenu(Connexion& c, std::string nom, std::int64_t valeur);
  ~PragmaTenu();
  PragmaTenu(const PragmaTenu&) = delete;
  PragmaTenu& operator=(const PragmaTenu&) = delete;

 private:
  Connexion& c_;
  std::string nom_;
  std::int64_t avant_ = 0;
};

}  // namespace zarn
