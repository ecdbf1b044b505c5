/*
 * Turns the power state into lines of French prompt text. section_systemes_pouvoir writes the
 * heading and the vision, has systeme append the lines of each system, then adds the interactions
 * and alerts. Inside systeme, BlocLibre writes the tree of rubriques and fiches as one text, which
 * is cut by characters and then split into lines. The budget is applied last, over whole lines, so
 * what comes late in the list is dropped first. The helpers hold references and pointers into the
 * state, which must stay in place during the call.
 */
#include "types/pouvoir/prompt.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "types/casse.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr std::string_view COUPE = "(… la suite est coupée)";
// Caps the indent, not the tree: a rubrique at depth 40 is still written, with the 66 spaces of
// depth 33.
constexpr std::size_t PROFONDEUR_MAX = 33;
constexpr std::size_t BLOC_MAX = 1800;

// Indexed by the value of RelationPouvoirs, so the order must follow the enumeration: PasEncore is
// 3 and gives the fourth label.
constexpr std::array<std::string_view, 4> LIBELLES_RELATION{"un seul système (magie et pouvoir sont la même chose)",
                                                            "deux systèmes distincts", "plusieurs systèmes",
                                                            "pas encore décidé"};
constexpr std::array<std::string_view, 6> LIBELLES_NATURE{
    "magie", "discipline / technique qui s'entraîne", "don inné", "technologie / science", "pacte / pouvoir divin",
    "autre"};
constexpr std::array<std::string_view, 3> LIBELLES_DURETE{
    "dur (règles expliquées, le lecteur peut prévoir)", "doux (mystère, émerveillement : ne tranche pas les conflits)",
    "mélange (un cœur clair, un halo de mystère)"};
constexpr std::array<std::string_view, 5> LIBELLES_ACCES{"appris", "par un objet", "par un contrat", "par hérédité",
                                                         "inné"};
constexpr std::array<std::string_view, 6> LIBELLES_INTERACTION{"contre",          "amplifie", "est incompatible avec",
                                                               "se combine avec", "nourrit",  "n'a aucun effet sur"};

// Each row ties a key, a printed label and a member of Systeme, so the prompt and the lookup by
// key read the same field.
struct ChampProse {
  std::string_view cle;
  std::string_view libelle;
  std::string Systeme::*texte;
};
constexpr std::array<ChampProse, 9> PROSE{{{"resume", "Vision", &Systeme::resume},
                                           {"source", "Source", &Systeme::source},
                                           {"canal", "Canal", &Systeme::canal},
                                           {"effet", "Effet", &Systeme::effet},
                                           {"cout", "Coût", &Systeme::cout},
                                           {"limites", "Limites", &Systeme::limites},
                                           {"contre", "Ce qui le contre", &Systeme::contre},
                                           {"progression", "Progression", &Systeme::progression},
                                           {"impact", "Impact sur le monde", &Systeme::impact}}};

// The index is not checked: a value added to an enumeration needs a label at the same position in
// its table, and nothing fails to compile when it is missing.
template <class E, std::size_t N>
std::string_view libelle(const std::array<std::string_view, N>& libelles, E valeur) {
  return libelles[static_cast<std::size_t>(valeur)];
}

// Lines at each line feed, a carriage return that ends a line dropped; a final line feed adds
// no empty line.
std::vector<std::string_view> lignes(std::string_view texte) {
  // The views point into texte, which must outlive the list. For example "a\r\n\nb\n" gives "a",
  // an empty line and "b".
  std::vector<std::string_view> liste;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    auto fin = texte.find('\n', debut);
    if (fin == std::string_view::npos) fin = texte.size();
    auto ligne = texte.substr(debut, fin - debut);
    if (ligne.ends_with('\r')) ligne.remove_suffix(1);
    liste.push_back(ligne);
    debut = fin + 1;
  }
  return liste;
}

std::string nom_perso(const EtatPouvoir& e, std::int64_t id) {
  for (const auto& p : e.personnages)
    if (p.id == id) return p.nom;
  return "?";
}

