#pragma once
// Small tools the Drive sync transport and the project copies share: Drive's creation times,
// piece order, random identifiers, cutting bytes into pieces, query literals.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/erreur.hpp"
#include "noyau/synchro/google/drive.hpp"

namespace zarn::google {

// Milliseconds since 1970 UTC of a createdTime read at fixed places (year 0-3, month 5-6, day
// 8-9, hour 11-12, minute 14-15, second 17-18, a fraction after a '.' at 19), proleptic
// Gregorian, the zone not read (UTC). Nothing when shorter than 19 bytes or a field does not read.
std::optional<std::int64_t> date_drive_ms(std::string_view texte);

// YYYY-MM-DDTHH:MM:SS.mmmZ, the form Drive's queries compare createdTime with.
std::string texte_date_drive(std::int64_t ms);

// The piece index `i` as an unsigned decimal (one leading '+'); the largest key when absent or
// unreadable, so such pieces sort after the numbered ones.
std::uint64_t rang_morceau(const Fichier& f);
// The same `i` text byte for byte (two files without `i` count as the same).
bool meme_rang(const Fichier& a, const Fichier& b);

// n random bytes (a multiple of 3) as 4n/3 characters of A-Z a-z 0-9.
Resultat<std::string> texte_aleatoire(std::size_t n);

// Consecutive pieces of `taille` bytes (the last shorter); empty bytes give none.
std::vector<std::string_view> decouper(std::string_view octets, std::size_t taille);

// A text put inside '...' of a Drive query, with '\' and '\'' escaped.
std::string litteral_requete(std::string_view texte);

// An id of the form texte_aleatoire(9) gives (a packet's p, a copy's version): 12 letters and
// digits. Anything else, written by another device, never reaches a query.
bool identifiant_drive_valide(std::string_view p);

// Every file named `nom` whose property p is `p`, stably sorted by rang_morceau (pieces listed
// twice kept).
Resultat<std::vector<Fichier>> lister_morceaux(ClientDrive& client, std::string_view nom, std::string_view p);
// Sorted pieces with each run of the same index (meme_rang) cut to its first.
std::vector<Fichier> sans_doublons_de_rang(std::vector<Fichier> morceaux);

// The pieces' contents one after the other, appended to `destination` as they arrive, room made
// for them once as listed (a packet, a project's copy, is never moved as it grows); `max` bytes in
// `destination` at most in the end, else Erreur::Synchro PaquetIllisible.
Resultat<void> telecharger_morceaux(ClientDrive& client, const std::vector<Fichier>& morceaux, std::string& destination,
                                    std::size_t max);

}  // namespace zarn::google
