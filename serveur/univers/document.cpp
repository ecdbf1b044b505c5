/*
 * Turns a loaded world into one JSON text. The top-level function writes the outer keys and commas
 * itself and leaves the values to the shared writer, while the `champs_json` overloads name the
 * keys of each record. A hint is a variant, so its index picks the `sorte` and a visit picks the
 * overload that writes the rest. Key names and their order are part of the output, so a change
 * here reaches whoever reads the document.
 */
#include "serveur/univers/document.hpp"

#include <array>
#include <iterator>
#include <string_view>
#include <variant>
#include <vector>

#include "serveur/carte_monde/version.hpp"
#include "types/version_lue.hpp"

namespace zarn::univers {

namespace {

// The `sorte` of each hint kind, in the variant's order.
constexpr std::string_view SORTES_INCOHERENCE[] = {
    "secret_devoile",     "nom_proche",      "lien_contradictoire", "controle_reciproque", "boucle",
    "deux_proprietaires", "doublon",         "evenement_double",    "eres_chevauchees",    "hors_ere",
    "fin_avant_debut",    "avant_fondation", "apres_mort",          "hors_region",         "place_deux_fois"};
// Catches a kind added without its name, but not a wrong order: two swapped names still compile
// and would label each other's hints.
static_assert(std::size(SORTES_INCOHERENCE) == std::variant_size_v<Incoherence>);

// The one-pass writer has no overload for a fixed-size array: the pair goes as a list.
template <class T>
std::vector<T> liste(const std::array<T, 2>& paire) {
  return {paire[0], paire[1]};
}

// Each kind's own keys, after its `sorte`.
void champs_incoherence(EcrivainJson& e, const SecretDevoile& i) {
  e("fiche_id", i.fiche_id);
  e("nom", i.nom);
}
void champs_incoherence(EcrivainJson& e, const NomProche& i) {
  e("fiche_id", i.fiche_id);
  e("nom", i.nom);
  e("ecrit", i.ecrit);
}
void deux_fiches(EcrivainJson& e, std::int64_t de, std::int64_t vers, const std::array<std::string, 2>& noms) {
  e("de", de);
  e("vers", vers);
  e("noms", liste(noms));
}
// This kind and the next write the same keys, so only `sorte` tells them apart in the document.
void champs_incoherence(EcrivainJson& e, const LienContradictoire& i) { deux_fiches(e, i.de, i.vers, i.noms); }
void champs_incoherence(EcrivainJson& e, const ControleReciproque& i) { deux_fiches(e, i.de, i.vers, i.noms); }
void champs_incoherence(EcrivainJson& e, const Boucle& i) {
  e("fiche_id", i.fiche_id);
  e("noms", i.noms);
}
void champs_incoherence(EcrivainJson& e, const DeuxProprietaires& i) {
  e("fiche_id", i.fiche_id);
  e("objet", i.objet);
  e("noms", liste(i.noms));
}
void champs_incoherence(EcrivainJson& e, const Doublon& i) { e("nom", i.nom); }
void champs_incoherence(EcrivainJson& e, const EvenementDouble& i) {
  e("titre", i.titre);
  e("annees", liste(i.annees));
}
void champs_incoherence(EcrivainJson& e, const EresChevauchees& i) { e("noms", liste(i.noms)); }
void champs_incoherence(EcrivainJson& e, const HorsEre& i) {
  e("titre", i.titre);
  e("annee", i.annee);
}
void champs_incoherence(EcrivainJson& e, const FinAvantDebut& i) { e("titre", i.titre); }
// Common part of the two kinds that set an event against a record's own year; each adds that year
// afterwards, under `fondation` or `mort`.
void fiche_et_evenement(EcrivainJson& e, std::int64_t fiche_id, const std::string& nom, const std::string& titre,
                        std::int64_t annee) {
  e("fiche_id", fiche_id);
  e("nom", nom);
  e("titre", titre);
  e("annee", annee);
}
void champs_incoherence(EcrivainJson& e, const AvantFondation& i) {
  fiche_et_evenement(e, i.fiche_id, i.nom, i.titre, i.annee);
  e("fondation", i.fondation);
}
void champs_incoherence(EcrivainJson& e, const ApresMort& i) {
  fiche_et_evenement(e, i.fiche_id, i.nom, i.titre, i.annee);
  e("mort", i.mort);
}
void champs_incoherence(EcrivainJson& e, const HorsRegion& i) {
  e("fiche_id", i.fiche_id);
  e("nom", i.nom);
  e("region", i.region);
}
void champs_incoherence(EcrivainJson& e, const PlaceDeuxFois& i) {
  e("fiche_id", i.fiche_id);
  e("nom", i.nom);
}

}  // namespace

void champs_json(EcrivainJson& e, const FicheLore& f) {
  e("id", f.id);
  e("genre", f.genre);
  e("nom", f.nom);
  e("resume", f.resume);
  e("champs", f.champs);
  e("secret", f.secret);
  e("couleur", f.couleur);
}

void champs_json(EcrivainJson& e, const LienLore& l) {
  e("id", l.id);
  e("de", l.de);
  e("vers", l.vers);
  e("nature", l.nature);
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

void champs_json(EcrivainJson& e, const Incoherence& i) {
  // The variant must hold a value, since its index goes straight into the table: index 1 gives
  // "nom_proche". A new kind needs both a name there and a `champs_incoherence` overload, or the
  // build fails.
  e("sorte", SORTES_INCOHERENCE[i.index()]);
  std::visit([&](const auto& genre) { champs_incoherence(e, genre); }, i);
}

std::string ecrire_univers_json(const Univers& u) {
  const std::string carte = carte_monde::ecrire_carte_monde_versionnee_json(u.carte);
  std::string s;
  // An estimate that saves regrowth, not a limit: 10 records, 5 links and 4 events reserve 1600 +
  // 400 + 640 + 128 = 2768 bytes beyond the map. Eras, pictures, answers and hints have no share
  // of their own, and longer texts simply make the string grow.
  s.reserve(carte.size() + 128 + u.fiches.size() * 160 + u.liens.size() * 80 + u.evenements.size() * 160);
  // The opening brace is part of this first key and each later key brings its own leading comma,
  // so another key put first would break the JSON. Only the records go through `avec_versions`.
  ecrire_champ(s, R"({"fiches":)", avec_versions(u.fiches));
  ecrire_champ(s, R"(,"liens":)", u.liens);
  ecrire_champ(s, R"(,"eres":)", u.eres);
  ecrire_champ(s, R"(,"evenements":)", u.evenements);
  s += R"(,"carte":)";
  // Appended raw because it is already JSON; written as a string value it would come out quoted
  // and escaped.
  s += carte;
  ecrire_champ(s, R"(,"images":)", u.images);
  ecrire_champ(s, R"(,"monde":)", u.monde);
  ecrire_champ(s, R"(,"incoherences":)", u.incoherences);
  s += '}';
  return s;
}

}  // namespace zarn::univers
