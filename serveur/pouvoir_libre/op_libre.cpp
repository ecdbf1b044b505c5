#include "serveur/pouvoir_libre/op_libre.hpp"

#include <type_traits>

namespace zarn {

namespace {

using json::JsonOrdonne;
using json::Lu;
using namespace op_libre;

template <class T>
struct EstOption : std::false_type {};
template <class T>
struct EstOption<std::optional<T>> : std::true_type {};

template <class T>
Lu lire_un(const JsonOrdonne& v, T& cible);

// A field kind: one of the seven keys exactly, as a text or a one-key object.
Lu lire_un(const JsonOrdonne& v, GenreChamp& sorte) { return json::lire_cle_exacte(v, sorte); }

Lu lire_un(const JsonOrdonne& v, ValeursPouvoir& valeurs) {
  if (!v.is_object()) return json::refus_type(v, "a map");
  ValeursPouvoir lues;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!it.value().is_string()) return json::refus_type(it.value(), "a string");
    lues[it.key()] = it.value().get<std::string>();  // of a key given twice, the last wins
  }
  valeurs = std::move(lues);
  return {};
}

Lu longueur(const JsonOrdonne& v, std::size_t attendue) {
  if (!v.is_array()) return json::refus_type(v, "a tuple of size " + std::to_string(attendue));
  if (v.size() != attendue)
    return tl::unexpected("invalid length " + std::to_string(v.size()) + ", expected a tuple of size " +
                          std::to_string(attendue));
  return {};
}

Lu lire_un(const JsonOrdonne& v, std::pair<std::string, std::string>& paire) {
  TRY(longueur(v, 2));
  TRY(json::lire_valeur(v[0], paire.first));
  return json::lire_valeur(v[1], paire.second);
}

Lu lire_un(const JsonOrdonne& v, ChampModele& champ) {
  TRY(longueur(v, 3));
  TRY(json::lire_valeur(v[0], champ.nom));
  TRY(lire_un(v[1], champ.sorte));
  return lire_un(v[2], champ.options);
}

template <class T>
Lu lire_un(const JsonOrdonne& v, T& cible) {
  if constexpr (EstOption<T>::value) {
    if (v.is_null()) {
      cible.reset();
      return {};
    }
    typename T::value_type lu{};
    TRY(lire_un(v, lu));
    cible = std::move(lu);
    return {};
  } else if constexpr (std::is_same_v<T, Embleme>) {
    return lire_valeur(v, cible);
  } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string>) {
    return json::lire_liste(v, cible, [](const JsonOrdonne& e, typename T::value_type& x) { return lire_un(e, x); });
  } else {
    return json::lire_valeur(v, cible);
  }
}

// The operation's fields, in declaration order, each read by its type's rule.
template <class R, class... M>
Lu lire_op(const JsonOrdonne& v, R& r, const json::FormeEnregistrement& forme, M R::*... membres) {
  return json::lire_enregistrement(v, forme, [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    Lu lu;
    std::size_t i = 0;
    (void)((i++ == rang ? (lu = lire_un(x, r.*membres), true) : false) || ...);
    return lu;
  });
}

template <std::size_t N>
using Noms = std::array<std::string_view, N>;

constexpr Noms<2> N_NIVEAUX{"systeme_id", "noms"};
constexpr Noms<4> N_CREER_RUBRIQUE{"systeme_id", "parent_id", "nom", "regle"};
constexpr Noms<4> N_CHANGER_RUBRIQUE{"id", "nom", "regle", "embleme"};
constexpr Noms<1> N_ID{"id"};
constexpr Noms<3> N_DEPLACER_FICHE{"id", "rubrique_id", "position"};
constexpr Noms<4> N_MODELE{"systeme_id", "niveaux", "branches", "champs"};
constexpr Noms<3> N_DEPLACER_RUBRIQUE{"id", "parent_id", "position"};
constexpr Noms<4> N_AJOUTER_CHAMP{"systeme_id", "nom", "sorte", "options"};
constexpr Noms<4> N_CHANGER_CHAMP{"id", "nom", "sorte", "options"};
constexpr Noms<2> N_DEPLACER_CHAMP{"id", "position"};
constexpr Noms<4> N_CREER_FICHE{"systeme_id", "rubrique_id", "nom", "fiche_id"};
constexpr Noms<9> N_CHANGER_FICHE{"id",       "nom",     "rubrique_id", "sans_rubrique", "fiche_id", "sans_utilisateur",
                                  "porteurs", "valeurs", "embleme"};

