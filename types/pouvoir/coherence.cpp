/*
 * Looks for contradictions and gaps in the state of the power systems and returns them as a list
 * of alerts. Each system is checked in turn for its missing texts, its techniques, its rules and
 * its users, and the interactions between systems come last. The text checks share one path: the
 * text is folded to plain lower-case words, the words are cut to stems, the stems become numbers,
 * and two texts are compared by how many numbers they share. They compare words and not meaning,
 * so an alert is a hint and its thresholds decide how readily it appears.
 */
#include "types/pouvoir/coherence.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "types/accents.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

// Entries are in folded form, without accents or apostrophes, because they are compared after
// folding. That is why "n" stands alone: "n'est" becomes the two words "n" and "est".
constexpr std::array<std::string_view, 14> MOTS_NEGATION{"n",      "ne",       "no",       "pas",       "not",
                                                         "sans",   "aucun",    "never",    "jamais",    "aucune",
                                                         "cannot", "personne", "interdit", "impossible"};

constexpr std::array<std::string_view, 40> MOTS_VIDES{
    "les",  "des",   "une",  "est",  "sont", "peut",  "peuvent", "pour",  "dans",  "avec",
    "par",  "sur",   "que",  "qui",  "son",  "ses",   "leur",    "leurs", "aux",   "the",
    "and",  "can",   "with", "tout", "tous", "toute", "faire",   "fait",  "etre",  "avoir",
    "plus", "moins", "elle", "lui",  "ils",  "elles", "cette",   "celui", "quand", "comme"};

// The folded words a check skips, looked up once per word.
bool mot_ecarte(std::string_view mot) {
  // Built on first use and kept. The set holds views, which stay valid because they point at
  // string literals.
  static const std::unordered_set<std::string_view> ECARTES = [] {
    std::unordered_set<std::string_view> t(MOTS_VIDES.begin(), MOTS_VIDES.end());
    t.insert(MOTS_NEGATION.begin(), MOTS_NEGATION.end());
    return t;
  }();
  return ECARTES.contains(mot);
}

bool negation(std::string_view mot) {
  return std::find(MOTS_NEGATION.begin(), MOTS_NEGATION.end(), mot) != MOTS_NEGATION.end();
}

// The alerts compare stems of five characters: ß becomes one s and æ œ stay, so that a letter
// stays a letter and a stem its length.
char32_t lettre_pliee(char32_t c) {
  if (c == U'ß') return U's';
  // A zero result is taken as "no replacement", and the character is kept as it is.
  const char32_t l = sans_accent_parmi(c, ACCENTS_COURANTS);
  return l ? l : c;
}

// The folded text's words (runs of letters and digits).
std::vector<std::string_view> mots(const std::string& plie) {
  // The words are views into the folded text, so the caller must keep that string in a variable
  // for as long as it uses the list; a temporary would leave them dangling.
  std::vector<std::string_view> liste;
  std::size_t i = 0;
  while (i < plie.size()) {
    while (i < plie.size() && plie[i] == ' ') ++i;
    const std::size_t debut = i;
    while (i < plie.size() && plie[i] != ' ') ++i;
    if (i > debut) liste.emplace_back(plie.data() + debut, i - debut);
  }
  return liste;
}

// The stem of a folded word (its first five characters), nothing for a word too short or skipped.
std::optional<std::string_view> racine(std::string_view mot) {
  // fin counts bytes while caracteres counts characters, so the cut never falls inside a
  // multi-byte letter. "flamme" and "flammes" both give "flamm", "mort" stays whole, and "feu" is
  // too short to give a stem.
  std::size_t fin = 0, caracteres = 0;
  while (fin < mot.size() && caracteres < 5) {
    if (static_cast<unsigned char>(mot[fin]) < 0x80)
      ++fin;  // most folded letters, without a call
    else
      utf8::suivant(mot, fin);
    ++caracteres;
  }
  // The skip list is tested on the whole word, not on its stem: "personne" is dropped, but
  // "personnage" still gives "perso".
  if (caracteres < 4 || mot_ecarte(mot)) return std::nullopt;
  return mot.substr(0, fin);
}

// Together with std::equal_to<>, is_transparent lets the map of stems be searched with a view,
// without building a string for each word.
struct HachageTexte {
  using is_transparent = void;
  std::size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
};

