#pragma once
// Fixture of the agent tests: the story fixture's real database (full migrated schema), and a
// small set of tools that insert, update and delete real rows, so that the runner, the journal
// and the routes are tested against what real tools will do.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "serveur/agent/actions.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

namespace zarn::test {

// Tools by name (catalogue commands go to the same table by their name):
// - creer_chapitre {arc, titre}: a chapter; renommer {id, titre}: renames it;
// - retirer and supprimer_chapitre {cible}: delete a chapter, by its resolved target or by its
//   exact title;
// - creer_fiche {nom}: a character sheet;
// - inserer_puis_refuser: writes a chapter, renames it, then refuses;
// - sql_faux: a statement that fails; exception: throws outside SQLite;
// - ecriture_en_cours: writes a sheet "Reste" through a cached statement left on its RETURNING
//   row, as a tool that forgot to reset it would;
// - demander: a question with two alternatives; aller: navigation; lister: info; proposer: a
//   plain proposal.
class OutilsEssai final : public agent::OutilsAgent {
 public:
  Resultat<agent::IssueAction> executer_creation(Connexion& c, std::int64_t manga_id, const CommandeAgent& commande,
                                                 const json::Json& action, const agent::EndroitAction& endroit,
                                                 const std::optional<std::string>&) const override {
    return outil(c, manga_id, commande.nom, action, endroit);
  }

  Resultat<agent::IssueAction> executer_outil(Connexion& c, std::int64_t manga_id, const json::Json& action,
                                              const agent::EndroitAction& endroit) const override {
    return outil(c, manga_id, agent::nom_outil(action), action, endroit);
  }

  Resultat<agent::IssueCible> resoudre_cible(Connexion& c, std::int64_t manga_id, const CommandeAgent*,
                                             const json::Json& action, const agent::EndroitAction&) const override {
    const std::string cible = agent::argument_texte(action, {"cible"}).value_or("");
    SQLite::Statement st(c,
                         "SELECT ch.id, ch.titre FROM chapitre ch JOIN arc a ON a.id = ch.arc_id "
                         "WHERE a.manga_id = ?1 AND ch.titre = ?2 ORDER BY ch.id");
    st.bind(1, manga_id);
    st.bind(2, cible);
    if (!st.executeStep()) return agent::IssueCible(agent::IssueRefus{"Je ne trouve pas « " + cible + " »."});
    return agent::IssueCible(
        agent::CibleAction{"chapitre", st.getColumn(0).getInt64(), st.getColumn(1).getString(), std::nullopt});
  }

 private:
  static agent::IssueAction fait(std::string nom) {
    return agent::IssueReussie{{std::move(nom), {}, {}, {}, agent::EtatAction::fait, {}}};
  }

