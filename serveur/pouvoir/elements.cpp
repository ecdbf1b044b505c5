/*
 * Writes one branch, technique, user or rule after checking it against the manga's whole loaded
 * state. The request is a variant: its kind picks the cleaning overload, the SQL statements and
 * the list in which the stored version is looked up. Control goes from loading to the system
 * check, the version check, the cleaning and the write, all under one savepoint that is validated
 * last. The cleaning works on a copy, so the caller's request is left as it was.
 */
#include "serveur/pouvoir/elements.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "serveur/communs/version_lue.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t TEXTE_MAX = 4000;
constexpr std::uint32_t PALIER_MAX = 10;
constexpr std::size_t MONTEES_MAX = 20;

// Looks for the pair of system and character, which may be added only once.
constexpr const char* SQL_UTILISATEUR_EXISTE =
    "SELECT 1 FROM pouvoir_utilisateur WHERE systeme_id = ?1 AND fiche_id = ?2";
constexpr const char* SQL_AJOUT_UTILISATEUR =
    "INSERT INTO pouvoir_utilisateur (systeme_id, fiche_id, donnees) VALUES (?1, ?2, ?3)";

// The statements of each kind's table; the table name is part of the constant text.
struct SqlElement {
  // Every modifier binds text, id, system and every non-null ajouter binds system, text. Keep
  // those orders in a new kind: the write code binds by position without looking at the kind.
  const char* modifier;
  const char* ajouter;
};
constexpr SqlElement SQL_BRANCHE{"UPDATE pouvoir_branche SET donnees = ?1 WHERE id = ?2 AND systeme_id = ?3",
                                 "INSERT INTO pouvoir_branche (systeme_id, donnees) VALUES (?1, ?2)"};
constexpr SqlElement SQL_TECHNIQUE{"UPDATE pouvoir_technique SET donnees = ?1 WHERE id = ?2 AND systeme_id = ?3",
                                   "INSERT INTO pouvoir_technique (systeme_id, donnees) VALUES (?1, ?2)"};
// No insert here: a user's row also has a fiche_id column, so it goes through its own three-value
// statement.
constexpr SqlElement SQL_UTILISATEUR{"UPDATE pouvoir_utilisateur SET donnees = ?1 WHERE id = ?2 AND systeme_id = ?3",
                                     nullptr};
constexpr SqlElement SQL_REGLE{"UPDATE pouvoir_regle SET donnees = ?1 WHERE id = ?2 AND systeme_id = ?3",
                               "INSERT INTO pouvoir_regle (systeme_id, donnees) VALUES (?1, ?2)"};

template <class T>
std::size_t compter(const std::vector<T>& liste, std::int64_t systeme_id) {
  return static_cast<std::size_t>(
      std::count_if(liste.begin(), liste.end(), [&](const T& e) { return e.systeme_id == systeme_id; }));
}

template <class T>
bool du_systeme(const std::vector<T>& liste, std::int64_t id, std::int64_t systeme_id) {
  // Both ids must match, so an element of another system in the same manga does not count.
  return std::any_of(liste.begin(), liste.end(), [&](const T& e) { return e.id == id && e.systeme_id == systeme_id; });
}

// The id kept only when the state holds it (a chapter of the manga, a branch of the system...).
void garder_si(std::optional<std::int64_t>& id, bool connu) {
  // An unknown id becomes empty instead of failing the whole request.
  if (!connu) id.reset();
}

bool chapitre_connu(const EtatPouvoir& e, const std::optional<std::int64_t>& id) {
  return id &&
         std::any_of(e.chapitres.begin(), e.chapitres.end(), [&](const ChapitrePouvoir& c) { return c.id == *id; });
}

bool branche_connue(const EtatPouvoir& e, const std::optional<std::int64_t>& id, std::int64_t systeme_id) {
  return id && du_systeme(e.branches, *id, systeme_id);
}

