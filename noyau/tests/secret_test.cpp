#include "noyau/secret.hpp"

#include <gtest/gtest.h>

namespace zarn {
namespace {

TEST(DefiPkce, VecteurDeLaRfc) {
  // RFC 7636, appendix B.
  EXPECT_EQ(defi_pkce("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

}  // namespace
}  // namespace zarn
