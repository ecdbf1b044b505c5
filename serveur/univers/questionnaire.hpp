#pragma once
// The guided world questionnaire: twelve steps of two questions each, whose answers are kept as
// one object of texts per manga (lore_monde). Answer keys are "<step>.1", "<step>.2" and
// "<step>.fini", exactly.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/univers.hpp"
#include "types/json.hpp"

namespace zarn::univers {

// What the interface offers beside a step's questions.
struct ActionEtape {
  enum class Sorte { Aucune, OutilCarte, NouvelleFiche, Chronologie };
  Sorte sorte = Sorte::Aucune;
  std::string_view outil;             // OutilCarte: importer, region, punaise or chemin
  GenreLore genre = GenreLore::Lieu;  // NouvelleFiche
};

struct EtapeMonde {
  std::string_view cle;
  std::string_view kanji;
  std::string_view titre;
  std::array<std::string_view, 2> questions;
  ActionEtape action;
};

std::span<const EtapeMonde> etapes_monde();

// One of the 36 answer keys.
bool cle_monde_connue(std::string_view cle);

struct ReponseMonde {
  std::string cle;
  std::string texte;
};
tl::expected<ReponseMonde, std::string> lire_reponse_monde(const json::Json& j);

// Compact object, keys in byte order.
std::string reponses_en_json(const Reponses& reponses);

// Sets the answer (trimmed, at most 4000 characters), or removes it when blank, and answers the
// world.
Resultat<Univers> repondre_question_monde(Connexion& c, std::int64_t manga_id, const ReponseMonde& reponse);

}  // namespace zarn::univers
