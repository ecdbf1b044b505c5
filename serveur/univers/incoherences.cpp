#include "serveur/univers/incoherences.hpp"

#include <algorithm>
#include <bit>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "serveur/univers/texte_lore.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::univers {

namespace {

constexpr std::int64_t AN_MIN = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t AN_MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t CHEMIN_MAX = 50;

// Both bounds included; a missing first year is the lowest, a missing last year the highest.
bool chevauchent(std::optional<std::int64_t> de1, std::optional<std::int64_t> a1, std::optional<std::int64_t> de2,
                 std::optional<std::int64_t> a2) {
  return std::max(de1.value_or(AN_MIN), de2.value_or(AN_MIN)) <= std::min(a1.value_or(AN_MAX), a2.value_or(AN_MAX));
}
bool chevauchent(const LienLore& a, const LienLore& b) { return chevauchent(a.debut, a.fin, b.debut, b.fin); }
bool chevauchent(const carte_monde::Periode& a, const carte_monde::Periode& b) {
  return chevauchent(a.de, a.a, b.de, b.a);
}

// The pair of two sheet ids, smaller first, as one hash key.
struct Paire {
  std::int64_t petit, grand;
  bool operator==(const Paire&) const = default;
};
Paire paire(std::int64_t a, std::int64_t b) { return {std::min(a, b), std::max(a, b)}; }
struct HachePaire {
  std::size_t operator()(const Paire& p) const noexcept {
    return std::hash<std::int64_t>{}(p.petit) * 31 + std::hash<std::int64_t>{}(p.grand);
  }
};
using Paires = std::unordered_set<Paire, HachePaire>;

// Distinct words numbered in order of first sight, in an open-addressing table. The words are
// kept here: the folded text they come from is dropped piece by piece.
struct NumerosMots {
  std::deque<std::string> stock;                                        // never moves its strings
  std::vector<std::string_view> mots;                                   // into stock
  std::vector<std::uint64_t> haches;                                    // of mots
  std::vector<std::uint32_t> cases = std::vector<std::uint32_t>(1024);  // number + 1; 0 for empty

  static std::uint64_t hache(std::string_view mot) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const char c : mot) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
  }

  std::uint32_t numero(std::string_view mot) {
    const std::uint64_t h = hache(mot);
    const std::size_t masque = cases.size() - 1;
    for (std::size_t k = h & masque;; k = (k + 1) & masque) {
      const std::uint32_t c = cases[k];
      if (c == 0) break;
      if (haches[c - 1] == h && mots[c - 1] == mot) return c - 1;
    }
    const auto n = static_cast<std::uint32_t>(mots.size());
    mots.push_back(stock.emplace_back(mot));
    haches.push_back(h);
    if (2 * mots.size() > cases.size()) {
      cases.assign(cases.size() * 2, 0);
      for (std::uint32_t m = 0; m <= n; ++m) placer(m);
    } else {
      placer(n);
    }
    return n;
  }

 private:
  void placer(std::uint32_t m) {
    const std::size_t masque = cases.size() - 1;
    std::size_t k = haches[m] & masque;
    while (cases[k] != 0) k = (k + 1) & masque;
    cases[k] = m + 1;
  }
};

// Pieces are folded together once this many bytes wait.
constexpr std::size_t TAMPON_MOTS = 64 * 1024;

}  // namespace

struct MotsHistoire::Index {
  NumerosMots numeros;
  std::vector<std::uint32_t> suite;                         // the story, word by word
  std::unordered_map<std::string_view, std::uint32_t> ids;  // each distinct story word, numbered
};

MotsHistoire::MotsHistoire() : index_(std::make_unique<Index>()) {}
MotsHistoire::~MotsHistoire() = default;
MotsHistoire::MotsHistoire(MotsHistoire&&) noexcept = default;
MotsHistoire& MotsHistoire::operator=(MotsHistoire&&) noexcept = default;

void MotsHistoire::ajouter(std::string_view texte) {
  tampon_.append(texte);
  tampon_ += '\n';
  if (tampon_.size() >= TAMPON_MOTS) plier_tampon();
}

// The words of mots_normalises: folding is done character by character and a line break folds to
// a space, so pieces folded apart give the words of the whole text. Numbered in a flat table
// first: a long story has millions of them.
void MotsHistoire::plier_tampon() {
  const std::string plie = normaliser_recherche(tampon_);
  tampon_.clear();
  const std::string_view t = plie;
  for (std::size_t i = t.find_first_not_of(' '); i != std::string_view::npos; i = t.find_first_not_of(' ', i)) {
    auto fin = t.find(' ', i);
    if (fin == std::string_view::npos) fin = t.size();
    index_->suite.push_back(index_->numeros.numero(t.substr(i, fin - i)));
    i = fin;
  }
}