// Each kind's checks and cleaning, on a copy of the request.
Resultat<void> nettoyer(const EtatPouvoir& e, Branche& b) {
  // The limit concerns creation only, so a system already holding 12 branches can still have them
  // edited; a thirteenth is refused.
  if (b.id == 0 && compter(e.branches, b.systeme_id) >= BRANCHES_MAX)
    return Echec(Erreur::refuse(std::to_string(BRANCHES_MAX) + " branches au plus : regroupe-les en familles."));
  b.nom = TRY(nom_requis_pouvoir(b.nom, "ta branche"));
  b.description = nettoyer_champ(b.description, TEXTE_MAX);
  return {};
}

Resultat<void> nettoyer(const EtatPouvoir& e, Technique& t) {
  if (t.id == 0 && compter(e.techniques, t.systeme_id) >= TECHNIQUES_MAX)
    return Echec(Erreur::refuse("Ce système a déjà beaucoup de techniques : creuse celles qui existent."));
  t.nom = TRY(nom_requis_pouvoir(t.nom, "ta technique"));
  garder_si(t.branche_id, branche_connue(e, t.branche_id, t.systeme_id));
  t.effet = nettoyer_champ(t.effet, TEXTE_MAX);
  t.cout = nettoyer_champ(t.cout, TEXTE_MAX);
  t.limite = nettoyer_champ(t.limite, TEXTE_MAX);
  // A tier above the maximum is lowered and not refused: 14 is stored as 10.
  t.palier = std::min(t.palier, PALIER_MAX);
  garder_si(t.vue_au, chapitre_connu(e, t.vue_au));
  garder_si(t.decide_au, chapitre_connu(e, t.decide_au));
  return {};
}

Resultat<void> nettoyer(const EtatPouvoir& e, Utilisateur& u) {
  // Unlike the optional ids, which are dropped when unknown, the character is what the row is
  // about, so an unknown one refuses the request.
  const bool personnage = std::any_of(e.personnages.begin(), e.personnages.end(),
                                      [&](const PersoPouvoir& p) { return p.id == u.fiche_id; });
  if (!personnage) return Echec(Erreur::refuse("Choisis un personnage de ton manga (une fiche personnage)."));
  garder_si(u.branche_id, branche_connue(e, u.branche_id, u.systeme_id));
  u.palier = std::min(u.palier, PALIER_MAX);
  // Keeps the first twenty rises in the order sent and drops the rest, before the loop spends time
  // cleaning them.
  if (u.montees.size() > MONTEES_MAX) u.montees.resize(MONTEES_MAX);
  for (auto& m : u.montees) {
    garder_si(m.chapitre, chapitre_connu(e, m.chapitre));
    m.raison = nettoyer_champ(m.raison, TEXTE_MAX);
    m.palier = std::min(m.palier, PALIER_MAX);
  }
  // Techniques that are not in this system are removed from the list; the others keep their order.
  std::erase_if(u.techniques, [&](std::int64_t id) { return !du_systeme(e.techniques, id, u.systeme_id); });
  return {};
}

Resultat<void> nettoyer(const EtatPouvoir&, Regle& r) {
  r.texte = nettoyer_champ(r.texte, TEXTE_MAX);
  // Tested after the cleaning, so a text that the cleaning empties is refused too.
  if (r.texte.empty()) return Echec(Erreur::refuse("Écris ta règle en quelques mots."));
  return {};
}

const SqlElement& sql_de(const Element& element) {
  // The numbers are positions in the Element variant: branch, technique, user, then rule as the
  // default. Reordering the variant, or adding a kind without a case here and in the version
  // check, would send an element to the wrong table.
  switch (element.index()) {
    case 0: return SQL_BRANCHE;
    case 1: return SQL_TECHNIQUE;
    case 2: return SQL_UTILISATEUR;
    default: return SQL_REGLE;
  }
}