std::string nom_systeme(const EtatPouvoir& e, std::int64_t id) {
  for (const auto& s : e.systemes)
    if (s.id == id) return s.nom;
  return "?";
}

// The lambda is compiled once for each alert type and keeps only the matching branch. A type added
// to the variant needs a branch here, or the lambda would end without returning its string.
std::string phrase_alerte(const Alerte& alerte) {
  using namespace alerte;
  const auto guillemets = [](const std::string& t) { return "« " + t + " »"; };
  return std::visit(
      [&](const auto& a) -> std::string {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, SansCout>) return guillemets(a.nom) + " ne coûte rien à personne";
        if constexpr (std::is_same_v<A, SansLimite>) return guillemets(a.nom) + " n'a aucune limite écrite";
        if constexpr (std::is_same_v<A, SansContre>) return "rien ne contre " + guillemets(a.nom);
        if constexpr (std::is_same_v<A, TechniqueGratuite>)
          return "la technique " + guillemets(a.nom) + " n'a ni coût ni limite";
        if constexpr (std::is_same_v<A, MonteeSansRaison>)
          return a.perso + " passe du palier " + std::to_string(a.de) + " au palier " + std::to_string(a.a) +
                 " sans raison écrite";
        if constexpr (std::is_same_v<A, AuDessusDuPalier>)
          return a.perso + " utilise " + guillemets(a.technique) + " (palier " + std::to_string(a.requis) +
                 ") mais n'atteint que le palier " + std::to_string(a.atteint);
        if constexpr (std::is_same_v<A, ContreUnInterdit>)
          return guillemets(a.technique) + " semble aller contre l'interdit " + guillemets(a.regle);
        if constexpr (std::is_same_v<A, ReglesContraires>)
          return "les règles " + guillemets(a.a) + " et " + guillemets(a.b) + " semblent dire le contraire";
        if constexpr (std::is_same_v<A, InteractionsContraires>)
          return guillemets(a.a) + " et " + guillemets(a.b) + " sont incompatibles ET s'amplifient (ou se combinent)";
        if constexpr (std::is_same_v<A, PremiereLoi>)
          return guillemets(a.nom) + " résout un conflit avant que le lecteur l'ait vue";
        if constexpr (std::is_same_v<A, DouxQuiDecide>)
          return guillemets(a.nom) + " tranche un conflit alors que le système est doux";
        if constexpr (std::is_same_v<A, TroisiemeLoi>)
          return guillemets(a.nom) + " a " + std::to_string(a.techniques) + " techniques et aucune règle";
      },
      alerte);
}

// The free-form block of one system, as one text before it is cut and split.
class BlocLibre {
 public:
  // Keeps references and pointers into the state, so the object must not outlive it. The two lists
  // come filtered to this system and sorted.
  BlocLibre(const EtatPouvoir& e, const Systeme& s) : e_(e), s_(s) {
    std::tie(rubriques_, niveaux_) = rubriques_et_niveaux(s.id, e.rubriques, e.niveaux);
  }

  // Appends to texte_ in a fixed order: levels, tree, loose fiches, field definitions. The text is
  // moved out at the end, so call it once for each object.
  std::string ecrire() {
    if (!niveaux_.empty()) {
      std::vector<std::string> noms;
      for (const auto* n : niveaux_) noms.push_back(n->nom);
      texte_ += "Rubriques de « " + s_.nom + " », du haut vers le bas : " + joindre(noms, " › ") + "\n";
    }
    // The walk starts at the rubriques without a parent and reaches the others through parent_id,
    // so one whose parent is not in this system's list is not written.
    for (const auto* r : rubriques_)
      if (!r->parent_id) rubrique(*r, 0);
    for (const auto& f : e_.fiches)
      if (f.systeme_id == s_.id && !f.rubrique_id) fiche(f, 0);
    std::vector<std::string> champs;
    for (const auto& c : e_.champs)
      if (c.systeme_id == s_.id) champs.push_back(c.nom + " (" + c.cle + ", " + std::string(cle(c.sorte)) + ")");
    if (!champs.empty()) texte_ += "Champs des fiches : " + joindre(champs, ", ") + "\n";
    return std::move(texte_);
  }