void MotsHistoire::finir() {
  if (!tampon_.empty()) plier_tampon();
  auto& x = *index_;
  if (x.ids.size() == x.numeros.mots.size()) return;
  x.ids.reserve(x.numeros.mots.size());
  for (std::size_t k = x.ids.size(); k < x.numeros.mots.size(); ++k)
    x.ids.emplace(x.numeros.mots[k], static_cast<std::uint32_t>(k));
}

namespace {

class Verification {
 public:
  Verification(const Univers& u, const MotsHistoire& histoire)
      : u_(u), ids_(histoire.index().ids), ids_histoire_(histoire.index().suite) {
    for (std::size_t i = 0; i < u.fiches.size(); ++i) index_fiches_.emplace(u.fiches[i].id, i);
  }

  std::vector<Incoherence> tout() {
    doublons();
    secrets();
    noms_proches();
    liens_contradictoires();
    controles_reciproques();
    boucles();
    deux_proprietaires();
    evenements_doubles();
    eres_chevauchees();
    evenements();
    hors_region();
    places_deux_fois();
    return std::move(sortie_);
  }

 private:
  const FicheLore* fiche(std::int64_t id) const {
    const auto it = index_fiches_.find(id);
    return it == index_fiches_.end() ? nullptr : &u_.fiches[it->second];
  }
  std::string nom(std::int64_t id) const {
    const auto* f = fiche(id);
    return f ? f->nom : std::string();
  }

  void doublons() {
    std::unordered_set<std::string> vues;
    for (const auto& f : u_.fiches) {
      auto cle = cle_normalisee(f.nom);
      if (cle.empty()) continue;
      if (!vues.insert(std::move(cle)).second) sortie_.push_back(Doublon{f.nom});
    }
  }

  // A needle " a b c " is found in the joined story exactly when its three words follow each
  // other there: the story is walked once, by the ids of its distinct words.
  struct Triplet {
    std::uint32_t a, b, c;
    bool operator==(const Triplet&) const = default;
  };
  struct HacheTriplet {
    std::size_t operator()(const Triplet& t) const noexcept {
      return (std::size_t{t.a} * 0x9E3779B1u + t.b) * 0x85EBCA77u + t.c;
    }
  };

  void secrets() {
    std::unordered_map<Triplet, std::vector<std::size_t>, HacheTriplet> aiguilles;  // to the sheets
    std::vector<bool> premier(ids_.size());
    for (std::size_t k = 0; k < u_.fiches.size(); ++k) {
      std::vector<std::optional<std::uint32_t>> gardes;  // none: a word the story never writes
      for (const auto& m : mots_normalises(u_.fiches[k].secret)) {
        if (utf8::nombre_caracteres(m) < 3) continue;
        const auto it = ids_.find(m);
        gardes.push_back(it == ids_.end() ? std::nullopt : std::optional(it->second));
      }
      for (std::size_t i = 0; i + 2 < gardes.size(); ++i) {
        if (!gardes[i] || !gardes[i + 1] || !gardes[i + 2]) continue;
        aiguilles[{*gardes[i], *gardes[i + 1], *gardes[i + 2]}].push_back(k);
        premier[*gardes[i]] = true;
      }
    }
    if (aiguilles.empty()) return;
    std::vector<bool> devoile(u_.fiches.size());
    const auto& mots = ids_histoire_;
    for (std::size_t i = 0; i + 2 < mots.size(); ++i) {
      if (!premier[mots[i]]) continue;
      const auto it = aiguilles.find({mots[i], mots[i + 1], mots[i + 2]});
      if (it == aiguilles.end()) continue;
      for (const auto k : it->second) devoile[k] = true;
      // Found once is enough: a phrase many secrets share, met again further on, would set
      // all of them again at each meeting.
      aiguilles.erase(it);
      if (aiguilles.empty()) break;
    }
    for (std::size_t k = 0; k < u_.fiches.size(); ++k)
      if (devoile[k]) sortie_.push_back(SecretDevoile{u_.fiches[k].id, u_.fiches[k].nom});
  }