Resultat<void> enregistrer(Connexion& c, const Element& element, std::int64_t id, std::int64_t systeme_id) {
  const std::string donnees = donnees_element(element);
  const SqlElement& sql = sql_de(element);
  // A non-zero id only ever updates; it never falls back to an insert when the row is missing.
  if (id != 0) {
    auto& st = c.preparer(sql.modifier);
    st.bind(1, donnees);
    st.bind(2, id);
    st.bind(3, systeme_id);
    // An element never moves between systems: another system's id changes nothing.
    if (st.exec() == 0) return Echec(Erreur::introuvable());
    return {};
  }
  // Creating a user is the one insert with a duplicate check first, which turns a second row for
  // the same character into a sentence the author can read.
  if (const auto* u = std::get_if<Utilisateur>(&element)) {
    auto& existe = c.preparer(SQL_UTILISATEUR_EXISTE);
    const RemiseAZero raz_existe(existe);
    existe.bind(1, systeme_id);
    existe.bind(2, u->fiche_id);
    if (existe.executeStep()) return Echec(Erreur::refuse("Ce personnage utilise déjà ce système."));
    auto& st = c.preparer(SQL_AJOUT_UTILISATEUR);
    st.bind(1, systeme_id);
    st.bind(2, u->fiche_id);
    st.bind(3, donnees);
    st.exec();
    return {};
  }
  auto& st = c.preparer(sql.ajouter);
  st.bind(1, systeme_id);
  st.bind(2, donnees);
  st.exec();
  return {};
}

// The stored element of the request's kind and id, when the state holds it.
template <class T>
Resultat<void> meme_version(const std::vector<T>& stockes, std::int64_t id, const std::optional<std::string>& version) {
  const auto e = std::find_if(stockes.begin(), stockes.end(), [&](const T& x) { return x.id == id; });
  // Reached when the id is not in the loaded list of that kind, for example because the element
  // has been deleted since it was read.
  if (e == stockes.end()) return Echec(Erreur::introuvable());
  return verifier_version_de(version, *e);
}

Resultat<void> verifier_version_element(const EtatPouvoir& e, const Element& element, std::int64_t id,
                                        const std::optional<std::string>& version) {
  // Nothing to compare for a creation, or for a caller that gave no version; such a change
  // overwrites whatever is stored.
  if (!version || id == 0) return {};
  switch (element.index()) {
    case 0: return meme_version(e.branches, id, version);
    case 1: return meme_version(e.techniques, id, version);
    case 2: return meme_version(e.utilisateurs, id, version);
    default: return meme_version(e.regles, id, version);
  }
}

}  // namespace

Resultat<void> poser_element_pouvoir(Connexion& c, std::int64_t manga_id, const Element& demande,
                                     const std::optional<std::string>& version) {
  PointDeReprise reprise(c);
  // Loaded under the savepoint, so the checks and the write work from the same state. A missing
  // manga already fails here.
  const EtatPouvoir avant = TRY(charger_etat_pouvoir(c, manga_id));
  Element element = demande;
  // Taken before the cleaning, which changes neither of them.
  const auto [id, systeme_id] = std::visit([](const auto& e) { return std::pair(e.id, e.systeme_id); }, element);
  const bool connu =
      std::any_of(avant.systemes.begin(), avant.systemes.end(), [&](const Systeme& s) { return s.id == systeme_id; });
  // The state holds this manga's systems only, so a system of another manga is reported as not
  // found and the request goes no further.
  if (!connu) return Echec(Erreur::introuvable());
  // Comes before the cleaning, so an outdated edit is reported as such and not as a limit or a bad
  // name.
  TRY(verifier_version_element(avant, element, id, version));
  TRY(std::visit([&](auto& e) { return nettoyer(avant, e); }, element));
  TRY(enregistrer(c, element, id, systeme_id));
  reprise.valider();
  return {};
}

Resultat<EtatPouvoir> ecrire_element_pouvoir(Connexion& c, std::int64_t manga_id, const Element& demande,
                                             const std::optional<std::string>& version) {
  // The state is loaded again after the write, because the one used for the checks no longer
  // matches what is stored.
  TRY(poser_element_pouvoir(c, manga_id, demande, version));
  return charger_etat_pouvoir(c, manga_id);
}

}  // namespace zarn
