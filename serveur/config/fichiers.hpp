#pragma once
// The small configuration files of the data directory, as the start reads them. A missing,
// unreadable or invalid file (not JSON, wrong type, duplicate key, trailing text) gives the
// record's defaults, silently.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "noyau/environnement.hpp"

namespace zarn::config {

struct ReglagesCompte {
  std::optional<std::string> adresse;
  std::optional<std::string> email;
  std::optional<std::int64_t> derniere_synchro;
};

struct FichierClient {
  std::optional<std::string> client_id;
  std::optional<std::string> client_secret;
  std::optional<std::string> client_id_android;
};

struct ReglagesGoogle {
  std::optional<std::string> sub;
  std::optional<std::string> email;
  std::optional<std::int64_t> derniere_synchro;
  bool accueil_vu = false;
  bool rappel_vu = false;
};

struct ClientGoogle {
  std::string id;
  std::optional<std::string> secret;
};

ReglagesCompte lire_compte(const std::filesystem::path& fichier);
FichierClient lire_client_google(const std::filesystem::path& fichier);
ReglagesGoogle lire_google(const std::filesystem::path& fichier);

// The file's non-empty address wins when adresse_de_service accepts it (as that gives it); otherwise the
// variable under the rule of verifier_adresse_service, its refusal's reason when refused or when
// it does not read (the account then has no address: there is no public one to fall back on).
tl::expected<std::optional<std::string>, std::string> adresse_nuage(const ReglagesCompte& compte,
                                                                    const VariableLue& variable);

// First record with an identifier: environment, then file. No client is built in: without
// either, Google is not configured.
std::optional<ClientGoogle> choisir_client_google(const FichierClient& environnement, const FichierClient& fichier);
// ZARN_GOOGLE_CLIENT_ID, ZARN_GOOGLE_CLIENT_SECRET and ZARN_GOOGLE_CLIENT_ID_ANDROID; the first that
// does not read refuses them all (then no client at all: the file's is not taken in its place).
tl::expected<FichierClient, VariableIllisible> client_google_environnement();

// ZARN_SPOTIFY_CLIENT_ID (trimmed, not blank), else the file: 16 to 64 ASCII letters or digits.
std::optional<std::string> choisir_client_spotify(const std::optional<std::string>& variable,
                                                  const std::filesystem::path& fichier);

// The largest settings file read; a larger one counts as unreadable.
inline constexpr std::uint64_t TAILLE_MAX_FICHIER_TEXTE = 1u << 20;

// Whole file as text; nothing when missing, unreadable, over TAILLE_MAX_FICHIER_TEXTE, not UTF-8,
// or one of the files of the database beside it (zarn.sqlite and its companions, whatever link
// names them).
std::optional<std::string> lire_fichier_texte(const std::filesystem::path& fichier);

}  // namespace zarn::config
