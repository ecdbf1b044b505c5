#include "serveur/univers/document.hpp"

#include "types/json_direct.hpp"

namespace zarn::univers {

namespace {

template <class T, std::size_t N>
void ecrire_paire(std::string& s, const std::array<T, N>& paire) {
  s += '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) s += ',';
    zarn::ecrire_json(s, paire[i]);
  }
  s += ']';
}

template <class T>
void ecrire_liste(std::string& s, const std::vector<T>& liste) {
  s += '[';
  for (std::size_t i = 0; i < liste.size(); ++i) {
    if (i > 0) s += ',';
    ecrire_json(s, liste[i]);
  }
  s += ']';
}

void sorte(std::string& s, std::string_view nom) {
  s += R"({"sorte":")";
  s += nom;
  s += '"';
}

// One writer per hint kind: its `sorte`, then its keys.
struct EcrireIncoherence {
  std::string& s;
  void operator()(const SecretDevoile& i) const {
    sorte(s, "secret_devoile");
    ecrire_champ(s, R"(,"fiche_id":)", i.fiche_id);
    ecrire_champ(s, R"(,"nom":)", i.nom);
  }
  void operator()(const NomProche& i) const {
    sorte(s, "nom_proche");
    ecrire_champ(s, R"(,"fiche_id":)", i.fiche_id);
    ecrire_champ(s, R"(,"nom":)", i.nom);
    ecrire_champ(s, R"(,"ecrit":)", i.ecrit);
  }
  void operator()(const LienContradictoire& i) const { deux_fiches("lien_contradictoire", i.de, i.vers, i.noms); }
  void operator()(const ControleReciproque& i) const { deux_fiches("controle_reciproque", i.de, i.vers, i.noms); }
  void operator()(const Boucle& i) const {
    sorte(s, "boucle");
    ecrire_champ(s, R"(,"fiche_id":)", i.fiche_id);
    ecrire_champ(s, R"(,"noms":)", i.noms);
  }
  void operator()(const DeuxProprietaires& i) const {
    sorte(s, "deux_proprietaires");
    ecrire_champ(s, R"(,"fiche_id":)", i.fiche_id);
    ecrire_champ(s, R"(,"objet":)", i.objet);
    s += R"(,"noms":)";
    ecrire_paire(s, i.noms);
  }
  void operator()(const Doublon& i) const {
    sorte(s, "doublon");
    ecrire_champ(s, R"(,"nom":)", i.nom);
  }
  void operator()(const EvenementDouble& i) const {
    sorte(s, "evenement_double");
    ecrire_champ(s, R"(,"titre":)", i.titre);
    s += R"(,"annees":)";
    ecrire_paire(s, i.annees);
  }
  void operator()(const EresChevauchees& i) const {
    sorte(s, "eres_chevauchees");
    s += R"(,"noms":)";
    ecrire_paire(s, i.noms);
  }
  void operator()(const HorsEre& i) const {
    sorte(s, "hors_ere");
    ecrire_champ(s, R"(,"titre":)", i.titre);
    ecrire_champ(s, R"(,"annee":)", i.annee);
  }
  void operator()(const FinAvantDebut& i) const {
    sorte(s, "fin_avant_debut");
    ecrire_champ(s, R"(,"titre":)", i.titre);
  }
  void operator()(const AvantFondation& i) const {
    fiche_et_evenement("avant_fondation", i.fiche_id, i.nom, i.titre, i.annee);
    ecrire_champ(s, R"(,"fondation":)", i.fondation);
  }
  void operator()(const ApresMort& i) const {
    fiche_et_evenement("apres_mort", i.fiche_id, i.nom, i.titre, i.annee);
    ecrire_champ(s, R"(,"mort":)", i.mort);
  }
  void operator()(const HorsRegion& i) const {
    sorte(s, "hors_region");
    ecrire_champ(s, R"(,"fiche_id":)", i.fiche_id);
    ecrire_champ(s, R"(,"nom":)", i.nom);
    ecrire_champ(s, R"(,"region":)", i.region);
  }
  void operator()(const PlaceDeuxFois& i) const {
    sorte(s, "place_deux_fois");
    ecrire_champ(s, R"(,"fiche_id":)", i.fiche_id);
    ecrire_champ(s, R"(,"nom":)", i.nom);
  }

