// Runs before any test of this binary: no provider key survives from the developer's shell.
#include "serveur/ia/tests/environnement_ia.hpp"

namespace {
const bool variables_effacees = [] {
  zarn::test::effacer_variables_fournisseurs();
  return true;
}();
}  // namespace
