/*
 * Reads a project's facts and gives them out in two forms, JSON fields for the interface and a
 * bounded text section for the agent. lire_faits splits the rows into canon and proposed;
 * section_bible starts from that result, keeps the canon facts that are not contradictions and
 * groups them by class before writing.
 */
#include "serveur/communs/faits_bible.hpp"

#include <array>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/texte_borne.hpp"
#include "types/casse.hpp"
#include "types/json_direct.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_FAITS =
    "SELECT id, classe, genre, texte, origine, statut, source, source_genre, source_id, cree_le\n"
    "         FROM fait WHERE manga_id = ?1 AND statut <> 'ecarte' ORDER BY id";

// The filter must stay the same as in SQL_FAITS, or the sizes reserved from these counts no longer
// fit the rows read. The second count includes the canon facts.
constexpr const char* SQL_NOMBRE_FAITS =
    "SELECT count(*) FILTER (WHERE statut = 'canon'), count(*) FROM fait WHERE manga_id = ?1 AND statut <> 'ecarte'";

constexpr std::string_view TITRE_BIBLE = "## La Bible : les faits établis par l'auteur (ne les contredis pas)";
constexpr std::size_t COUPE_FAIT = 240;

// In the order of ClasseFait.
constexpr std::array<std::string_view, 5> LIBELLES_CLASSE{"Personnages", "Monde", "Pouvoirs", "Chronologie", "Règles"};

// An unknown word in a row does not fail the reading: the class becomes Monde, the genre Fait, the
// origin Agent and the status Propose, so a fact with an odd status is never taken for canon.
Fait lire_ligne_fait(const SQLite::Statement& st, std::int64_t manga_id) {
  Fait f;
  f.id = st.getColumn("id").getInt64();
  f.classe = lire_classe_fait_souple(st.getColumn("classe").getString()).value_or(ClasseFait::Monde);
  f.genre = st.getColumn("genre").getString() == "contradiction" ? GenreFait::Contradiction : GenreFait::Fait;
  f.texte = st.getColumn("texte").getString();
  f.origine = valeur_de_cle<Origine>(st.getColumn("origine").getString()).value_or(Origine::Agent);
  const std::string statut = st.getColumn("statut").getString();
  f.statut = statut == "canon" ? StatutFait::Canon : statut == "ecarte" ? StatutFait::Ecarte : StatutFait::Propose;
  f.source = st.getColumn("source").getString();
  const auto genre_source = st.getColumn("source_genre");
  const auto id_source = st.getColumn("source_id");
  // A null is passed on as nothing, because reading it as a plain value would give an empty text
  // or the id 0, and so a link to no element.
  f.aller = lien_source_fait(
      manga_id, genre_source.isNull() ? std::nullopt : std::optional<std::string>(genre_source.getString()),
      id_source.isNull() ? std::nullopt : std::optional<std::int64_t>(id_source.getInt64()));
  f.cree_le = st.getColumn("cree_le").getString();
  return f;
}

// Gives for instance "- Monde : La mer est gelée [chapitre 3]". A blank source leaves the brackets
// out, and only the fact's text is cut.
std::string ligne_fait(const Fait& f) {
  const auto source = retirer_blancs_unicode(f.source);
  std::string ligne = "- ";
  ligne += libelle_classe_fait(f.classe);
  ligne += " : ";
  ligne += couper_texte(f.texte, COUPE_FAIT);
  if (!source.empty()) {
    ligne += " [";
    ligne += source;
    ligne += ']';
  }
  return ligne;
}

}  // namespace

// The enum value is the index, with no range check: a class added to ClasseFait needs its label at
// the same position. The groups in section_bible are sized from this array too.
std::string_view libelle_classe_fait(ClasseFait classe) { return LIBELLES_CLASSE[static_cast<std::size_t>(classe)]; }

