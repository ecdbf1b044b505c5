#pragma once
// Settles a typed creation whose name may hide its parent against the project: an explicit
// parent first, then a parent that really exists, else the whole name; in one doubtful case a
// question with two ready answers. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "serveur/commandes/resultats.hpp"
#include "types/json.hpp"

namespace zarn::commandes {

struct ChoixLecture {
  std::string libelle;
  std::vector<json::Json> actions;  // the message's whole list, with this reading
};

struct QuestionLecture {
  std::string texte;
  std::vector<ChoixLecture> choix;  // exactly two
};

struct LecturesResolues {
  std::vector<json::Json> actions;
  std::optional<QuestionLecture> question;
};

// On the caller's locked connection.
LecturesResolues resoudre_lectures(Connexion& c, const std::vector<json::Json>& actions, std::int64_t manga_id,
                                   const LieuVu& vu);

}  // namespace zarn::commandes