  // Story words are grouped by first character and length, so a name word is compared only with
  // words that could be within its tolerance, and each comparison stops once it exceeds it.
  void noms_proches() {
    if (ids_.empty() || u_.fiches.empty()) return;
    std::vector<std::vector<std::string>> noms_fiches;
    std::unordered_set<std::string_view> mots_des_noms;
    for (const auto& f : u_.fiches) noms_fiches.push_back(mots_normalises(f.nom));
    for (const auto& mots : noms_fiches) mots_des_noms.insert(mots.begin(), mots.end());

    const auto& histoire = ids_;  // the distinct story words
    // A character of one word missing from the other costs at least one edit: comparing the sets
    // of characters (folded to 64 bits, which only weakens the bound) rejects most words at once.
    auto signature = [](std::u32string_view caracteres) {
      std::uint64_t s = 0;
      for (const char32_t c : caracteres) s |= std::uint64_t{1} << (c % 64);
      return s;
    };
    struct Mot {
      std::string_view texte;
      std::u32string caracteres;
      std::uint64_t signature;
    };
    std::unordered_map<std::uint64_t, std::vector<Mot>> groupes;  // by (first character, length)
    auto groupe = [](char32_t initiale, std::size_t longueur) { return (std::uint64_t{initiale} << 32) | longueur; };
    auto tolerance_de = [](std::size_t longueur) -> std::size_t { return longueur < 7 ? 1 : 2; };
    // Only the groups that some name word will look at.
    for (const auto& mots : noms_fiches)
      for (const auto& mot : mots) {
        const auto longueur = utf8::nombre_caracteres(mot);
        if (longueur < 4 || histoire.contains(mot)) continue;
        std::size_t i = 0;
        const auto initiale = utf8::suivant(mot, i);
        for (auto l = longueur - tolerance_de(longueur); l <= longueur + tolerance_de(longueur); ++l)
          groupes.try_emplace(groupe(initiale, l));
      }
    if (groupes.empty()) return;
    for (const auto& [m, id] : histoire) {
      std::size_t i = 0;
      const auto g = groupes.find(groupe(utf8::suivant(m, i), utf8::nombre_caracteres(m)));
      if (g == groupes.end()) continue;
      auto caracteres = utf8::decoder(m);
      const auto sig = signature(caracteres);
      g->second.push_back({m, std::move(caracteres), sig});
    }

    for (std::size_t k = 0; k < u_.fiches.size(); ++k) {
      const auto& f = u_.fiches[k];
      std::unordered_set<std::string_view> signales;
      for (const auto& mot : noms_fiches[k]) {
        const auto caracteres = utf8::decoder(mot);
        const auto longueur = caracteres.size();
        if (longueur < 4 || histoire.contains(mot)) continue;
        const std::size_t tolerance = tolerance_de(longueur);
        const auto sig = signature(caracteres);
        auto loin = [&](std::uint64_t autre) {
          return static_cast<std::size_t>(std::max(std::popcount(sig & ~autre), std::popcount(autre & ~sig))) >
                 tolerance;
        };
        std::vector<std::string_view> candidats;
        for (auto l = longueur - tolerance; l <= longueur + tolerance; ++l) {
          const auto g = groupes.find(groupe(caracteres[0], l));
          if (g == groupes.end()) continue;
          for (const auto& m : g->second)
            if (!loin(m.signature) && distance_bornee(caracteres, m.caracteres, tolerance) <= tolerance)
              candidats.push_back(m.texte);
        }
        std::sort(candidats.begin(), candidats.end());
        for (const auto c : candidats) {
          if (mots_des_noms.contains(c) || !signales.insert(c).second) continue;
          sortie_.push_back(NomProche{f.id, f.nom, std::string(c)});
        }
      }
    }
  }

  void liens_contradictoires() {
    std::unordered_map<Paire, std::vector<const LienLore*>, HachePaire> allies;
    for (const auto& l : u_.liens)
      if (l.nature == NatureLien::Allie) allies[paire(l.de, l.vers)].push_back(&l);
    Paires signalees;
    for (const auto& l : u_.liens) {
      if (l.nature != NatureLien::Ennemi && l.nature != NatureLien::Guerre) continue;
      const auto p = paire(l.de, l.vers);
      const auto it = allies.find(p);
      if (it == allies.end()) continue;
      const bool contradiction =
          std::any_of(it->second.begin(), it->second.end(), [&](const LienLore* a) { return chevauchent(l, *a); });
      if (contradiction && signalees.insert(p).second)
        sortie_.push_back(LienContradictoire{p.petit, p.grand, {nom(p.petit), nom(p.grand)}});
    }
  }

