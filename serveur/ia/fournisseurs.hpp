#pragma once
// One vendor's chat API reached with a key: the six kinds, the request each expects, the
// reply text as written and the mapping of statuses to errors.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/http_client.hpp"
#include "serveur/ia/discussion.hpp"

namespace zarn {

enum class GenreFournisseur : std::uint8_t {
  Mistral = 0,
  Openai = 1,
  Gemini = 2,
  Moonshot = 3,
  Anthropic = 4,
  Openrouter = 5
};

inline constexpr GenreFournisseur TOUS_LES_FOURNISSEURS[] = {GenreFournisseur::Mistral,   GenreFournisseur::Openai,
                                                             GenreFournisseur::Gemini,    GenreFournisseur::Moonshot,
                                                             GenreFournisseur::Anthropic, GenreFournisseur::Openrouter};

struct ProfilFournisseur {
  std::string_view adresse_publique;  // scheme and host, no trailing slash
  std::string_view chemin;
  std::string_view modele_petit;
  std::string_view modele_grand;
  std::string_view nom;  // display name in the log
};
const ProfilFournisseur& profil_fournisseur(GenreFournisseur g);

inline constexpr std::string_view CONSIGNE_JSON =
    "Réponds uniquement par un objet JSON valide, sans texte autour ni balises de code.";

inline constexpr std::chrono::seconds DELAI_FOURNISSEUR{120};

class Fournisseur final : public Discussion {
 public:
  GenreFournisseur genre = GenreFournisseur::Mistral;
  std::string cle;                   // trimmed
  std::vector<std::string> modeles;  // marketplace fall-backs
  std::optional<std::string> modele_petit;
  std::optional<std::string> modele_grand;
  std::optional<std::string> adresse;  // full endpoint replacing the table's
  std::shared_ptr<const http_client::ClientHttp> client;

  Resultat<std::string> discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                      std::string_view langue, const OptionsAppel& options) const override;
  bool disponible() const override { return true; }
};

// Nothing for a key that is blank once trimmed. Every call stops once `arret` is raised (the
// program's closing deadline).
std::shared_ptr<Fournisseur> creer_fournisseur(GenreFournisseur genre, std::string_view cle,
                                               std::shared_ptr<const Abandon> arret = nullptr);

// `json_natif` false leaves out the marketplace's JSON mode and fall-back list. A reply asked
// for as plain text (FormeReponse::Texte) goes without any JSON mode or JSON instruction.
Resultat<std::string> appeler_fournisseur(const Fournisseur& f, TailleModele taille,
                                          const std::vector<MessageIa>& messages, bool json_natif,
                                          FormeReponse forme = FormeReponse::Json);
// One exchange, plus one retry without the JSON mode when the marketplace answers 400 or 404.
Resultat<std::string> discuter_fournisseur(const Fournisseur& f, TailleModele taille,
                                           const std::vector<MessageIa>& messages, const OptionsAppel& options = {});

std::vector<MessageIa> exiger_json(const std::vector<MessageIa>& messages);

// The provider named by the environment (ZARN_FOURNISSEUR, ZARN_FOURNISSEUR_CLE, the vendor
// key variables), pointed at ZARN_FOURNISSEUR_ADRESSE when that is set.
struct FournisseurEnvironnement {
  std::shared_ptr<Fournisseur> fournisseur;
  std::string_view nom;
};

// Why the environment gives no provider although it names one: a name outside the list, an
// address that is set but refused (the key and the story must never go to the vendor's public
// service instead), or one of its variables (name, key, model, address) set to a value that does
// not read, whose provider is not replaced by another. `code` is what the health probe says;
// `message` the log's sentence, which never holds a key.
struct RefusFournisseur {
  std::string_view code;  // REFUS_NOM_INCONNU, REFUS_ADRESSE or REFUS_VARIABLE_ILLISIBLE
  std::string message;
};
inline constexpr std::string_view REFUS_NOM_INCONNU = "fournisseur_inconnu";
inline constexpr std::string_view REFUS_ADRESSE = "adresse_refusee";
inline constexpr std::string_view REFUS_VARIABLE_ILLISIBLE = "variable_illisible";

// The names ZARN_FOURNISSEUR accepts (after trimming and lower-casing), each with its kind.
struct NomFournisseur {
  std::string_view nom;
  GenreFournisseur genre;
};
inline constexpr NomFournisseur NOMS_FOURNISSEURS[] = {
    {"mistral", GenreFournisseur::Mistral},      {"openai", GenreFournisseur::Openai},
    {"chatgpt", GenreFournisseur::Openai},       {"gpt", GenreFournisseur::Openai},
    {"gemini", GenreFournisseur::Gemini},        {"google", GenreFournisseur::Gemini},
    {"moonshot", GenreFournisseur::Moonshot},    {"kimi", GenreFournisseur::Moonshot},
    {"anthropic", GenreFournisseur::Anthropic},  {"claude", GenreFournisseur::Anthropic},
    {"openrouter", GenreFournisseur::Openrouter}};

// Nothing when no provider is named and no key is set.
tl::expected<std::optional<FournisseurEnvironnement>, RefusFournisseur> fournisseur_environnement(
    const std::shared_ptr<const Abandon>& arret = nullptr);

}  // namespace zarn