  Resultat<agent::IssueAction> outil(Connexion& c, std::int64_t manga_id, const std::string& nom,
                                     const json::Json& action, const agent::EndroitAction&) const {
    auto arg = [&](std::initializer_list<std::string_view> cles) {
      return agent::argument_texte(action, cles).value_or("");
    };
    if (nom.empty()) return agent::IssueAction(agent::IssueRefus{"Action sans outil."});
    if (nom == "creer_chapitre") {
      SQLite::Statement st(c, "INSERT INTO chapitre (arc_id, rang, titre) VALUES (?1, 9, ?2)");
      st.bind(1, static_cast<std::int64_t>(std::stoll(arg({"arc"}))));
      st.bind(2, arg({"titre"}));
      st.exec();
      return fait(arg({"titre"}));
    }
    if (nom == "renommer") {
      SQLite::Statement st(c, "UPDATE chapitre SET titre = ?2 WHERE id = ?1");
      st.bind(1, static_cast<std::int64_t>(std::stoll(arg({"id"}))));
      st.bind(2, arg({"titre"}));
      st.exec();
      return fait(arg({"titre"}));
    }
    if (nom == "retirer" || nom == "supprimer_chapitre") {
      std::int64_t id = 0;
      if (const auto it = action.find(std::string(agent::CLE_CIBLE)); it != action.end()) {
        id = it->at("id").get<std::int64_t>();
      } else if (auto r = resoudre_cible(c, manga_id, nullptr, action, {});
                 r && std::holds_alternative<agent::CibleAction>(*r)) {
        id = std::get<agent::CibleAction>(*r).id;
      }
      SQLite::Statement st(c,
                           "DELETE FROM chapitre WHERE id = ?1 AND arc_id IN (SELECT id FROM arc WHERE manga_id = ?2)");
      st.bind(1, id);
      st.bind(2, manga_id);
      if (st.exec() == 0) return agent::IssueAction(agent::IssueRefus{"Cet élément n'existe plus."});
      return fait("retiré");
    }
    if (nom == "creer_fiche") {
      SQLite::Statement st(c, "INSERT INTO fiche (manga_id, genre, nom) VALUES (?1, 'personnage', ?2)");
      st.bind(1, manga_id);
      st.bind(2, arg({"nom"}));
      st.exec();
      return fait(arg({"nom"}));
    }
    if (nom == "inserer_puis_refuser") {
      c.exec("INSERT INTO chapitre (arc_id, rang, titre) SELECT MIN(id), 9, 'Brouillon' FROM arc");
      c.exec("UPDATE chapitre SET titre = 'Brouillon 2' WHERE id = last_insert_rowid()");
      return agent::IssueAction(agent::IssueRefus{"Je refuse après coup."});
    }
    if (nom == "ecriture_en_cours") {
      auto& st = c.preparer("INSERT INTO fiche (manga_id, genre, nom) VALUES (?1, 'personnage', 'Reste') RETURNING id");
      st.bind(1, manga_id);
      st.executeStep();
      return fait("Reste");
    }
    if (nom == "sql_faux") c.exec("INSERT INTO chapitre (arc_id, rang, titre) VALUES (NULL, 0, 'x')");
    if (nom == "exception") {
      c.exec("INSERT INTO fiche (manga_id, genre, nom) VALUES (" + std::to_string(manga_id) +
             ", 'personnage', 'Fantôme')");
      throw std::runtime_error("outil en panne");
    }
    if (nom == "demander")
      return agent::IssueAction(agent::IssueQuestion{
          "Lequel ?",
          {{"Le premier", {{"outil", "aller"}, {"vers", "1"}}}, {"Le second", {{"outil", "aller"}, {"vers", "2"}}}}});
    if (nom == "aller")
      return agent::IssueAction(
          agent::IssueReussie{{"écran", {}, {}, "#/m/1/histoire", agent::EtatAction::navigation, "#/m/1/histoire"}});
    if (nom == "lister")
      return agent::IssueAction(agent::IssueReussie{{"liste", {}, {}, {}, agent::EtatAction::info, {}}});
    if (nom == "proposer")
      return agent::IssueAction(agent::IssueReussie{{"idée", {}, {}, {}, agent::EtatAction::propose, {}}});
    return agent::IssueAction(agent::IssueRefus{"Je n'ai pas d'outil « " + nom + " »."});
  }
};

struct BaseAgent : BaseHistoire {
  OutilsEssai outils;
  std::int64_t manga = 0, arc = 0, chapitre = 0;

  // Manga 1 "Essai" with one arc and the chapter "Le port"; manga 2 "Autre" with nothing.
  BaseAgent() {
    manga = BaseHistoire::manga("Essai");
    arc = BaseHistoire::arc(manga, 1, std::nullopt, "Départ");
    chapitre = BaseHistoire::chapitre(arc, 1, "Le port");
    BaseHistoire::manga("Autre");
  }

  agent::ContexteActions contexte(bool confirme = false, std::string ecran = {}) const {
    agent::ContexteActions ctx;
    ctx.ecran = std::move(ecran);
    ctx.confirme = confirme;
    ctx.outils = &outils;
    return ctx;
  }

  template <class F>
  auto ok(F&& f) const {
    auto r = faire(std::forward<F>(f));
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
};

inline json::Json action(std::string_view texte) { return lire_json(texte); }

}  // namespace zarn::test
