#include "serveur/plateforme/rendu_svg.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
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
// then never taken for new ones. The cleaner's version goes beside it, since what is drawn is the
// picture as the cleaner writes it.
constexpr int VERSION_RENDU = 2;
constexpr std::string_view SIGNATURE_PNG = "\x89PNG\r\n\x1A\n";
// How often a wait looks whether its asker has gone.
constexpr auto REGARD = std::chrono::milliseconds(50);
// The renderer's exit statuses that the picture causes (app/rendu_svg): a document it cannot
// read, a picture it refuses to draw.
constexpr int SORTIE_ILLISIBLE = 1;
constexpr int SORTIE_NON_DESSINEE = 2;

// A number as its shortest exact decimal form.
std::string nombre(double v) {
  char tampon[32];
  return std::string(tampon, std::to_chars(tampon, tampon + sizeof tampon, v).ptr);
}

std::string nom_dessin(const std::string& empreinte, const CadreDessin& cadre) {
  auto nom = std::to_string(VERSION_RENDU) + "." + std::to_string(synchro::VERSION_NETTOYAGE_SVG) + "-" + empreinte +
             "-" + std::to_string(cadre.taille.largeur) + "x" + std::to_string(cadre.taille.hauteur);
  if (const auto& p = cadre.partie)
    nom += "-de-" + nombre(p->largeur) + "x" + nombre(p->hauteur) + "-a-" + nombre(p->x) + "," + nombre(p->y);
  return nom;
}

std::string texte_taille(const CadreDessin& cadre) {
  auto t = std::to_string(cadre.taille.largeur) + "x" + std::to_string(cadre.taille.hauteur);
  if (const auto& p = cadre.partie) t += " de " + nombre(p->largeur) + "x" + nombre(p->hauteur);
  return t;
}

// Known to be the cleaner's writing, for the cleaner's rules of this version.
std::string marque_propre(const std::string& empreinte) {
  return empreinte + ".propre" + std::to_string(synchro::VERSION_NETTOYAGE_SVG);
}

// What a failed drawing says of the picture: `durable` when the same picture would give it again
// anywhere (kept, never tried again), else the moment's doing.
struct Jugement {
  bool durable;
  std::string raison;
};

Jugement juger(const EchecEnfant& e, bool arret_du_studio) {
  const auto avec = [](std::string texte, int valeur) { return texte + " (" + std::to_string(valeur) + ")"; };
  switch (e.fin) {
    case FinEnfant::Lancement: return {false, "moteur de dessin introuvable ou non borné"};
    case FinEnfant::Delai: return {false, "délai dépassé"};
    case FinEnfant::Arret: return {false, arret_du_studio ? "arrêt du studio" : "plus personne n'attend ce dessin"};
    case FinEnfant::SortieTrop: return {true, "dessin trop lourd"};
    case FinEnfant::Processeur: return {true, "borne de temps de calcul atteinte"};
    case FinEnfant::Plantage: return {true, avec("moteur planté ou à court de mémoire, signal", e.valeur)};
    case FinEnfant::Signal: return {false, avec("moteur arrêté par un signal venu d'ailleurs", e.valeur)};
    case FinEnfant::Statut:
      if (e.valeur == SORTIE_ILLISIBLE) return {true, "document que le moteur ne sait pas lire"};
      if (e.valeur == SORTIE_NON_DESSINEE) return {true, "image que le moteur refuse de dessiner"};
      return {false, avec("moteur de dessin mal lancé, sortie", e.valeur)};
  }
  return {false, "échec"};
}

}  // namespace

struct RenduSvg::EnCours {
  bool fait = false;
  Resultat<std::string> resultat = Echec(Erreur::dessin_interrompu("dessin abandonné"));
  // Everyone who asked for it; the drawing stops once all of them have gone.
  std::vector<DemandeurDessin> demandeurs;

  bool tous_partis() const {
    return std::ranges::all_of(demandeurs, [](const DemandeurDessin& d) { return d && d->demande(); });
  }
};

struct RenduSvg::Attente {
  bool servie = false;  // a child's turn handed over to it
};

TailleRendu taille_rendu(double largeur, double hauteur, int cote) {
  if (!std::isfinite(largeur) || !std::isfinite(hauteur) || largeur <= 0 || hauteur <= 0) largeur = hauteur = 1;
  const double long_cote = std::max(largeur, hauteur);
  const double echelle = std::clamp(cote, 1, COTE_RENDU_MAX) / long_cote;
  const auto cote_de = [&](double v) {
    return static_cast<int>(std::clamp(std::lround(v * echelle), 1L, static_cast<long>(COTE_RENDU_MAX)));
  };
  return {cote_de(largeur), cote_de(hauteur)};
}