// Stems as numbers given by the check (same number, same stem), sorted: the comparisons of
// techniques with prohibitions and of rules between them are then integer merges.
using Racines = std::vector<std::uint32_t>;

// Both lists must be sorted and free of duplicates, as racines() leaves them; otherwise the single
// forward pass would miss or overcount matches. For 1, 4, 7 and 4, 7, 9 it steps over the 1, then
// counts 4 and 7 and returns 2.
std::size_t communs(const Racines& a, const Racines& b) {
  std::size_t n = 0;
  for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
    if (*i < *j)
      ++i;
    else if (*j < *i)
      ++j;
    else {
      ++n;
      ++i;
      ++j;
    }
  }
  return n;
}

// A rule with what the checks compare of it, computed once.
struct RegleLue {
  // Points into the state being checked, which must outlive this record.
  const Regle* regle;
  Racines mots;
  bool negative;
};

// The state of one run over one EtatPouvoir. It keeps a reference to the state and pointers to
// names inside it, so the state must neither change nor disappear meanwhile. Stem numbers are
// shared by all systems of the run and mean nothing outside it.
class Verification {
 public:
  explicit Verification(const EtatPouvoir& e) : e_(e) {
    for (const auto& c : e.chapitres) numeros_.try_emplace(c.id, c.numero);
    for (const auto& p : e.personnages) persos_.try_emplace(p.id, &p.nom);
  }

  std::vector<Alerte> calculer() {
    for (const auto& s : e_.systemes) systeme(s);
    interactions();
    // A member is not moved implicitly on return, hence the explicit move. It empties the list, so
    // an object serves for a single call.
    return std::move(alertes_);
  }

 private:
  void systeme(const Systeme& s) {
    std::vector<const Technique*> techniques;
    for (const auto& t : e_.techniques)
      if (t.systeme_id == s.id) techniques.push_back(&t);
    std::vector<RegleLue> regles;
    // Stems and negation are worked out once per rule here, since the rule is then compared with
    // every technique and with the other rules of the system.
    for (const auto& r : e_.regles)
      if (r.systeme_id == s.id) regles.push_back({&r, racines(r.texte), contient_negation(r.texte)});

    // A system with a blank effect and no technique is left alone. In the tests below, all_of is
    // true on an empty list, so a system with an effect but no technique is judged on its own
    // texts; otherwise a single technique with a cost or a limit is enough to silence the matching
    // alert.
    if (!que_des_blancs(s.effet) || !techniques.empty()) {
      const auto aucun = [&](auto champ) {
        return std::all_of(techniques.begin(), techniques.end(),
                           [&](const Technique* t) { return que_des_blancs(t->*champ); });
      };
      if (que_des_blancs(s.cout) && aucun(&Technique::cout)) alertes_.push_back(alerte::SansCout{s.id, s.nom});
      if (que_des_blancs(s.limites) && aucun(&Technique::limite)) alertes_.push_back(alerte::SansLimite{s.id, s.nom});
      if (s.durete != Durete::Douce && que_des_blancs(s.contre)) alertes_.push_back(alerte::SansContre{s.id, s.nom});
    }
    for (const Technique* t : techniques) technique(s, *t, regles);
    regles_contraires(s, regles);
    if (techniques.size() >= 10 && regles.empty())
      alertes_.push_back(alerte::TroisiemeLoi{s.id, s.nom, techniques.size()});
    for (const auto& u : e_.utilisateurs)
      if (u.systeme_id == s.id) utilisateur(s, u, techniques);
  }

