#pragma once
// Cloud dictation's state, shared by the dictation routes and the health probe: which
// transcription engine is in force and where its key came from.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "serveur/plateforme/coffre.hpp"

namespace zarn::dictee {

// A transcription engine: one clip in, its text out. Shared; several calls may run at once.
class Transcripteur {
 public:
  virtual ~Transcripteur() = default;
  // `type_media` as received (parameters included), `langue` one of fr en es pt de it, `noms`
  // the open manga's names as hints. Failures: Agent ("hors_ligne" when unreachable or too
  // slow), CleAgent, QuotaAtteint. Never retries.
  virtual Resultat<std::string> transcrire(std::string audio, std::string_view type_media, std::string_view langue,
                                           std::span<const std::string> noms) const = 0;
};

using TranscripteurPartage = std::shared_ptr<const Transcripteur>;
// Makes an engine from a key; nothing for a blank key or a client that cannot be built.
using FabriqueTranscripteur = std::function<TranscripteurPartage(std::string_view cle)>;

inline constexpr std::string_view ENTREE_COFFRE_DICTEE = "dictee_mistral";

// Built once at start, never replaced.
struct EtatDictee {
  // The transcription service's address variable, refused: no engine, and no key taken.
  std::optional<std::string> adresse_refusee;
  TranscripteurPartage moteur_fixe;  // from MISTRAL_API_KEY; never changes
  CoffrePartage coffre;
  FabriqueTranscripteur fabrique;
  mutable std::mutex verrou;
  TranscripteurPartage moteur_utilisateur;  // under `verrou`: the author's key
};

enum class SourceDictee { CleUtilisateur, Environnement, Aucune };
std::string_view nom_source_dictee(SourceDictee s);

struct MoteurDictee {
  TranscripteurPartage moteur;  // null with Aucune
  SourceDictee source = SourceDictee::Aucune;
};

// The author's engine first, then the environment's. The handle outlives the lock.
MoteurDictee moteur_dictee_actuel(const EtatDictee& etat);

}  // namespace zarn::dictee
