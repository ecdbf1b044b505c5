/*
 * Fills one project's writing tables with repeatable data: a single call inserts the scenes, then
 * the daily counts, then the campaign rows, all through the caller's connection and inside one
 * write transaction. The text comes from a generator with a fixed seed, so equal arguments give
 * equal rows.
 */
#pragma once
// Scenes for a long-story fixture: `nombre` scenes carrying `mots` words of French-like text in
// all (accents, apostrophes, hyphens, punctuation), planning fields filled, a year of daily word
// counts and some campaign answers. Meant to be called by a long-story generator on its project.
#include <cstdint>
#include <string>

#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"

namespace zarn::bench {

inline void ajouter_scenes_longues(Connexion& c, std::int64_t manga, int nombre, std::int64_t mots) {
  static constexpr const char* VOCABULAIRE[] = {
      "l'épée",        "brille",      "sous", "la",       "lune", "et",     "Rin", "s'avance",  "vers",    "le",
      "porte-drapeau", "aujourd’hui", "rien", "n'arrête", "sa",   "colère", "—",   "il",        "hésite,", "puis",
      "frappe",        "été",         "12",   "fois",     "«",    "jamais", "»",   "dit-elle.", "Le",      "vent",
      "tourne",        "au-dessus",   "du",   "port."};
  constexpr int TAILLE = sizeof(VOCABULAIRE) / sizeof(VOCABULAIRE[0]);
  // Integer division, so `nombre` must not be zero and the remainder is dropped: 1000 words over 3
  // scenes give 333 each, 999 in all.
  const std::int64_t par_scene = mots / nombre;
  TransactionEcriture t(c);
  SQLite::Statement st(c,
                       "INSERT INTO scene (manga_id, rang, titre, but, conflit, changement, opposant, trame, texte, "
                       "objectif_mots) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  std::uint32_t graine = 12345;
  for (int i = 0; i < nombre; ++i) {
    std::string texte;
    texte.reserve(static_cast<std::size_t>(par_scene) * 7);
    for (std::int64_t m = 0; m < par_scene; ++m) {
      // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The seed carries
      // over from scene to scene, so their texts differ.
      graine = graine * 1103515245u + 12345u;
      // The top four bits are zero for about one value in sixteen, which starts a new line there;
      // the first word gets no separator.
      if (m) texte += (graine >> 28) == 0 ? "\n" : " ";
      // Uses the high half because the low bits of such a generator repeat after short cycles.
      texte += VOCABULAIRE[(graine >> 16) % TAILLE];
    }
    st.bind(1, manga);
    st.bind(2, static_cast<std::int64_t>(i + 1));
    st.bind(3, "Scène " + std::to_string(i + 1));
    st.bind(4, "Rin veut reprendre le sabre de son père");
    st.bind(5, "Le capitaine la surveille");
    // Scenes 1, 4, 7 and so on leave this field empty, so both cases occur.
    st.bind(6, i % 3 ? "Elle ment pour la première fois" : "");
    st.bind(7, "le capitaine");
    st.bind(8, "milieu");
    st.bind(9, texte);
    st.bind(10, static_cast<std::int64_t>(i % 2 ? 300 : 600));
    st.exec();
    // A stepped statement must be reset before it can be bound again for the next row.
    st.reset();
  }
  SQLite::Statement jour(c, "INSERT INTO ecriture_jour (manga_id, jour, mots) VALUES (?1, date('2024-01-01', ?2), ?3)");
  // Offsets 0 to 364 run from 2024-01-01 to 2024-12-30, as 2024 is a leap year.
  for (int d = 0; d < 365; ++d) {
    jour.bind(1, manga);
    jour.bind(2, "+" + std::to_string(d) + " days");
    // One day in nine is a low one, the first being 2024-01-05 (d = 4).
    jour.bind(3, static_cast<std::int64_t>(d % 9 == 4 ? 50 : 400));
    jour.exec();
    jour.reset();
  }
  const std::string m = std::to_string(manga);
  c.exec("INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (" + m +
         ", 'premisse.phrase', 0, 'Une fille reprend le sabre'), (" + m + ", 'premisse.phrase', 1, 'Le port'), (" + m +
         ", 'etapes.desir', 0, 'Venger son père')");
  c.exec("INSERT INTO campagne_mission (manga_id, mission, etat, jour) VALUES (" + m +
         ", 'premisse.unique', 'faite', '2024-06-01'), (" + m + ", 'premisse.conflit', 'passee', '2024-06-02')");
  t.valider();
}

}  // namespace zarn::bench
