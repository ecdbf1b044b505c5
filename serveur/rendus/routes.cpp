#include "serveur/rendus/routes.hpp"

#include <algorithm>

#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/rendus/dessin.hpp"

namespace zarn {

void inscrire_routes_rendus(http::Routeur& r, const EtatServeur& etat) {
  const RenduSvgPartage rendu = etat.rendu_svg;
  // The body is the picture; its own refusal shows for the last KiB, before the transport's 413.
  r.post("/api/rendus/svg",
         [rendu](const http::Requete& q) -> ReponseHttp {
           const auto cote = TRY(http::naturel_requete(q, "cote", rendus::COTE_EMBLEME));
           auto png = TRY(rendus::dessiner_svg_envoye(
               q.corps, static_cast<int>(std::min<std::uint64_t>(cote, rendus::COTE_EMBLEME_MAX)), *rendu, q.abandon));
           return reponse_image(std::move(png));
         },
         // A page that no longer shows the picture stops its drawing.
         {.limite = rendus::SVG_ENVOYE_MAX + 1024, .execution = http::Execution::Longue});
}

}  // namespace zarn
