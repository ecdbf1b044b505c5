/*
 * Gives the power tests two ways into the code, and rows to work on. Through poster a test sends a
 * request to the route's handler in the same process; through sous_verrou it runs an operation on
 * the locked connection. Both use the same base, so each sees what the other wrote. BasePouvoir
 * does not load PROJET_COMPLET: a fixture that wants it runs it with sql(), as Elements does in
 * its constructor. Its ids are fixed, so those rows must not exist yet. Some of its texts are
 * partial or broken, such as the cut JSON of system 2.
 */
#pragma once
// Fixture of the power tests: the project tests' real database, and a manga that holds every
// kind of power data, written as rows so that the stored texts are exactly what older versions
// or an import may have left.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::test {

// The two methods are const so that the const helpers of the derived fixtures, such as creer and
// ecrire, can call them.
struct BasePouvoir : BaseProjets {
  // The process's handler for that path called with a raw body (a JSON text that may repeat a
  // key, or bytes), the state given the chat object when there is one.
  ReponseHttp poster(std::string chemin, std::string corps, std::string type = "application/json",
                     DiscussionPartagee agent = {}) const {
    // The state and the router are built again for each call. What carries over from one call to
    // the next is the database, and the chat object if the test passes the same one.
    EtatServeur etat;
    etat.base = base;
    etat.agent = std::move(agent);
    const http::Routeur routeur = routeur_api(etat);
    // Must run before chemin is moved into the request; the exception's message needs the path
    // too.
    auto trouve = routeur.trouver(http::Methode::Post, chemin);
    // A path without a POST route stops the test with an exception. It is not turned into a
    // response, so a mistyped path cannot pass for a refusal by the handler.
    if (trouve.issue != http::Routeur::Issue::Route) throw std::runtime_error("pas de route : " + chemin);
    http::Requete q;
    q.methode = http::Methode::Post;
    q.chemin = std::move(chemin);
    // The values that the router took from the path. The handler is called directly, so they have
    // to be handed over here.
    q.parametres = std::move(trouve.parametres);
    // With an empty type the request has no content-type header at all, which is not the same as a
    // header with an empty value.
    if (!type.empty()) q.entetes.emplace_back("content-type", std::move(type));
    // The body goes in as given, without being parsed or written again: a repeated key or an
    // invalid byte reaches the handler intact.
    q.corps = std::move(corps);
    return (*trouve.gestionnaire)(q);
  }

  // The operation's result under the lock; a failure of avec_base itself throws.
  template <class F>
  auto sous_verrou(F&& travail) const {
    // The connection is lent for the length of the call: a travail that kept the reference would
    // use it outside the lock. The result has the type that avec_base returns, hence the auto.
    return avec_base(base, [&](Connexion& c) { return travail(c); });
  }
};

// Manga 1, "Les Braises": ids are fixed so that the golden body can name them.
inline constexpr const char* PROJET_COMPLET = R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'Les Braises'), (2, 'Autre');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES
  (31, 1, 'personnage', 'Rin'), (32, 1, 'personnage', 'Kael'), (33, 1, 'personnage', 'Ayame'),
  (34, 1, 'univers', 'Cité'), (35, 2, 'personnage', 'Étrangère');
INSERT INTO fiche_coeur (fiche_id, manga_id, role) VALUES (31, 1, 'heros'), (32, 1, '   ');
INSERT INTO arc (id, manga_id, rang, titre) VALUES (41, 1, 1, 'Départ'), (42, 1, 2, 'Vide'), (43, 1, 3, 'Retour');
INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (51, 41, 2, 'La forge'), (52, 41, 1, 'Le vent'),
  (53, 43, 1, 'La fin');
INSERT INTO lore_fiche (id, manga_id, genre, nom) VALUES (61, 1, 'magie', 'Runes anciennes'),
  (62, 1, 'magie', 'arcanes'), (63, 1, 'lieu', 'Port');
INSERT INTO pouvoir_vision (manga_id, donnees) VALUES
  (1, '{"relation":"plusieurs","role":"moteur du conflit","theme":"le prix du pouvoir","ton":"sombre","fini":false}');
