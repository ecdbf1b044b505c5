#pragma once
// The engine's two ways of fetching: a capped read of a small file (manifests and signatures,
// no redirects), and a streamed download (packages and installers) that follows at most four
// redirects, to https addresses only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "serveur/mise_a_jour/moteur.hpp"

namespace zarn::maj {

// The body of a 2xx reply of at most `plafond` bytes, or "pas de réponse", "réponse en erreur",
// "fichier trop gros" or "lecture coupée".
tl::expected<std::string, std::string> telecharger_borne(const MiseAJour& maj, const std::string& adresse,
                                                         std::size_t plafond);

// Whether to follow a redirect to `cible` after `visitees` addresses: https only, at most four
// visited before it.
bool redirection_https(std::string_view cible, std::size_t visitees);

enum class IssueFlux { Terminee, PasDeReponse, Refusee, Coupee, Arretee };

// Streams the body of the final reply. `debut` gets the exact length when the reply gives one,
// before any body byte, and only for a 2xx reply; `morceau` gets each piece. Either may stop the
// transfer by returning false (Arretee). A status outside 2xx, a redirect included when it is
// not followed, is Refusee.
IssueFlux telecharger_flux(const MiseAJour& maj, const std::string& adresse,
                           const std::function<bool(std::optional<std::uint64_t>)>& debut,
                           const std::function<bool(std::string_view)>& morceau);

}  // namespace zarn::maj
