#pragma once
// The workshop's settings, the answers to the genre questions and the characters' hearts. Each
// save answers the workshop reloaded after its change (poured through `deversoir` when there is
// one, as page_atelier does).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/atelier/etat.hpp"
#include "types/json.hpp"

namespace zarn {

inline constexpr std::string_view PHRASE_GENRE_INCONNU = "Genre inconnu.";
inline constexpr std::string_view PHRASE_ROLE_INCONNU = "Rôle inconnu.";

// `version` (in both records below): the record as the screen read it (the page's "version"); a
// save over one that changed since is refused, ChangeAilleurs with nothing written. None (the
// agent, older callers) saves over what is stored.
struct ReglageAtelier {
  std::string genre;  // a story genre, a public (shonen, seinen, shojo) or empty
  FormatAtelier format = FormatAtelier::Manga;
  std::optional<std::string> version;
};

struct ReponseGenre {
  std::string genre;
  std::uint64_t question = 0;  // 0 to 2
  std::string texte;           // empty once trimmed: the answer is cleared
};

// The whole heart of one character; absent texts are empty. `fiche_id` and `nom` are read and
// not used: the sheet is the path's, its name its own.
struct Coeur {
  std::int64_t fiche_id = 0;
  std::string nom;
  std::string role;
  std::string desir, besoin_psy, besoin_moral, faiblesse, blessure, changement;
  std::optional<std::string> version;
};

// The screens' bodies: the settings and a heart each name the version they were read at.
tl::expected<ReglageAtelier, std::string> reglage_atelier_depuis_json(const json::Json& corps);
tl::expected<ReponseGenre, std::string> reponse_genre_depuis_json(const json::Json& corps);
tl::expected<Coeur, std::string> coeur_depuis_json(const json::Json& corps);

// Stores the story genre (or the public) and the format in the project's profile row, which
// it creates with the questionnaire still to do.
Resultat<std::string> regler_atelier(Connexion& c, std::int64_t manga_id, const ReglageAtelier& reglage,
                                     const Deversoir& deversoir = {});
// Saves or clears one answer; an unknown genre or a question past the third is Introuvable.
Resultat<std::string> repondre_genre(Connexion& c, std::int64_t manga_id, const ReponseGenre& reponse,
                                     const Deversoir& deversoir = {});
// Saves the heart of one character sheet. The hero's desire, need, weakness and change go to
// their campaign answers on the day `jour` (AAAA-MM-JJ); all of it in one transaction.
Resultat<std::string> enregistrer_coeur(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id, const Coeur& coeur,
                                        std::string_view jour, const Deversoir& deversoir = {});

// The same three saves without the reload, for the workshop's page form (page.hpp).
Resultat<void> regler_atelier_sans_etat(Connexion& c, std::int64_t manga_id, const ReglageAtelier& reglage);
Resultat<void> repondre_genre_sans_etat(Connexion& c, std::int64_t manga_id, const ReponseGenre& reponse);
Resultat<void> enregistrer_coeur_sans_etat(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id,
                                           const Coeur& coeur, std::string_view jour);

}  // namespace zarn