INSERT INTO pouvoir_systeme (id, manga_id, nom, donnees) VALUES
  (1, 1, 'Souffle', '{"id":0,"nom":"ancien nom","nature":"magie","durete":"dure","acces":["appris","inne"],"couleur":7,"schema":"paliers","resume":"Le vent \"intérieur\"","source":"les poumons","canal":"","effet":"tranche","cout":"","limites":"","contre":"le vide","progression":"","impact":"","guide_fini":true,"paliers":[{"nom":"Brise","condition":""},{"nom":"Tempête","condition":"dix ans"}],"lore_id":61,"embleme":{"symbole":"vent","couleur":"#88ccff","cadre":"hexagone","contour":"double","image":""}}'),
  (2, 1, 'Pactes', '{"id":0,"nom":"Pactes","nature":"pacte"'),
  (3, 2, 'Ailleurs', '{}');
INSERT INTO pouvoir_branche (id, systeme_id, donnees) VALUES
  (11, 1, '{"id":0,"systeme_id":0,"nom":"Lames","description":"Le vent qui coupe"}'),
  (12, 1, '{}');
INSERT INTO pouvoir_technique (id, systeme_id, donnees) VALUES
  (21, 1, '{"id":0,"systeme_id":0,"branche_id":11,"nom":"Lame de vent","effet":"Tranche le métal","cout":"","limite":"","palier":1,"vue_au":51,"decide_au":52}'),
  (22, 1, '{"id":0,"systeme_id":0,"branche_id":null,"nom":"Souffle chaud","effet":"Sèche tout","cout":"la voix","limite":"","palier":4,"vue_au":null,"decide_au":null}');
INSERT INTO pouvoir_utilisateur (id, systeme_id, fiche_id, donnees) VALUES
  (71, 1, 31, '{"id":0,"systeme_id":0,"fiche_id":0,"branche_id":11,"palier":1,"montees":[{"chapitre":52,"palier":3,"raison":""}],"techniques":[22]}');
INSERT INTO pouvoir_regle (id, systeme_id, donnees) VALUES
  (81, 1, '{"id":0,"systeme_id":0,"texte":"Aucune lame ne tranche le métal","sorte":"interdit"}'),
  (82, 1, '{"id":0,"systeme_id":0,"texte":"La \"lame\" obéit\nau vent","sorte":"regle"}');
INSERT INTO pouvoir_interaction (id, de, vers, nature, note) VALUES
  (91, 1, 2, 'incompatible', 'ils se repoussent'), (92, 2, 1, 'amplifie', ''), (93, 1, 3, 'Contre', '');
INSERT INTO pouvoir_proposition (id, manga_id, systeme_id, sorte, nom, texte, etat) VALUES
  (101, 1, 1, 'cout', 'Un prix', 'Chaque lame coûte un souffle.', 'attente'),
  (102, 1, NULL, 'inventee', '', 'Relier les pactes au vent.', 'attente'),
  (103, 1, 1, 'limite', '', 'Déjà décidé.', 'acceptee');
INSERT INTO pouvoir_niveau (id, systeme_id, rang, nom) VALUES (111, 1, 1, 'Type'), (112, 1, 0, 'Famille');
INSERT INTO pouvoir_rubrique (id, systeme_id, parent_id, nom, regle, rang, valeurs, embleme, image) VALUES
  (121, 1, NULL, 'Élémentaire', 'Tout coûte un souffle', 0, '{}', '', NULL),
  (122, 1, 121, 'Vent', '', 0, '{"_origine":"branche","Zèle":"z"}',
   '{"symbole":"plume","couleur":"","cadre":"rond","contour":"plein","image":"data:image/png;base64,AAAA"}', X'00');
INSERT INTO pouvoir_champ (id, systeme_id, cle, nom, sorte, rang, options) VALUES
  (131, 1, 'capacites', 'Capacités', 'liste', 0, ''),
  (132, 1, 'rang', 'Rang', 'choix', 1, '
  S 
A
');
INSERT INTO pouvoir_fiche (id, systeme_id, rubrique_id, nom, fiche_id, valeurs, rang, embleme) VALUES
  (141, 1, 122, 'Bourrasque', 32, '{"capacites":"Renverse\n\n repousse ","effet":"souffle","cout":" "}', 0,
   '{"cadre":"carre","symbole":"tourbillon"}'),
  (142, 1, NULL, 'Sans maître', 33, '{"a":1}', 1, 'abîmé');
INSERT INTO pouvoir_porteur (pouvoir_id, fiche_id, rang) VALUES (141, 32, 1), (141, 31, 0);
)sql";

}  // namespace zarn::test
