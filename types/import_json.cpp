/*
 * Writes an analysis as JSON and reads it back strictly, record by record, with refusals that name
 * the place at fault. Each reader gives its field names in rank order to a shared record reader,
 * which calls back with a rank and a value; a refusal gains one path segment at each level and
 * becomes readable text only at the outermost reader. A validation can also be read from text: the
 * elements of the analysis's lists are then turned into records during parsing and replaced in the
 * tree by small markers, through which the final pass finds the records again.
 */
#include "types/import_json.hpp"

#include <array>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "types/enregistrement.hpp"
#include "types/json_cueillette.hpp"

namespace zarn::manuscrit {

// ---- Writing -------------------------------------------------------------------------------

void champs_json(EcrivainJson& e, const Passage& p) {
  // The keys written by these overloads must stay the same as the names in the CHAMPS array of the
  // matching reader below, or what is written can no longer be read back.
  e("fichier", p.fichier);
  e("chapitre", p.chapitre);
  e("texte", p.texte);
}

void champs_json(EcrivainJson& e, const FichierLu& f) {
  e("nom", f.nom);
  e("genre", f.genre);
  e("mots", f.mots);
  e("probleme", f.probleme);
}

void champs_json(EcrivainJson& e, const Scene& sc) {
  e("titre", sc.titre);
  e("extrait", sc.extrait);
  e("mots", sc.mots);
}

void champs_json(EcrivainJson& e, const ChapitreTrouve& c) {
  e("garder", c.garder);
  e("arc", c.arc);
  e("titre", c.titre);
  e("resume", c.resume);
  e("scenes", c.scenes);
  e("fichier", c.fichier);
  e("mots", c.mots);
  e("dialogues", c.dialogues);
}

// The writer is named `ecr` here because `e` is the entity; the keys follow the rank order of
// lire_entite.
void champs_json(EcrivainJson& ecr, const Entite& e) {
  ecr("id", e.id);
  ecr("garder", e.garder);
  ecr("sorte", e.sorte);
  ecr("nom", e.nom);
  ecr("alias", e.alias);
  ecr("description", e.description);
  ecr("occurrences", e.occurrences);
  ecr("repliques", e.repliques);
  ecr("premiere", e.premiere);
  ecr("source", e.source);
  ecr("doute", e.doute);
  ecr("confiance", e.confiance);
  ecr("par_ia", e.par_ia);
}

void champs_json(EcrivainJson& e, const RelationTrouvee& r) {
  e("garder", r.garder);
  e("de", r.de);
  e("vers", r.vers);
  e("ton", r.ton);
  e("nature", r.nature);
  e("fois", r.fois);
  e("debut", r.debut);
  e("source", r.source);
}

void champs_json(EcrivainJson& e, const FaitTrouve& f) {
  e("garder", f.garder);
  e("classe", f.classe);
  e("texte", f.texte);
  e("source", f.source);
  e("par_ia", f.par_ia);
}

void champs_json(EcrivainJson& ecr, const EvenementTrouve& e) {
  ecr("garder", e.garder);
  ecr("annee", e.annee);
  ecr("marqueur", e.marqueur);
  ecr("titre", e.titre);
  ecr("chapitre", e.chapitre);
  ecr("source", e.source);
}

void champs_json(EcrivainJson& e, const ImageTrouvee& i) {
  e("garder", i.garder);
  e("fichier", i.fichier);
  e("nom", i.nom);
  e("genre", i.genre);
  e("chapitre", i.chapitre);
  e("largeur", i.largeur);
  e("hauteur", i.hauteur);
  e("texte", i.texte);
}

// Each list is handed over whole, and its records have their own overload above. The order matches
// the ranks in lire_analyse.
void champs_json(EcrivainJson& e, const Analyse& a) {
  e("titre", a.titre);
  e("fichiers", a.fichiers);
  e("chapitres", a.chapitres);
  e("entites", a.entites);
  e("relations", a.relations);
  e("faits", a.faits);
  e("evenements", a.evenements);
  e("images", a.images);
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

using json::JsonOrdonne;
using json::Lu;

// A refusal carries its place after this separator while it rises through the records; the
// outermost reader turns it into " à `…`".
constexpr char LIEU = '\x1f';

// The refusal with `segment` put in front of the place it already names.
std::string avec_lieu(std::string refus, std::string_view segment) {
  // Segments arrive from the innermost outwards, so each new one goes right after the separator,
  // ahead of the rest. A refusal R rising from a file's name becomes R with `nom`, then `[2].nom`,
  // then `fichiers[2].nom`.
  const auto sep = refus.find(LIEU);
  if (sep == std::string::npos) return refus + LIEU + std::string(segment);
  std::string reste = refus.substr(sep + 1);
  refus.resize(sep + 1);
  refus += segment;
  // The dot is left out before an index, which gives `fichiers[2]` and not `fichiers.[2]`.
  if (!reste.empty() && reste.front() != '[') refus += '.';
  return refus + reste;
}

// To be applied once, by the outermost reader: it removes the separator, so a segment added
// afterwards would start a new place instead of extending this one. A refusal without a place
// comes back unchanged.
std::string lisible(std::string refus) {
  const auto sep = refus.find(LIEU);
  if (sep == std::string::npos) return refus;
  return refus.substr(0, sep) + " à `" + refus.substr(sep + 1) + "`";
}

template <class F>
Lu au_lieu(std::string_view segment, F&& lire) {
  // The segment is added only on failure, so a successful read builds no path.
  Lu lu = lire();
  if (!lu) return tl::unexpected(avec_lieu(std::move(lu.error()), segment));
  return {};
}

// The records of one list read as its elements arrived (lire_validation_texte), up to the first
// refusal, after which nothing more is kept.
template <class T>
struct Cueilli {
  // Emptied at the first refusal, so a list gives either all of its records or a refusal, not a
  // partial result.
  std::vector<T> lus;
  std::optional<std::pair<std::size_t, std::string>> refus;  // rank and refusal
};
// By list: the list's number, which its first element's place holds in the tree (a binary
// value, which no JSON text can give; the other places hold null).
template <class T>
using TableCueillis = std::unordered_map<std::uint64_t, Cueilli<T>>;

std::optional<std::uint64_t> numero_cueilli(const JsonOrdonne& tableau) {
  // The emptiness test must come first, since the number sits in element 0. An empty list
  // therefore has no number and is read by the ordinary path, which yields an empty vector.
  if (tableau.empty() || !tableau[0].is_binary()) return std::nullopt;
  return tableau[0].get_binary().subtype();
}

// The lists of an analysis read as they arrived.
struct Cueillis {
  // One table per record type, so that de<T>() can pick the table from the type alone; two lists
  // with the same record type would share a table and differ only by number.
  std::tuple<TableCueillis<FichierLu>, TableCueillis<ChapitreTrouve>, TableCueillis<Entite>,
             TableCueillis<RelationTrouvee>, TableCueillis<FaitTrouve>, TableCueillis<EvenementTrouve>,
             TableCueillis<ImageTrouvee>>
      tables;
  // The next list number, shared by all the tables, so a number is used for one list only, even
  // when the same key appears twice in the text.
  std::uint64_t listes = 0;
  template <class T>
  TableCueillis<T>& de() {
    return std::get<TableCueillis<T>>(tables);
  }
};

template <class T, class F>
Lu liste_de(const JsonOrdonne& v, std::vector<T>& liste, F&& lire_un) {
  if (!v.is_array()) return json::refus_type(v, "a sequence");
  // Records gather in a local vector and replace `liste` only once all have been read, so a
  // refusal at element 3 leaves the caller's list as it was.
  std::vector<T> lus;
  lus.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    T un{};
    if (auto lu = lire_un(v[i], un); !lu)
      return tl::unexpected(avec_lieu(std::move(lu.error()), "[" + std::to_string(i) + "]"));
    lus.push_back(std::move(un));
  }
  liste = std::move(lus);
  return {};
}

// A list whose elements were read as they arrived gives what was read then: its records, or
// its first refusal at the same place as liste_de would give it.
template <class T, class F>
Lu liste_cueillie(const JsonOrdonne& v, std::vector<T>& liste, F&& lire_un, Cueillis* cueillis) {
  // A null `cueillis` means the tree was parsed whole, so its elements are still there to read.
  // The array test must come before numero_cueilli, which looks inside the value.
  const auto numero = cueillis && v.is_array() ? numero_cueilli(v) : std::nullopt;
  if (numero) {
    auto& table = cueillis->de<T>();
    if (auto it = table.find(*numero); it != table.end()) {
      auto& c = it->second;
      // The place is added here because the gathering step stores the rank apart from the message.
      // With rank 4 and a message placed at `nom`, the result is placed at `[4].nom`.
      if (c.refus) return tl::unexpected(avec_lieu(c.refus->second, "[" + std::to_string(c.refus->first) + "]"));
      // The records are moved out, so a given list can be collected only once.
      liste = std::move(c.lus);
      return {};
    }
  }
  return liste_de(v, liste, std::forward<F>(lire_un));
}

// Bit i set for each required field among `n` fields, the optional ones (by rank) left out.
template <std::size_t N>
constexpr std::uint64_t requis_sauf(std::initializer_list<std::size_t> facultatifs) {
  // A shift by the full 64 bits is undefined in C++, hence the separate case. For example,
  // requis_sauf<3>({1}) starts from 0b111 and clears bit 1, leaving 0b101: ranks 0 and 2 are
  // required.
  std::uint64_t bits = (N >= 64) ? ~std::uint64_t{0} : ((std::uint64_t{1} << N) - 1);
  for (auto r : facultatifs) bits &= ~(std::uint64_t{1} << r);
  return bits;
}

// The reader of one record: every field through lire(rang, valeur), its refusal placed under the
// field's key.
template <std::size_t N, class F>
Lu lire_record(const JsonOrdonne& v, std::string_view nom, const std::array<std::string_view, N>& champs,
               std::uint64_t requis, F&& lire) {
  // The form refers to the caller's field names, which the readers below keep in static arrays.
  // The order of those names defines the ranks, so `champs`, the bits in `requis` and the cases of
  // `lire` must change together.
  const json::FormeEnregistrement forme{nom, champs, requis};
  return json::lire_enregistrement(v, forme, [&](std::size_t rang, const JsonOrdonne& valeur) {
    // The place uses the field's key even when the record came in its array form, where only the
    // rank is given.
    return au_lieu(champs[rang], [&] { return lire(rang, valeur); });
  });
}

// Enum fields go through this reader instead of json::lire_valeur, which takes the plain values.
template <class E>
Lu cle(const JsonOrdonne& v, E& e) {
  return json::lire_cle_exacte(v, e);
}

Lu lire_passage(const JsonOrdonne& v, Passage& p) {
  static constexpr std::array<std::string_view, 3> CHAMPS{"fichier", "chapitre", "texte"};
  // Only `chapitre` (rank 1) may be missing. As in the other readers, the default case stands for
  // the last rank, so a field added at the end needs the present default turned into a numbered
  // case.
  return lire_record(v, "Passage", CHAMPS, requis_sauf<3>({1}), [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, p.fichier);
      case 1: return json::lire_valeur(x, p.chapitre);
      default: return json::lire_valeur(x, p.texte);
    }
  });
}

