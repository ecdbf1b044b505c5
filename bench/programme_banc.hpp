#pragma once
// Helpers of the timed benchmark programs: wall and processor time, and a result that must hold.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

#include "noyau/erreur.hpp"

namespace zarn::bench {

inline double secondes_depuis(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Processor time of the process (user and system), which a loaded machine does not inflate as it
// does the wall-clock time.
inline double processeur() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// The value, or the failure printed and the program ended.
template <class T>
T verifie(Resultat<T> r, const char* quoi) {
  if (!r) {
    std::fprintf(stderr, "%s : %s\n", quoi, debug_erreur(r.error()).c_str());
    std::exit(1);
  }
  return std::move(*r);
}

// The sizes given on the command line, else 10,000 and 100,000.
inline std::vector<int> tailles_demandees(int argc, char** argv) {
  std::vector<int> tailles;
  for (int i = 1; i < argc; ++i) tailles.push_back(std::atoi(argv[i]));
  if (tailles.empty()) tailles = {10000, 100000};
  return tailles;
}

}  // namespace zarn::bench
