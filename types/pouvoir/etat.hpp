#pragma once
// The whole power picture of one manga, as the power screen shows it and every power route
// answers it: systems, old-model elements, interactions, waiting proposals, consistency
// warnings, the choices the screen offers (characters, chapters, magic lore) and the free tree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "types/enumerations.hpp"
#include "types/pouvoir/arbre.hpp"
#include "types/pouvoir/elements.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn {

enum class NatureInteraction : std::uint8_t { Contre, Amplifie, Incompatible, Combine, Nourrit, Aucune };
template <>
struct TableCles<NatureInteraction> {
  static constexpr std::string_view nom = "nature_interaction";
  static constexpr std::array<std::string_view, 6> cles{"contre",  "amplifie", "incompatible",
                                                        "combine", "nourrit",  "aucune"};
};
// Exact keys; any other stored text is aucune.
NatureInteraction lire_nature_interaction(std::string_view texte);

// One direction of the matrix between two systems (system `de` counters `vers`...).
struct Interaction {
  std::int64_t id = 0;
  std::int64_t de = 0;
  std::int64_t vers = 0;
  NatureInteraction nature = NatureInteraction::Aucune;
  std::string note{};

  bool operator==(const Interaction&) const = default;
};

struct PropositionPouvoir {
  std::int64_t id = 0;
  std::optional<std::int64_t> systeme_id{};
  SortePropositionPouvoir sorte = SortePropositionPouvoir::Reformulation;
  std::string nom{};
  std::string texte{};
  EtatPropositionPouvoir etat = EtatPropositionPouvoir::Attente;

  bool operator==(const PropositionPouvoir&) const = default;
};

struct PersoPouvoir {
  std::int64_t id = 0;  // the character sheet
  std::string nom{};
  std::string role{};  // the heart role, empty when none

  bool operator==(const PersoPouvoir&) const = default;
};

struct ChapitrePouvoir {
  std::int64_t id = 0;
  std::uint64_t numero = 0;  // position in story order over the whole manga, from 1
  std::string titre{};

  bool operator==(const ChapitrePouvoir&) const = default;
};

struct LoreMagie {
  std::int64_t id = 0;
  std::string nom{};

  bool operator==(const LoreMagie&) const = default;
};

// The consistency warnings, one record per kind, in declaration order.
namespace alerte {
struct SansCout {
  std::int64_t systeme_id{};
  std::string nom{};
  bool operator==(const SansCout&) const = default;
};
struct SansLimite {
  std::int64_t systeme_id{};
  std::string nom{};
  bool operator==(const SansLimite&) const = default;
};
struct SansContre {
  std::int64_t systeme_id{};
  std::string nom{};
  bool operator==(const SansContre&) const = default;
};
struct TechniqueGratuite {
  std::int64_t systeme_id{};
  std::int64_t technique_id{};
  std::string nom{};
  bool operator==(const TechniqueGratuite&) const = default;
};
struct MonteeSansRaison {
  std::int64_t systeme_id{};
  std::int64_t utilisateur_id{};
  std::string perso{};
  std::uint32_t de{};
  std::uint32_t a{};
  bool operator==(const MonteeSansRaison&) const = default;
};
struct AuDessusDuPalier {
  std::int64_t systeme_id{};
  std::int64_t utilisateur_id{};
  std::string perso{};
  std::string technique{};
  std::uint32_t requis{};
  std::uint32_t atteint{};
  bool operator==(const AuDessusDuPalier&) const = default;
};
struct ContreUnInterdit {
  std::int64_t systeme_id{};
  std::int64_t technique_id{};
  std::string technique{};
  std::string regle{};
  bool operator==(const ContreUnInterdit&) const = default;
};
struct ReglesContraires {
  std::int64_t systeme_id{};
  std::string a{};
  std::string b{};
  bool operator==(const ReglesContraires&) const = default;
};
struct InteractionsContraires {
  std::string a{};
  std::string b{};
  bool operator==(const InteractionsContraires&) const = default;
};
struct PremiereLoi {
  std::int64_t systeme_id{};
  std::int64_t technique_id{};
  std::string nom{};
  bool operator==(const PremiereLoi&) const = default;
};
struct DouxQuiDecide {
  std::int64_t systeme_id{};
  std::int64_t technique_id{};
  std::string nom{};
  bool operator==(const DouxQuiDecide&) const = default;
};
struct TroisiemeLoi {
  std::int64_t systeme_id{};
  std::string nom{};
  std::uint64_t techniques{};
  bool operator==(const TroisiemeLoi&) const = default;
};
}  // namespace alerte

using Alerte =
    std::variant<alerte::SansCout, alerte::SansLimite, alerte::SansContre, alerte::TechniqueGratuite,
                 alerte::MonteeSansRaison, alerte::AuDessusDuPalier, alerte::ContreUnInterdit, alerte::ReglesContraires,
                 alerte::InteractionsContraires, alerte::PremiereLoi, alerte::DouxQuiDecide, alerte::TroisiemeLoi>;
// The key of a warning's kind (its "sorte"), in the order of the variant.
inline constexpr std::array<std::string_view, 12> SORTES_ALERTE{
    "sans_cout",           "sans_limite",        "sans_contre",       "technique_gratuite",      "montee_sans_raison",
    "au_dessus_du_palier", "contre_un_interdit", "regles_contraires", "interactions_contraires", "premiere_loi",
    "doux_qui_decide",     "troisieme_loi"};

// The default state: the default vision and fifteen empty lists.
struct EtatPouvoir {
  Vision vision{};
  std::vector<Systeme> systemes{};
  std::vector<Branche> branches{};
  std::vector<Technique> techniques{};
  std::vector<Utilisateur> utilisateurs{};
  std::vector<Regle> regles{};
  std::vector<Interaction> interactions{};
  std::vector<PropositionPouvoir> propositions{};  // those waiting for the author
  std::vector<Alerte> alertes{};
  std::vector<PersoPouvoir> personnages{};
  std::vector<ChapitrePouvoir> chapitres{};  // in story order
  std::vector<LoreMagie> lore{};
  std::vector<NiveauRubrique> niveaux{};
  std::vector<Rubrique> rubriques{};
  std::vector<ChampFiche> champs{};
  std::vector<FichePouvoir> fiches{};

  bool operator==(const EtatPouvoir&) const = default;
};

}  // namespace zarn
