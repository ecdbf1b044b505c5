#pragma once
// Fixture of the model readings' tests: the dashboard fixture's real database, the process's
// real handlers called with a scripted chat object in the state (or none), the discussion rows
// they leave, and the digest the task texts are checked by.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "serveur/bord/tests/bord_outils.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"

namespace zarn::test {

struct BaseLectures : BaseBord {
  std::shared_ptr<DiscussionScriptee> ia = std::make_shared<DiscussionScriptee>();

  // The handler registered for that path, the state holding the scripted chat object (or none).
  ReponseHttp demander(http::Methode methode, std::string chemin, bool avec_ia = true) const {
    EtatServeur e = etat_serveur();
    if (avec_ia) e.agent = ia;
    return appeler_sur(e, methode, std::move(chemin));
  }
  ReponseHttp poster(std::string chemin, bool avec_ia = true) const {
    return demander(http::Methode::Post, std::move(chemin), avec_ia);
  }

  std::int64_t discussions() const { return entier("SELECT count(*) FROM discussion"); }
  // "genre|ecran|demande|reponse" of the newest discussion row.
  std::string derniere_discussion() const {
    return ligne("SELECT genre, ecran, demande, reponse FROM discussion ORDER BY id DESC LIMIT 1");
  }
  // The messages of the last model call.
  std::vector<MessageIa> derniers_messages() const {
    const auto appels = ia->appels();
    if (appels.empty()) throw std::runtime_error("aucun appel du modèle");
    return appels.back().messages;
  }
};

// The reply form a task shows the model: what follows "sans rien autour :" up to the next blank
// line. Its reader must accept it, or the model is asked for a reply that is then refused.
inline std::string forme_demandee(std::string_view tache) {
  constexpr std::string_view annonce = "sans rien autour :\n\n";
  const std::size_t debut = tache.find(annonce);
  if (debut == std::string_view::npos) throw std::runtime_error("la tâche ne montre pas de forme de réponse");
  const std::string_view reste = tache.substr(debut + annonce.size());
  return std::string(reste.substr(0, reste.find("\n\n")));
}

// The error body's code of a reply.
template <class Reponse>
std::string code_erreur(const Reponse& r) {
  return corps_json(r).value("code", std::string());
}

}  // namespace zarn::test
