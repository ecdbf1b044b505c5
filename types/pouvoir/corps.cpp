#include "types/pouvoir/corps.hpp"

#include "types/json_direct.hpp"

namespace zarn {

namespace {

// The fields of each warning kind after "sorte", in declaration order. Three kinds name a system,
// three a technique.
template <class A>
void champs_alerte(std::string& s, const A& a) requires std::is_same_v<A, alerte::SansCout> ||
    std::is_same_v<A, alerte::SansLimite> || std::is_same_v<A, alerte::SansContre> {
  ecrire_champ(s, ",\"systeme_id\":", a.systeme_id);
  ecrire_champ(s, ",\"nom\":", a.nom);
}
template <class A>
void champs_alerte(std::string& s, const A& a) requires std::is_same_v<A, alerte::TechniqueGratuite> ||
    std::is_same_v<A, alerte::PremiereLoi> || std::is_same_v<A, alerte::DouxQuiDecide> {
  ecrire_champ(s, ",\"systeme_id\":", a.systeme_id);
  ecrire_champ(s, ",\"technique_id\":", a.technique_id);
  ecrire_champ(s, ",\"nom\":", a.nom);
}
void champs_alerte(std::string& s, const alerte::MonteeSansRaison& a) {
  ecrire_champ(s, ",\"systeme_id\":", a.systeme_id);
  ecrire_champ(s, ",\"utilisateur_id\":", a.utilisateur_id);
  ecrire_champ(s, ",\"perso\":", a.perso);
  ecrire_champ(s, ",\"de\":", a.de);
  ecrire_champ(s, ",\"a\":", a.a);
}
void champs_alerte(std::string& s, const alerte::AuDessusDuPalier& a) {
  ecrire_champ(s, ",\"systeme_id\":", a.systeme_id);
  ecrire_champ(s, ",\"utilisateur_id\":", a.utilisateur_id);
  ecrire_champ(s, ",\"perso\":", a.perso);
  ecrire_champ(s, ",\"technique\":", a.technique);
  ecrire_champ(s, ",\"requis\":", a.requis);
  ecrire_champ(s, ",\"atteint\":", a.atteint);
}
void champs_alerte(std::string& s, const alerte::ContreUnInterdit& a) {
  ecrire_champ(s, ",\"systeme_id\":", a.systeme_id);
  ecrire_champ(s, ",\"technique_id\":", a.technique_id);
  ecrire_champ(s, ",\"technique\":", a.technique);
  ecrire_champ(s, ",\"regle\":", a.regle);
}
void champs_alerte(std::string& s, const alerte::ReglesContraires& a) {
  ecrire_champ(s, ",\"systeme_id\":", a.systeme_id);
  ecrire_champ(s, ",\"a\":", a.a);
  ecrire_champ(s, ",\"b\":", a.b);
}
void champs_alerte(std::string& s, const alerte::InteractionsContraires& a) {
  ecrire_champ(s, ",\"a\":", a.a);
  ecrire_champ(s, ",\"b\":", a.b);
}
void champs_alerte(std::string& s, const alerte::TroisiemeLoi& a) {
  ecrire_champ(s, ",\"systeme_id\":", a.systeme_id);
  ecrire_champ(s, ",\"nom\":", a.nom);
  ecrire_champ(s, ",\"techniques\":", a.techniques);
}

}  // namespace

void ecrire_json(std::string& s, const Interaction& i) {
  ecrire_champ(s, "{\"id\":", i.id);
  ecrire_champ(s, ",\"de\":", i.de);
  ecrire_champ(s, ",\"vers\":", i.vers);
  ecrire_champ(s, ",\"nature\":", i.nature);
  ecrire_champ(s, ",\"note\":", i.note);
  s += '}';
}

void ecrire_json(std::string& s, const PropositionPouvoir& p) {
  ecrire_champ(s, "{\"id\":", p.id);
  ecrire_champ(s, ",\"systeme_id\":", p.systeme_id);
  ecrire_champ(s, ",\"sorte\":", p.sorte);
  ecrire_champ(s, ",\"nom\":", p.nom);
  ecrire_champ(s, ",\"texte\":", p.texte);
  ecrire_champ(s, ",\"etat\":", p.etat);
  s += '}';
}

void ecrire_json(std::string& s, const PersoPouvoir& p) {
  ecrire_champ(s, "{\"id\":", p.id);
  ecrire_champ(s, ",\"nom\":", p.nom);
  ecrire_champ(s, ",\"role\":", p.role);
  s += '}';
}

void ecrire_json(std::string& s, const ChapitrePouvoir& c) {
  ecrire_champ(s, "{\"id\":", c.id);
  ecrire_champ(s, ",\"numero\":", c.numero);
  ecrire_champ(s, ",\"titre\":", c.titre);
  s += '}';
}

void ecrire_json(std::string& s, const LoreMagie& l) {
  ecrire_champ(s, "{\"id\":", l.id);
  ecrire_champ(s, ",\"nom\":", l.nom);
  s += '}';
}

void alerte::ecrire_json(std::string& s, const Alerte& a) {
  ecrire_champ(s, "{\"sorte\":", SORTES_ALERTE[a.index()]);
  std::visit([&](const auto& genre) { champs_alerte(s, genre); }, a);
  s += '}';
}

std::string ecrire_corps_pouvoir(const EtatPouvoir& e) {
  std::string s;
  // Room for the emblem pictures up front: a large tree's body is tens of megabytes, and growing
  // it step by step would copy it again and again.
  std::size_t images = 0;
  for (const auto& sys : e.systemes) images += sys.embleme.image.size();
  for (const auto& r : e.rubriques) images += r.embleme.image.size();
  for (const auto& f : e.fiches) images += f.embleme.image.size();
  s.reserve(images + 4096);
  ecrire_champ(s, "{\"vision\":", e.vision);
  ecrire_champ(s, ",\"systemes\":", e.systemes);
  ecrire_champ(s, ",\"branches\":", e.branches);
  ecrire_champ(s, ",\"techniques\":", e.techniques);
  ecrire_champ(s, ",\"utilisateurs\":", e.utilisateurs);
  ecrire_champ(s, ",\"regles\":", e.regles);
  ecrire_champ(s, ",\"interactions\":", e.interactions);
  ecrire_champ(s, ",\"propositions\":", e.propositions);
  ecrire_champ(s, ",\"alertes\":", e.alertes);
  ecrire_champ(s, ",\"personnages\":", e.personnages);
  ecrire_champ(s, ",\"chapitres\":", e.chapitres);
  ecrire_champ(s, ",\"lore\":", e.lore);
  ecrire_champ(s, ",\"niveaux\":", e.niveaux);
  ecrire_champ(s, ",\"rubriques\":", e.rubriques);
  ecrire_champ(s, ",\"champs\":", e.champs);
  ecrire_champ(s, ",\"fiches\":", e.fiches);
  s += '}';
  return s;
}

}  // namespace zarn
