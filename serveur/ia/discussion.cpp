#include "serveur/ia/discussion.hpp"

#include "types/casse.hpp"

namespace zarn {

Resultat<std::string> Discussion::discuter(TailleModele taille, const std::vector<MessageIa>& messages,
                                           std::string_view langue) const {
  return discuter_brut(taille, messages, langue, {}).map([](const std::string& t) { return extraire_json_reponse(t); });
}

std::string extraire_json_reponse(std::string_view texte) {
  const auto propre = retirer_blancs_unicode(texte);
  if (json::Json::accept(propre)) return std::string(propre);
  const auto debut = propre.find('{');
  if (debut == std::string_view::npos) return std::string(propre);
  // A span from this "{" to some "}" parses only when it is exactly the object opened there,
  // so the one candidate is the brace that closes it. Finding it in one pass gives the same
  // answer as trying every "}" from the last one backwards, without the quadratic cost.
  int profondeur = 0;
  std::size_t fin = std::string_view::npos;
  hors_des_chaines(propre, debut, propre.size(), [&](std::size_t i) {
    if (propre[i] == '{') ++profondeur;
    if (propre[i] == '}' && --profondeur == 0) fin = i;
    return fin == std::string_view::npos;
  });
  if (fin != std::string_view::npos) {
    const auto span = propre.substr(debut, fin - debut + 1);
    if (json::Json::accept(span)) return std::string(span);
  }
  return std::string(propre);
}

json::JsonOrdonne ecrire_message_ia(const MessageIa& m) {
  json::JsonOrdonne o = json::JsonOrdonne::object();
  o["role"] = m.role;
  o["content"] = m.content;
  return o;
}

json::JsonOrdonne messages_relais(const std::vector<MessageIa>& messages) {
  json::JsonOrdonne a = json::JsonOrdonne::array();
  for (const auto& m : messages) a.push_back(ecrire_message_ia(m));
  return a;
}

}  // namespace zarn
