#include "noyau/reveil.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace zarn {
namespace {

TEST(Reveil, Attente) {
  Reveil r;
  EXPECT_EQ(r.attendre(std::chrono::milliseconds(1)), FinAttente::Delai);
  r.signaler();
  r.signaler();
  EXPECT_EQ(r.attendre(std::chrono::hours(1)), FinAttente::Reveil);
  EXPECT_EQ(r.attendre(std::chrono::milliseconds(1)), FinAttente::Delai);
  // A wake-up from another thread ends a long wait.
  std::thread t([&] { r.signaler(); });
  EXPECT_EQ(r.attendre(std::chrono::hours(1)), FinAttente::Reveil);
  t.join();
  std::thread fin([&] { r.terminer(); });
  EXPECT_EQ(r.attendre(std::chrono::hours(1)), FinAttente::Fin);
  fin.join();
  EXPECT_TRUE(r.termine());
  r.signaler();
  EXPECT_EQ(r.attendre(std::chrono::hours(1)), FinAttente::Fin);
}

// The first delay of a loop: only the stop ends it; a wake-up sent meanwhile waits for the wait
// after it.
TEST(Reveil, AttenteDeLaFinSeulement) {
  Reveil r;
  r.signaler();
  EXPECT_FALSE(r.attendre_fin(std::chrono::milliseconds(1)));
  EXPECT_EQ(r.attendre(std::chrono::hours(1)), FinAttente::Reveil);
  std::thread fin([&] { r.terminer(); });
  EXPECT_TRUE(r.attendre_fin(std::chrono::hours(1)));
  fin.join();
  EXPECT_TRUE(r.attendre_fin(std::chrono::hours(1)));
}

}  // namespace
}  // namespace zarn
