/*
 * Turns an author's world into lines for the agent's context, within a budget counted in
 * characters. section_univers loads the world once, returns no line if it is empty, then hands the
 * lines to Lignes, which keeps the count and ends the sections at the first content line that does
 * not fit. The order of the calls is therefore the order of priority: answers, sheets, links,
 * eras, events, map. The points to check come last and are paid for from what the sections left,
 * with a count of their own.
 */
#include "serveur/memoire/univers.hpp"

#include <algorithm>

#include "serveur/univers/chargement.hpp"
#include "serveur/univers/incoherences.hpp"
#include "serveur/univers/questionnaire.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

using namespace univers;

constexpr std::string_view TITRE = "## L'univers (lore de l'auteur, à respecter)";
constexpr std::string_view TITRE_ERES = "Les ères du monde :";
constexpr std::string_view TITRE_CHRONOLOGIE = "Chronologie du monde :";
// The length of this text is written as a number at the end of section_univers, so a new wording
// needs a new number there.
constexpr std::string_view TITRE_POINTS = "Points à vérifier dans le lore (à signaler, jamais à corriger seul) :";
constexpr std::size_t POINTS_MAX = 8;

// Indexed by the number behind the sheet's genre, without a bounds check: the entries have to stay
// in the order of the enum, and a new genre needs its label here.
constexpr std::string_view LIBELLES_GENRE[] = {"région",
                                               "faction",
                                               "peuple / espèce",
                                               "culture",
                                               "religion / mythe",
                                               "langue",
                                               "économie / ressource",
                                               "technologie",
                                               "magie / système de pouvoir",
                                               "objet",
                                               "événement historique",
                                               "personnage lié au lore",
                                               "lieu"};
// Indexed by the nature of a link, under the same rule as the genres. Each entry has to read well
// between two names, as in « Ordre contrôle Port-Brume ».
constexpr std::string_view LIBELLES_NATURE[] = {"est allié de",   "est ennemi de", "est en guerre contre", "contrôle",
                                                "fait partie de", "vient de",      "commerce avec",        "vénère",
                                                "possède",        "est lié à"};

std::string an(std::int64_t a) { return std::to_string(a); }
std::string guillemets(std::string_view t) { return "« " + std::string(t) + " »"; }

// Does not look at fog or notes, so a map that holds nothing else gives no line and does not make
// the world count as filled.
bool carte_remplie(const carte_monde::CarteMonde& c) {
  return c.fond || c.image || !c.traits.empty() || !c.zones.empty() || !c.chemins.empty() || !c.reperes.empty() ||
         !c.etiquettes.empty() || !c.terrains.empty() || !c.tampons.empty();
}

// Gives each kind of point its sentence. std::visit needs a call for each alternative, so a new
// kind does not compile until it is handled here.
struct TexteIncoherence {
  std::string operator()(const SecretDevoile& i) const {
    return "le secret de " + guillemets(i.nom) + " semble déjà écrit dans l'histoire";
  }
  std::string operator()(const NomProche& i) const {
    return "l'histoire écrit " + guillemets(i.ecrit) + " : faute de frappe pour " + guillemets(i.nom) + " ?";
  }
  std::string operator()(const LienContradictoire& i) const {
    return i.noms[0] + " et " + i.noms[1] + " sont alliés et ennemis en même temps";
  }
  std::string operator()(const ControleReciproque& i) const {
    return i.noms[0] + " et " + i.noms[1] + " se contrôlent l'un l'autre";
  }
  std::string operator()(const Boucle& i) const {
    std::string noms;
    for (const auto& n : i.noms) noms += (noms.empty() ? "" : " → ") + n;
    return "boucle « fait partie de » : " + noms;
  }
  std::string operator()(const DeuxProprietaires& i) const {
    return guillemets(i.objet) + " est possédé par " + i.noms[0] + " et " + i.noms[1] + " en même temps";
  }
  std::string operator()(const Doublon& i) const { return "deux fiches s'appellent " + guillemets(i.nom); }
  std::string operator()(const EvenementDouble& i) const {
    return guillemets(i.titre) + " est daté en " + an(i.annees[0]) + " et en " + an(i.annees[1]);
  }
  std::string operator()(const EresChevauchees& i) const {
    return "les ères " + guillemets(i.noms[0]) + " et " + guillemets(i.noms[1]) + " se chevauchent";
  }
  std::string operator()(const HorsEre& i) const {
    return guillemets(i.titre) + " (an " + an(i.annee) + ") ne tombe dans aucune ère";
  }
  std::string operator()(const FinAvantDebut& i) const { return guillemets(i.titre) + " finit avant d'avoir commencé"; }
  std::string operator()(const AvantFondation& i) const {
    return guillemets(i.titre) + " (an " + an(i.annee) + ") touche " + guillemets(i.nom) + ", né ou fondé en " +
           an(i.fondation);
  }
  std::string operator()(const ApresMort& i) const {
    return guillemets(i.titre) + " (an " + an(i.annee) + ") touche " + guillemets(i.nom) + ", mort en " + an(i.mort);
  }
  std::string operator()(const HorsRegion& i) const {
    return guillemets(i.nom) + " fait partie de " + guillemets(i.region) + ", mais son repère est hors de cette région";
  }
  std::string operator()(const PlaceDeuxFois& i) const {
    return guillemets(i.nom) + " est posé deux fois sur la carte";
  }
};

