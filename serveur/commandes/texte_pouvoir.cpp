/*
 * Lists a manga's power systems as indented text, turns colour words into hex codes, and finds,
 * reads and sets the emblem of a system, branch or power. The emblem functions form a chain:
 * trouver_porteur_embleme turns the author's words into a PorteurEmbleme, whose kind and id then
 * tell lire_embleme_element and poser_embleme where to look. Those two work on an EtatPouvoir
 * supplied by the caller, while the listing loads its own. Changes are written through the
 * operations of the power modules rather than by SQL here.
 */
#include "serveur/commandes/texte_pouvoir.hpp"

#include <array>

#include "serveur/commandes/elements.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/systemes.hpp"
#include "serveur/pouvoir_libre/appliquer.hpp"
#include "types/commandes/objets.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

constexpr std::size_t TEXTE_MAX = 2000;

// The word is compared with folded text, so it must be written here already folded, in lower case.
struct CouleurNommee {
  std::string_view mot;
  std::string_view code;
};
// Keep the size equal to the number of rows: with fewer rows the spare entries would have an empty
// word, and an empty text would match them and return an empty code.
constexpr std::array<CouleurNommee, 24> COULEURS{{
    {"or", "#e0a030"},     {"gold", "#e0a030"},  {"ambre", "#e0a030"},  {"amber", "#e0a030"},  {"rose", "#e05f9c"},
    {"pink", "#e05f9c"},   {"gris", "#7f8c8d"},  {"grey", "#7f8c8d"},   {"gray", "#7f8c8d"},   {"blanc", "#f4f1ea"},
    {"white", "#f4f1ea"},  {"noir", "#1b1b1b"},  {"black", "#1b1b1b"},  {"violet", "#8e44ad"}, {"purple", "#8e44ad"},
    {"orange", "#e67e22"}, {"jaune", "#e8c228"}, {"yellow", "#e8c228"}, {"vert", "#2e9e5b"},   {"green", "#2e9e5b"},
    {"bleu", "#2f6fd6"},   {"blue", "#2f6fd6"},  {"rouge", "#d23c2c"},  {"red", "#d23c2c"},
}};

bool hexadecimal(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool embleme_marque(const Embleme& e) { return !e.symbole.empty() || !e.image.empty(); }

// The result starts with a space so that it can be appended straight after a power's id, as in " à
// Rin, Kai"; without holders it is empty. One name that cannot be read fails the whole call.
Resultat<std::string> porteurs_de(const FichePouvoir& f, Connexion& c) {
  std::string noms;
  for (std::size_t i = 0; i < f.porteurs.size(); ++i) noms += (i ? ", " : "") + TRY(nom_fiche(c, f.porteurs[i]));
  return noms.empty() ? std::string() : " à " + noms;
}

// Expects plie to be folded already and takes the first element whose folded label equals it. A
// refusal with a phrase means the listing failed; one with an empty phrase only means no match,
// and the caller relies on that difference to go on searching.
RechercheElement exact_parmi(Connexion& c, std::int64_t manga_id, std::uint8_t objet, const std::string& plie) {
  auto liste = lister_elements(c, manga_id, objet);
  if (!liste) return RefusElement{message_erreur(liste.error()).message};
  for (const LigneElement& e : *liste)
    if (plier_texte(e.libelle) == plie) return ElementTrouve{e.libelle, std::nullopt, e.id};
  return RefusElement{};
}

}  // namespace

// Writes the branches directly under parent, calling itself for each one's children; nullopt
// starts from the top-level branches.
Resultat<void> ecrire_arbre_branches(std::string& texte, const EtatPouvoir& etat, std::optional<std::int64_t> parent,
                                     std::int64_t systeme_id, std::size_t profondeur, Connexion& c) {
  // Two spaces per level: at depth 1 a branch is indented by two and its powers by four, level
  // with its sub-branches.
  const std::string retrait(2 * profondeur, ' ');
  const std::string retrait_pouvoir(2 * (profondeur + 1), ' ');
  for (const Rubrique& r : etat.rubriques) {
    if (r.systeme_id != systeme_id || r.parent_id != parent) continue;
    texte += retrait + "› branche « " + r.nom + " » (#" + std::to_string(r.id) + ")" +
             (embleme_marque(r.embleme) ? " \u25c6" : "") + "\n";
    // Sub-branches come before the branch's own powers, so a power listed after a nested branch
    // belongs to the level its indentation shows.
    TRY(ecrire_arbre_branches(texte, etat, r.id, systeme_id, profondeur + 1, c));
    for (const FichePouvoir& f : etat.fiches)
      if (f.rubrique_id == r.id)
        texte += retrait_pouvoir + "• pouvoir « " + f.nom + " » (#" + std::to_string(f.id) + ")" +
                 TRY(porteurs_de(f, c)) + "\n";
  }
  return {};
}

