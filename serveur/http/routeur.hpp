#pragma once
// Path first, then method: a known path with another method answers 405 with Allow, and
// every path that no route matches goes to the fallback. Fixed segments are tried before a
// parameter at the same place, going back to the parameter when the rest fits nothing.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serveur/http/flux.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/http/table_routes.hpp"

namespace zarn::http {

class Routeur {
 public:
  Routeur();
  ~Routeur();
  Routeur(Routeur&&) noexcept;
  Routeur& operator=(Routeur&&) noexcept;

  // A route of the table; the body limit comes from the table (2 MiB for a path it lacks,
  // which the table test then reports).
  void ajouter(Methode methode, std::string_view chemin, Gestionnaire gestionnaire);
  void ajouter_flux(Methode methode, std::string_view chemin, GestionnaireFlux gestionnaire);
  // A route with its own limit, outside the table (tests, tools).
  void ajouter_limite(Methode methode, std::string_view chemin, std::size_t limite, Gestionnaire gestionnaire);
  // Takes every method of every path that no route matches. `immediat`: the handler neither
  // blocks nor takes a lock (the built-in files), so it runs on the network thread.
  void secours(Gestionnaire gestionnaire, bool immediat = false);

  enum class Issue { Route, MethodeRefusee, Secours };
  struct Correspondance {
    Issue issue = Issue::Secours;
    const Gestionnaire* gestionnaire = nullptr;  // Route (plain) or Secours
    const GestionnaireFlux* flux = nullptr;      // Route (event stream)
    std::size_t limite = LIMITE_DEFAUT;
    std::vector<std::pair<std::string, std::string>> parametres;
    std::string permises;  // MethodeRefusee: the Allow value
    bool immediat = false;  // run on the network thread
  };
  // HEAD finds the GET handler of its path.
  Correspondance trouver(Methode methode, std::string_view chemin) const;

  struct RouteEnregistree {
    Methode methode;
    std::string chemin;
    std::size_t limite;
    bool flux;
  };
  std::vector<RouteEnregistree> routes() const;

 private:
  struct Noeud;
  struct Entree;
  void inscrire(Methode methode, std::string_view chemin, std::size_t limite, Gestionnaire g, GestionnaireFlux f);
  std::unique_ptr<Noeud> racine_;
  Gestionnaire secours_;
  bool secours_immediat_ = false;
  std::vector<RouteEnregistree> inscrites_;
};

}  // namespace zarn::http