 private:
  // The level whose rang equals the depth gives the name. With levels at rangs 0 and 1, a rubrique
  // at depth 4 takes the name of the last level; with no level at all it is called "Rubrique".
  std::string_view nom_niveau(std::size_t profondeur) const {
    for (const auto* n : niveaux_)
      if (n->rang == profondeur) return n->nom;
    return niveaux_.empty() ? std::string_view("Rubrique") : std::string_view(niveaux_.back()->nom);
  }

  // Writes the rubrique's own line, then its fiches, then its children, each one step deeper. The
  // children come from the sorted list, so they keep the order by rang and id.
  void rubrique(const Rubrique& r, std::size_t profondeur) {
    profondeur = std::min(profondeur, PROFONDEUR_MAX);
    texte_ += std::string(2 * profondeur, ' ') + "- " + std::string(nom_niveau(profondeur)) + " « " + r.nom + " »";
    if (!que_des_blancs(r.regle)) texte_ += " — règle commune : " + std::string(retirer_blancs_unicode(r.regle));
    texte_ += '\n';
    for (const auto& f : e_.fiches)
      if (f.systeme_id == s_.id && f.rubrique_id == r.id) fiche(f, profondeur + 1);
    for (const auto* enfant : rubriques_)
      if (enfant->parent_id == r.id) rubrique(*enfant, profondeur + 1);
  }

  void fiche(const FichePouvoir& f, std::size_t profondeur) {
    texte_ += std::string(2 * profondeur, ' ') + "• pouvoir « " + f.nom + " »";
    if (f.porteurs.empty()) {
      texte_ += " — pouvoir libre (à personne)";
    } else {
      std::vector<std::string> noms;
      for (auto id : f.porteurs) noms.push_back(nom_perso(e_, id));
      texte_ += " — appartient à : " + joindre(noms, ", ");
    }
    // The stored value holds one ability to a line; blank lines are skipped and the rest is
    // joined, so "Vol\n\nSaut" becomes "Vol, Saut".
    if (auto c = f.valeurs.find("capacites"); c != f.valeurs.end()) {
      std::vector<std::string> capacites;
      for (auto ligne : lignes(c->second))
        if (!que_des_blancs(ligne)) capacites.emplace_back(retirer_blancs_unicode(ligne));
      if (!capacites.empty()) texte_ += " ; capacités : " + joindre(capacites, ", ");
    }
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> DETAILS{
        {{"effet", "fait"}, {"faiblesse", "faiblesse"}, {"cout", "coût"}}};
    for (const auto& [cle_valeur, etiquette] : DETAILS) {
      auto v = f.valeurs.find(std::string(cle_valeur));
      if (v != f.valeurs.end() && !que_des_blancs(v->second))
        texte_ += " ; " + std::string(etiquette) + " : " + nettoyer_champ(v->second, 160);
    }
    texte_ += '\n';
  }

  const EtatPouvoir& e_;
  const Systeme& s_;
  std::vector<const Rubrique*> rubriques_;
  std::vector<const NiveauRubrique*> niveaux_;
  std::string texte_;
};

