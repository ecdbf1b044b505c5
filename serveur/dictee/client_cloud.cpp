/*
 * Sends one recorded clip to the transcription service as a multipart POST and returns the "text"
 * string of its JSON reply. client_dictee_cloud makes the client from a trimmed key; transcrire
 * then draws a boundary, has corps_multipart_dictee build the body around it and hands the request
 * to the HTTP client. Outcomes become Erreur kinds, which dicter in cloud.cpp turns into route
 * codes. transcrire is const and writes no member, so one call leaves nothing behind for the next.
 */
#include "serveur/dictee/client_cloud.hpp"

#include <algorithm>

#include "noyau/attente_longue.hpp"
#include "noyau/journal.hpp"
#include "serveur/config/adresses_services.hpp"
#include "types/casse.hpp"
#include "types/json.hpp"
#include "types/texte.hpp"

namespace zarn::dictee {

namespace {

constexpr std::string_view CRLF = "\r\n";
// A transcription is text: far below this even for the longest clip the routes accept.
constexpr std::size_t REPONSE_MAX = 8u * 1024u * 1024u;

// With no ";" find gives npos and the whole string is kept. "audio/webm; codecs=opus" gives
// "audio/webm". The result is a view into the argument, which must outlive it.
std::string_view type_sans_parametres(std::string_view type_media) {
  return rogner(type_media.substr(0, type_media.find(';')));
}

// "--" B CRLF, then the part's disposition line up to its name (the caller closes it).
void ouvrir_partie(std::string& corps, std::string_view limite, std::string_view nom) {
  corps.append("--").append(limite).append(CRLF);
  corps.append("Content-Disposition: form-data; name=\"").append(nom).append("\"");
}

void champ_texte(std::string& corps, std::string_view limite, std::string_view nom, std::string_view valeur) {
  ouvrir_partie(corps, limite, nom);
  // The first CRLF ends the disposition line left open by ouvrir_partie, the second is the empty
  // line that separates a part's headers from its value.
  corps.append(CRLF).append(CRLF);
  // A line break in a value would end the part early.
  for (char c : valeur) corps += (c == '\r' || c == '\n') ? ' ' : c;
  corps += CRLF;
}

// The client library's description of a failure, without the service's address.
std::string sans_adresse(std::string texte, std::string_view adresse) {
  std::string_view hote = adresse;
  if (auto schema = hote.find("://"); schema != std::string_view::npos) hote.remove_prefix(schema + 3);
  hote = hote.substr(0, hote.find('/'));
  for (std::string_view a : {adresse, hote, hote.substr(0, hote.rfind(':'))}) {
    // An empty needle is found at every position and erases nothing, so the loop below would not
    // end.
    if (a.empty()) continue;
    for (auto i = texte.find(a); i != std::string::npos; i = texte.find(a, i)) texte.erase(i, a.size());
  }
  return texte;
}

}  // namespace

tl::expected<ReglagesClientDictee, config::AdresseRefusee> reglages_client_dictee() {
  auto a = config::adresse_service("ZARN_DICTEE_ADRESSE", ADRESSE_DICTEE,
                                   "la dictée en ligne reste coupée, pour que la clé et la voix ne partent pas à "
                                   "son adresse publique");
  if (!a) return tl::unexpected(std::move(a.error()));
  // Only the address is configured here: the time-outs keep their defaults, and arret stays null
  // until a caller sets it.
  ReglagesClientDictee r;
  r.adresse = std::move(*a);
  return r;
}

std::string_view extension_audio(std::string_view type_media) {
  const std::string_view t = type_sans_parametres(type_media);
  if (t == "audio/ogg") return "ogg";
  if (t == "audio/mp4" || t == "audio/m4a" || t == "audio/x-m4a" || t == "audio/aac") return "m4a";
  if (t == "audio/wav" || t == "audio/wave" || t == "audio/x-wav") return "wav";
  if (t == "audio/mpeg") return "mp3";
  if (t == "audio/flac") return "flac";
  // Any type not listed above lands here, audio/webm included, so the uploaded file has an
  // extension whatever the header said.
  return "webm";
}

std::string limite_multipart_dictee() {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return "zarn-dictee-" + std::to_string(ns < 0 ? 0 : ns);
}

std::string corps_multipart_dictee(std::string_view limite, std::string_view audio, std::string_view type_media,
                                   std::string_view langue, std::span<const std::string> noms) {
  std::string corps;
  // The clip makes up nearly all of the body. The 512 bytes are for part headers and short fields;
  // a long list of names just makes the string grow again.
  corps.reserve(audio.size() + 512);
  champ_texte(corps, limite, "model", MODELE_TRANSCRIPTION);
  champ_texte(corps, limite, "language", langue);
  // Each name goes in a part of its own under the same field name. Names past the limit are
  // dropped from the end, so the caller's order is an order of priority.
  for (std::size_t i = 0; i < std::min(noms.size(), NOMS_ENVOYES_MAX); ++i)
    champ_texte(corps, limite, "context_bias", noms[i]);
  const std::string_view mime = type_sans_parametres(type_media);
  ouvrir_partie(corps, limite, "file");
  corps.append("; filename=\"voix.").append(extension_audio(type_media)).append("\"").append(CRLF);
  corps.append("Content-Type: ").append(mime).append(CRLF).append(CRLF);
  // The audio is appended byte for byte, not through champ_texte, whose replacement of line breaks
  // would corrupt binary data.
  corps.append(audio).append(CRLF);
  corps.append("--").append(limite).append("--").append(CRLF);
  return corps;
}

// With redirections off, a 3xx reply comes back as a plain status that transcrire refuses, so the
// key and the voice are not sent on to another address.
ClientDictee::ClientDictee(std::string cle, const ReglagesClientDictee& reglages)
    : cle_(std::move(cle)),
      adresse_(reglages.adresse),
      client_(http_client::OptionsClient{.delai = reglages.total,
                                         .delai_connexion = reglages.connexion,
                                         .taille_max = REPONSE_MAX,
                                         .suivre_redirections = false,
                                         .corps_des_refus = false,
                                         .arret = reglages.arret}) {}

Resultat<std::string> ClientDictee::transcrire(std::string audio, std::string_view type_media, std::string_view langue,
                                               std::span<const std::string> noms) const {
  // The Content-Type header and the body must carry this same value, hence one draw used for both.
  const std::string limite = limite_multipart_dictee();
  http_client::Requete requete;
  requete.methode = "POST";
  requete.adresse = adresse_ + std::string(CHEMIN_TRANSCRIPTION);
  requete.entetes = {{"Authorization", "Bearer " + cle_}, {"Content-Type", "multipart/form-data; boundary=" + limite}};
  requete.corps = corps_multipart_dictee(limite, audio, type_media, langue, noms);
  // The body now holds its own copy of the clip. clear alone keeps the capacity; shrink_to_fit
  // asks for the memory back before the long wait.
  audio.clear();
  audio.shrink_to_fit();

  // The lambda limits the life of attente to the call to envoyer, so it is gone before the reply
  // is examined.
  auto reponse = [&] {
    // A long clip may take the service its whole time-out: the request pool lends this seat.
    AttenteLongue attente;
    return client_.envoyer(requete);
  }();
  if (!reponse) {
    // dicter compares this text literally to tell an unreachable service from other failures: the
    // two strings must stay equal.
    if (reponse.error().injoignable) return Echec(Erreur::agent("hors_ligne"));
    return Echec(Erreur::agent(sans_adresse(std::move(reponse.error().texte), adresse_)));
  }
  const long statut = reponse->statut;
  // These statuses are tested before the general refusal below because dicter gives a refused key
  // and a spent quota their own codes.
  if (statut == 401 || statut == 403) return Echec(Erreur::cle_agent());
  if (statut == 429) return Echec(Erreur::quota_atteint());
  if (statut < 200 || statut > 299) {
    journal::avert("zarn_serveur::dictee", "dictée : Voxtral répond " + std::to_string(statut));
    return Echec(Erreur::agent("réponse " + std::to_string(statut)));
  }
  auto lu = json::lire(reponse->corps);
  if (!lu) return Echec(Erreur::agent(lu.error()));
  if (!lu->is_object()) return Echec(Erreur::agent("réponse de transcription : un objet JSON est attendu"));
  auto texte = lu->find("text");
  if (texte == lu->end() || !texte->is_string())
    return Echec(Erreur::agent("réponse de transcription : le champ « text » manque ou n'est pas un texte"));
  // An empty string is a success here; emptiness is refused by dicter, after its own clean-up.
  return texte->get<std::string>();
}

TranscripteurPartage client_dictee_cloud(std::string_view cle, const ReglagesClientDictee& reglages) {
  const std::string_view rognee = retirer_blancs_unicode(cle);
  // Null means no engine at all, so callers must test the pointer before using it.
  if (rognee.empty()) return nullptr;
  return std::make_shared<ClientDictee>(std::string(rognee), reglages);
}

}  // namespace zarn::dictee
