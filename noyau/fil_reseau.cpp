#include "noyau/fil_reseau.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "noyau/journal.hpp"

namespace zarn {

namespace {

thread_local bool sur_fil_reseau = false;

// Set once before the first test of a test program; the shipped program never sets it.
std::atomic<bool> fautes_fatales{false};

}  // namespace

ReponseFilReseau::ReponseFilReseau() : avant_(sur_fil_reseau) { sur_fil_reseau = true; }

ReponseFilReseau::~ReponseFilReseau() { sur_fil_reseau = avant_; }

void verifier_hors_fil_reseau(std::string_view quoi) {
  if (!sur_fil_reseau) return;
  const std::string texte = std::string(FAUTE_FIL_RESEAU) + std::string(quoi);
  journal::erreur("zarn_serveur::http", texte);
  if (fautes_fatales.load()) {
    std::fprintf(stderr, "%s\n", texte.c_str());
    std::abort();
  }
}

void rendre_fatales_fautes_fil_reseau() { fautes_fatales.store(true); }

}  // namespace zarn