  void deux_fiches(std::string_view nom, std::int64_t de, std::int64_t vers,
                   const std::array<std::string, 2>& noms) const {
    sorte(s, nom);
    ecrire_champ(s, R"(,"de":)", de);
    ecrire_champ(s, R"(,"vers":)", vers);
    s += R"(,"noms":)";
    ecrire_paire(s, noms);
  }
  void fiche_et_evenement(std::string_view nom, std::int64_t fiche_id, const std::string& nom_fiche,
                          const std::string& titre, std::int64_t annee) const {
    sorte(s, nom);
    ecrire_champ(s, R"(,"fiche_id":)", fiche_id);
    ecrire_champ(s, R"(,"nom":)", nom_fiche);
    ecrire_champ(s, R"(,"titre":)", titre);
    ecrire_champ(s, R"(,"annee":)", annee);
  }
};

}  // namespace

void ecrire_json(std::string& s, const Reponses& r) {
  s += '{';
  bool premier = true;
  for (const auto& [cle, texte] : r) {
    if (!premier) s += ',';
    premier = false;
    zarn::ecrire_json(s, cle);
    s += ':';
    zarn::ecrire_json(s, texte);
  }
  s += '}';
}

// A sheet's answers, written by the map's writer: the record writer finds a field's writer beside
// the field's type, which for a standard map is not here.
struct ReponsesFiche {
  const Reponses& reponses;
};
void ecrire_json(std::string& s, const ReponsesFiche& r) { univers::ecrire_json(s, r.reponses); }

void champs_json(EcrivainJson& e, const FicheLore& f) {
  e("id", f.id);
  e("genre", cle(f.genre));
  e("nom", f.nom);
  e("resume", f.resume);
  e("champs", ReponsesFiche{f.champs});
  e("secret", f.secret);
  e("couleur", f.couleur);
}

void champs_json(EcrivainJson& e, const LienLore& l) {
  e("id", l.id);
  e("de", l.de);
  e("vers", l.vers);
  e("nature", cle(l.nature));
  e("debut", l.debut);
  e("fin", l.fin);
}

void champs_json(EcrivainJson& ecr, const EreLore& e) {
  ecr("id", e.id);
  ecr("nom", e.nom);
  ecr("debut", e.debut);
  ecr("fin", e.fin);
  ecr("couleur", e.couleur);
  ecr("resume", e.resume);
}

void champs_json(EcrivainJson& ecr, const EvenementLore& e) {
  ecr("id", e.id);
  ecr("annee", e.annee);
  ecr("fin", e.fin);
  ecr("titre", e.titre);
  ecr("fiche_id", e.fiche_id);
  ecr("recit", e.recit);
  ecr("verite", e.verite);
}

void ecrire_json(std::string& s, const Incoherence& i) {
  std::visit(EcrireIncoherence{s}, i);
  s += '}';
}

std::string ecrire_univers_json(const Univers& u) {
  const std::string carte = carte_monde::ecrire_carte_monde_json(u.carte);
  std::string s;
  s.reserve(carte.size() + 128 + u.fiches.size() * 160 + u.liens.size() * 80 + u.evenements.size() * 160);
  s += R"({"fiches":)";
  ecrire_liste(s, u.fiches);
  s += R"(,"liens":)";
  ecrire_liste(s, u.liens);
  s += R"(,"eres":)";
  ecrire_liste(s, u.eres);
  s += R"(,"evenements":)";
  ecrire_liste(s, u.evenements);
  s += R"(,"carte":)";
  s += carte;
  s += R"(,"images":[)";
  for (std::size_t i = 0; i < u.images.size(); ++i) {
    if (i > 0) s += ',';
    s += json::ecrire(json::JsonOrdonne(u.images[i]));
  }
  s += R"(],"monde":)";
  ecrire_json(s, u.monde);
  s += R"(,"incoherences":)";
  ecrire_liste(s, u.incoherences);
  s += '}';
  return s;
}

}  // namespace zarn::univers