Lu lire_fichier(const JsonOrdonne& v, FichierLu& f) {
  static constexpr std::array<std::string_view, 4> CHAMPS{"nom", "genre", "mots", "probleme"};
  // `probleme`, rank 3, is the one optional field: a file that was read without trouble has none.
  return lire_record(v, "FichierLu", CHAMPS, requis_sauf<4>({3}), [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, f.nom);
      case 1: return cle(x, f.genre);
      case 2: return json::lire_valeur(x, f.mots);
      default: return json::lire_valeur(x, f.probleme);
    }
  });
}

Lu lire_scene(const JsonOrdonne& v, Scene& s) {
  static constexpr std::array<std::string_view, 3> CHAMPS{"titre", "extrait", "mots"};
  // The empty list of exceptions makes all three fields required, giving the bits 0b111.
  return lire_record(v, "Scene", CHAMPS, requis_sauf<3>({}), [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, s.titre);
      case 1: return json::lire_valeur(x, s.extrait);
      default: return json::lire_valeur(x, s.mots);
    }
  });
}

Lu lire_chapitre(const JsonOrdonne& v, ChapitreTrouve& c) {
  static constexpr std::array<std::string_view, 8> CHAMPS{"garder", "arc",     "titre", "resume",
                                                          "scenes", "fichier", "mots",  "dialogues"};
  return lire_record(v, "ChapitreTrouve", CHAMPS, requis_sauf<8>({1}),
                     [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
                       switch (rang) {
                         case 0: return json::lire_valeur(x, c.garder);
                         case 1: return json::lire_valeur(x, c.arc);
                         case 2: return json::lire_valeur(x, c.titre);
                         case 3: return json::lire_valeur(x, c.resume);
                         // Scenes are read with liste_de and not liste_cueillie: only the lists
                         // directly under the analysis are gathered during parsing, and a chapter
                         // arrives there with its scenes still inside. A bad title is placed at
                         // `scenes[1].titre` before the chapter's own segments are added.
                         case 4: return liste_de(x, c.scenes, lire_scene);
                         case 5: return json::lire_valeur(x, c.fichier);
                         case 6: return json::lire_valeur(x, c.mots);
                         default: return json::lire_valeur(x, c.dialogues);
                       }
                     });
}

