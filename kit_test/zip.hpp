#pragma once
// ZIP archives written in memory for the tests of the readers that open them (project files,
// manuscripts): entries in order, each stored, deflated or encrypted as asked.
#include <string>
#include <utility>
#include <vector>

namespace zarn::test {

struct EntreeZipTest {
  std::string nom;
  std::string octets;
  bool compresser = true;  // deflate, else stored
  bool chiffrer = false;   // AES-256 with the password "secret"
};

std::string zip_entrees(const std::vector<EntreeZipTest>& entrees);

// One stored entry, the archive written directly: libzip's writer takes seconds for the tens of
// megabytes that the size limits of the readers are tested with.
std::string zip_une_entree_stockee(const std::string& nom, const std::string& octets);

// Any archive: the entries in order, deflated or stored.
std::string zip_brut(const std::vector<std::pair<std::string, std::string>>& entrees, bool compresser = true);

}  // namespace zarn::test
