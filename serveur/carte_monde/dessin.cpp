// The redraw: the map picture and a fixed instruction go to the marketplace's chat completions
// asking for an image, and the picture that comes back is kept as an `ia` copy.
#include <sodium.h>

#include "noyau/attente_longue.hpp"
#include "noyau/secret.hpp"
#include "serveur/carte_monde/images.hpp"
#include "serveur/carte_monde/styles_ia.hpp"
#include "types/casse.hpp"
#include "types/image.hpp"

namespace zarn::carte_monde {

namespace {

constexpr std::size_t STYLE_MAX = 600;
constexpr std::string_view CONSIGNE =
    "Redessine cette carte du monde dans le style demandé. Garde EXACTEMENT la même géographie : mêmes côtes, "
    "mêmes montagnes, mêmes rivières, mêmes emplacements. N'ajoute aucun texte, aucune lettre, aucun nom. "
    "Style demandé : ";
constexpr std::string_view SANS_MODELE =
    "Aucun modèle gratuit ne fabrique d'images pour l'instant. Garde un style calculé par Zarn, ou réessaie plus "
    "tard.";
constexpr std::string_view ADRESSE_REFUSEE =
    "L'adresse d'OpenRouter réglée sur cet ordinateur (ZARN_OPENROUTER_ADRESSE) a été refusée : Zarn n'envoie la "
    "carte nulle part.";

struct Source {
  std::int64_t id;
  double largeur, hauteur;
};

// A source picture of the manga's world, as the universe screen lists it.
Resultat<Source> source_de(Connexion& c, std::int64_t manga_id, std::int64_t image_id) {
  for (const auto& i : TRY(lire_images_lore(c, manga_id)))
    if (i.id == image_id && !i.parent_id) return Source{i.id, i.largeur, i.hauteur};
  return Echec(Erreur::introuvable());
}

// Only PNG or JPEG: the interface sends one of the two.
std::optional<std::string_view> genre_copie(std::string_view o) {
  const auto genre = reconnaitre_image(o);
  if (genre != GenreImage::Png && genre != GenreImage::Jpeg) return std::nullopt;
  return type_media_image(*genre);
}

// The request body, written in one pass: the picture rides in it as some 53 MiB of base64.
std::string corps_requete(std::string_view modele, std::string_view prompt, std::string_view genre,
                          std::string_view octets) {
  const std::string debut = R"({"model":)" + json::ecrire_texte(modele) +
                            R"(,"modalities":["image","text"],"messages":[{"role":"user","content":[)"
                            R"({"type":"text","text":)" +
                            json::ecrire_texte(prompt) + R"(},{"type":"image_url","image_url":{"url":"data:)" +
                            std::string(genre) + ";base64,";
  constexpr std::string_view fin = R"("}}]}]})";
  const auto taille_b64 = sodium_base64_ENCODED_LEN(octets.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string corps(debut.size() + taille_b64 - 1 + fin.size(), '\0');
  std::copy(debut.begin(), debut.end(), corps.begin());
  sodium_bin2base64(corps.data() + debut.size(), taille_b64, reinterpret_cast<const unsigned char*>(octets.data()),
                    octets.size(), sodium_base64_VARIANT_ORIGINAL);
  std::copy(fin.begin(), fin.end(), corps.begin() + static_cast<std::ptrdiff_t>(debut.size() + taille_b64 - 1));
  return corps;
}

