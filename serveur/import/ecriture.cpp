/*
 * Writes an analysed manuscript into the database, as a new manga or into an existing one, and
 * returns the counts of what was written. ecrire_analyse opens a single transaction and passes one
 * Ecriture record through the steps, committing only after the last. Their order matters: chapters
 * and characters record the ids they received, and the relations look them up. Items that are not
 * kept, have no usable name or point to nothing are skipped without an error and without being
 * counted.
 */
#include "serveur/import/ecriture.hpp"

#include <map>
#include <optional>
#include <set>
#include <utility>

#include <SQLiteCpp/Statement.h>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/import/sessions.hpp"
#include "serveur/pouvoir/creation.hpp"
#include "serveur/pouvoir/elements.hpp"
#include "serveur/projets/mangas.hpp"
#include "types/casse.hpp"
#include "types/entete_image.hpp"
#include "types/json_direct.hpp"
#include "types/texte.hpp"

namespace zarn {

using namespace manuscrit;

void champs_json(EcrivainJson& e, const BilanImport& b) {
  e("manga_id", b.manga_id);
  e("chapitres", b.chapitres);
  e("scenes", b.scenes);
  e("personnages", b.personnages);
  e("fiches_monde", b.fiches_monde);
  e("pouvoirs", b.pouvoirs);
  e("relations", b.relations);
  e("faits", b.faits);
  e("evenements", b.evenements);
  e("images", b.images);
}

// Blanks are removed before the cut, so leading ones do not use up the limit. The cut itself may
// leave a blank at the end: "  ab cd" with a limit of 3 gives "ab ". No ellipsis marks what was
// lost.
std::string tronquer(std::string_view texte, std::size_t n) {
  return std::string(premiers_caracteres(retirer_blancs_unicode(texte), n));
}

// Joins up to three parts: aliases A and B, description D and quote Q give "Aussi appelé : A, B.",
// then D, then « Q », on three lines. A missing part leaves no empty line between the others, and
// an entity with none of them gives an empty string, which ecrire_entites relies on to skip the
// idea. The two views point into e, so they are copied into the result.
std::string texte_entite(const Entite& e) {
  const auto d = retirer_blancs_unicode(e.description);
  const auto q = retirer_blancs_unicode(e.source.texte);
  std::string texte;
  if (!e.alias.empty()) texte = "Aussi appelé : " + joindre(e.alias, ", ") + ".\n";
  if (!d.empty()) texte += d;
  if (!d.empty() && !q.empty()) texte += '\n';
  if (!q.empty()) texte += "« " + std::string(q) + " »";
  return texte;
}

namespace {

std::string_view genre_lore(GenreEntite sorte) {
  switch (sorte) {
    case GenreEntite::Lieu: return "lieu";
    case GenreEntite::Objet: return "objet";
    case GenreEntite::Faction: return "faction";
    // Characters and powers have their own cases in ecrire_entites and do not get here, so what is
    // left falls under "culture".
    default: return "culture";
  }
}

// One validation's working records.
struct Ecriture {
  Connexion& c;
  std::int64_t manga;
  BilanImport bilan;
  // Arc ids by title, for this import only. Arcs the manga already has are not loaded, so one with
  // the same title is not reused.
  std::map<std::string, std::int64_t> arcs;
  // Keyed by the chapter's position in the analysis, counted from 0 with the chapters not kept
  // included, because relations name their starting chapter that way.
  std::map<std::uint64_t, std::int64_t> chapitres;
  // Genre and lower-cased name of the entities already taken: "Rin" and "RIN" are one character,
  // but a place called Rin is a separate entry.
  std::set<std::pair<GenreEntite, std::string>> cles;
  // From the entity's id in the analysis to its sheet's id. Only characters are entered, which
  // limits relations to them.
  std::map<std::uint32_t, std::int64_t> fiches;
  // Pairs already linked, stored with the smaller id first so that A to B and B to A count as the
  // same.
  std::set<std::pair<std::int64_t, std::int64_t>> paires;
  // Number of world sheets in the manga, counting those there before the import. It drives the
  // colours and is not the same as bilan.fiches_monde, which counts only what this import adds.
  std::uint64_t fiches_monde = 0;
  std::optional<std::int64_t> systeme;