// Headings that do not fit are skipped; the first content line that does not fit ends the
// sections.
struct Lignes {
  std::vector<std::string> lignes;
  std::size_t utilise = 0;
  std::size_t budget;
  // Never cleared once set: from then on headings and content are both refused, even a shorter
  // line that would fit, so no content is lost from the middle of the sections.
  bool plein = false;

  // The extra one is for the line break. Reaching the budget exactly is allowed.
  bool tient(std::string_view l) const { return utilise + utf8::nombre_caracteres(l) + 1 <= budget; }
  // Does not check the budget, so callers ask tient first. The cost is counted before the move,
  // after which l can no longer be relied on.
  void poser(std::string l) {
    utilise += utf8::nombre_caracteres(l) + 1;
    lignes.push_back(std::move(l));
  }
  // A heading can end up with nothing under it: with a budget of 30, « Les ères du monde : » costs
  // 20 and the 10 left are too few for an era.
  void titre(std::string_view l) {
    if (!plein && tient(l)) poser(std::string(l));
  }
  void contenu(std::string l) {
    if (plein) return;
    if (tient(l))
      poser(std::move(l));
    else
      plein = true;
  }
};

std::string ligne_fiche(const FicheLore& f) {
  std::string l = "- " + f.nom + " (" + std::string(LIBELLES_GENRE[static_cast<std::size_t>(f.genre)]) + ")";
  if (!que_des_blancs(f.resume)) l += " : " + texte_court(f.resume, 240);
  // Goes through the questions of the genre, not the stored fields. This fixes the order and
  // leaves out a field that the genre does not ask for, such as « but » on a place.
  for (const auto& q : questions_du_genre(f.genre)) {
    const auto it = f.champs.find(std::string(q.cle));
    if (it != f.champs.end() && !que_des_blancs(it->second))
      l += " | " + std::string(q.question) + " " + texte_court(it->second, 160);
  }
  if (!que_des_blancs(f.secret))
    l += " | SECRET de l'auteur, à ne pas dévoiler trop tôt : " + texte_court(f.secret, 200);
  return l;
}

std::string periode(const LienLore& l) {
  // The case with both years has to come first, or such a link would only say « depuis ». What is
  // tested is whether a year is present, not its value, so year 0 counts as a date.
  if (l.debut && l.fin) return " (de " + an(*l.debut) + " à " + an(*l.fin) + ")";
  if (l.debut) return " (depuis l'an " + an(*l.debut) + ")";
  if (l.fin) return " (jusqu'en " + an(*l.fin) + ")";
  return {};
}

std::string ligne_carte(const carte_monde::CarteMonde& c) {
  // These counts take in items without a name, while the lists below skip them, so « 2 région(s) »
  // may be followed by a single name.
  std::string l = "Carte du monde : " + std::to_string(c.zones.size()) + " région(s), " +
                  std::to_string(c.reperes.size()) + " repère(s), " + std::to_string(c.chemins.size()) + " chemin(s)";
  auto noms = [](const auto& liste) {
    std::string s;
    for (const auto& item : liste)
      if (!item.nom.empty()) s += (s.empty() ? "" : ", ") + item.nom;
    return s;
  };
  if (const auto regions = noms(c.zones); !regions.empty()) l += " ; régions : " + texte_court(regions, 300);
  if (const auto lieux = noms(c.reperes); !lieux.empty()) l += " ; lieux : " + texte_court(lieux, 300);
  return l;
}

}  // namespace

