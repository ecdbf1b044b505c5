#pragma once
// Fixture of the project tests: a real database in a private directory, the process's real route
// handlers called without a socket, and small readers of what they answered and left in the
// tables.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_test/repertoire.hpp"
#include "noyau/base/base.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/requete.hpp"
#include "types/json.hpp"

namespace zarn::test {

struct BaseProjets {
  RepertoireTemporaire donnees;
  BasePartagee base;

  BaseProjets() {
    auto b = ouvrir_base(donnees.chemin());
    if (!b) throw std::runtime_error(debug_erreur(b.error()));
    base = *b;
  }

  void sql(const std::string& texte) const {
    auto r = avec_base(base, [&](Connexion& c) { c.exec(texte); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()) + " : " + texte);
  }

  std::int64_t entier(const std::string& texte) const {
    auto r = avec_base(base, [&](Connexion& c) -> std::int64_t { return c.execAndGet(texte).getInt64(); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()) + " : " + texte);
    return *r;
  }

  // The columns of one row joined by "|", NULL as <NULL>; "" when there is no row.
  std::string ligne(const std::string& texte) const {
    auto r = avec_base(base, [&](Connexion& c) -> std::string {
      SQLite::Statement st(c, texte);
      if (!st.executeStep()) return "";
      std::string s;
      for (int i = 0; i < st.getColumnCount(); ++i) {
        if (i > 0) s += '|';
        s += st.getColumn(i).isNull() ? std::string("<NULL>") : st.getColumn(i).getString();
      }
      return s;
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()) + " : " + texte);
    return *r;
  }

  // The state a server of these tests is built on: this data directory and this database.
  EtatServeur etat_serveur() const {
    EtatServeur e;
    e.donnees = donnees.chemin();
    e.base = base;
    return e;
  }

  // The handler registered for that method and path, given a JSON body or none.
  ReponseHttp appeler(http::Methode methode, std::string chemin, const std::optional<json::Json>& corps = {}) const {
    return appeler_sur(etat_serveur(), methode, std::move(chemin), corps);
  }
  // The same on a state of the caller's (a chat object in it, for instance).
  static ReponseHttp appeler_sur(const EtatServeur& etat, http::Methode methode, std::string chemin,
                                 const std::optional<json::Json>& corps = {}) {
    return appeler_sur(routeur_api(etat), methode, std::move(chemin), corps);
  }
  // The same on routes built once, for what a route keeps from one call to the next.
  static ReponseHttp appeler_sur(const http::Routeur& routeur, http::Methode methode, std::string chemin,
                                 const std::optional<json::Json>& corps = {}) {
    // A query after "?" goes apart, as the server gives it to the handler.
    std::string requete;
    if (const auto i = chemin.find('?'); i != std::string::npos) {
      requete = chemin.substr(i + 1);
      chemin.resize(i);
    }
    auto trouve = routeur.trouver(methode, chemin);
    if (trouve.issue != http::Routeur::Issue::Route) throw std::runtime_error("pas de route : " + chemin);
    http::Requete q;
    q.methode = methode;
    q.chemin = std::move(chemin);
    q.requete = std::move(requete);
    q.parametres = std::move(trouve.parametres);
    if (corps) {
      q.entetes.emplace_back("content-type", "application/json");
      q.corps = json::ecrire(*corps);
    }
    return (*trouve.gestionnaire)(q);
  }
  ReponseHttp get(std::string chemin) const { return appeler(http::Methode::Get, std::move(chemin)); }
  ReponseHttp post(std::string chemin, const json::Json& corps) const {
    return appeler(http::Methode::Post, std::move(chemin), std::optional<json::Json>(std::in_place, corps));
  }

  std::int64_t nombre_mangas() const { return entier("SELECT count(*) FROM manga"); }
  std::int64_t nombre_profils() const { return entier("SELECT count(*) FROM manga_profil"); }

  std::int64_t manga(const std::string& titre) const {
    auto r = avec_base(base, [&](Connexion& c) -> std::int64_t {
      SQLite::Statement st(c, "INSERT INTO manga (titre) VALUES (?1)");
      st.bind(1, titre);
      st.exec();
      return c.getLastInsertRowid();
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
};

// The body of a reply, from a handler (ReponseHttp) or through a socket (ReponseTest).
template <class Reponse>
json::Json corps_json(const Reponse& r) {
  auto j = json::lire(r.corps);
  if (!j) throw std::runtime_error("réponse non JSON : " + r.corps);
  return *j;
}

inline json::Json lire_json(std::string_view texte) {
  auto j = json::lire(texte);
  if (!j) throw std::runtime_error("JSON de test illisible : " + std::string(texte));
  return *j;
}

template <class Reponse>
std::string type_contenu(const Reponse& r) {
  const auto* t = r.entete("content-type");
  return t ? *t : std::string();
}

// The JSON error reply of a refusal, as the author sees it.
template <class Reponse>
void attendre_erreur(const Reponse& r, int statut, const std::string& code, const std::string& message) {
  EXPECT_EQ(r.statut, statut) << r.corps;
  EXPECT_EQ(type_contenu(r), "application/json");
  auto j = corps_json(r);
  EXPECT_EQ(j.value("code", ""), code);
  EXPECT_EQ(j.value("message", ""), message);
}

}  // namespace zarn::test
