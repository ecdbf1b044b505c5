// Moving an element by command: story levels through the structure tool, branches and powers
// through the power features, scenes and the workshop lists by renumbering their whole list.
#include <algorithm>
#include <array>
#include <charconv>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/pouvoir_libre/appliquer.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// "3" or "+3"; anything else is no position.
std::optional<std::uint64_t> position_lue(const json::Json& arguments) {
  auto texte = lire_argument(arguments, "position");
  if (!texte) return std::nullopt;
  std::string_view t = *texte;
  // std::from_chars takes no plus sign, so one is stripped by hand. "+" alone leaves nothing to
  // read and counts as no position.
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // The parse must use up the whole text: "3a" stops early and is refused instead of passing for
  // 3. A minus sign, or a number too large for 64 bits, comes back as an error in ec.
  if (ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  return n;
}

// The other elements of the list, in order, for each kind renumbered here.
std::optional<std::string_view> autres_de_la_liste(std::uint8_t objet) {
  // The moved element is left out (id <> ?2), so the caller can insert it again without a
  // duplicate. Sorting by id after rang keeps the order stable when two rows share a rank.
  switch (objet) {
    case objet::scene: return "SELECT id FROM scene WHERE manga_id = ?1 AND id <> ?2 ORDER BY rang, id";
    case objet::lieu_drame: return "SELECT id FROM atelier_lieu WHERE manga_id = ?1 AND id <> ?2 ORDER BY rang, id";
    case objet::symbole: return "SELECT id FROM atelier_symbole WHERE manga_id = ?1 AND id <> ?2 ORDER BY rang, id";
    case objet::revelation:
      return "SELECT id FROM atelier_revelation WHERE manga_id = ?1 AND id <> ?2 ORDER BY rang, id";
    case objet::echange: return "SELECT id FROM atelier_echange WHERE manga_id = ?1 AND id <> ?2 ORDER BY rang, id";
    default: return std::nullopt;
  }
}

// Rewrites the command as a call to the "deplacer" tool and delegates it. It works on a copy of
// the arguments, and starts from an empty object when there are none. The kind must be 0, 1 or 2,
// because it indexes MOTS; commande_deplacer checks this before calling.
IssueCommande vers_outil(const Commande& x, std::uint8_t objet, const ElementTrouve& e) {
  json::Json arguments = x.arguments.is_object() && !x.arguments.empty() ? x.arguments : json::Json::object();
  arguments["outil"] = "deplacer";
  if (objet == objet::arc)
    if (auto partie = agent::argument_texte(x.arguments, {"partie"})) arguments["dans"] = *partie;
  if (objet == objet::chapitre)
    if (auto arc = agent::argument_texte(x.arguments, {"arc"})) arguments["dans"] = *arc;
  static constexpr std::array<std::string_view, 3> MOTS{"partie", "arc", "chapitre"};
  // The target is named by kind and name: an arc called Aube becomes "arc Aube".
  arguments["cible"] = std::string(MOTS[objet]) + " " + e.nom;
  return deleguer(x, arguments);
}

// Where a branch or a power goes: a branch id, the top of the tree (none), or the command's end.
using Destination = std::variant<std::optional<std::int64_t>, agent::IssueAction>;

// A destination that is no branch puts the branch at the top of its system.
Destination parent_de_branche(const Commande& x) {
  const auto texte = agent::argument_texte(x.arguments, {"systeme", "branche", "dans", "parent"});
  if (!texte) return std::optional<std::int64_t>();
  // The words for the top are compared in folded form, but the search below receives the text as
  // it was given.
  const std::string plie = plier_texte(*texte);
  if (plie == "en haut" || plie == "racine" || plie == "haut") return std::optional<std::int64_t>();
  RechercheElement r = trouver_element(x.c, x.manga_id, objet::branche, *texte, x.vu, x.arguments, "dans");
  if (auto* e = std::get_if<ElementTrouve>(&r)) return std::optional<std::int64_t>(e->id);
  return std::optional<std::int64_t>();
}

// A power without a destination keeps its branch; a destination must be found.
Resultat<Destination> branche_du_pouvoir(const Commande& x, std::int64_t pouvoir_id) {
  if (auto texte = lire_argument(x.arguments, "branche")) {
    RechercheElement r = trouver_element(x.c, x.manga_id, objet::branche, *texte, x.vu, x.arguments, "branche");
    if (auto* e = std::get_if<ElementTrouve>(&r)) return std::optional<std::int64_t>(e->id);
    // A failed search becomes the command's answer, so nothing is moved. The caller recognises
    // this by the IssueAction alternative.
    return Destination(issue_de_recherche(std::move(r)));
  }
  auto& st = x.c.preparer("SELECT rubrique_id FROM pouvoir_fiche WHERE id = ?1");
  const RemiseAZero raz(st);
  st.bind(1, pouvoir_id);
  // Stays empty when the column is null or no row is found, and an empty value means the top of
  // the tree.
  std::optional<std::int64_t> rubrique;
  if (st.executeStep()) rubrique = TRY(lire_ligne_seule<EntierNul>(st));
  return rubrique;
}

}  // namespace