Resultat<std::vector<std::string>> section_univers(Connexion& c, std::int64_t manga_id, std::size_t budget) {
  const auto monde = TRY(charger_liens_eres_evenements(c, manga_id));
  const bool lore = !monde.fiches.empty() || !monde.eres.empty() || !monde.evenements.empty();
  const bool reponses =
      std::any_of(monde.monde.begin(), monde.monde.end(), [](const auto& r) { return !que_des_blancs(r.second); });
  // Has to come before the main heading, which would otherwise be returned for a world with
  // nothing in it.
  if (!lore && !reponses && !carte_remplie(monde.carte)) return std::vector<std::string>{};

  Lignes l{{}, 0, budget};
  l.titre(TITRE);
  // Walks the steps and not the stored answers, so the order is that of the questionnaire and
  // unknown keys are ignored. Keys count from 1: q = 0 in the step coeur reads coeur.1.
  for (const auto& etape : etapes_monde())
    for (std::size_t q = 0; q < 2; ++q) {
      const auto it = monde.monde.find(nom_numerote(etape.cle, q));
      if (it != monde.monde.end() && !que_des_blancs(it->second))
        l.contenu("- " + std::string(etape.questions[q]) + " " + texte_court(it->second, 200));
    }
  for (const auto& f : monde.fiches) l.contenu(ligne_fiche(f));
  // Points into monde.fiches, which must not change while this map is in use.
  std::unordered_map<std::int64_t, const FicheLore*> fiches;
  for (const auto& f : monde.fiches) fiches.emplace(f.id, &f);
  for (const auto& lien : monde.liens) {
    const auto de = fiches.find(lien.de), vers = fiches.find(lien.vers);
    // An end that is not among the sheets of this world has no name to print.
    if (de == fiches.end() || vers == fiches.end()) continue;
    l.contenu("- " + de->second->nom + " " + std::string(LIBELLES_NATURE[static_cast<std::size_t>(lien.nature)]) + " " +
              vers->second->nom + periode(lien));
  }
  if (!monde.eres.empty()) {
    l.titre(TITRE_ERES);
    // Sorted on a copy, because monde is const and goes on to incoherences_univers as it was
    // loaded. The stable sort keeps the loaded order for eras that start in the same year.
    auto eres = monde.eres;
    std::stable_sort(eres.begin(), eres.end(), [](const EreLore& a, const EreLore& b) { return a.debut < b.debut; });
    for (const auto& e : eres)
      l.contenu("- " + e.nom + " : de " + an(e.debut) + " à " + (e.fin ? an(*e.fin) : "aujourd'hui") + ". " +
                texte_court(e.resume, 160));
  }
  if (!monde.evenements.empty()) {
    auto evenements = monde.evenements;
    std::stable_sort(evenements.begin(), evenements.end(),
                     [](const EvenementLore& a, const EvenementLore& b) { return a.annee < b.annee; });
    l.titre(TITRE_CHRONOLOGIE);
    for (const auto& e : evenements) {
      std::string ligne = "- an " + an(e.annee) + " : " + texte_court(e.titre, 160);
      if (!que_des_blancs(e.recit)) ligne += " | on raconte : " + texte_court(e.recit, 160);
      if (!que_des_blancs(e.verite)) ligne += " | VÉRITÉ secrète de l'auteur : " + texte_court(e.verite, 160);
      l.contenu(std::move(ligne));
    }
  }
  if (carte_remplie(monde.carte)) l.contenu(ligne_carte(monde.carte));

  // Answers or a map alone raise no points, and the words of the story are then not loaded.
  if (lore) {
    const auto points = incoherences_univers(monde, TRY(mots_histoire(c, manga_id)));
    // The count is unsigned and would wrap below zero, hence the test before the subtraction.
    std::size_t reste = budget > l.utilise ? budget - l.utilise : 0;
    if (!points.empty() && reste > 80) {
      // Goes straight into lignes, past plein: the points can still follow sections that were cut
      // short, as long as more than 80 characters are left.
      l.lignes.emplace_back(TITRE_POINTS);
      // The 69 characters of TITRE_POINTS plus its line break. At least 81 were left, so this
      // cannot wrap.
      reste -= 70;
      for (std::size_t i = 0; i < points.size() && i < POINTS_MAX; ++i) {
        auto ligne = "- " + std::visit(TexteIncoherence{}, points[i]);
        const auto cout = utf8::nombre_caracteres(ligne) + 1;
        // Stops at the first point that is too long and does not try shorter ones, so the points
        // kept are the first in the list.
        if (cout > reste) break;
        reste -= cout;
        l.lignes.push_back(std::move(ligne));
      }
    }
  }
  // Without the move, returning a member of l would copy the lines.
  return std::move(l.lignes);
}

}  // namespace zarn
