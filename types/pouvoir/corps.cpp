/*
 * Turns a loaded power state into the JSON text that the routes send. ecrire_corps_pouvoir sizes
 * one buffer and hands it to ecrire_json, and the champs_json overloads then name the keys: the
 * state's own mapping first, the mapping of each record type inside its list. A warning takes one
 * more step, because its variant index gives the "sorte" and a visit picks the champs_alerte that
 * writes the remaining keys. The state is only read, and the order of the calls is the order of
 * the keys.
 */
#include "types/pouvoir/corps.hpp"

#include "types/version_lue.hpp"

namespace zarn {

namespace {

// The fields of each warning kind after "sorte", in declaration order. Three kinds name a system,
// three a technique.
template <class A>
void champs_alerte(EcrivainJson& e, const A& a) requires std::is_same_v<A, alerte::SansCout> ||
    std::is_same_v<A, alerte::SansLimite> || std::is_same_v<A, alerte::SansContre> {
  e("systeme_id", a.systeme_id);
  e("nom", a.nom);
}
// Same signature as the template before it: only the requires clauses tell the two apart, so a
// kind named in both would make the call ambiguous.
template <class A>
void champs_alerte(EcrivainJson& e, const A& a) requires std::is_same_v<A, alerte::TechniqueGratuite> ||
    std::is_same_v<A, alerte::PremiereLoi> || std::is_same_v<A, alerte::DouxQuiDecide> {
  e("systeme_id", a.systeme_id);
  e("technique_id", a.technique_id);
  e("nom", a.nom);
}
// "de" and "a" are tier numbers here, while the two kinds of contradiction below use "a" for a
// text: a reader must look at "sorte" before it interprets the key.
void champs_alerte(EcrivainJson& e, const alerte::MonteeSansRaison& a) {
  e("systeme_id", a.systeme_id);
  e("utilisateur_id", a.utilisateur_id);
  e("perso", a.perso);
  e("de", a.de);
  e("a", a.a);
}
void champs_alerte(EcrivainJson& e, const alerte::AuDessusDuPalier& a) {
  e("systeme_id", a.systeme_id);
  e("utilisateur_id", a.utilisateur_id);
  e("perso", a.perso);
  e("technique", a.technique);
  e("requis", a.requis);
  e("atteint", a.atteint);
}
void champs_alerte(EcrivainJson& e, const alerte::ContreUnInterdit& a) {
  e("systeme_id", a.systeme_id);
  e("technique_id", a.technique_id);
  e("technique", a.technique);
  e("regle", a.regle);
}
void champs_alerte(EcrivainJson& e, const alerte::ReglesContraires& a) {
  e("systeme_id", a.systeme_id);
  e("a", a.a);
  e("b", a.b);
}
void champs_alerte(EcrivainJson& e, const alerte::InteractionsContraires& a) {
  e("a", a.a);
  e("b", a.b);
}
// "techniques" is a single number in this kind, not the list of records that the state writes
// under the same key.
void champs_alerte(EcrivainJson& e, const alerte::TroisiemeLoi& a) {
  e("systeme_id", a.systeme_id);
  e("nom", a.nom);
  e("techniques", a.techniques);
}

}  // namespace

void champs_json(EcrivainJson& e, const Interaction& i) {
  e("id", i.id);
  e("de", i.de);
  e("vers", i.vers);
  e("nature", i.nature);
  e("note", i.note);
}

void champs_json(EcrivainJson& e, const PropositionPouvoir& p) {
  e("id", p.id);
  e("systeme_id", p.systeme_id);
  e("sorte", p.sorte);
  e("nom", p.nom);
  e("texte", p.texte);
  e("etat", p.etat);
}

void champs_json(EcrivainJson& e, const PersoPouvoir& p) {
  e("id", p.id);
  e("nom", p.nom);
  e("role", p.role);
}

void champs_json(EcrivainJson& e, const ChapitrePouvoir& c) {
  e("id", c.id);
  e("numero", c.numero);
  e("titre", c.titre);
}

void champs_json(EcrivainJson& e, const LoreMagie& l) {
  e("id", l.id);
  e("nom", l.nom);
}

void alerte::champs_json(EcrivainJson& e, const Alerte& a) {
  // The index ties this table to the variant: ReglesContraires is the eighth alternative, index 7,
  // hence "regles_contraires". Reordering one without the other still compiles but mislabels
  // warnings.
  e("sorte", SORTES_ALERTE[a.index()]);
  // A new alternative without a matching champs_alerte stops the build here.
  std::visit([&](const auto& genre) { champs_alerte(e, genre); }, a);
}

std::string ecrire_corps_pouvoir(const EtatPouvoir& e) {
  std::string s;
  // Room for the emblem pictures up front: a large tree's body is tens of megabytes, and growing
  // it step by step would copy it again and again.
  std::size_t images = 0;
  for (const auto& sys : e.systemes) images += sys.embleme.image.size();
  for (const auto& r : e.rubriques) images += r.embleme.image.size();
  for (const auto& f : e.fiches) images += f.embleme.image.size();
  // Two systems with pictures of 100000 bytes each and no other emblem reserve 204096. The figure
  // is not a limit: a longer body still grows the string.
  s.reserve(images + 4096);
  ecrire_json(s, e);
  return s;
}

// The records a screen sends back whole carry their version (types/version_lue.hpp).
void champs_json(EcrivainJson& ecr, const EtatPouvoir& e) {
  ecr("vision", avec_version(e.vision));
  ecr("systemes", avec_versions(e.systemes));
  ecr("branches", avec_versions(e.branches));
  ecr("techniques", avec_versions(e.techniques));
  ecr("utilisateurs", avec_versions(e.utilisateurs));
  ecr("regles", avec_versions(e.regles));
  ecr("interactions", avec_versions(e.interactions));
  ecr("propositions", e.propositions);
  ecr("alertes", e.alertes);
  ecr("personnages", e.personnages);
  ecr("chapitres", e.chapitres);
  ecr("lore", e.lore);
  ecr("niveaux", e.niveaux);
  ecr("rubriques", e.rubriques);
  ecr("champs", e.champs);
  ecr("fiches", e.fiches);
}

}  // namespace zarn