  void controles_reciproques() {
    std::unordered_map<Paire, std::vector<const LienLore*>, HachePaire> controles;  // by (de, vers) as given
    for (const auto& l : u_.liens)
      if (l.nature == NatureLien::Controle) controles[{l.de, l.vers}].push_back(&l);
    Paires signalees;
    for (const auto& l : u_.liens) {
      if (l.nature != NatureLien::Controle) continue;
      const auto it = controles.find({l.vers, l.de});
      if (it == controles.end()) continue;
      const auto p = paire(l.de, l.vers);
      const bool reciproque =
          std::any_of(it->second.begin(), it->second.end(), [&](const LienLore* r) { return chevauchent(l, *r); });
      if (reciproque && signalees.insert(p).second)
        sortie_.push_back(ControleReciproque{p.petit, p.grand, {nom(p.petit), nom(p.grand)}});
    }
  }

  // Depth first from each start, paths of at most 50 sheets, so a long chain or a tangle of
  // loops costs at most one visit of each sheet per start.
  void boucles() {
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> graphe;
    std::vector<std::int64_t> departs;
    for (const auto& l : u_.liens) {
      if (l.nature != NatureLien::Dans) continue;
      auto [it, nouveau] = graphe.try_emplace(l.de);
      if (nouveau) departs.push_back(l.de);
      it->second.push_back(l.vers);
    }
    std::sort(departs.begin(), departs.end());
    std::unordered_set<std::int64_t> sur_boucle;
    for (const auto s : departs) {
      if (sur_boucle.contains(s)) continue;
      std::unordered_set<std::int64_t> visites;
      std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> pile{{s, {s}}};
      bool trouvee = false;
      while (!pile.empty() && !trouvee) {
        auto [n, chemin] = std::move(pile.back());
        pile.pop_back();
        const auto suivants = graphe.find(n);
        if (suivants == graphe.end()) continue;
        for (const auto c : suivants->second) {
          if (c == s) {
            Boucle b{s, {}};
            for (const auto id : chemin) b.noms.push_back(nom(id));
            b.noms.push_back(nom(s));
            sortie_.push_back(std::move(b));
            sur_boucle.insert(chemin.begin(), chemin.end());
            trouvee = true;
            break;
          }
          if (!visites.insert(c).second) continue;
          if (chemin.size() < CHEMIN_MAX) {
            auto suite = chemin;
            suite.push_back(c);
            pile.emplace_back(c, std::move(suite));
          }
        }
      }
    }
  }

  void deux_proprietaires() {
    std::vector<const LienLore*> possessions;
    for (const auto& l : u_.liens) {
      if (l.nature != NatureLien::Possede) continue;
      const auto* f = fiche(l.vers);
      if (f && f->genre == GenreLore::Objet) possessions.push_back(&l);
    }
    std::unordered_set<std::int64_t> signales;
    for (std::size_t i = 0; i < possessions.size(); ++i)
      for (std::size_t j = i + 1; j < possessions.size(); ++j) {
        const auto &a = *possessions[i], &b = *possessions[j];
        if (a.vers != b.vers || a.de == b.de || !chevauchent(a, b) || signales.contains(a.vers)) continue;
        signales.insert(a.vers);
        sortie_.push_back(DeuxProprietaires{a.vers, nom(a.vers), {nom(a.de), nom(b.de)}});
      }
  }

  void evenements_doubles() {
    std::unordered_map<std::string, std::vector<std::int64_t>> annees;  // the list's entries by key
    for (const auto& e : u_.evenements) {
      auto cle = cle_normalisee(e.titre);
      if (cle.empty()) continue;
      auto& deja = annees[std::move(cle)];
      const auto autre = std::find_if(deja.begin(), deja.end(), [&](std::int64_t a) { return a != e.annee; });
      if (autre != deja.end())
        sortie_.push_back(EvenementDouble{e.titre, {*autre, e.annee}});
      else
        deja.push_back(e.annee);
    }
  }

  // An era ends the year before its `fin`, so eras that meet on one year do not overlap.
  // "later start <= fin - 1" is compared as "later start < fin": no year is ever subtracted.
  void eres_chevauchees() {
    auto avant_la_fin = [](std::int64_t annee, const EreLore& e) { return !e.fin || annee < *e.fin; };
    for (std::size_t i = 0; i < u_.eres.size(); ++i)
      for (std::size_t j = i + 1; j < u_.eres.size(); ++j) {
        const auto &a = u_.eres[i], &b = u_.eres[j];
        const auto debut = std::max(a.debut, b.debut);
        if (avant_la_fin(debut, a) && avant_la_fin(debut, b)) sortie_.push_back(EresChevauchees{{a.nom, b.nom}});
      }
  }