  void technique(const Systeme& s, const Technique& t, const std::vector<RegleLue>& regles) {
    // The cost may be given by the system or by the technique, but only the technique's own limit
    // counts here, not the system's.
    if (s.durete == Durete::Dure && que_des_blancs(s.cout) && que_des_blancs(t.cout) && que_des_blancs(t.limite))
      alertes_.push_back(alerte::TechniqueGratuite{s.id, t.id, t.nom});
    if (t.decide_au) {
      if (s.durete == Durete::Douce) alertes_.push_back(alerte::DouxQuiDecide{s.id, t.id, t.nom});
      const auto decide = numeros_.find(*t.decide_au);
      if (decide != numeros_.end()) {
        // A missing vue_au, or one naming an unknown chapter, counts as never seen. Chapters are
        // compared by number, not by id, and the technique must be seen strictly earlier: seen in
        // 4 and deciding in 4 raises the alert, seen in 3 does not.
        const auto vue = t.vue_au ? numeros_.find(*t.vue_au) : numeros_.end();
        if (vue == numeros_.end() || vue->second >= decide->second)
          alertes_.push_back(alerte::PremiereLoi{s.id, t.id, t.nom});
      }
    }
    // The space keeps the last word of the name from merging with the first word of the effect.
    const auto mots_technique = racines(t.nom + " " + t.effet);
    if (mots_technique.empty()) return;
    for (const auto& r : regles) {
      if (r.regle->sorte != SorteRegle::Interdit || r.mots.empty()) continue;
      // A prohibition with one or two stems needs one in common, a longer one needs two.
      // "Ressusciter les morts est interdit" keeps only "ressu" and "morts", so a technique named
      // "Ressusciter un mort" matches through "ressu" alone.
      const std::size_t requis = r.mots.size() < 3 ? 1 : 2;
      if (communs(mots_technique, r.mots) >= requis)
        alertes_.push_back(alerte::ContreUnInterdit{s.id, t.id, t.nom, r.regle->texte});
    }
  }

  // Exceptions are left out, so one that contradicts a general rule raises nothing. Starting j
  // after i compares each pair once.
  void regles_contraires(const Systeme& s, const std::vector<RegleLue>& regles) {
    std::vector<const RegleLue*> comparees;
    for (const auto& r : regles)
      if (r.regle->sorte != SorteRegle::Exception) comparees.push_back(&r);
    for (std::size_t i = 0; i < comparees.size(); ++i) {
      for (std::size_t j = i + 1; j < comparees.size(); ++j) {
        const RegleLue& r1 = *comparees[i];
        const RegleLue& r2 = *comparees[j];
        const std::size_t m = std::min(r1.mots.size(), r2.mots.size());
        // At least two thirds of the smaller set must be shared, written as a product to avoid
        // integer division: 2 of 3 passes (6 >= 6), 2 of 4 does not (6 < 8). Exactly one of the
        // two must hold a negation. "La flamme chasse les ombres" and "La flamme ne chasse pas les
        // ombres" share all three stems and differ in negation, so they are reported.
        if (m >= 2 && 3 * communs(r1.mots, r2.mots) >= 2 * m && r1.negative != r2.negative)
          alertes_.push_back(alerte::ReglesContraires{s.id, r1.regle->texte, r2.regle->texte});
      }
    }
  }

  void utilisateur(const Systeme& s, const Utilisateur& u, const std::vector<const Technique*>& techniques) {
    const auto trouve = persos_.find(u.fiche_id);
    const std::string perso = trouve == persos_.end() ? "?" : *trouve->second;
    // precedent follows the last level while atteint keeps the highest, so a fall does not take
    // techniques away. From level 2 with rises to 3, 1 and 4, the last step is judged as 1 to 4,
    // and techniques up to level 4 are accepted.
    std::uint32_t precedent = u.palier;
    std::uint32_t atteint = u.palier;
    for (const auto& m : u.montees) {
      if (m.palier > precedent && que_des_blancs(m.raison))
        alertes_.push_back(alerte::MonteeSansRaison{s.id, u.id, perso, precedent, m.palier});
      precedent = m.palier;
      atteint = std::max(atteint, m.palier);
    }
    for (const Technique* t : techniques) {
      const bool a_elle = std::find(u.techniques.begin(), u.techniques.end(), t->id) != u.techniques.end();
      if (a_elle && t->palier > atteint)
        alertes_.push_back(alerte::AuDessusDuPalier{s.id, u.id, perso, t->nom, t->palier, atteint});
    }
  }

  // The numbers of mots_significatifs' stems, each stem numbered when first met (the checks
  // only count stems in common, so the order of the numbers does not matter).
  Racines racines(std::string_view texte) {
    const std::string plie = plier_texte_alertes(texte);
    Racines r;
    for (std::string_view mot : mots(plie)) {
      const auto stem = racine(mot);
      if (!stem) continue;
      auto it = numeros_racines_.find(*stem);
      if (it == numeros_racines_.end()) {
        // Read before the insertion, so the numbers run 0, 1, 2 and so on.
        const auto numero = static_cast<std::uint32_t>(numeros_racines_.size());
        it = numeros_racines_.emplace(std::string(*stem), numero).first;
      }
      r.push_back(it->second);
    }
    std::sort(r.begin(), r.end());
    // std::unique removes only neighbours, hence the sort first; a stem repeated in a text then
    // counts once.
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
  }

