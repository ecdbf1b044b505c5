// Built into every test program (zarn_tests, cmake/zarn.cmake): there, a route answered on the
// network thread that reaches the database, the vault or the disk ends the program, so the test
// that got it there fails whatever it checks.
#include "noyau/fil_reseau.hpp"

namespace {

const bool fautes_fatales = [] {
  zarn::rendre_fatales_fautes_fil_reseau();
  return true;
}();

}  // namespace
