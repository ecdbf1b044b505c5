#pragma once
// The boundary between the program and the window module (zarn_fenetre.so), which alone links
// GTK and WebKitGTK: a headless start never loads them. Plain C types only, so that the module
// shares no library state with the program; the program's log is reached through `journal`.
#include <cstddef>

extern "C" {

// Raised whenever the layout below changes; the loader refuses a module of another version.
inline constexpr int ZARN_FENETRE_VERSION = 1;

enum ZarnNiveau { ZARN_NIVEAU_AVERT = 1, ZARN_NIVEAU_ERREUR = 2 };

struct ZarnAppelFenetre {
  int version;
  const char* donnees;      // the data directory
  const char* adresse;      // what the view loads first
  const char* url_serveur;  // the server's address without the fragment
  int peripheriques_factices;
  void* contexte;                 // handed back to every callback
  void (*arret)(void* contexte);  // may be null
  void (*ouvrir_lien)(void* contexte, const char* adresse);
  // One log event; `champ` and `valeur` may be null.
  void (*journal)(void* contexte, int niveau, const char* message, const char* champ, const char* valeur);
};

// Runs the window until the process ends. Returns only on failure, with a French message
// written into `erreur` (at most `taille` bytes, NUL included).
using ZarnLancerFenetre = void (*)(const ZarnAppelFenetre* appel, char* erreur, std::size_t taille);
inline constexpr const char* ZARN_SYMBOLE_FENETRE = "zarn_lancer_fenetre";
}
