#pragma once
// The frame the model's readings of the characters screen share (a character's portrait, a
// link's reading): the chat object checked before any work, the data gathered under one lock,
// the model awaited with no lock held, its prose kept in the discussion history.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "noyau/base/lectures.hpp"
#include "serveur/bible/reponse_ia.hpp"
#include "serveur/etat.hpp"
#include "serveur/memoire/ecran.hpp"

namespace zarn {

// What one reading sends and keeps, as gathered on the locked connection.
struct LectureModele {
  MangaLu manga;
  std::string message;  // the user message
  PageEcran ecran = PageEcran::Personnages;
  std::string_view tache;  // the task text, last in the system message
  std::string_view genre;  // of the history row
  std::string ecran_historique;
  std::string_view demande;
};

// The system and user messages of a reading.
std::vector<MessageIa> messages_lecture(const LectureModele& l);

// CleAgent without a chat object, before `rassembler` runs; then the gathering, the small model,
// its prose (texte_reponse_ia) and the history row. The reply counts no proposal.
Resultat<TexteProposes> lire_par_le_modele(const EtatServeur& etat, std::string_view langue,
                                           const std::function<Resultat<LectureModele>(Connexion&)>& rassembler);

}  // namespace zarn