  // Values are bound in the order of the numbered placeholders. The id returned is that of the
  // connection's latest insertion, so it has to be read before another row is written.
  template <class... V>
  std::int64_t inserer(const char* sql, const V&... valeurs) {
    SQLite::Statement st(c, sql);
    lier_valeurs(st, valeurs...);
    st.exec();
    return c.getLastInsertRowid();
  }

  std::int64_t arc(const std::string& nom) {
    if (auto it = arcs.find(nom); it != arcs.end()) return it->second;
    // A new arc goes after the existing ones; COALESCE gives rank 1 when the manga has none yet.
    const auto id = inserer(
        "INSERT INTO arc (manga_id, rang, titre) "
        "VALUES (?1, (SELECT COALESCE(MAX(rang), 0) + 1 FROM arc WHERE manga_id = ?1), ?2)",
        manga, nom);
    arcs.emplace(nom, id);
    return id;
  }

  void ecrire_chapitres(const Analyse& a, const std::string& arc_defaut) {
    for (std::size_t i = 0; i < a.chapitres.size(); ++i) {
      const auto& ch = a.chapitres[i];
      if (!ch.garder) continue;
      // An arc that is absent and one whose title is blank are treated alike: both fall back to
      // the default arc.
      std::string nom_arc = ch.arc ? tronquer(*ch.arc, 120) : std::string();
      if (nom_arc.empty()) nom_arc = arc_defaut;
      const auto arc_id = arc(nom_arc);
      std::string titre = tronquer(ch.titre, 160);
      // The number is the position in the analysis, not the rank in the arc. If the first chapter
      // is not kept, an untitled second one is still "Chapitre 2", even at rank 1.
      if (titre.empty()) titre = "Chapitre " + std::to_string(i + 1);
      const auto chapitre_id = inserer(
          "INSERT INTO chapitre (arc_id, rang, titre, resume) "
          "VALUES (?1, (SELECT COALESCE(MAX(rang), 0) + 1 FROM chapitre WHERE arc_id = ?1), ?2, ?3)",
          arc_id, titre, tronquer(ch.resume, 1000));
      chapitres[i] = chapitre_id;
      for (const auto& scene : ch.scenes) {
        // A scene becomes an established idea tied to its chapter rather than to a sheet. The 1000
        // characters cover the whole text, prefix and title included, so a long excerpt loses its
        // end.
        const std::string texte =
            "Scène " + tronquer(scene.titre, 80) + " — " + std::string(retirer_blancs_unicode(scene.extrait));
        const auto idee = inserer(
            "INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur) "
            "VALUES (?1, ?2, 'auteur', 'canon', 1)",
            manga, tronquer(texte, 1000));
        inserer("INSERT INTO idee_place (idee_id, chapitre_id) VALUES (?1, ?2)", idee, chapitre_id);
        ++bilan.scenes;
      }
      ++bilan.chapitres;
    }
  }

