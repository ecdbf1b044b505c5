#include "types/pouvoir/corps.hpp"

namespace zarn {

namespace {

using json::ObjetJson;

template <class T, class F>
void ecrire_liste(ObjetJson& objet, std::string_view cle, const std::vector<T>& liste, F&& ecrire_un) {
  json::ecrire_tableau(objet.cle(cle), liste, ecrire_un);
}

void ajouter_proposition(std::string& sortie, const PropositionPouvoir& p) {
  json::ecrire_objet(sortie, [&](ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), p.id);
    json::ajouter_id(o.cle("systeme_id"), p.systeme_id);
    json::ajouter_texte(o.cle("sorte"), cle(p.sorte));
    json::ajouter_texte(o.cle("nom"), p.nom);
    json::ajouter_texte(o.cle("texte"), p.texte);
    json::ajouter_texte(o.cle("etat"), cle(p.etat));
  });
}

void ajouter_interaction(std::string& sortie, const Interaction& i) {
  json::ecrire_objet(sortie, [&](ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), i.id);
    json::ajouter_entier(o.cle("de"), i.de);
    json::ajouter_entier(o.cle("vers"), i.vers);
    json::ajouter_texte(o.cle("nature"), cle(i.nature));
    json::ajouter_texte(o.cle("note"), i.note);
  });
}

void ajouter_perso(std::string& sortie, const PersoPouvoir& p) {
  json::ecrire_objet(sortie, [&](ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), p.id);
    json::ajouter_texte(o.cle("nom"), p.nom);
    json::ajouter_texte(o.cle("role"), p.role);
  });
}

void ajouter_chapitre(std::string& sortie, const ChapitrePouvoir& c) {
  json::ecrire_objet(sortie, [&](ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), c.id);
    json::ajouter_entier(o.cle("numero"), c.numero);
    json::ajouter_texte(o.cle("titre"), c.titre);
  });
}

void ajouter_lore(std::string& sortie, const LoreMagie& l) {
  json::ecrire_objet(sortie, [&](ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), l.id);
    json::ajouter_texte(o.cle("nom"), l.nom);
  });
}

// The fields of each kind, in declaration order. Three kinds name a system, three a technique.
template <class A>
void champs_alerte(ObjetJson& o, const A& a)
  requires std::is_same_v<A, alerte::SansCout> || std::is_same_v<A, alerte::SansLimite> ||
           std::is_same_v<A, alerte::SansContre>
{
  json::ajouter_entier(o.cle("systeme_id"), a.systeme_id);
  json::ajouter_texte(o.cle("nom"), a.nom);
}
template <class A>
void champs_alerte(ObjetJson& o, const A& a)
  requires std::is_same_v<A, alerte::TechniqueGratuite> || std::is_same_v<A, alerte::PremiereLoi> ||
           std::is_same_v<A, alerte::DouxQuiDecide>
{
  json::ajouter_entier(o.cle("systeme_id"), a.systeme_id);
  json::ajouter_entier(o.cle("technique_id"), a.technique_id);
  json::ajouter_texte(o.cle("nom"), a.nom);
}
void champs_alerte(ObjetJson& o, const alerte::MonteeSansRaison& a) {
  json::ajouter_entier(o.cle("systeme_id"), a.systeme_id);
  json::ajouter_entier(o.cle("utilisateur_id"), a.utilisateur_id);
  json::ajouter_texte(o.cle("perso"), a.perso);
  json::ajouter_entier(o.cle("de"), a.de);
  json::ajouter_entier(o.cle("a"), a.a);
}
void champs_alerte(ObjetJson& o, const alerte::AuDessusDuPalier& a) {
  json::ajouter_entier(o.cle("systeme_id"), a.systeme_id);
  json::ajouter_entier(o.cle("utilisateur_id"), a.utilisateur_id);
  json::ajouter_texte(o.cle("perso"), a.perso);
  json::ajouter_texte(o.cle("technique"), a.technique);
  json::ajouter_entier(o.cle("requis"), a.requis);
  json::ajouter_entier(o.cle("atteint"), a.atteint);
}
void champs_alerte(ObjetJson& o, const alerte::ContreUnInterdit& a) {
  json::ajouter_entier(o.cle("systeme_id"), a.systeme_id);
  json::ajouter_entier(o.cle("technique_id"), a.technique_id);
  json::ajouter_texte(o.cle("technique"), a.technique);
  json::ajouter_texte(o.cle("regle"), a.regle);
}
void champs_alerte(ObjetJson& o, const alerte::ReglesContraires& a) {
  json::ajouter_entier(o.cle("systeme_id"), a.systeme_id);
  json::ajouter_texte(o.cle("a"), a.a);
  json::ajouter_texte(o.cle("b"), a.b);
}
void champs_alerte(ObjetJson& o, const alerte::InteractionsContraires& a) {
  json::ajouter_texte(o.cle("a"), a.a);
  json::ajouter_texte(o.cle("b"), a.b);
}
void champs_alerte(ObjetJson& o, const alerte::TroisiemeLoi& a) {
  json::ajouter_entier(o.cle("systeme_id"), a.systeme_id);
  json::ajouter_texte(o.cle("nom"), a.nom);
  json::ajouter_entier(o.cle("techniques"), a.techniques);
}

}  // namespace

