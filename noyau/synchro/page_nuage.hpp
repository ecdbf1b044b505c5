#pragma once
// A page of the cloud's packet store, {"paquets": [{"numero", "donnees", "appareil"}...],
// "suite"}, read from the file it was written to as it arrived: however large the page, only its
// packets' bytes are held, decoded from the file as they are read there, never their text.
#include <vector>

#include "noyau/erreur.hpp"
#include "noyau/fichier_deverse.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

struct PageNuage {
  std::vector<PaquetRecu> paquets;  // in page order, their bytes decoded from base64
  bool suite = false;
};

// Every key of the page and of its packets is required, given once; other keys are skipped.
// A page that does not read is the JSON reader's refusal (CauseSynchro::Service); a packet whose
// bytes are not canonical padded base64, "base64 invalide dans le paquet <numero>"
// (PaquetIllisible). `coupee`: the transfer was stopped before the page's end, so the text ends
// anywhere: the packets it holds whole are the page, and more follow whatever it said.
Resultat<PageNuage> lire_page_nuage(const FichierDeverse& fichier, bool coupee);

}  // namespace zarn::synchro
