#pragma once
// The model's review of an analysis: it sees the 120 most frequent entities with a passage each,
// and answers kind corrections, merges of duplicates and at most ten missed entities. What can be
// used of the answer is applied; one French line tells each change. Nothing is stored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/erreur.hpp"
#include "serveur/ia/discussion.hpp"
#include "types/import.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

inline constexpr std::string_view CONSIGNE_RELECTURE_IMPORT =
    "Tu relis l'analyse automatique d'une histoire existante pour Zarn.\n"
    "Pour chaque entité (id, nom, type deviné, passage), corrige le type si besoin, signale les doublons\n"
    "(deux noms pour la même chose) et ajoute au plus 10 entités importantes oubliées.\n"
    "Types possibles : personnage, lieu, objet, faction, terme, pouvoir.\n"
    "Réponds UNIQUEMENT en JSON : {\"corrections\":[{\"id\":1,\"sorte\":\"lieu\"}],\n"
    "\"fusions\":[{\"garde\":1,\"absorbe\":2}],\"ajouts\":[{\"nom\":\"…\",\"sorte\":\"lieu\",\"description\":\"…\"}]}\n"
    "N'invente rien qui ne soit pas dans les passages.";

inline constexpr std::size_t ENTITES_RELUES_MAX = 120;
inline constexpr std::size_t AJOUTS_RELUS_MAX = 10;

struct CorrectionIa {
  std::uint32_t id = 0;
  std::string sorte;
};
struct FusionIa {
  std::uint32_t garde = 0;
  std::uint32_t absorbe = 0;
};
struct AjoutIa {
  std::string nom;
  std::string sorte;
  std::string description;
};
struct ReponseRelecture {
  std::vector<CorrectionIa> corrections;
  std::vector<FusionIa> fusions;
  std::vector<AjoutIa> ajouts;
};

struct AnalyseRelue {
  manuscrit::Analyse analyse;
  std::vector<std::string> changements;
};
void champs_json(EcrivainJson& e, const AnalyseRelue& relue);

// The user message: one line "- id N | nom | sorte | « passage »" per entity, most frequent first.
std::string lister_entites_ia(const manuscrit::Analyse& analyse);
// Read from the first "{" to the last "}"; nothing when that span is no usable answer.
std::optional<ReponseRelecture> lire_reponse_ia_import(std::string_view texte);
void appliquer_corrections(manuscrit::Analyse& analyse, const std::vector<CorrectionIa>& corrections,
                           std::vector<std::string>& changements);
void ajouter_entites_ia(manuscrit::Analyse& analyse, const std::vector<AjoutIa>& ajouts,
                        std::vector<std::string>& changements);

// CleAgent without a chat object; the chat call's own failure as it is.
Resultat<AnalyseRelue> relire_analyse(const DiscussionPartagee& agent, manuscrit::Analyse analyse,
                                      std::string_view langue, const Abandon* abandon = nullptr);

}  // namespace zarn