void systeme(const EtatPouvoir& e, const Systeme& s, std::vector<std::string>& sortie) {
  std::string tete = "### " + s.nom + " (" + std::string(libelle(LIBELLES_NATURE, s.nature)) + ", " +
                     std::string(libelle(LIBELLES_DURETE, s.durete));
  if (!s.acces.empty()) {
    std::vector<std::string> acces;
    for (auto a : s.acces) acces.emplace_back(libelle(LIBELLES_ACCES, a));
    tete += ", accès : " + joindre(acces, ", ");
  }
  sortie.push_back(tete + ")");
  for (const auto& champ : PROSE) {
    const std::string& texte = s.*champ.texte;
    sortie.push_back(std::string(champ.libelle) +
                     " : " + (que_des_blancs(texte) ? std::string("(pas encore décidé)") : ligne_courte(texte, 220)));
  }
  if (!s.paliers.empty()) {
    std::vector<std::string> paliers;
    for (std::size_t i = 0; i < s.paliers.size(); ++i)
      paliers.push_back(std::to_string(i + 1) + " " + s.paliers[i].nom);
    sortie.push_back("Paliers : " + joindre(paliers, " › "));
  }
  std::vector<std::string> branches;
  for (const auto& b : e.branches)
    if (b.systeme_id == s.id) branches.push_back(b.nom);
  if (!branches.empty()) sortie.push_back("Branches : " + joindre(branches, ", "));
  std::size_t techniques = 0;
  for (const auto& t : e.techniques) {
    // Only the first 20 techniques of this system are written, in the order of the state; those of
    // other systems do not use up the count.
    if (t.systeme_id != s.id || techniques == 20) continue;
    ++techniques;
    std::string ligne =
        "- technique « " + t.nom + " » (palier " + std::to_string(t.palier) + ") : " + ligne_courte(t.effet, 100);
    if (!que_des_blancs(t.cout)) ligne += " ; coût : " + ligne_courte(t.cout, 60);
    sortie.push_back(std::move(ligne));
  }
  for (const auto& r : e.regles)
    if (r.systeme_id == s.id)
      sortie.push_back("- règle (" + std::string(cle(r.sorte)) + ") : " + ligne_courte(r.texte, 140));
  for (const auto& u : e.utilisateurs) {
    if (u.systeme_id != s.id) continue;
    // The highest tier starts from the initial one, so a user without montees shows the same
    // number twice; a start at 2 with montees to 5 and 3 shows 5.
    std::uint32_t max = u.palier;
    for (const auto& m : u.montees) max = std::max(max, m.palier);
    sortie.push_back("- utilisateur : " + nom_perso(e, u.fiche_id) + " (palier " + std::to_string(u.palier) +
                     " au début, " + std::to_string(max) + " au plus haut)");
  }
  // Levels and field definitions alone do not bring out the block; it takes a rubrique or a fiche
  // of this system.
  const bool libre =
      std::any_of(e.rubriques.begin(), e.rubriques.end(), [&](const Rubrique& r) { return r.systeme_id == s.id; }) ||
      std::any_of(e.fiches.begin(), e.fiches.end(), [&](const FichePouvoir& f) { return f.systeme_id == s.id; });
  if (!libre) return;
  std::string bloc = BlocLibre(e, s).ecrire();
  // The byte size is compared first because it costs nothing to read; 31 bytes cannot hold more
  // than 31 characters, so the limit is not missed. The cut can fall in the middle of a line.
  if (bloc.size() > 31 && utf8::nombre_caracteres(bloc) > BLOC_MAX)
    bloc = std::string(premiers_caracteres(bloc, BLOC_MAX - 1)) + "…";
  for (auto ligne : lignes(bloc)) sortie.emplace_back(ligne);
}

}  // namespace

// Trimming comes before the replacement, so only inner line feeds become spaces. With n at 100, a
// text of 150 characters gives 99 characters and "…", fewer if the cut ends on blanks.
std::string ligne_courte(std::string_view texte, std::size_t n) {
  std::string s(retirer_blancs_unicode(texte));
  std::replace(s.begin(), s.end(), '\n', ' ');
  if (s.size() <= 31 || utf8::nombre_caracteres(s) <= n) return s;
  // Must come before n - 1, which would wrap round to the largest size.
  if (n == 0) return {};
  // The end of the cut is trimmed; a blank start was trimmed already.
  return std::string(retirer_blancs_unicode(premiers_caracteres(s, n - 1))) + "…";
}

