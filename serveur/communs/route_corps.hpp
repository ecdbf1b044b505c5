#pragma once
// The shape every save route of both workshops has: the manga from the path, then the body by
// its reader, then the operation (which answers the page again) in one avec_base.
#include <string>
#include <type_traits>

#include "noyau/base/base.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

// A page already written as JSON text, moved into the reply: it can be megabytes.
inline ReponseHttp repondre_page(Resultat<std::string>&& r) {
  if (!r) return reponse_erreur(r.error());
  return reponse_json_texte(std::move(*r));
}

template <class Lecteur, class Operation>
http::Gestionnaire route_corps(const BasePartagee& base, Lecteur lire, Operation operation) {
  return [base, lire, operation](const http::Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, lire));
    auto r = avec_base(base, [&](Connexion& c) { return operation(c, manga, corps); });
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*r)>, std::string>)
      return repondre_page(std::move(r));
    else
      return repondre(r);
  };
}

}  // namespace zarn