  void interactions() {
    const auto nom = [&](std::int64_t id) {
      for (const auto& s : e_.systemes)
        if (s.id == id) return s.nom;
      return std::string();
    };
    using Paire = std::pair<std::int64_t, std::int64_t>;
    // Ordering the two ids makes 3 to 7 and 7 to 3 the same pair, so notes written in opposite
    // directions are judged together.
    const auto paire_de = [](const Interaction& i) { return Paire{std::min(i.de, i.vers), std::max(i.de, i.vers)}; };
    std::vector<Paire> signalees;
    for (const auto& i : e_.interactions) {
      const Paire paire = paire_de(i);
      if (std::find(signalees.begin(), signalees.end(), paire) != signalees.end()) continue;
      bool incompatible = false, ensemble = false;
      // Scans the whole list again, so the order in which the interactions were entered does not
      // matter.
      for (const auto& autre : e_.interactions) {
        if (paire_de(autre) != paire) continue;
        incompatible |= autre.nature == NatureInteraction::Incompatible;
        ensemble |= autre.nature == NatureInteraction::Amplifie || autre.nature == NatureInteraction::Combine;
      }
      if (incompatible && ensemble) {
        alertes_.push_back(alerte::InteractionsContraires{nom(paire.first), nom(paire.second)});
        // Remembered so that the pair's other interactions do not raise the same alert again.
        signalees.emplace_back(paire);
      }
    }
  }

  const EtatPouvoir& e_;
  std::unordered_map<std::int64_t, std::uint64_t> numeros_;
  std::unordered_map<std::int64_t, const std::string*> persos_;  // the first character of each id
  std::unordered_map<std::string, std::uint32_t, HachageTexte, std::equal_to<>> numeros_racines_;
  std::vector<Alerte> alertes_;
};

}  // namespace

// Each rejected character becomes a space instead of vanishing, so the words around it stay apart:
// "Feu-Noir!" gives "feu noir ". Runs of spaces are possible, and mots() skips them.
std::string plier_texte_alertes(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const auto octet = static_cast<unsigned char>(texte[i]);
    if (octet < 0x80) {
      // ASCII: the common case, without a call into the Unicode tables.
      const char a = static_cast<char>(octet >= 'A' && octet <= 'Z' ? octet + 32 : octet);
      const bool garde = (a >= 'a' && a <= 'z') || (a >= '0' && a <= '9');
      sortie += garde ? a : ' ';
      ++i;
      continue;
    }
    // Lower-casing one character can give several, so each one is folded and tested by itself.
    char32_t minuscules[3];
    const std::size_t n = minuscules_caractere(utf8::suivant(texte, i), minuscules);
    for (std::size_t k = 0; k < n; ++k) {
      const char32_t m = lettre_pliee(minuscules[k]);
      if (alphanumerique(m))
        utf8::ajouter(sortie, m);
      else
        sortie += ' ';
    }
  }
  return sortie;
}

// The same stems as racines() finds, but as sorted text that owns its characters: "Flamme, flammes
// et ombre" gives "flamm" and "ombre".
std::vector<std::string> mots_significatifs(std::string_view texte) {
  const std::string plie = plier_texte_alertes(texte);
  std::vector<std::string> racines;
  for (std::string_view mot : mots(plie))
    if (const auto r = racine(mot)) racines.emplace_back(*r);
  std::sort(racines.begin(), racines.end());
  racines.erase(std::unique(racines.begin(), racines.end()), racines.end());
  return racines;
}

// Compares whole folded words, so "passage" is not taken for "pas". It does not go through
// racine(), which drops the negation words.
bool contient_negation(std::string_view texte) {
  const std::string plie = plier_texte_alertes(texte);
  for (std::string_view mot : mots(plie))
    if (negation(mot)) return true;
  return false;
}

std::vector<Alerte> verifier_coherence_pouvoirs(const EtatPouvoir& etat) { return Verification(etat).calculer(); }

}  // namespace zarn