// An unknown key gives no value, while a known key with an empty field gives an empty view. The
// view points into s.
std::optional<std::string_view> texte_champ_systeme(const Systeme& s, std::string_view cle_champ) {
  for (const auto& champ : PROSE)
    if (champ.cle == cle_champ) return std::string_view(s.*champ.texte);
  return std::nullopt;
}

// The pointers lead into the two vectors passed in and hold only while those are neither changed
// nor destroyed.
std::pair<std::vector<const Rubrique*>, std::vector<const NiveauRubrique*>> rubriques_et_niveaux(
    std::int64_t systeme_id, const std::vector<Rubrique>& rubriques, const std::vector<NiveauRubrique>& niveaux) {
  std::vector<const Rubrique*> r;
  for (const auto& x : rubriques)
    if (x.systeme_id == systeme_id) r.push_back(&x);
  std::stable_sort(r.begin(), r.end(), [](const Rubrique* a, const Rubrique* b) {
    return std::pair(a->rang, a->id) < std::pair(b->rang, b->id);
  });
  std::vector<const NiveauRubrique*> n;
  for (const auto& x : niveaux)
    if (x.systeme_id == systeme_id) n.push_back(&x);
  // Of two levels with the same rang the one stored first stays first, and it is the one
  // nom_niveau picks.
  std::stable_sort(n.begin(), n.end(),
                   [](const NiveauRubrique* a, const NiveauRubrique* b) { return a->rang < b->rang; });
  return {std::move(r), std::move(n)};
}

std::vector<std::string> section_systemes_pouvoir(const EtatPouvoir& e, std::size_t budget) {
  const Vision& v = e.vision;
  // The section is left out only when there is no system and the vision says nothing;
  // interactions, alerts and fini do not count here.
  if (e.systemes.empty() && v.relation == RelationPouvoirs::PasEncore && que_des_blancs(v.role) &&
      que_des_blancs(v.ton) && que_des_blancs(v.theme))
    return {};
  std::vector<std::string> lignes_section;
  lignes_section.emplace_back("## Les systèmes de pouvoir (mode Système de pouvoir)");
  lignes_section.push_back("Magie et pouvoir : " + std::string(libelle(LIBELLES_RELATION, v.relation)) + ".");
  const std::array<std::pair<std::string_view, const std::string*>, 3> vision{
      {{"Rôle dans l'histoire : ", &v.role}, {"Sensation voulue : ", &v.ton}, {"Thème : ", &v.theme}}};
  for (const auto& [etiquette, texte] : vision)
    if (!que_des_blancs(*texte)) lignes_section.push_back(std::string(etiquette) + ligne_courte(*texte, 200));
  for (const auto& s : e.systemes) systeme(e, s, lignes_section);
  for (const auto& i : e.interactions) {
    std::string ligne = "Interaction : " + nom_systeme(e, i.de) + " " +
                        std::string(libelle(LIBELLES_INTERACTION, i.nature)) + " " + nom_systeme(e, i.vers);
    if (!que_des_blancs(i.note)) ligne += " (" + ligne_courte(i.note, 80) + ")";
    lignes_section.push_back(std::move(ligne));
  }
  if (!e.alertes.empty()) {
    lignes_section.emplace_back("Points à vérifier (à signaler doucement, jamais à imposer) :");
    for (std::size_t i = 0; i < std::min<std::size_t>(10, e.alertes.size()); ++i)
      lignes_section.push_back("- " + phrase_alerte(e.alertes[i]));
  }
  std::size_t total = 0;
  for (std::size_t i = 0; i < lignes_section.size(); ++i) {
    // Each line costs its characters plus one, as for a line break.
    total += utf8::nombre_caracteres(lignes_section[i]) + 1;
    // Reaching the budget exactly is allowed. With a budget of 10, lines of 4 and 5 characters add
    // up to 5 and then 11, so the second and those after it give way to COUPE, whose own length is
    // not counted.
    if (total > budget) {
      lignes_section.resize(i);
      lignes_section.emplace_back(COUPE);
      break;
    }
  }
  return lignes_section;
}

}  // namespace zarn