std::optional<CadreDessin> tuile_rendu(double largeur, double hauteur, int niveau, std::uint64_t x, std::uint64_t y) {
  if (niveau < NIVEAU_MIN || niveau > NIVEAU_MAX || !std::isfinite(largeur) || !std::isfinite(hauteur) ||
      largeur <= 0 || hauteur <= 0)
    return std::nullopt;
  const double echelle = std::exp2(static_cast<double>(niveau) / NIVEAUX_PAR_OCTAVE);
  const double l = largeur * echelle;
  const double h = hauteur * echelle;
  if (l < 1 || h < 1 || l > COTE_ENTIER_MAX || h > COTE_ENTIER_MAX) return std::nullopt;
  // Compared as numbers of tiles first: a tile number of any size never overflows.
  if (x > static_cast<std::uint64_t>(l / COTE_TUILE) || y > static_cast<std::uint64_t>(h / COTE_TUILE))
    return std::nullopt;
  const double x0 = static_cast<double>(x) * COTE_TUILE;
  const double y0 = static_cast<double>(y) * COTE_TUILE;
  if (x0 >= l || y0 >= h) return std::nullopt;
  const auto cote = [](double reste) { return static_cast<int>(std::min<double>(COTE_TUILE, std::ceil(reste))); };
  return CadreDessin({cote(l - x0), cote(h - y0)}, PartieRendu{l, h, x0, y0});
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

RenduSvg::~RenduSvg() = default;

RenduSvg::Place::~Place() {
  if (rendu_) rendu_->rendre_place();
}

bool RenduSvg::arret_demande() const {
  return arret_propre_->demande() || (reglages_.arret && reglages_.arret->demande());
}

void RenduSvg::arreter() const {
  arret_propre_->demander();
  changement_.notify_all();
}

void RenduSvg::rendre_place() const {
  {
    const std::lock_guard lock(verrou_);
    // Handed to the first in line, so that nobody who came later takes it first.
    if (file_.empty()) {
      --enfants_;
    } else {
      file_.front()->servie = true;
      file_.pop_front();
    }
  }
  changement_.notify_all();
}

Resultat<RenduSvg::Place> RenduSvg::prendre_place(const DemandeurDessin& demandeur) const {
  return prendre_place_si([&] { return demandeur && demandeur->demande(); });
}

Resultat<RenduSvg::Place> RenduSvg::prendre_place_si(const std::function<bool()>& parti) const {
  std::unique_lock lock(verrou_);
  if (arret_demande()) return Echec(Erreur::dessin_interrompu("arrêt du studio"));
  if (file_.empty() && enfants_ < reglages_.en_meme_temps) {
    ++enfants_;
    return Place(this);
  }
  if (file_.size() >= reglages_.en_attente_max) return Echec(Erreur::dessin_interrompu("trop de dessins en attente"));
  auto moi = std::make_shared<Attente>();
  file_.push_back(moi);
  lock.unlock();
  const AttenteLongue attente;
  lock.lock();
  while (!moi->servie) {
    const bool studio = arret_demande();
    if (studio || parti()) {
      std::erase(file_, moi);
      return Echec(Erreur::dessin_interrompu(studio ? "arrêt du studio" : "plus personne n'attend ce dessin"));
    }
    changement_.wait_for(lock, REGARD);
  }
  return Place(this);
}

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

Resultat<std::string> RenduSvg::dessiner(std::string_view octets, const CadreDessin& cadre,
                                         const DemandeurDessin& demandeur, const Place* place) const {
  return dessiner_nomme(
      empreinte_hex(octets), cadre, [octets](std::string&) -> Resultat<std::string_view> { return octets; }, demandeur,
      place);
}

Resultat<std::string> RenduSvg::dessiner_stockee(const std::string& empreinte, const CadreDessin& cadre,
                                                 const std::function<Resultat<std::string>()>& lire,
                                                 const DemandeurDessin& demandeur) const {
  return dessiner_nomme(
      empreinte, cadre,
      [&lire](std::string& stockage) -> Resultat<std::string_view> {
        stockage = TRY(lire());
        return std::string_view(stockage);
      },
      demandeur, nullptr);
}

Resultat<std::string> RenduSvg::dessiner_nomme(const std::string& empreinte, const CadreDessin& cadre,
                                               const Source& source, const DemandeurDessin& demandeur,
                                               const Place* place) const {
  const auto nom = nom_dessin(empreinte, cadre);
  if (auto png = cache_.lire(nom + ".png")) return std::move(*png);
  if (cache_.contient(nom + ".echec")) return Echec(Erreur::non_dessinee());
  std::shared_ptr<EnCours> en_cours;
  bool premier = false;
  {
    const std::lock_guard lock(verrou_);
    auto& entree = en_cours_[nom];
    if (!entree) {
      entree = std::make_shared<EnCours>();
      premier = true;
    }
    en_cours = entree;
    en_cours->demandeurs.push_back(demandeur);
  }
  if (!premier) {
    // Another request draws it: its outcome is this one's, unless this one's asker goes first.
    const AttenteLongue attente;
    std::unique_lock lock(verrou_);
    while (!en_cours->fait) {
      if (demandeur && demandeur->demande())
        return Echec(Erreur::dessin_interrompu("plus personne n'attend ce dessin"));
      changement_.wait_for(lock, REGARD);
    }
    return en_cours->resultat;
  }
  // However this ends, the drawing leaves the list and those who wait for it get its outcome.
  struct Publication {
    const RenduSvg& rendu;
    const std::string& nom;
    EnCours& en_cours;
    ~Publication() {
      {
        const std::lock_guard lock(rendu.verrou_);
        en_cours.fait = true;
        rendu.en_cours_.erase(nom);
      }
      rendu.changement_.notify_all();
    }
  } publication{*this, nom, *en_cours};
  auto resultat = dessiner_maintenant(empreinte, cadre, source, en_cours, place);
  {
    const std::lock_guard lock(verrou_);
    en_cours->resultat = resultat;
  }
  return resultat;
}

Resultat<std::string> RenduSvg::dessiner_maintenant(const std::string& empreinte, const CadreDessin& cadre,
                                                    const Source& source, const std::shared_ptr<EnCours>& en_cours,
                                                    const Place* place) const {
  const auto nom = nom_dessin(empreinte, cadre);
  const auto partis = [&] {
    const std::lock_guard lock(verrou_);
    return en_cours->tous_partis();
  };
  // The children at once are bounded: each may take its whole share of memory. What waits for
  // its turn holds nothing of the picture yet.
  std::optional<Place> tour;
  if (!place) {
    // Under the lock already: the list of askers is read as it stands.
    tour.emplace(TRY(prendre_place_si([&] { return en_cours->tous_partis(); })));
    place = &*tour;
  }
  std::string stockage;
  const auto octets = TRY(source(stockage));
  std::optional<std::string> nettoyes;
  if (!cache_.contient(marque_propre(empreinte))) {
    nettoyes = assainir_svg(octets);
    if (!nettoyes) {
      cache_.ecrire(nom + ".echec", "");
      return Echec(Erreur::non_dessinee());
    }
    if (*nettoyes == octets) cache_.ecrire(marque_propre(empreinte), "");
  }
  const std::string_view svg = nettoyes ? std::string_view(*nettoyes) : octets;

  const AttenteLongue attente;
  std::vector<std::string> arguments{std::to_string(::getpid()), std::to_string(cadre.taille.largeur),
                                     std::to_string(cadre.taille.hauteur)};
  if (const auto& p = cadre.partie)
    for (const double v : {p->largeur, p->hauteur, p->x, p->y}) arguments.push_back(nombre(v));
  auto fait = executer_enfant(reglages_.programme, arguments, svg, reglages_.bornes,
                              [&] { return !arret_demande() && !partis(); });
  if (fait && fait->sortie.starts_with(SIGNATURE_PNG)) {
    cache_.ecrire(nom + ".png", fait->sortie);
    return std::move(fait->sortie);
  }
  const auto jugement =
      fait ? Jugement{false, "sortie qui n'est pas une image PNG"} : juger(fait.error(), arret_demande());
  journal::avert(CIBLE, "image SVG non dessinée",
                 {{"empreinte", empreinte.substr(0, 16)},
                  {"taille", texte_taille(cadre)},
                  {"raison", jugement.raison},
                  {"gardee", jugement.durable ? "oui" : "non, à réessayer"}});
  if (!jugement.durable) return Echec(Erreur::dessin_interrompu(jugement.raison));
  cache_.ecrire(nom + ".echec", "");
  return Echec(Erreur::non_dessinee());
}

}  // namespace zarn
