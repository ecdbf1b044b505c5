/*
 * Stores routes as a tree with one level per path segment and finds the one a request names.
 * Registration walks the pattern, creating missing nodes, and adds an entry for the method on the
 * last node; lookup walks the same tree, then picks the entry by method. The path is settled
 * before the method is looked at, so a method missing on the chosen node gives a refusal, not a
 * search for another pattern. The results of a lookup point into the router, which must stay in
 * place and unchanged while they are used.
 */
#include "serveur/http/routeur.hpp"

#include <map>

#include "noyau/journal.hpp"
#include "types/url.hpp"

namespace zarn::http {

// One method of a route. Either `gestionnaire` or `flux` is filled, according to whether ajouter
// or ajouter_flux registered it, and the other stays empty.
struct Routeur::Entree {
  Methode methode;
  Regles regles;
  Gestionnaire gestionnaire;
  GestionnaireFlux flux;
  ControleFlux controle;
};

struct Routeur::Noeud {
  std::map<std::string, std::unique_ptr<Noeud>, std::less<>> fixes;
  // One child serves any parameter name at this place: "/a/{x}" and "/a/{y}" lead to the same
  // node, hence the comparison of names at registration.
  std::unique_ptr<Noeud> parametre;
  // Set when a route ends here: its pattern's parameter names, by segment, and its methods.
  bool route = false;
  std::vector<std::string> noms;  // one per segment; empty for a fixed segment
  std::vector<Entree> entrees;
};

namespace {

// Empty segments count: "/a/" gives "a" and "", and "/" gives a single empty one, so a trailing
// slash makes a different path. An empty list means the path does not start with "/".
std::vector<std::string_view> segments(std::string_view chemin) {
  std::vector<std::string_view> s;
  if (chemin.empty() || chemin.front() != '/') return s;
  chemin.remove_prefix(1);
  while (true) {
    auto fin = chemin.find('/');
    s.push_back(chemin.substr(0, fin));
    if (fin == std::string_view::npos) break;
    chemin.remove_prefix(fin + 1);
  }
  return s;
}

// "{}" has no name to bind and is treated as a fixed segment.
bool est_parametre(std::string_view s) { return s.size() > 2 && s.front() == '{' && s.back() == '}'; }

const std::vector<Methode>& ordre_allow() {
  static const std::vector<Methode> ordre{Methode::Get,    Methode::Head,  Methode::Post,   Methode::Put,
                                          Methode::Delete, Methode::Patch, Methode::Options};
  return ordre;
}

}  // namespace

Routeur::Routeur() : racine_(std::make_unique<Noeud>()) {}
// Defined here and not in the header because destroying the tree needs the full type of Noeud.
Routeur::~Routeur() = default;
Routeur::Routeur(Routeur&&) noexcept = default;
Routeur& Routeur::operator=(Routeur&&) noexcept = default;

void Routeur::ajouter(Methode methode, std::string_view chemin, Gestionnaire g, Regles regles) {
  inscrire(methode, chemin, regles, std::move(g), {});
}

void Routeur::ajouter_flux(Methode methode, std::string_view chemin, GestionnaireFlux f, Regles regles,
                           ControleFlux controle) {
  inscrire(methode, chemin, regles, {}, std::move(f), std::move(controle));
}

void Routeur::secours(Gestionnaire g, Execution execution) {
  secours_ = std::move(g);
  secours_execution_ = execution;
}

void Routeur::inscrire(Methode methode, std::string_view chemin, Regles regles, Gestionnaire g, GestionnaireFlux f,
                       ControleFlux controle) {
  // Recorded before `f` is moved into its entry below, as its emptiness tells a plain route from a
  // stream.
  inscrites_.push_back(
      {methode, std::string(chemin), regles.limite, regles.session, static_cast<bool>(f), regles.execution});
  Noeud* n = racine_.get();
  std::vector<std::string> noms;
  for (std::string_view s : segments(chemin)) {
    if (est_parametre(s)) {
      if (!n->parametre) n->parametre = std::make_unique<Noeud>();
      n = n->parametre.get();
      noms.emplace_back(s.substr(1, s.size() - 2));
    } else {
      auto it = n->fixes.find(s);
      if (it == n->fixes.end()) it = n->fixes.emplace(std::string(s), std::make_unique<Noeud>()).first;
      n = it->second.get();
      // An empty name holds the place of a fixed segment, which keeps `noms` aligned with the
      // path's segments for trouver.
      noms.emplace_back();
    }
  }
  if (n->route && n->noms != noms)
    journal::erreur("zarn_serveur", "route enregistrée sous deux formes", {{"chemin", std::string(chemin)}});
  for (const Entree& e : n->entrees)
    if (e.methode == methode) {
      journal::erreur("zarn_serveur", "route enregistrée deux fois", {{"chemin", std::string(chemin)}});
      return;
    }
  n->route = true;
  n->noms = std::move(noms);
  n->entrees.push_back({methode, regles, std::move(g), std::move(f), std::move(controle)});
}

// The result starts as the fallback and is changed only once the path matches a route.
Routeur::Correspondance Routeur::trouver(Methode methode, std::string_view chemin) const {
  Correspondance c;
  c.gestionnaire = secours_ ? &secours_ : nullptr;
  c.execution = secours_execution_;
  auto segs = segments(chemin);
  if (segs.empty()) return c;

  // Depth-first: the fixed child first, then the parameter.
  auto chercher = [&](auto&& soi, const Noeud* n, std::size_t i) -> const Noeud* {
    if (i == segs.size()) return n->route ? n : nullptr;
    // A dead end under the fixed child returns null and the parameter is tried next. With "/a/b/c"
    // and "/a/{x}/d", the path "/a/b/d" enters "b", finds no "d", then matches with x = "b".
    if (auto it = n->fixes.find(segs[i]); it != n->fixes.end())
      if (const Noeud* r = soi(soi, it->second.get(), i + 1)) return r;
    // A parameter never takes an empty segment, so "/api/mangas/" does not match
    // "/api/mangas/{manga_id}".
    if (n->parametre && !segs[i].empty()) return soi(soi, n->parametre.get(), i + 1);
    return nullptr;
  };
  const Noeud* n = chercher(chercher, racine_.get(), 0);
  if (!n) return c;

  Methode voulue = methode == Methode::Head ? Methode::Get : methode;
  for (const Entree& e : n->entrees) {
    if (e.methode != voulue) continue;
    c.issue = Issue::Route;
    c.gestionnaire = e.gestionnaire ? &e.gestionnaire : nullptr;
    c.flux = e.flux ? &e.flux : nullptr;
    c.controle = e.controle ? &e.controle : nullptr;
    c.limite = e.regles.limite;
    c.session = e.regles.session;
    c.execution = e.regles.execution;
    for (std::size_t i = 0; i < segs.size(); ++i) {
      if (n->noms[i].empty()) continue;
      // Decoded after the split, so an escaped "/" stays inside its value. A segment that does not
      // decode is passed on as received.
      auto v = decoder_pourcent(segs[i], false);
      c.parametres.emplace_back(n->noms[i], v ? std::move(*v) : std::string(segs[i]));
    }
    return c;
  }

  // The fallback set at the start is withdrawn: a known path with the wrong method must not reach
  // it.
  c.issue = Issue::MethodeRefusee;
  c.gestionnaire = nullptr;
  c.execution = Execution::Bloquante;
  // HEAD is listed wherever GET is, since it is served by the GET entry. The fixed order makes the
  // value independent of registration order.
  for (Methode m : ordre_allow()) {
    bool present = false;
    for (const Entree& e : n->entrees)
      present = present || e.methode == m || (m == Methode::Head && e.methode == Methode::Get);
    if (!present) continue;
    if (!c.permises.empty()) c.permises += ',';
    c.permises += nom_methode(m);
  }
  return c;
}

std::vector<Routeur::RouteEnregistree> Routeur::routes() const { return inscrites_; }

}  // namespace zarn::http