Lu lire_entite(const JsonOrdonne& v, Entite& e) {
  static constexpr std::array<std::string_view, 13> CHAMPS{
      "id",        "garder",   "sorte",  "nom",   "alias",     "description", "occurrences",
      "repliques", "premiere", "source", "doute", "confiance", "par_ia"};
  // Ranks 8 and 10, `premiere` and `doute`, are optional in the struct and so may be absent.
  // Inserting a field before them shifts these numbers as well as the cases.
  return lire_record(v, "Entite", CHAMPS, requis_sauf<13>({8, 10}), [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, e.id);
      case 1: return json::lire_valeur(x, e.garder);
      case 2: return cle(x, e.sorte);
      case 3: return json::lire_valeur(x, e.nom);
      // The lambda gives plain strings the same shape as a record reader, so a wrong alias is also
      // refused with its index, such as `alias[0]`.
      case 4: return liste_de(x, e.alias, [](const JsonOrdonne& a, std::string& t) { return json::lire_valeur(a, t); });
      case 5: return json::lire_valeur(x, e.description);
      case 6: return json::lire_valeur(x, e.occurrences);
      case 7: return json::lire_valeur(x, e.repliques);
      case 8: return json::lire_valeur(x, e.premiere);
      case 9: return lire_passage(x, e.source);
      case 10: return json::lire_valeur(x, e.doute);
      case 11: return json::lire_valeur(x, e.confiance);
      default: return json::lire_valeur(x, e.par_ia);
    }
  });
}