void ajouter_alerte(std::string& sortie, const Alerte& a) {
  json::ecrire_objet(sortie, [&](ObjetJson& o) {
    json::ajouter_texte(o.cle("sorte"), SORTES_ALERTE[a.index()]);
    std::visit([&](const auto& genre) { champs_alerte(o, genre); }, a);
  });
}

void ecrire_propositions(ObjetJson& objet, const std::vector<PropositionPouvoir>& propositions) {
  ecrire_liste(objet, "propositions", propositions, ajouter_proposition);
}

void ecrire_valeurs(ObjetJson& objet, std::string_view cle, const ValeursPouvoir& valeurs) {
  ajouter_valeurs(objet.cle(cle), valeurs);
}

std::string ecrire_corps_pouvoir(const EtatPouvoir& e) {
  std::string sortie;
  // Room for the emblem pictures up front: a large tree's body is tens of megabytes, and growing
  // it step by step would copy it again and again.
  std::size_t images = 0;
  for (const auto& s : e.systemes) images += s.embleme.image.size();
  for (const auto& r : e.rubriques) images += r.embleme.image.size();
  for (const auto& f : e.fiches) images += f.embleme.image.size();
  sortie.reserve(images + 4096);
  json::ecrire_objet(sortie, [&](ObjetJson& o) {
    ajouter_vision(o.cle("vision"), e.vision);
    ecrire_liste(o, "systemes", e.systemes, ajouter_systeme);
    ecrire_liste(o, "branches", e.branches, ajouter_branche);
    ecrire_liste(o, "techniques", e.techniques, ajouter_technique);
    ecrire_liste(o, "utilisateurs", e.utilisateurs, ajouter_utilisateur);
    ecrire_liste(o, "regles", e.regles, ajouter_regle);
    ecrire_liste(o, "interactions", e.interactions, ajouter_interaction);
    ecrire_propositions(o, e.propositions);
    ecrire_liste(o, "alertes", e.alertes, ajouter_alerte);
    ecrire_liste(o, "personnages", e.personnages, ajouter_perso);
    ecrire_liste(o, "chapitres", e.chapitres, ajouter_chapitre);
    ecrire_liste(o, "lore", e.lore, ajouter_lore);
    ecrire_liste(o, "niveaux", e.niveaux, ajouter_niveau);
    ecrire_liste(o, "rubriques", e.rubriques, ajouter_rubrique);
    ecrire_liste(o, "champs", e.champs, ajouter_champ_fiche);
    ecrire_liste(o, "fiches", e.fiches, ajouter_fiche_pouvoir);
  });
  return sortie;
}

}  // namespace zarn