void champs_json(EcrivainJson& e, const Fait& f) {
  e("id", f.id);
  e("classe", f.classe);
  e("genre", f.genre);
  e("texte", f.texte);
  e("origine", f.origine);
  e("statut", f.statut);
  e("source", f.source);
  e("aller", f.aller);
  e("cree_le", f.cree_le);
}

void champs_json(EcrivainJson& e, const FaitsBible& b) {
  e("faits", b.faits);
  e("proposes", b.proposes);
}

std::optional<std::string> lien_source_fait(std::int64_t manga_id, std::optional<std::string_view> source_genre,
                                            std::optional<std::int64_t> source_id) {
  if (!source_genre || !source_id) return std::nullopt;
  // Project 3 with the genre "arc" and the id 7 gives "#/m/3/histoire/arc/7".
  const std::string debut = "#/m/" + std::to_string(manga_id);
  if (*source_genre == "partie" || *source_genre == "arc" || *source_genre == "chapitre")
    return debut + "/histoire/" + std::string(*source_genre) + "/" + std::to_string(*source_id);
  if (*source_genre == "fiche") return debut + "/fiche/" + std::to_string(*source_id);
  return std::nullopt;
}

Resultat<FaitsBible> lire_faits(Connexion& c, std::int64_t manga_id) {
  // Called for its failure alone: an unknown project is an error, while a known one without facts
  // gives two empty lists.
  TRY(lire_manga(c, manga_id));
  FaitsBible bible;
  // Counted first from the project's index, so that each list is sized once: a long story's
  // bible runs to thousands of facts.
  auto& compte = c.preparer(SQL_NOMBRE_FAITS);
  const RemiseAZero raz_compte(compte);
  compte.bind(1, manga_id);
  // A count without grouping yields one row even when no fact matches, so the step's result needs
  // no test.
  compte.executeStep();
  const auto [canon, tous] = TRY((lire_ligne<std::int64_t, std::int64_t>(compte)));
  // The count was stepped to its row and no further; resetting it here ends that read before the
  // facts are queried.
  compte.reset();
  bible.faits.reserve(static_cast<std::size_t>(canon));
  // With 5 facts read of which 3 are canon, this reserves room for 2.
  bible.proposes.reserve(static_cast<std::size_t>(tous - canon));
  auto& st = c.preparer(SQL_FAITS);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    Fait f = lire_ligne_fait(st, manga_id);
    (f.statut == StatutFait::Canon ? bible.faits : bible.proposes).push_back(std::move(f));
  }
  return bible;
}

Resultat<std::string> section_bible(Connexion& c, std::int64_t manga_id, std::size_t limite) {
  const auto bible = TRY(lire_faits(c, manga_id));
  // The groups point into bible.faits, which must not change while they are in use. Facts keep
  // their id order inside a class.
  std::array<std::vector<const Fait*>, LIBELLES_CLASSE.size()> par_classe;
  bool aucun = true;
  for (const auto& f : bible.faits) {
    if (f.genre != GenreFait::Fait) continue;
    par_classe[static_cast<std::size_t>(f.classe)].push_back(&f);
    aucun = false;
  }
  // Leaving before the title is written keeps a lone heading out of the context.
  if (aucun) return std::string();

  TexteBorne borne{{}, 0, limite};
  ajouter_ligne_bornee(borne, TITRE_BIBLE);
  std::size_t laisses = 0;
  for (const auto& classe : par_classe) {
    for (const Fait* f : classe) {
      // A line that is turned down is counted and the loop goes on, so the facts after it are
      // still tried.
      if (!ajouter_ligne_bornee(borne, ligne_fait(*f))) ++laisses;
    }
  }
  // The count line goes through the same limit as the facts, so it can itself be left out.
  if (laisses > 0) ajouter_ligne_bornee(borne, "(… et " + std::to_string(laisses) + " autre(s) fait(s))");
  // The text is a member of a local, which a plain return would copy; hence the explicit move.
  return std::move(borne.texte);
}

}  // namespace zarn
