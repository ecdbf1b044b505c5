/*
 * Converts Drive's dates to and from milliseconds, makes and checks random identifiers, and lists,
 * orders and downloads the pieces a content was cut into. To read a content back, lister_morceaux
 * gives the pieces sorted by index, sans_doublons_de_rang drops repeats, which it finds only
 * between neighbours, and telecharger_morceaux appends the rest in the order given. The two date
 * functions rest on the same calendar arithmetic run in opposite directions, so a change to one
 * must be mirrored in the other. No state is kept between calls.
 */
#include "noyau/synchro/google/outils_drive.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "noyau/secret.hpp"
#include "noyau/synchro/decimal.hpp"

namespace zarn::google {

namespace {

// A field of the date: decimal with one optional leading sign.
std::optional<std::int64_t> champ(std::string_view texte, std::size_t debut, std::size_t longueur) {
  auto t = texte.substr(debut, longueur);
  bool negatif = false;
  // The sign is taken off by hand because from_chars does not accept a leading '+'.
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negatif = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  std::int64_t n = 0;
  const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // from_chars stops quietly at the first non-digit, so "1:" would read as 1; the whole field must
  // be used up.
  if (ec != std::errc{} || fin != t.data() + t.size()) return std::nullopt;
  return negatif ? -n : n;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar (March-based years, 400-year eras).
std::int64_t jours_depuis_1970(std::int64_t annee, std::int64_t mois, std::int64_t jour) {
  // Years start in March, which puts the leap day at the very end: January and February belong to
  // the year before. For 1970-01-01 the year becomes 1969, era 4, year 369 of the era.
  annee -= mois <= 2 ? 1 : 0;
  // Division truncates towards zero, so negative years are shifted first to round down: year -1
  // falls in era -1, not 0.
  const std::int64_t ere = (annee >= 0 ? annee : annee - 399) / 400;
  const std::int64_t annee_ere = annee - ere * 400;
  // Days since 1 March; the 153/5 slope reproduces the 31 and 30 day months. 1 April gives (153 +
  // 2) / 5 = 31, and 1 January gives 1532 / 5 = 306.
  const std::int64_t jour_annee = (153 * (mois + (mois > 2 ? -3 : 9)) + 2) / 5 + jour - 1;
  const std::int64_t jour_ere = annee_ere * 365 + annee_ere / 4 - annee_ere / 100 + jour_annee;
  // An era has 146097 days, and 719468 moves the origin to 1970: 4 * 146097 + 135080 - 719468 = 0
  // for 1970-01-01.
  return ere * 146097 + jour_ere - 719468;
}

}  // namespace

std::optional<std::int64_t> date_drive_ms(std::string_view texte) {
  if (texte.size() < 19) return std::nullopt;
  const auto annee = champ(texte, 0, 4), mois = champ(texte, 5, 2), jour = champ(texte, 8, 2),
             heure = champ(texte, 11, 2), minute = champ(texte, 14, 2), seconde = champ(texte, 17, 2);
  if (!annee || !mois || !jour || !heure || !minute || !seconde) return std::nullopt;
  const std::int64_t jours = jours_depuis_1970(*annee, *mois, *jour);
  std::int64_t ms = ((jours * 24 + *heure) * 60 + *minute) * 60'000 + *seconde * 1000;
  if (texte.size() > 19 && texte[19] == '.') {
    std::string chiffres;
    for (std::size_t i = 20; i < texte.size() && texte[i] >= '0' && texte[i] <= '9' && chiffres.size() < 3; ++i)
      chiffres += texte[i];
    // Pads on the right because the digits are a fraction: ".5" becomes "500", so 500 ms. Digits
    // after the third are dropped, not rounded, and a lone '.' gives 0.
    chiffres.resize(3, '0');
    ms += std::stoi(chiffres);
  }
  return ms;
}

std::string texte_date_drive(std::int64_t ms) {
  // Rounds down for dates before 1970 so that reste stays within the day: -1 ms gives day -1 and
  // reste 86,399,999, hence 1969-12-31T23:59:59.999Z.
  const std::int64_t jours = (ms >= 0 ? ms : ms - 86'399'999) / 86'400'000;
  const std::int64_t reste = ms - jours * 86'400'000;
  // The civil date of the day count (inverse of jours_depuis_1970).
  const std::int64_t z = jours + 719468;
  const std::int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t jour_ere = z - ere * 146097;
  // The leap days are taken out before dividing by 365. Day 1460, the 29 February closing the
  // era's fourth year, gives 1459 / 365 = 3; a plain division would give 4.
  const std::int64_t annee_ere = (jour_ere - jour_ere / 1460 + jour_ere / 36524 - jour_ere / 146096) / 365;
  const std::int64_t jour_annee = jour_ere - (365 * annee_ere + annee_ere / 4 - annee_ere / 100);
  const std::int64_t mp = (5 * jour_annee + 2) / 153;
  const std::int64_t jour = jour_annee - (153 * mp + 2) / 5 + 1;
  const std::int64_t mois = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t annee = annee_ere + ere * 400 + (mois <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", annee, mois, jour, reste / 3'600'000,
                     reste / 60'000 % 60, reste / 1000 % 60, reste % 1000);
}

std::uint64_t rang_morceau(const Fichier& f) {
  const auto it = f.appProperties.find("i");
  if (it == f.appProperties.end()) return std::numeric_limits<std::uint64_t>::max();
  return synchro::lire_decimal<std::uint64_t>(it->second).value_or(std::numeric_limits<std::uint64_t>::max());
}

bool meme_rang(const Fichier& a, const Fichier& b) {
  const auto ia = a.appProperties.find("i"), ib = b.appProperties.find("i");
  const bool sans_a = ia == a.appProperties.end(), sans_b = ib == b.appProperties.end();
  // Two missing indexes match, one alone does not. The texts are compared, not the ranks, so "1"
  // and "+1" sort together yet remain two pieces.
  if (sans_a || sans_b) return sans_a && sans_b;
  return ia->second == ib->second;
}

Resultat<std::string> texte_aleatoire(std::size_t n) {
  auto texte = aleatoire_base64url(n);
  if (!texte) return Echec(Erreur::synchro("source aléatoire indisponible", CauseSynchro::Interne));
  // base64url's two signs are replaced so that the text passes identifiant_drive_valide: 9 bytes
  // give 12 letters and digits.
  std::ranges::replace(*texte, '-', 'x');
  std::ranges::replace(*texte, '_', 'x');
  return std::move(*texte);
}

// The views point into octets, which must outlive them, and taille must be at least 1 for the loop
// to advance. 10 bytes cut by 4 give 4, 4 and 2.
std::vector<std::string_view> decouper(std::string_view octets, std::size_t taille) {
  std::vector<std::string_view> morceaux;
  for (std::size_t debut = 0; debut < octets.size(); debut += taille) morceaux.push_back(octets.substr(debut, taille));
  return morceaux;
}

std::string litteral_requete(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (const char c : texte) {
    if (c == '\\' || c == '\'') sortie += '\\';
    sortie += c;
  }
  return sortie;
}

bool identifiant_drive_valide(std::string_view p) {
  return p.size() == 12 && std::ranges::all_of(p, [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

Resultat<std::vector<Fichier>> lister_morceaux(ClientDrive& client, std::string_view nom, std::string_view p) {
  auto morceaux = TRY(lister_fichiers(client,
                                      "name = '" + litteral_requete(nom) +
                                          "' and appProperties has { key='p' and value='" + litteral_requete(p) + "' }",
                                      false));
  // Drive is asked for no order; the sort is made here. Being stable, it keeps equal ranks in
  // listing order, which decides the copy sans_doublons_de_rang retains.
  std::ranges::stable_sort(morceaux, {}, rang_morceau);
  return morceaux;
}

Resultat<void> telecharger_morceaux(ClientDrive& client, const std::vector<Fichier>& morceaux, std::string& destination,
                                    std::size_t max) {
  std::size_t attendus = destination.size();
  for (const auto& morceau : morceaux)
    attendus += morceau.size ? synchro::lire_decimal<std::size_t>(*morceau.size).value_or(0) : 0;
  // Listed sizes are only a hint; the cap keeps a huge one from reserving more than max.
  destination.reserve(std::min(attendus, max));
  // max bounds the whole destination, so each piece gets the same value. A failure stops here,
  // with the pieces already fetched still in destination.
  for (const auto& morceau : morceaux) TRY(telecharger_a_la_suite(client, morceau.id, destination, max));
  return {};
}

std::vector<Fichier> sans_doublons_de_rang(std::vector<Fichier> morceaux) {
  std::vector<Fichier> uniques;
  for (auto& m : morceaux)
    if (uniques.empty() || !meme_rang(uniques.back(), m)) uniques.push_back(std::move(m));
  return uniques;
}

}  // namespace zarn::google
