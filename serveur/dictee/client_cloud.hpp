#pragma once
// The cloud transcription client: one clip, the language and the manga's names in one multipart
// request to the transcription service, the text of its reply back.
#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "noyau/http_client.hpp"
#include "serveur/communs/etat_dictee.hpp"
#include "serveur/config/adresses_services.hpp"

namespace zarn::dictee {

inline constexpr std::string_view ADRESSE_DICTEE = "https://api.mistral.ai";
inline constexpr std::string_view CHEMIN_TRANSCRIPTION = "/v1/audio/transcriptions";
inline constexpr std::string_view MODELE_TRANSCRIPTION = "voxtral-mini-latest";
inline constexpr std::size_t NOMS_ENVOYES_MAX = 100;

struct ReglagesClientDictee {
  std::string adresse{ADRESSE_DICTEE};  // base address, without a trailing "/"
  std::chrono::milliseconds connexion{std::chrono::seconds(10)};
  std::chrono::milliseconds total{std::chrono::seconds(60)};  // request sent and reply read
  // Once raised (the program's closing deadline), a transcription in flight stops.
  std::shared_ptr<const Abandon> arret;
};

// The service's address from ZARN_DICTEE_ADRESSE (https, or http to loopback only), else its own;
// refused, no cloud engine at all.
tl::expected<ReglagesClientDictee, config::AdresseRefusee> reglages_client_dictee();

class ClientDictee final : public Transcripteur {
 public:
  ClientDictee(std::string cle, const ReglagesClientDictee& reglages);
  Resultat<std::string> transcrire(std::string audio, std::string_view type_media, std::string_view langue,
                                   std::span<const std::string> noms) const override;

 private:
  std::string cle_;
  std::string adresse_;
  http_client::ClientHttp client_;
};

// The trimmed key's engine; nothing for a blank key.
TranscripteurPartage client_dictee_cloud(std::string_view cle, const ReglagesClientDictee& reglages);

// The audio part's file extension for a media type (cut at ";" and trimmed, case counts).
std::string_view extension_audio(std::string_view type_media);
// "zarn-dictee-" and the clock in nanoseconds since 1970 (0 before).
std::string limite_multipart_dictee();
// The whole request body: model, language, at most 100 context_bias names, the file, the end.
std::string corps_multipart_dictee(std::string_view limite, std::string_view audio, std::string_view type_media,
                                   std::string_view langue, std::span<const std::string> noms);

}  // namespace zarn::dictee