  void evenements() {
    auto annee_de = [](const FicheLore& f, const char* cle) -> std::optional<std::int64_t> {
      const auto it = f.champs.find(cle);
      return it == f.champs.end() ? std::nullopt : premier_nombre(it->second);
    };
    for (const auto& e : u_.evenements) {
      if (e.fin && *e.fin < e.annee) sortie_.push_back(FinAvantDebut{e.titre});
      // Here `fin` is inside the era.
      const bool dans_une_ere = std::any_of(u_.eres.begin(), u_.eres.end(), [&](const EreLore& r) {
        return r.debut <= e.annee && (!r.fin || e.annee <= *r.fin);
      });
      if (!u_.eres.empty() && !dans_une_ere) sortie_.push_back(HorsEre{e.titre, e.annee});
      if (!e.fiche_id) continue;
      const auto* f = fiche(*e.fiche_id);
      if (!f) continue;
      auto fondation = annee_de(*f, "fondation");
      if (!fondation) fondation = annee_de(*f, "naissance");
      const auto reference = e.fin.value_or(e.annee);
      if (fondation && reference < *fondation)
        sortie_.push_back(AvantFondation{f->id, f->nom, e.titre, e.annee, *fondation});
      if (const auto mort = annee_de(*f, "mort"); mort && *mort < e.annee)
        sortie_.push_back(ApresMort{f->id, f->nom, e.titre, e.annee, *mort});
    }
  }

  // Even-odd crossings; the division runs only for an edge that straddles the point's height,
  // whose two ends therefore differ in y.
  static bool dedans(const carte_monde::ListePoints& contour, double x, double y) {
    if (contour.size() < 3) return false;
    bool interieur = false;
    for (std::size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++) {
      const auto &pi = contour[i], &pj = contour[j];
      if ((pi.y > y) != (pj.y > y) && x < (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y) + pi.x) interieur = !interieur;
    }
    return interieur;
  }

  void hors_region() {
    const auto& carte = u_.carte;
    if (carte.reperes.empty() || carte.zones.empty() || u_.liens.empty()) return;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> regions;  // dans links by their `de`
    for (const auto& l : u_.liens)
      if (l.nature == NatureLien::Dans) regions[l.de].push_back(l.vers);
    std::unordered_map<std::int64_t, std::vector<const carte_monde::Zone*>> zones;
    for (const auto& z : carte.zones)
      if (z.fiche_id) zones[*z.fiche_id].push_back(&z);
    std::unordered_set<std::int64_t> signales;
    for (const auto& r : carte.reperes) {
      if (!r.fiche_id) continue;
      const auto x = *r.fiche_id;
      const auto it = regions.find(x);
      if (it == regions.end()) continue;
      for (const auto y : it->second) {
        const auto zy = zones.find(y);
        if (zy == zones.end()) continue;
        bool une_zone = false, dans = false;
        for (const auto* z : zy->second) {
          if (!chevauchent(z->periode, r.periode)) continue;
          une_zone = true;
          dans = dans || dedans(z->points, r.x, r.y);
        }
        if (une_zone && !dans && signales.insert(x).second) sortie_.push_back(HorsRegion{x, nom(x), nom(y)});
      }
    }
  }

  void places_deux_fois() {
    const auto& reperes = u_.carte.reperes;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> par_fiche;
    for (std::size_t i = 0; i < reperes.size(); ++i)
      if (reperes[i].fiche_id) par_fiche[*reperes[i].fiche_id].push_back(i);
    std::unordered_set<std::int64_t> signales;
    for (std::size_t i = 0; i < reperes.size(); ++i) {
      if (!reperes[i].fiche_id) continue;
      const auto id = *reperes[i].fiche_id;
      const auto& memes = par_fiche[id];
      const bool double_ = std::any_of(memes.begin(), memes.end(), [&](std::size_t k) {
        return k > i && chevauchent(reperes[i].periode, reperes[k].periode);
      });
      if (double_ && signales.insert(id).second) sortie_.push_back(PlaceDeuxFois{id, nom(id)});
    }
  }

  const Univers& u_;
  std::unordered_map<std::int64_t, std::size_t> index_fiches_;      // the first sheet of each id
  const std::unordered_map<std::string_view, std::uint32_t>& ids_;  // each distinct story word, numbered
  const std::vector<std::uint32_t>& ids_histoire_;                  // the story, word by word
  std::vector<Incoherence> sortie_;
};

}  // namespace

std::vector<Incoherence> incoherences_univers(const Univers& monde, const MotsHistoire& histoire) {
  return Verification(monde, histoire).tout();
}

std::vector<Incoherence> incoherences_univers(const Univers& monde, std::string_view histoire) {
  MotsHistoire mots;
  mots.ajouter(histoire);
  mots.finir();
  return incoherences_univers(monde, mots);
}

}  // namespace zarn::univers
