#pragma once
// The chapter gap check: the model rereads the author's answers to one chapter of the guided
// path and names what is missing, vague or contradictory, as points and questions, each with the
// rule it rests on. It never writes in the author's place, and the project does not change.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "serveur/etat.hpp"
#include "serveur/parcours/vue.hpp"
#include "types/json_enregistrement.hpp"
#include "types/lecons.hpp"

namespace zarn {

struct RemarqueBrute {
  std::string etape;
  std::string texte;
  std::string regle;
};

struct TrousBruts {
  std::vector<RemarqueBrute> questions;
  std::vector<RemarqueBrute> points;
};

enum class GenreRemarque : std::uint8_t { Question, Point };
template <>
struct TableCles<GenreRemarque> {
  static constexpr std::string_view nom = "genre_remarque";
  static constexpr std::array<std::string_view, 2> cles{"question", "point"};
};

// What a rule the model left empty was filled from: its step's lesson, or the chapter's method.
// The interface says it in the author's language from its own texts of the path.
inline constexpr std::string_view REGLE_DE_LA_METHODE = "methode";

struct Remarque {
  GenreRemarque genre = GenreRemarque::Point;
  std::string texte;  // trimmed, never empty
  std::string regle;  // never empty
  // Absent when `regle` is the model's own words; else the lesson's key, or REGLE_DE_LA_METHODE.
  std::optional<std::string> regle_de;
};

// {"genre","texte","regle","regle_de"}
void champs_json(EcrivainJson& e, const Remarque& r);
// {"remarques":[…]}
std::string ecrire_remarques(const std::vector<Remarque>& remarques);

// The project, the chapter's lesson group and the chapter's steps with their answers.
struct ChapitreRelu {
  MangaLu manga;
  const GroupeLecons* groupe = nullptr;
  std::vector<EtapeParcours> etapes;
};

extern const std::string_view TACHE_TROUS;

// Introuvable for a number outside 1 to 5 or a missing project. Only reads.
Resultat<ChapitreRelu> lire_chapitre_parcours(Connexion& c, std::int64_t manga_id, std::uint64_t numero);

// The user message: profile, chapter and method, then each step's rule and its newest answers,
// 12000 characters shared evenly between the steps, each answer cut to 400.
std::string texte_trous(const MangaLu& manga, const GroupeLecons& groupe, const std::vector<EtapeParcours>& etapes);

// The remark as kept, or nothing for a blank text; without a rule, the named step's own (when
// it is one of this chapter's), else the chapter's method, and `regle_de` says which.
std::optional<Remarque> remarque_depuis_brute(const RemarqueBrute& brute, GenreRemarque genre,
                                              const GroupeLecons& groupe);

// The whole reply as one JSON value, nothing around it: four points at most, then four
// questions at most. Agent "réponse illisible" otherwise.
Resultat<std::vector<Remarque>> lire_trous_bruts(std::string_view reponse, const GroupeLecons& groupe);

// The refusal of a chapter without answers: its sentence never changes.
inline constexpr std::string_view RIEN_A_RELIRE = "rien_a_relire";

// A chapter without answers is refused before the chat object is looked for.
Resultat<std::vector<Remarque>> chercher_trous(const EtatServeur& etat, std::int64_t manga_id, std::uint64_t numero,
                                               std::string_view langue);

}  // namespace zarn