// systeme_id counts only when un_seul is true. An id that matches no system gives the same
// sentence as a manga without systems.
Resultat<std::string> texte_systemes_pouvoir(Connexion& c, std::int64_t manga_id, bool un_seul,
                                             std::int64_t systeme_id) {
  const EtatPouvoir etat = TRY(charger_etat_pouvoir(c, manga_id));
  std::string texte;
  for (const Systeme& s : etat.systemes) {
    if (un_seul && s.id != systeme_id) continue;
    texte += "Système « " + s.nom + " » (#" + std::to_string(s.id) + ")\n";
    std::string champs;
    // The listing covers the fields of the whole manga, so they are filtered by their parent
    // system.
    for (const LigneElement& ch : TRY(lister_elements(c, manga_id, objet::champ)))
      if (ch.parent == s.id) champs += (champs.empty() ? "" : ", ") + ch.libelle;
    if (!champs.empty()) texte += "  champs des fiches : " + champs + "\n";
    TRY(ecrire_arbre_branches(texte, etat, std::nullopt, s.id, 1, c));
    // Powers without a branch are not reached by the tree above and would be missing from the text
    // without this pass.
    for (const FichePouvoir& f : etat.fiches)
      if (f.systeme_id == s.id && !f.rubrique_id)
        texte += "  • pouvoir libre « " + f.nom + " » (#" + std::to_string(f.id) + ")\n";
  }
  if (texte.empty()) texte = "(aucun système de pouvoir)\n";
  return couper_texte(texte, TEXTE_MAX);
}

// Accepts "#" followed by six hex digits, returned with its case unchanged, or one word of the
// table: " Rouge " gives "#d23c2c". The short form "#fff" is not seven characters long, so it is
// looked up as a word and gives nullopt.
std::optional<std::string> couleur_depuis_nom(std::string_view texte) {
  const std::string_view t = rogner(texte);
  if (t.starts_with('#') && t.size() == 7) {
    for (char ch : t.substr(1))
      if (!hexadecimal(ch)) return std::nullopt;
    return std::string(t);
  }
  const std::string plie = plier_texte(t);
  for (const CouleurNommee& c : COULEURS)
    if (c.mot == plie) return std::string(c.code);
  return std::nullopt;
}

// Looks for an exact name among all three kinds before accepting any approximate one, so that a
// system named in full is not lost to a branch that merely resembles it.
RecherchePorteur trouver_porteur_embleme(Connexion& c, std::int64_t manga_id, std::string_view reference,
                                         const LieuVu& vu) {
  const std::string plie = plier_texte(reference);
  // The order settles ties: a branch and a power with the same name give the branch.
  for (std::uint8_t objet : {objet::branche, objet::pouvoir, objet::systeme}) {
    RechercheElement r = exact_parmi(c, manga_id, objet, plie);
    if (auto* e = std::get_if<ElementTrouve>(&r)) return PorteurEmbleme{objet, e->id, e->nom};
    // Stops on a failed listing; an empty phrase means no match, and the next kind is tried.
    if (auto* refus = std::get_if<RefusElement>(&r); refus && !refus->phrase.empty()) return *refus;
  }
  const json::Json sans_arguments;
  RechercheElement r = trouver_element(c, manga_id, objet::branche, reference, vu, sans_arguments, "cible");
  std::uint8_t objet = objet::branche;
  // Anything short of a found branch, even a question between several branches, is replaced by the
  // result of the power search. Systems are not tried here, so they can be reached only by their
  // exact name.
  if (!std::holds_alternative<ElementTrouve>(r)) {
    r = trouver_element(c, manga_id, objet::pouvoir, reference, vu, sans_arguments, "cible");
    objet = objet::pouvoir;
  }
  if (auto* e = std::get_if<ElementTrouve>(&r)) return PorteurEmbleme{objet, e->id, e->nom};
  if (auto* q = std::get_if<QuestionChoix>(&r)) return std::move(*q);
  return std::get<RefusElement>(std::move(r));
}

// Reads from the given state, not the database. A kind other than system or branch is looked up
// among the powers, and an id absent from the state gives introuvable.
Resultat<Embleme> lire_embleme_element(const EtatPouvoir& etat, const PorteurEmbleme& p) {
  if (p.objet == objet::systeme) {
    for (const Systeme& s : etat.systemes)
      if (s.id == p.id) return s.embleme;
  } else if (p.objet == objet::branche) {
    for (const Rubrique& r : etat.rubriques)
      if (r.id == p.id) return r.embleme;
  } else {
    for (const FichePouvoir& f : etat.fiches)
      if (f.id == p.id) return f.embleme;
  }
  return Echec(Erreur::introuvable());
}

// Branches and powers are changed by an operation that carries only the id and the new emblem. A
// system is handed over whole, as a copy taken from etat, so etat should be freshly loaded: its
// other values are passed along with the emblem.
Resultat<void> poser_embleme(Connexion& c, std::int64_t manga_id, const EtatPouvoir& etat,
                             const PorteurEmbleme& porteur, const Embleme& embleme) {
  if (porteur.objet == objet::branche)
    return appliquer_op_libre(c, manga_id, OpLibre(op_libre::ChangerRubrique{porteur.id, {}, {}, embleme}));
  if (porteur.objet == objet::pouvoir) {
    op_libre::ChangerFiche op;
    op.id = porteur.id;
    op.embleme = embleme;
    return appliquer_op_libre(c, manga_id, OpLibre(std::move(op)));
  }
  for (const Systeme& s : etat.systemes)
    if (s.id == porteur.id) {
      // The state is const and its system must stay untouched, so the emblem is changed on a
      // clone.
      Systeme copie = cloner_systeme(s);
      copie.embleme = embleme;
      TRY(poser_systeme(c, manga_id, s.id, copie));
      return {};
    }
  return Echec(Erreur::introuvable());
}

}  // namespace zarn::commandes
