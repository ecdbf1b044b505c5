#pragma once
// What the world, map and navigation tools share: their argument readers, the comparable form
// of a name, a lore sheet found from a loosely written name, and a landmark symbol from a word.
// Nothing here reads the database; the tools hand over the lists they loaded.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/erreur.hpp"
#include "serveur/carte_monde/document.hpp"
#include "serveur/carte_monde/vocabulaire.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/univers/univers.hpp"
#include "types/json.hpp"

namespace zarn::univers_agent {

using Cles = std::initializer_list<std::string_view>;

// Every agent tool reads its text arguments the same way.
using agent::argument_texte;

// argument_texte, or the refusal "Il manque {description}.".
Resultat<std::string> argument_monde_requis(const json::Json& arguments, Cles cles, std::string_view description);
// The first number written in that argument ("an -300" gives -300).
std::optional<std::int64_t> nombre_argument(const json::Json& arguments, Cles cles);
// A percentage ("40 %", 150 is 100) as a fraction from 0 to 1.
std::optional<double> pourcentage_argument(const json::Json& arguments, std::string_view cle);

// The name folded for search, in words joined by single spaces.
std::string forme_de_nom(std::string_view texte);

// Exact, then prefix, then containing, then the closest within two edits (a query of four bytes
// at least); "Je ne trouve pas la fiche « {} » dans l'univers." otherwise.
Resultat<univers::FicheLore> trouver_fiche_lore(const std::vector<univers::FicheLore>& fiches, std::string_view nom);
std::optional<univers::FicheLore> fiche_lore_facultative(const std::vector<univers::FicheLore>& fiches,
                                                         std::string_view nom);

carte_monde::SymboleRepere symbole_depuis_mot(std::string_view mot);

// The mean of a zone's points; (0, 0) for a zone without points.
carte_monde::Point point_moyen(const carte_monde::ListePoints& points);

}  // namespace zarn::univers_agent
