#pragma once
// The blocks of the agent's rebound on a notebook idea: a rewording, what works, a point to look
// at with its rule, a lead, one question, or a small diagram. The same JSON form comes from the
// model and goes to the interface; the reader is strict, so a block that does not fit is
// dropped whole rather than shown half-read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class SorteBloc : std::uint8_t { Reformulation, CeQuiMarche, PointARegarder, Piste, Question, Schema };
template <>
struct TableCles<SorteBloc> {
  static constexpr std::string_view nom = "type";
  static constexpr std::array<std::string_view, 6> cles{"reformulation", "ce_qui_marche", "point_a_regarder",
                                                        "piste",         "question",      "schema"};
};

enum class FormeSchema : std::uint8_t { Etapes, Liens, Comparaison, AvantApres };
template <>
struct TableCles<FormeSchema> {
  static constexpr std::string_view nom = "forme";
  static constexpr std::array<std::string_view, 4> cles{"etapes", "liens", "comparaison", "avant_apres"};
};

struct ColonneSchema {
  std::string titre;
  std::vector<std::string> points;
};
void champs_json(EcrivainJson& e, const ColonneSchema& c);

// `de` and `vers` are positions in the nodes, passed on unchecked: the interface draws them.
struct LienSchema {
  std::uint64_t de = 0;
  std::uint64_t vers = 0;
  std::string nature;
};
void champs_json(EcrivainJson& e, const LienSchema& l);

// Only the members of its form are meaningful.
struct SchemaBloc {
  FormeSchema forme = FormeSchema::Etapes;
  std::vector<std::string> etapes;      // etapes
  std::vector<std::string> noeuds;      // liens
  std::vector<LienSchema> liens;        // liens
  std::vector<ColonneSchema> colonnes;  // comparaison
  std::string avant;                    // avant_apres
  std::string apres;                    // avant_apres
};
// "forme" first, then the form's members.
void champs_json(EcrivainJson& e, const SchemaBloc& s);

// Texts as the model wrote them, never trimmed. Only the members of its kind are meaningful.
struct BlocAgent {
  SorteBloc sorte = SorteBloc::Reformulation;
  std::string texte;  // every kind but schema
  std::string regle;  // point_a_regarder
  SchemaBloc schema;  // schema
};

inline bool bloc_de_texte(const BlocAgent& b) { return b.sorte != SorteBloc::Schema; }

// One block from a value read with Doublons::GarderTous: an object tagged by "type", or the
// array of the kind's name and its fields. Nothing when it does not read.
std::optional<BlocAgent> lire_bloc_agent(const json::JsonOrdonne& valeur);

// "type" first, then the kind's fields in their order.
void champs_json(EcrivainJson& e, const BlocAgent& b);

}  // namespace zarn