// Finds the element first, then takes one of three routes by kind: the structure tool, the power
// features, or a renumbering of the whole list. Any other kind is answered with pas_encore.
IssueCommande commande_deplacer(const Commande& x, std::uint8_t objet) {
  RechercheElement r = element_cible(x, objet);
  auto* e = std::get_if<ElementTrouve>(&r);
  if (!e) return issue_de_recherche(std::move(r));
  // Relies on the numbering of the kinds: partie, arc and chapitre are 0, 1 and 2, the lowest
  // three.
  if (objet <= objet::chapitre) return vers_outil(x, objet, *e);
  const auto position = position_lue(x.arguments);
  std::optional<std::uint64_t> indice;
  // Positions count from 1 and indexes from 0, so 3 becomes 2, while 0 and 1 both mean the first
  // place. Without a position, indice stays empty.
  if (position) indice = *position == 0 ? 0 : *position - 1;
  std::optional<std::string> ou;
  // Quotes the position as it was typed, so "+3" is reported as "position +3".
  if (position) ou = "position " + lire_argument(x.arguments, "position").value_or("");
  if (objet == objet::branche || objet == objet::pouvoir) {
    auto parent = objet == objet::branche ? parent_de_branche(x) : TRY(branche_du_pouvoir(x, e->id));
    if (auto* fin = std::get_if<agent::IssueAction>(&parent)) return std::move(*fin);
    const auto vers = std::get<std::optional<std::int64_t>>(parent);
    auto deplace = objet == objet::branche
                       ? deplacer_rubrique(x.c, x.manga_id, e->id, vers, indice)
                       : appliquer_op_libre(x.c, x.manga_id, OpLibre(op_libre::DeplacerFiche{e->id, vers, indice}));
    if (!deplace) return refusee(message_erreur(deplace.error()).message);
    return reussie(fait(e->nom, ou, TRY(lien_element(x.c, x.manga_id, objet, e->id)), e->note));
  }
  const auto autres = autres_de_la_liste(objet);
  if (!autres) return pas_encore(x);
  std::vector<std::int64_t> liste;
  {
    // The block ends the life of the statement guard before the savepoint is opened and the rows
    // are rewritten.
    auto& st = x.c.preparer(*autres);
    const RemiseAZero raz(st);
    st.bind(1, x.manga_id);
    st.bind(2, e->id);
    while (st.executeStep()) liste.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  }
  // Without a position the element goes to the end. With three others A, B, C, position 2 gives
  // index 1 and the order A, element, B, C; position 9 is cut down to 3, the end.
  std::size_t index = liste.size();
  if (position)
    index = static_cast<std::size_t>(std::min<std::uint64_t>(*position == 0 ? 0 : *position - 1, liste.size()));
  liste.insert(liste.begin() + static_cast<std::ptrdiff_t>(index), e->id);
  // Opened before the first UPDATE and validated after the last one, so that the renumbering
  // counts as a single change.
  PointDeReprise reprise(x.c);
  const TableObjet& t = table_objet(objet);
  // Table and project condition are joined in as text from table_objet, while the values are
  // bound. The project id is the third value, available to the condition in t.projet. Ranks are
  // rewritten from 0 without gaps.
  const std::string sql =
      "UPDATE " + std::string(t.table) + " SET rang = ?1 WHERE id = ?2 AND " + std::string(t.projet);
  for (std::size_t i = 0; i < liste.size(); ++i)
    executer_avec(x.c, sql, static_cast<std::int64_t>(i), liste[i], x.manga_id);
  reprise.valider();
  return reussie(fait(e->nom, ou, TRY(lien_element(x.c, x.manga_id, objet, e->id)), e->note));
}

}  // namespace zarn::commandes