  // Unlike its neighbours this step returns a result, since powers go through functions that can
  // refuse. Such a refusal ends the whole import.
  Resultat<void> ecrire_entites(const Analyse& a) {
    for (const auto& e : a.entites) {
      if (!e.garder) continue;
      const std::string nom = tronquer(e.nom, 80);
      if (nom.empty()) continue;
      // The first entity with a given genre and name wins. A later one is dropped with its
      // description, and as its id is not entered in fiches, the relations that use it are dropped
      // too.
      if (!cles.emplace(e.sorte, minuscules_unicode(nom)).second) continue;
      const std::string texte = texte_entite(e);
      switch (e.sorte) {
        case GenreEntite::Personnage: {
          const auto fiche = inserer(
              "INSERT INTO fiche (manga_id, genre, nom, statut) VALUES (?1, 'personnage', ?2, 'canon')", manga, nom);
          fiches.emplace(e.id, fiche);
          // A character with neither alias, description nor quote gets a sheet without an idea.
          if (!que_des_blancs(texte))
            inserer(
                "INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur, fiche_id) "
                "VALUES (?1, ?2, 'auteur', 'canon', 1, ?3)",
                manga, tronquer(texte, 1000), fiche);
          ++bilan.personnages;
          break;
        }
        case GenreEntite::Pouvoir: {
          // The system is created at the first power kept and shared by the next ones, so an
          // import without powers adds none.
          if (!systeme) {
            auto s = TRY(creer_systeme(c, manga, NouveauSysteme{"Pouvoirs de l'histoire", NatureSysteme::Autre}));
            systeme = s.id;
          }
          Technique t;
          t.systeme_id = *systeme;
          t.nom = nom;
          t.effet = tronquer(texte, 1000);
          TRY(ecrire_element_pouvoir(c, manga, Element(std::move(t))));
          ++bilan.pouvoirs;
          break;
        }
        default:
          // The colour is an index from 0 to 7 that carries on from the sheets already there: with
          // 10 of them, the next two get 2 and 3.
          inserer("INSERT INTO lore_fiche (manga_id, genre, nom, resume, couleur) VALUES (?1, ?2, ?3, ?4, ?5)", manga,
                  std::string(genre_lore(e.sorte)), nom, tronquer(texte, 1000),
                  static_cast<std::int64_t>(fiches_monde % 8));
          ++fiches_monde;
          ++bilan.fiches_monde;
      }
    }
    return {};
  }