// The outcome of the exchange: the picture, or one of hors_ligne, quota, serveur, sans_image.
tl::expected<std::string, std::string_view> demander_dessin(const EtatMonIa& mon_ia, const std::string& adresse,
                                                            const std::string& cle, std::string corps,
                                                            const ReglagesStylesIa& reglages) {
  // The account's client's settings, its stop at the closing deadline included.
  http_client::OptionsClient options = mon_ia.client ? mon_ia.client->options() : http_client::OptionsClient{};
  options.delai = reglages.delai_dessin;
  options.taille_max = reglages.taille_max_dessin;
  // A redirect would hand the key to whatever host the reply names.
  options.suivre_redirections = false;
  options.corps_des_refus = false;
  const http_client::ClientHttp client(options);
  // The request (some 53 MiB) is released as soon as it is sent.
  auto reponse = [&] {
    http_client::Requete requete{"POST",
                                 adresse + "/api/v1/chat/completions",
                                 {{"Authorization", "Bearer " + cle}, {"Content-Type", "application/json"}},
                                 std::move(corps)};
    // A drawing may take minutes: the request pool lends this thread's seat meanwhile.
    AttenteLongue attente;
    return client.envoyer(requete);
  }();
  if (!reponse) {
    using G = http_client::EchecHttp::Genre;
    return tl::unexpected<std::string_view>(reponse.error().genre == G::TropLong ? "serveur" : "hors_ligne");
  }
  if (reponse->statut == 402 || reponse->statut == 429) return tl::unexpected<std::string_view>("quota");
  if (reponse->statut < 200 || reponse->statut > 299) return tl::unexpected<std::string_view>("serveur");
  std::string url;
  {
    auto j = json::lire(reponse->corps, json::Doublons::GarderDernier);
    if (!j) return tl::unexpected<std::string_view>("serveur");
    reponse->corps = std::string();
    const auto pointeur = json::Json::json_pointer("/choices/0/message/images/0/image_url/url");
    if (!j->contains(pointeur) || !j->at(pointeur).is_string()) return tl::unexpected<std::string_view>("sans_image");
    url = std::move(j->at(pointeur).get_ref<std::string&>());
  }
  const auto marque = url.find(";base64,");
  if (marque == std::string::npos) return tl::unexpected<std::string_view>("sans_image");
  auto image = lire_base64_standard(retirer_blancs_unicode(std::string_view(url).substr(marque + 8)));
  if (!image) return tl::unexpected<std::string_view>("sans_image");
  return std::move(*image);
}

}  // namespace

Resultat<ImageLore> dessiner_carte(const BasePartagee& base, const EtatMonIa& mon_ia, std::int64_t manga_id,
                                   std::int64_t image_id, std::string_view consigne, std::string_view octets,
                                   const ReglagesStylesIa& reglages) {
  const auto style = nettoyer_champ(consigne, STYLE_MAX);
  if (style.empty()) return Echec(Erreur::refuse("Choisis ou écris un style."));

  if (!mon_ia.base) return Echec(Erreur::refuse(std::string(ADRESSE_REFUSEE)));
  const auto choix = choisir_modele_image(mon_ia, reglages);
  if (!choix.modele_image || !choix.sait_images) return Echec(Erreur::refuse(std::string(SANS_MODELE)));

  const auto source = TRY(avec_base(base, [&](Connexion& c) { return source_de(c, manga_id, image_id); }));

  const auto genre = genre_copie(octets);
  if (!genre) return Echec(Erreur::refuse("La copie de la carte n'est pas lisible."));
  const auto& modele = *choix.modele_image;
  if (!identifiant_gratuit(modele))
    return Echec(Erreur::refuse("Zarn n'utilise que des modèles gratuits. Choisis un modèle gratuit qui dessine."));
  const auto cle = mon_ia.coffre ? mon_ia.coffre->lire_coffre(ENTREE_MON_IA) : std::nullopt;
  if (!cle) return Echec(Erreur::cle_agent());

  auto image = demander_dessin(mon_ia, *mon_ia.base, *cle,
                               corps_requete(modele, std::string(CONSIGNE) + style, *genre, octets), reglages);
  if (!image) {
    const auto code = image.error();
    if (code == "quota") return Echec(Erreur::quota_atteint());
    if (code == "sans_image") return Echec(Erreur::agent("le modèle n'a pas rendu d'image"));
    return Echec(Erreur::agent(std::string(code)));
  }
  return avec_base(base, [&](Connexion& c) {
    return ajouter_style_image(c, manga_id, source.id, "ia", style, source.largeur, source.hauteur, *image);
  });
}

}  // namespace zarn::carte_monde
