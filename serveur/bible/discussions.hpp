#pragma once
// The history of the exchanges with the agent: keeping one for an AI feature (a failure never
// reaches the author), reading a page newest first, clearing one exchange or all of a project.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/erreur.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct LigneDiscussion {
  std::int64_t id = 0;
  std::string genre;
  std::string ecran;
  std::string demande;
  std::string reponse;
  std::string cree_le;
};

struct PageDiscussions {
  std::vector<LigneDiscussion> discussions;  // newest first
  std::uint64_t debut = 0;                   // as asked
  std::uint64_t total = 0;                   // every exchange of the project
};

void champs_json(EcrivainJson& e, const LigneDiscussion& l);
void champs_json(EcrivainJson& e, const PageDiscussions& p);

inline constexpr std::uint64_t DISCUSSIONS_PAR_PAGE = 50;

// Keeps what the author was shown, through the one writer of `discussion` rows. Never fails the
// caller: a blank answer, a missing project or any database failure is logged and dropped.
// `genre` is one of aide, rebond, recap, trous, conseil, portrait, lien, bible.
void garder_echange(const BasePartagee& base, std::int64_t manga_id, std::string_view genre, std::string ecran,
                    std::string demande, std::string reponse);

// `nombre` is held within 1..200; a `debut` beyond the signed range reads as 0.
Resultat<PageDiscussions> lister_discussions(Connexion& c, std::int64_t manga_id, std::uint64_t debut,
                                             std::uint64_t nombre);

// One exchange (an id of another project deletes nothing) or all of them; then the first page.
Resultat<PageDiscussions> effacer_discussions(Connexion& c, std::int64_t manga_id, std::optional<std::int64_t> id);

}  // namespace zarn