  void ecrire_relations(const Analyse& a) {
    for (const auto& r : a.relations) {
      if (!r.garder) continue;
      const auto de = fiches.find(r.de);
      const auto vers = fiches.find(r.vers);
      // Both ends must be characters written by this import, and different ones; a link from a
      // sheet to itself is skipped.
      if (de == fiches.end() || vers == fiches.end() || de->second == vers->second) continue;
      // Only the first link between two characters is kept, whichever way the later ones point.
      if (!paires.emplace(std::min(de->second, vers->second), std::max(de->second, vers->second)).second) continue;
      // A tone that is not a known key becomes "neutre" instead of being stored as found.
      const std::string ton = valeur_de_cle<Ton>(r.ton) ? r.ton : std::string("neutre");
      std::string nature = tronquer(r.nature, 60);
      if (nature.empty()) nature = "lié à";
      // Stays null when no chapter is given or when that chapter was not kept; the relation is
      // written all the same.
      std::optional<std::int64_t> debut;
      if (r.debut)
        if (auto it = chapitres.find(*r.debut); it != chapitres.end()) debut = it->second;
      inserer(
          "INSERT INTO relation (manga_id, de, vers, nature, detail, ton, debut) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          manga, de->second, vers->second, nature, tronquer(r.source.texte, 400), ton, debut);
      ++bilan.relations;
    }
  }

  void ecrire_faits(const Analyse& a) {
    for (const auto& f : a.faits) {
      if (!f.garder) continue;
      const std::string texte = tronquer(f.texte, 1000);
      if (texte.empty()) continue;
      inserer(
          "INSERT INTO fait (manga_id, classe, genre, texte, origine, statut, valide_par_auteur, source) "
          "VALUES (?1, ?2, 'fait', ?3, 'auteur', 'canon', 1, ?4)",
          manga, std::string(cle(f.classe)), texte, tronquer(f.source.fichier, 120));
      ++bilan.faits;
    }
  }

  void ecrire_evenements(const Analyse& a) {
    for (const auto& e : a.evenements) {
      if (!e.garder) continue;
      const std::string titre = tronquer(e.titre, 300);
      if (titre.empty()) continue;
      // A year decides the table. A dated event goes into the timeline, while one with only a
      // marker in words becomes a fact of the "chronologie" class. Both are counted as events, so
      // the number of facts reported leaves the second kind out.
      if (e.annee) {
        inserer("INSERT INTO lore_evenement (manga_id, annee, titre, recit) VALUES (?1, ?2, ?3, ?4)", manga, *e.annee,
                titre, tronquer(e.source.texte, 1000));
      } else {
        // The marker is kept as found; the whole is cut like every text written here.
        const std::string texte = tronquer(e.marqueur + " — " + titre, 1000);
        inserer(
            "INSERT INTO fait (manga_id, classe, genre, texte, origine, statut, valide_par_auteur, source) "
            "VALUES (?1, 'chronologie', 'fait', ?2, 'auteur', 'canon', 1, ?3)",
            manga, texte, tronquer(e.source.fichier, 120));
      }
      ++bilan.evenements;
    }
  }

  void ecrire_images(const Analyse& a, std::uint64_t session) {
    for (const auto& i : a.images) {
      if (!i.garder) continue;
      auto octets = lire_fichier_session(session, i.fichier);
      // A file that cannot be read, or whose header is not recognised, costs that one image and
      // not the import.
      if (!octets) continue;
      const auto entete = lire_entete_image(*octets);
      if (!entete) continue;
      std::string nom = tronquer(i.nom, 120);
      if (i.genre == GenreImageTrouvee::Carte) {
        // A blank name would fail the map table's check and the whole validation with it.
        if (nom.empty()) nom = "Carte";
        SQLite::Statement st(c, "INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, ?2, ?3, ?4)");
        lier_valeurs(st, manga, nom, std::string(entete->type_media));
        // SQLite keeps the pointer without copying the bytes, so octets must stay alive and
        // unchanged until exec has run. lier_valeurs fills the first three placeholders and this
        // one is bound apart.
        st.bindNoCopy(4, static_cast<const void*>(octets->data()), static_cast<int>(octets->size()));
        st.exec();
      } else {
        // The chapter index starts at 0, so index 2 reads "Chapitre 3". The prefix is added after
        // the cut to 120 characters and comes on top of it.
        if (i.genre == GenreImageTrouvee::Planche && i.chapitre)
          nom = "Chapitre " + std::to_string(*i.chapitre + 1) + " — " + nom;
        SQLite::Statement st(c,
                             "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, 'import', ?6)");
        // A width or height of 0 is stored as 1, so the row does not hold an empty size.
        lier_valeurs(st, manga, nom, std::string(entete->type_media),
                     static_cast<double>(std::max<std::uint32_t>(i.largeur, 1)),
                     static_cast<double>(std::max<std::uint32_t>(i.hauteur, 1)));
        st.bindNoCopy(6, static_cast<const void*>(octets->data()), static_cast<int>(octets->size()));
        st.exec();
      }
      ++bilan.images;
    }
  }
};

}  // namespace

Resultat<BilanImport> ecrire_analyse(Connexion& c, const Validation& v, std::uint64_t session) {
  // Opened before the manga is read or created, so a new manga belongs to the same transaction as
  // its content.
  TransactionEcriture transaction(c);
  std::int64_t manga = 0;
  if (v.manga_id) {
    manga = TRY(lire_manga(c, *v.manga_id)).id;
  } else {
    manga = TRY(creer_manga(c, v.titre)).id;
  }
  // The values follow the order in which the fields are declared; a field added to Ecriture must
  // find its place here too.
  Ecriture e{c, manga, {}, {}, {}, {}, {}, {}, 0, std::nullopt};
  e.bilan.manga_id = manga;
  std::string arc_defaut = tronquer(v.titre, 120);
  if (arc_defaut.empty()) arc_defaut = "Histoire";
  e.ecrire_chapitres(v.analyse, arc_defaut);
  {
    // Has to run before the entities are written, as the colours go on from this count.
    SQLite::Statement st(c, "SELECT COUNT(*) FROM lore_fiche WHERE manga_id = ?1");
    st.bind(1, manga);
    st.executeStep();
    e.fiches_monde = static_cast<std::uint64_t>(TRY(lire_ligne_seule<std::int64_t>(st)));
  }
  TRY(e.ecrire_entites(v.analyse));
  e.ecrire_relations(v.analyse);
  e.ecrire_faits(v.analyse);
  e.ecrire_evenements(v.analyse);
  e.ecrire_images(v.analyse, session);
  // The returns made by TRY above all leave before this point, so a refusal part-way does not
  // commit what was already written.
  transaction.valider();
  return e.bilan;
}

}  // namespace zarn