Lu lire_relation(const JsonOrdonne& v, RelationTrouvee& r) {
  static constexpr std::array<std::string_view, 8> CHAMPS{"garder", "de",   "vers",  "ton",
                                                          "nature", "fois", "debut", "source"};
  // Only `debut`, rank 6, may be left out. The ids in `de` and `vers` are read as plain numbers
  // here; nothing in this reader compares them with the entities of the analysis.
  return lire_record(v, "RelationTrouvee", CHAMPS, requis_sauf<8>({6}),
                     [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
                       switch (rang) {
                         case 0: return json::lire_valeur(x, r.garder);
                         case 1: return json::lire_valeur(x, r.de);
                         case 2: return json::lire_valeur(x, r.vers);
                         case 3: return json::lire_valeur(x, r.ton);
                         case 4: return json::lire_valeur(x, r.nature);
                         case 5: return json::lire_valeur(x, r.fois);
                         case 6: return json::lire_valeur(x, r.debut);
                         default: return lire_passage(x, r.source);
                       }
                     });
}

Lu lire_fait(const JsonOrdonne& v, FaitTrouve& f) {
  static constexpr std::array<std::string_view, 5> CHAMPS{"garder", "classe", "texte", "source", "par_ia"};
  // Every field is required, the two booleans included: the defaults of the struct do not fill in
  // for an absent key.
  return lire_record(v, "FaitTrouve", CHAMPS, requis_sauf<5>({}), [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, f.garder);
      case 1: return cle(x, f.classe);
      case 2: return json::lire_valeur(x, f.texte);
      case 3: return lire_passage(x, f.source);
      default: return json::lire_valeur(x, f.par_ia);
    }
  });
}

Lu lire_evenement(const JsonOrdonne& v, EvenementTrouve& e) {
  static constexpr std::array<std::string_view, 6> CHAMPS{"garder", "annee", "marqueur", "titre", "chapitre", "source"};
  // An event may lack its year (rank 1) and its chapter (rank 4), but `marqueur` must be present,
  // even if it is an empty string.
  return lire_record(v, "EvenementTrouve", CHAMPS, requis_sauf<6>({1, 4}),
                     [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
                       switch (rang) {
                         case 0: return json::lire_valeur(x, e.garder);
                         case 1: return json::lire_valeur(x, e.annee);
                         case 2: return json::lire_valeur(x, e.marqueur);
                         case 3: return json::lire_valeur(x, e.titre);
                         case 4: return json::lire_valeur(x, e.chapitre);
                         default: return lire_passage(x, e.source);
                       }
                     });
}

