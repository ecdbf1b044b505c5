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

namespace zarn::http {

inline constexpr std::size_t LIMITE_DEFAUT = 2 * 1024 * 1024;

// Where a handler runs.
enum class Execution {
  Bloquante,  // on the blocking pool: database work, files, the system's services
  Immediate,  // on the network thread: no database, vault or disk, no lock held across them
  Longue,     // on the pool, and the client leaving raises the request's abandon (model calls)
};

// What a route declares beside its method and path.
struct Regles {
  std::size_t limite = LIMITE_DEFAUT;  // body limit in bytes (413 beyond)
  bool session = true;                 // false: reached without the session token (sign-in returns)
  Execution execution = Execution::Bloquante;
};

class Routeur {
 public:
  Routeur();
  ~Routeur();
  Routeur(Routeur&&) noexcept;
  Routeur& operator=(Routeur&&) noexcept;

  // Parameters in braces: "/api/mangas/{manga_id}". A path registered twice under one method
  // keeps the first handler (and logs).
  void ajouter(Methode methode, std::string_view chemin, Gestionnaire gestionnaire, Regles regles = {});
  void ajouter_flux(Methode methode, std::string_view chemin, GestionnaireFlux gestionnaire, Regles regles = {},
                    ControleFlux controle = {});
  void get(std::string_view chemin, Gestionnaire g, Regles regles = {}) {
    ajouter(Methode::Get, chemin, std::move(g), regles);
  }
  void post(std::string_view chemin, Gestionnaire g, Regles regles = {}) {
    ajouter(Methode::Post, chemin, std::move(g), regles);
  }
  // Takes every method of every path that no route matches, run as `execution` says (the built-in
  // files, which neither block nor lock, answer on the network thread).
  void secours(Gestionnaire gestionnaire, Execution execution = Execution::Bloquante);

  enum class Issue { Route, MethodeRefusee, Secours };
  struct Correspondance {
    Issue issue = Issue::Secours;
    const Gestionnaire* gestionnaire = nullptr;  // Route (plain) or Secours
    const GestionnaireFlux* flux = nullptr;      // Route (event stream)
    const ControleFlux* controle = nullptr;      // event stream: its check before it opens
    std::size_t limite = LIMITE_DEFAUT;
    bool session = true;  // the session guard applies (always, but for a route that says not)
    std::vector<std::pair<std::string, std::string>> parametres;
    std::string permises;  // MethodeRefusee: the Allow value
    Execution execution = Execution::Bloquante;
  };
  // HEAD finds the GET handler of its path.
  Correspondance trouver(Methode methode, std::string_view chemin) const;

  struct RouteEnregistree {
    Methode methode;
    std::string chemin;
    std::size_t limite;
    bool session;
    bool flux;
    Execution execution;
  };
  std::vector<RouteEnregistree> routes() const;

 private:
  struct Noeud;
  struct Entree;
  void inscrire(Methode methode, std::string_view chemin, Regles regles, Gestionnaire g, GestionnaireFlux f,
                ControleFlux controle = {});
  std::unique_ptr<Noeud> racine_;
  Gestionnaire secours_;
  Execution secours_execution_ = Execution::Bloquante;
  std::vector<RouteEnregistree> inscrites_;
};

}  // namespace zarn::http
