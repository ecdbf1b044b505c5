#include "serveur/plateforme/rendu_svg.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "noyau/attente_longue.hpp"
#include "noyau/empreinte.hpp"
#include "noyau/journal.hpp"
#include "noyau/module.hpp"
#include "noyau/synchro/nettoyage_images.hpp"
#include "types/image_svg.hpp"

namespace zarn {

namespace {

constexpr const char* CIBLE = "zarn_serveur::rendu_svg";
// Raised whenever the renderer or its settings change what a picture gives: earlier outcomes are
// then never taken for new ones.
constexpr int VERSION_RENDU = 1;
constexpr std::string_view SIGNATURE_PNG = "\x89PNG\r\n\x1A\n";

std::string nom_dessin(const std::string& empreinte, TailleRendu t) {
  return std::to_string(VERSION_RENDU) + "-" + empreinte + "-" + std::to_string(t.largeur) + "x" +
         std::to_string(t.hauteur);
}

// Known to be the cleaner's writing, for the cleaner's rules of this version.
std::string marque_propre(const std::string& empreinte) {
  return empreinte + ".propre" + std::to_string(synchro::VERSION_NETTOYAGE_SVG);
}

std::string_view raison(EchecEnfant e) {
  switch (e) {
    case EchecEnfant::Lancement: return "moteur de dessin introuvable ou non borné";
    case EchecEnfant::Delai: return "délai dépassé";
    case EchecEnfant::Arret: return "arrêt du studio";
    case EchecEnfant::SortieTrop: return "dessin trop lourd";
    case EchecEnfant::Interrompu: return "bornes de mémoire ou de temps de calcul atteintes";
    case EchecEnfant::Statut: return "image que le moteur ne sait pas dessiner";
  }
  return "échec";
}

// An outcome that the same picture would give again anywhere: kept, so that it is never tried
// again. A deadline or a stop depends on the moment.
bool echec_durable(EchecEnfant e) {
  return e == EchecEnfant::Interrompu || e == EchecEnfant::Statut || e == EchecEnfant::SortieTrop;
}

}  // namespace

struct RenduSvg::EnCours {
  bool fait = false;
  std::optional<std::string> resultat;
  std::condition_variable fin;
};

TailleRendu taille_rendu(double largeur, double hauteur, int cote) {
  if (!std::isfinite(largeur) || !std::isfinite(hauteur) || largeur <= 0 || hauteur <= 0) largeur = hauteur = 1;
  const double long_cote = std::max(largeur, hauteur);
  const double vise = std::min({static_cast<double>(std::clamp(cote, 1, COTE_RENDU_MAX)), std::ceil(long_cote)});
  const double echelle = vise / long_cote;
  const auto cote_de = [&](double v) {
    return static_cast<int>(std::clamp(std::lround(v * echelle), 1L, static_cast<long>(COTE_RENDU_MAX)));
  };
  return {cote_de(largeur), cote_de(hauteur)};
}

ReglagesRendu reglages_rendu_du_programme(std::filesystem::path cache, AbandonPartage arret) {
  ReglagesRendu r;
  r.programme = chemin_module(PROGRAMME_RENDU_SVG);
  r.cache = std::move(cache);
  r.arret = std::move(arret);
  return r;
}

RenduSvg::RenduSvg(ReglagesRendu reglages)
    : reglages_(std::move(reglages)), cache_(reglages_.cache, reglages_.cache_max) {}

std::optional<std::string> RenduSvg::propre(std::string octets) const {
  const auto empreinte = empreinte_hex(octets);
  if (cache_.contient(marque_propre(empreinte))) return octets;
  auto propres = assainir_svg(octets);
  if (propres && *propres == octets) cache_.ecrire(marque_propre(empreinte), "");
  return propres;
}

void RenduSvg::noter_propre(std::string_view octets_propres) const {
  cache_.ecrire(marque_propre(empreinte_hex(octets_propres)), "");
}

std::optional<std::string> RenduSvg::dessiner(std::string_view octets, TailleRendu taille) const {
  const auto empreinte = empreinte_hex(octets);
  const auto nom = nom_dessin(empreinte, taille);
  if (auto png = cache_.lire(nom + ".png")) return png;
  if (cache_.contient(nom + ".echec")) return std::nullopt;
  std::shared_ptr<EnCours> en_cours;
  bool premier = false;
  {
    const std::lock_guard lock(verrou_);
    auto& place = en_cours_[nom];
    if (!place) {
      place = std::make_shared<EnCours>();
      premier = true;
    }
    en_cours = place;
  }
  if (!premier) {
    // Another request draws it: its outcome is this one's.
    const AttenteLongue attente;
    std::unique_lock lock(verrou_);
    en_cours->fin.wait(lock, [&] { return en_cours->fait; });
    return en_cours->resultat;
  }
  auto resultat = dessiner_maintenant(empreinte, octets, taille);
  {
    const std::lock_guard lock(verrou_);
    en_cours->resultat = resultat;
    en_cours->fait = true;
    en_cours_.erase(nom);
  }
  en_cours->fin.notify_all();
  return resultat;
}

std::optional<std::string> RenduSvg::dessiner_maintenant(const std::string& empreinte, std::string_view octets,
                                                         TailleRendu taille) const {
  const auto nom = nom_dessin(empreinte, taille);
  std::optional<std::string> nettoyes;
  if (!cache_.contient(marque_propre(empreinte))) {
    nettoyes = assainir_svg(octets);
    if (!nettoyes) {
      cache_.ecrire(nom + ".echec", "");
      return std::nullopt;
    }
    if (*nettoyes == octets) cache_.ecrire(marque_propre(empreinte), "");
  }
  const std::string_view svg = nettoyes ? std::string_view(*nettoyes) : octets;

  // The children at once are bounded: each may take its whole share of memory.
  const AttenteLongue attente;
  {
    std::unique_lock lock(verrou_);
    place_libre_.wait(lock, [&] { return enfants_ < reglages_.en_meme_temps; });
    ++enfants_;
  }
  const std::string arguments[] = {std::to_string(::getpid()), std::to_string(taille.largeur),
                                   std::to_string(taille.hauteur)};
  const auto arret = reglages_.arret;
  auto fait = executer_enfant(reglages_.programme, arguments, svg, reglages_.bornes,
                              [arret] { return !arret || !arret->demande(); });
  {
    const std::lock_guard lock(verrou_);
    --enfants_;
  }
  place_libre_.notify_one();

  if (fait && fait->sortie.starts_with(SIGNATURE_PNG)) {
    cache_.ecrire(nom + ".png", fait->sortie);
    return std::move(fait->sortie);
  }
  const EchecEnfant echec = fait ? EchecEnfant::Statut : fait.error();
  journal::avert(CIBLE, "image SVG non dessinée",
                 {{"empreinte", empreinte.substr(0, 16)},
                  {"taille", std::to_string(taille.largeur) + "x" + std::to_string(taille.hauteur)},
                  {"raison", std::string(raison(echec))}});
  if (echec_durable(echec)) cache_.ecrire(nom + ".echec", "");
  return std::nullopt;
}

}  // namespace zarn