Lu lire_image(const JsonOrdonne& v, ImageTrouvee& i) {
  static constexpr std::array<std::string_view, 8> CHAMPS{"garder",   "fichier", "nom",     "genre",
                                                          "chapitre", "largeur", "hauteur", "texte"};
  // `chapitre`, rank 4, is the only optional field. `fichier` is a number here, unlike the
  // `fichier` of a passage or a chapter, which is a string.
  return lire_record(v, "ImageTrouvee", CHAMPS, requis_sauf<8>({4}), [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, i.garder);
      case 1: return json::lire_valeur(x, i.fichier);
      case 2: return json::lire_valeur(x, i.nom);
      case 3: return cle(x, i.genre);
      case 4: return json::lire_valeur(x, i.chapitre);
      case 5: return json::lire_valeur(x, i.largeur);
      case 6: return json::lire_valeur(x, i.hauteur);
      default: return json::lire_valeur(x, i.texte);
    }
  });
}

// Leaves the separator in its refusals, because lire_validation still has to put `analyse` in
// front of the place. With the default null `cueillis`, each list is read from the tree itself.
Lu lire_analyse(const JsonOrdonne& v, Analyse& a, Cueillis* cueillis = nullptr) {
  static constexpr std::array<std::string_view, 8> CHAMPS{"titre",     "fichiers", "chapitres",  "entites",
                                                          "relations", "faits",    "evenements", "images"};
  // All eight fields are required, so an analysis without images must still carry an empty list.
  // The ranks given here are also written out as text in cueillir_element, and the two must agree.
  return lire_record(v, "Analyse", CHAMPS, requis_sauf<8>({}), [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, a.titre);
      case 1: return liste_cueillie(x, a.fichiers, lire_fichier, cueillis);
      case 2: return liste_cueillie(x, a.chapitres, lire_chapitre, cueillis);
      case 3: return liste_cueillie(x, a.entites, lire_entite, cueillis);
      case 4: return liste_cueillie(x, a.relations, lire_relation, cueillis);
      case 5: return liste_cueillie(x, a.faits, lire_fait, cueillis);
      case 6: return liste_cueillie(x, a.evenements, lire_evenement, cueillis);
      default: return liste_cueillie(x, a.images, lire_image, cueillis);
    }
  });
}

}  // namespace

tl::expected<Analyse, std::string> analyse_depuis_json(const json::JsonOrdonne& valeur) {
  Analyse a;
  // This is the outermost reader when an analysis comes alone, so the place is made readable here
  // and begins at the analysis's own field, as in `entites[3].nom`.
  if (auto lu = lire_analyse(valeur, a); !lu) return tl::unexpected(lisible(std::move(lu.error())));
  return a;
}

tl::expected<void, std::string> lire_valeur(const json::JsonOrdonne& valeur, Analyse& analyse) {
  // Read into a separate value first, so a refusal leaves the caller's `analyse` untouched.
  auto a = analyse_depuis_json(valeur);
  if (!a) return tl::unexpected(std::move(a.error()));
  analyse = std::move(*a);
  return {};
}

