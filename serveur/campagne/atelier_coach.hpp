#pragma once
// What the coach reads of the structure workshop: its places, symbols (with the number of their
// appearances), revelations and character voices, in the workshop's own order. A reader of its
// own until the workshop's state loader exists; same queries, same order.
#include <cstdint>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"

namespace zarn {

struct AtelierCoach {
  struct Lieu {
    std::string nom, role, reflet, changement;
  };
  struct Symbole {
    std::string nom, debut, fin;
    std::size_t apparitions = 0;
  };
  struct Revelation {
    std::string texte;
    std::int64_t force = 2;
  };
  struct Voix {
    std::string nom, maniere, mots, tics, jamais;  // empty texts for a character without a voice
  };
  std::vector<Lieu> lieux;
  std::vector<Symbole> symboles;
  std::vector<Revelation> revelations;
  std::vector<Voix> voix;  // one per character sheet, by sheet id
};

Resultat<AtelierCoach> lire_atelier_coach(Connexion& c, std::int64_t manga_id);

}  // namespace zarn
