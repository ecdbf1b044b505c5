#pragma once
// The chat object of the server: for every call, the author's own marketplace account when
// linked (and its address not refused), else the provider named in the environment, else the
// cloud account's relay while the account is signed in (the relay object says so through
// disponible()); no fall-back once a route is chosen.
#include <memory>

#include "serveur/ia/discussion.hpp"
#include "serveur/ia/etat_mon_ia.hpp"

namespace zarn {

class DiscussionRoutee final : public Discussion {
 public:
  DiscussionRoutee(std::shared_ptr<const EtatMonIa> mon_ia, DiscussionPartagee environnement,
                   DiscussionPartagee relais = nullptr)
      : mon_ia_(std::move(mon_ia)), environnement_(std::move(environnement)), relais_(std::move(relais)) {}
  Resultat<std::string> discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                      std::string_view langue, const OptionsAppel& options) const override;
  bool disponible() const override;

 private:
  std::shared_ptr<const EtatMonIa> mon_ia_;
  DiscussionPartagee environnement_;
  DiscussionPartagee relais_;
};

}  // namespace zarn