namespace {

Lu lire_validation(const JsonOrdonne& valeur, Validation& v, Cueillis* cueillis) {
  static constexpr std::array<std::string_view, 3> CHAMPS{"manga_id", "titre", "analyse"};
  // Only `manga_id`, rank 0, may be missing. The analysis is read with lire_analyse and not
  // analyse_depuis_json, which would turn the place into text too early; a full place then reads
  // `analyse.fichiers[2].nom`.
  Lu lu =
      lire_record(valeur, "Validation", CHAMPS, requis_sauf<3>({0}), [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
        switch (rang) {
          case 0: return json::lire_valeur(x, v.manga_id);
          case 1: return json::lire_valeur(x, v.titre);
          default: return lire_analyse(x, v.analyse, cueillis);
        }
      });
  if (!lu) return tl::unexpected(lisible(std::move(lu.error())));
  return {};
}

// Takes the element out of the tree and reads it into its list's records.
template <class T, class F>
void cueillir(Cueillis& cueillis, JsonOrdonne& tableau, std::size_t rang, F&& lire_un) {
  // The first element opens a new list and takes the next number; later elements find that number
  // in place 0. They must therefore come in order, with rank 0 first.
  const std::uint64_t numero = rang == 0 ? cueillis.listes++ : numero_cueilli(tableau).value_or(0);
  auto& c = cueillis.de<T>()[numero];
  // The element is moved out before its place is overwritten. The place itself stays, so later
  // ranks remain valid, while the element's content is released when this call ends.
  JsonOrdonne element = std::move(tableau[rang]);
  tableau[rang] = rang == 0 ? JsonOrdonne::binary({}, numero) : JsonOrdonne(nullptr);
  // Checked only after the element has left the tree, so the elements that follow a refusal do not
  // pile up in memory. The first refusal is the one kept, as in liste_de, which stops there.
  if (c.refus) return;
  T un{};
  if (auto lu = lire_un(element, un); !lu) {
    // Stored and not reported at once: lire_validation returns it when it reaches this list, so a
    // field read earlier can still be refused first, as it would be from a whole tree.
    c.refus.emplace(rang, std::move(lu.error()));
    // Swapping with an empty vector gives the memory back at once, whereas clear() would keep the
    // capacity.
    std::vector<T>().swap(c.lus);
    return;
  }
  c.lus.push_back(std::move(un));
}

// The elements of the analysis's lists, wherever the validation's reader will look for them:
// under "analyse" or at rank 2 (the array form), then under the list's key or at its rank.
void cueillir_element(Cueillis& cueillis, const std::vector<std::string>& chemin, JsonOrdonne& tableau,
                      std::size_t rang) {
  // `chemin` must hold at least two segments, the field of the validation and then the field of
  // the analysis. Numbers are compared as text because ranks come as path segments too: `2` then
  // `3` leads to the entities, just as `analyse` then `entites` does.
  if (chemin[0] != "analyse" && chemin[0] != "2") return;
  const std::string& l = chemin[1];
  if (l == "fichiers" || l == "1") return cueillir<FichierLu>(cueillis, tableau, rang, lire_fichier);
  if (l == "chapitres" || l == "2") return cueillir<ChapitreTrouve>(cueillis, tableau, rang, lire_chapitre);
  if (l == "entites" || l == "3") return cueillir<Entite>(cueillis, tableau, rang, lire_entite);
  if (l == "relations" || l == "4") return cueillir<RelationTrouvee>(cueillis, tableau, rang, lire_relation);
  if (l == "faits" || l == "5") return cueillir<FaitTrouve>(cueillis, tableau, rang, lire_fait);
  if (l == "evenements" || l == "6") return cueillir<EvenementTrouve>(cueillis, tableau, rang, lire_evenement);
  // Any other path falls through and its elements stay in the tree, where the final pass reads or
  // refuses them as usual.
  if (l == "images" || l == "7") return cueillir<ImageTrouvee>(cueillis, tableau, rang, lire_image);
}

}  // namespace

// No lists were gathered for a tree that is already built, so the null pointer makes each list be
// read in place.
tl::expected<void, std::string> lire_valeur(const json::JsonOrdonne& valeur, Validation& v) {
  return lire_validation(valeur, v, nullptr);
}

tl::expected<Validation, RefusValidation> lire_validation_texte(std::string_view texte) {
  // Declared before the callback that captures it by reference, and kept until lire_validation has
  // collected the records.
  Cueillis cueillis;
  const json::Cueillette cueillette{2, [&](const std::vector<std::string>& chemin, JsonOrdonne& tableau,
                                           std::size_t rang) { cueillir_element(cueillis, chemin, tableau, rang); }};
  // Parsing fills `cueillis` through the callback and returns a tree whose gathered lists hold
  // only markers, so the tree makes sense only together with `cueillis`. Repeated keys are kept,
  // and their lists do not mix since each has its own number.
  auto squelette = json::lire_ordonne_cueilli(texte, json::Doublons::GarderTous, cueillette);
  // The flag tells the two failures apart: true when the text could not be parsed, false below
  // when the parsed tree does not fit a validation. A record refused during parsing belongs to the
  // second kind, since it surfaces only in lire_validation.
  if (!squelette) return tl::unexpected(RefusValidation{true, std::move(squelette.error().message)});
  Validation v;
  if (auto lu = lire_validation(*squelette, v, &cueillis); !lu)
    return tl::unexpected(RefusValidation{false, lu.error()});
  return v;
}

}  // namespace zarn::manuscrit
