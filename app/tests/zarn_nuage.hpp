#pragma once
// The author's browser signing a started Zarn in to the stand-in cloud: the service's sign-in
// page, then the return to the program without the session.
#include <string_view>

#include "kit_test/faux_nuage.hpp"
#include "kit_test/zarn_lance.hpp"

namespace zarn::test {

inline void connecter_nuage(const ZarnLance& z, FauxNuage& nuage) {
  z.connecter_service("/api/compte/connexion", [&](std::string_view lien) { return nuage.consentir(lien); });
}

}  // namespace zarn::test
