#pragma once
// Peak resident memory of the benchmark's own process, or of a program it started: the kernel's
// high-water mark (VmHWM), reset before a measured step through /proc/<process>/clear_refs.
#include <cstdlib>
#include <fstream>
#include <string>

namespace zarn::bench {

// A field of /proc/<processus>/status in kB ("VmHWM:", "VmRSS:"), or -1; this process by default.
inline long memoire_ko(const char* cle, const std::string& processus = "self") {
  std::ifstream f("/proc/" + processus + "/status");
  std::string ligne;
  while (std::getline(f, ligne))
    if (ligne.rfind(cle, 0) == 0) return std::atol(ligne.c_str() + std::string(cle).size());
  return -1;
}

// Resets the high-water mark of this process by default, or of another one of this user's.
inline void remettre_pic(const std::string& processus = "self") {
  std::ofstream("/proc/" + processus + "/clear_refs") << "5";
}

}  // namespace zarn::bench
