/*
 * Ties a uniquely named temporary directory to an object's lifetime.
 */
#include "kit_test/repertoire.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zarn::test {

RepertoireTemporaire::RepertoireTemporaire() {
  std::string modele = (std::filesystem::temp_directory_path() / "zarn-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place.
  if (!mkdtemp(modele.data())) throw std::runtime_error("mkdtemp a échoué");
  chemin_ = modele;
}

RepertoireTemporaire::~RepertoireTemporaire() {
  // Removal errors are dropped, not thrown from a destructor.
  std::error_code ec;
  std::filesystem::remove_all(chemin_, ec);
}

}  // namespace zarn::test
