#pragma once
// The analysis of an import's files: each file read into text (or recognised as an image, or
// recorded with why it could not be read), judged a narrative, a script or notes, cut into
// chapters and scenes, and searched for names, facts and events in pieces of bounded size; at
// the end the names become entities with their relations, a title is proposed and the manga
// pages are placed among the chapters. Nothing but the given bytes is read: no file, database
// or network.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/lecture/code.hpp"
#include "import/lecture/pdf.hpp"
#include "import/lecture/veille.hpp"
#include "types/import.hpp"

namespace zarn::manuscrit {

struct FichierManuscrit {
  std::string_view nom;
  std::string_view octets;
};

// Told a percentage, a step ("lecture", "decoupage", "analyse", "relations", "fini") and a detail
// (the file's name, or nothing); answers false to stop the analysis. Asked at the steps' points
// and, inside a long read or split, after every 1 % of all the bytes (at most Veille::PAS) of work.
using ProgresAnalyse = std::function<bool(std::uint8_t pourcent, std::string_view etape, std::string_view detail)>;

// Nothing when `progres` asked to stop before the step "relations".
std::optional<Analyse> analyser(std::span<const FichierManuscrit> fichiers, const ProgresAnalyse& progres,
                                const LecteurPdf& lecteur_pdf);

// The words that name a direction of a script rather than a speaker, folded.
inline constexpr std::array<std::string_view, 35> MOTS_SCRIPT{
    "case",  "page",     "planche", "sfx",      "note",       "cartouche", "narrateur",   "narration", "panel",
    "image", "plan",     "off",     "int",      "ext",        "action",    "description", "decor",     "bulle",
    "titre", "chapitre", "scene",   "voix off", "texte",      "legende",   "son",         "bruitage",  "transition",
    "cut",   "fondu",    "musique", "ambiance", "didascalie", "contexte",  "resume",      "idee"};

// The reader the name (its extension) or else the first bytes call for.
TexteLu lire_manuscrit(std::string_view nom, std::string_view octets, const LecteurPdf& lecteur_pdf,
                       const Veille& veille = {});

// A script when page marks or speaker lines of a few recurring names prevail, notes when list
// items or lines of many names do, a narrative otherwise.
GenreFichier genre_du_texte(std::string_view texte, const Veille& veille = {});

// A map, a sketch or a manga page, from words of the file's name.
GenreImageTrouvee genre_de_l_image(std::string_view nom);

// The chapter a page's name points to ("chapitre-3.png" is the third), among `chapitres`.
std::optional<std::uint64_t> chapitre_de_planche(std::string_view nom, std::size_t chapitres);

// The pieces of at most 12,000 bytes that the extraction sees of one passage, cut at a
// paragraph, a line or a word when possible; blank ones left out except before a cut.
std::vector<std::string_view> morceaux_du_passage(std::string_view passage);

// Lines of dialogue of a text: opening quotation marks « “, pairs of straight ones, and lines that
// open with a dash.
std::uint64_t dialogues_du_texte(std::string_view texte);

}  // namespace zarn::manuscrit
