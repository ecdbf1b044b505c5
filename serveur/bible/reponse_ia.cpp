#include "serveur/bible/reponse_ia.hpp"

#include "serveur/http/reponse.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::string_view CLOTURE = "```";
// Deeper documents are not JSON for these replies: the model's prose never nests that far.
constexpr std::size_t PROFONDEUR_REPONSE_MAX = 128;

bool plus_profond_que(const json::Json& v, std::size_t reste) {
  if (!v.is_structured()) return false;
  if (reste == 0) return true;
  for (const auto& e : v) {
    if (plus_profond_que(e, reste - 1)) return true;
  }
  return false;
}

// The candidate text of a JSON reply: nothing for a value that holds no prose.
std::optional<std::string> candidat_json(const json::Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (!v.is_object()) return std::nullopt;
  for (std::string_view cle : {"texte", "reponse", "message"}) {
    auto it = v.find(cle);
    if (it != v.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

}  // namespace

std::optional<json::Json> lire_json_reponse_ia(std::string_view texte, json::Doublons doublons) {
  auto lu = json::lire(texte, doublons);
  if (!lu || plus_profond_que(*lu, PROFONDEUR_REPONSE_MAX)) return std::nullopt;
  return std::move(*lu);
}

std::string_view retirer_cloture_code(std::string_view reponse) {
  std::string_view s = retirer_blancs_unicode(reponse);
  if (!s.starts_with(CLOTURE)) return s;
  s.remove_prefix(CLOTURE.size());
  if (s.starts_with("json")) s.remove_prefix(4);
  if (s.ends_with(CLOTURE)) s.remove_suffix(CLOTURE.size());
  return retirer_blancs_unicode(s);
}

Resultat<std::string> texte_reponse_ia(std::string_view reponse) {
  const std::string_view s = retirer_cloture_code(reponse);
  std::optional<std::string> candidat;
  // A key given twice counts by its last value, as the models' libraries read it.
  if (auto lu = lire_json_reponse_ia(s, json::Doublons::GarderDernier)) {
    candidat = candidat_json(*lu);
  } else if (s.empty()) {
    candidat.emplace();
  } else if (s.front() != '{' && s.front() != '[') {
    candidat.emplace(s);
  }
  if (candidat) {
    const std::string_view texte = retirer_blancs_unicode(*candidat);
    if (!texte.empty()) return std::string(texte);
  }
  return Echec(Erreur::agent("réponse illisible"));
}

void champs_json(EcrivainJson& e, const TexteProposes& r) {
  e("texte", r.texte);
  e("proposes", r.proposes);
}

ReponseHttp ecrire_texte_proposes(const Resultat<TexteProposes>& r) { return repondre(r); }

}  // namespace zarn
