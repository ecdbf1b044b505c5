#include "serveur/ia/discussion.hpp"

#include "types/casse.hpp"

namespace zarn {

Resultat<std::string> discuter_json(const Discussion& d, TailleModele taille, const std::vector<MessageIa>& messages,
                                    std::string_view langue) {
  return d.discuter(taille, messages, langue).map([](const std::string& t) { return extraire_json_reponse(t); });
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
  bool chaine = false;
  bool echappe = false;
  for (std::size_t i = debut; i < propre.size(); ++i) {
    const char c = propre[i];
    if (chaine) {
      if (echappe)
        echappe = false;
      else if (c == '\\')
        echappe = true;
      else if (c == '"')
        chaine = false;
      continue;
    }
    if (c == '"')
      chaine = true;
    else if (c == '{')
      ++profondeur;
    else if (c == '}' && --profondeur == 0) {
      const auto span = propre.substr(debut, i - debut + 1);
      if (json::Json::accept(span)) return std::string(span);
      break;
    }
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