// Bit i set: field i is required.
Lu lire(const JsonOrdonne& v, Niveaux& o) {
  return lire_op(v, o, {"niveaux", N_NIVEAUX, 0b11}, &Niveaux::systeme_id, &Niveaux::noms);
}
Lu lire(const JsonOrdonne& v, CreerRubrique& o) {
  return lire_op(v, o, {"creer_rubrique", N_CREER_RUBRIQUE, 0b101}, &CreerRubrique::systeme_id,
                 &CreerRubrique::parent_id, &CreerRubrique::nom, &CreerRubrique::regle);
}
Lu lire(const JsonOrdonne& v, ChangerRubrique& o) {
  return lire_op(v, o, {"changer_rubrique", N_CHANGER_RUBRIQUE, 0b1}, &ChangerRubrique::id, &ChangerRubrique::nom,
                 &ChangerRubrique::regle, &ChangerRubrique::embleme);
}
Lu lire(const JsonOrdonne& v, EnPouvoir& o) { return lire_op(v, o, {"en_pouvoir", N_ID, 0b1}, &EnPouvoir::id); }
Lu lire(const JsonOrdonne& v, EnBranche& o) { return lire_op(v, o, {"en_branche", N_ID, 0b1}, &EnBranche::id); }
Lu lire(const JsonOrdonne& v, DeplacerFiche& o) {
  return lire_op(v, o, {"deplacer_fiche", N_DEPLACER_FICHE, 0b1}, &DeplacerFiche::id, &DeplacerFiche::rubrique_id,
                 &DeplacerFiche::position);
}
Lu lire(const JsonOrdonne& v, Modele& o) {
  return lire_op(v, o, {"modele", N_MODELE, 0b1}, &Modele::systeme_id, &Modele::niveaux, &Modele::branches,
                 &Modele::champs);
}
Lu lire(const JsonOrdonne& v, DeplacerRubrique& o) {
  return lire_op(v, o, {"deplacer_rubrique", N_DEPLACER_RUBRIQUE, 0b1}, &DeplacerRubrique::id,
                 &DeplacerRubrique::parent_id, &DeplacerRubrique::position);
}
Lu lire(const JsonOrdonne& v, RetirerRubrique& o) {
  return lire_op(v, o, {"retirer_rubrique", N_ID, 0b1}, &RetirerRubrique::id);
}
Lu lire(const JsonOrdonne& v, AjouterChamp& o) {
  return lire_op(v, o, {"ajouter_champ", N_AJOUTER_CHAMP, 0b11}, &AjouterChamp::systeme_id, &AjouterChamp::nom,
                 &AjouterChamp::sorte, &AjouterChamp::options);
}
Lu lire(const JsonOrdonne& v, ChangerChamp& o) {
  return lire_op(v, o, {"changer_champ", N_CHANGER_CHAMP, 0b1}, &ChangerChamp::id, &ChangerChamp::nom,
                 &ChangerChamp::sorte, &ChangerChamp::options);
}
Lu lire(const JsonOrdonne& v, DeplacerChamp& o) {
  return lire_op(v, o, {"deplacer_champ", N_DEPLACER_CHAMP, 0b11}, &DeplacerChamp::id, &DeplacerChamp::position);
}
Lu lire(const JsonOrdonne& v, RetirerChamp& o) {
  return lire_op(v, o, {"retirer_champ", N_ID, 0b1}, &RetirerChamp::id);
}
Lu lire(const JsonOrdonne& v, CreerFiche& o) {
  return lire_op(v, o, {"creer_fiche", N_CREER_FICHE, 0b101}, &CreerFiche::systeme_id, &CreerFiche::rubrique_id,
                 &CreerFiche::nom, &CreerFiche::fiche_id);
}
Lu lire(const JsonOrdonne& v, ChangerFiche& o) {
  return lire_op(v, o, {"changer_fiche", N_CHANGER_FICHE, 0b1}, &ChangerFiche::id, &ChangerFiche::nom,
                 &ChangerFiche::rubrique_id, &ChangerFiche::sans_rubrique, &ChangerFiche::fiche_id,
                 &ChangerFiche::sans_utilisateur, &ChangerFiche::porteurs, &ChangerFiche::valeurs,
                 &ChangerFiche::embleme);
}
Lu lire(const JsonOrdonne& v, RetirerFiche& o) {
  return lire_op(v, o, {"retirer_fiche", N_ID, 0b1}, &RetirerFiche::id);
}

template <std::size_t I>
Lu lire_variante(const JsonOrdonne& record, OpLibre& op) {
  return lire(record, op.emplace<I>());
}

template <std::size_t... I>
constexpr auto lecteurs(std::index_sequence<I...>) {
  using Lecteur = Lu (*)(const JsonOrdonne&, OpLibre&);
  return std::array<Lecteur, sizeof...(I)>{lire_variante<I>...};
}

}  // namespace

Lu op_libre::lire_valeur(const JsonOrdonne& valeur, OpLibre& op) {
  static constexpr auto LECTEURS = lecteurs(std::make_index_sequence<std::variant_size_v<OpLibre>>{});
  const auto par_nom = [&](const JsonOrdonne& nom, const JsonOrdonne& record) -> Lu {
    if (!nom.is_string()) return json::refus_type(nom, "a string");
    const auto& texte = nom.get_ref<const std::string&>();
    for (std::size_t i = 0; i < OPERATIONS_LIBRES.size(); ++i)
      if (texte == OPERATIONS_LIBRES[i]) return LECTEURS[i](record, op);
    return tl::unexpected(json::detail::refus_variante(texte, OPERATIONS_LIBRES));
  };
  if (valeur.is_array()) {
    if (valeur.empty()) return tl::unexpected(std::string("missing field `op`"));
    return par_nom(valeur[0], JsonOrdonne(valeur.begin() + 1, valeur.end()));
  }
  if (!valeur.is_object()) return json::refus_type(valeur, "internally tagged enum OpLibre");
  const JsonOrdonne* nom = nullptr;
  for (auto it = valeur.begin(); it != valeur.end(); ++it) {
    if (it.key() != "op") continue;
    if (nom) return tl::unexpected(std::string("duplicate field `op`"));
    nom = &it.value();
    // The name is read as soon as it comes: an unknown one is refused before the rest.
    if (!nom->is_string()) return json::refus_type(*nom, "a string");
  }
  if (!nom) return tl::unexpected(std::string("missing field `op`"));
  // "op" is none of the operations' fields, so their readers skip it.
  return par_nom(*nom, valeur);
}

}  // namespace zarn
