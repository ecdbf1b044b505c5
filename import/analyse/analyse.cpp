#include "import/analyse/analyse.hpp"

#include <algorithm>

#include "import/analyse/lignes.hpp"
#include "import/decoupage/decoupage.hpp"
#include "import/decoupage/fiche.hpp"
#include "import/entites/extraction.hpp"
#include "import/entites/regroupement.hpp"
#include "import/jetons/pliage.hpp"
#include "types/casse.hpp"
#include "types/entete_image.hpp"
#include "types/utf8.hpp"

namespace zarn::manuscrit {

namespace {

constexpr std::size_t TAILLE_MORCEAU = 12'000;
constexpr std::size_t EXTRAIT = 220;
constexpr std::string_view PROBLEME = "import.probleme.";
// More names than a dense dialogue holds: one every 8 bytes of text.
constexpr std::size_t OCTETS_PAR_MENTION = 8;

// A size where 0 counts as 1, so that empty files and passages still weigh in the progress.
std::uint64_t poids(std::uint64_t octets) { return std::max<std::uint64_t>(octets, 1); }

std::uint8_t pourcent(std::uint64_t fait, std::uint64_t total) {
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(fait * 95 / total, 95));
}

bool mot_de_script(std::string_view plie) {
  return std::find(MOTS_SCRIPT.begin(), MOTS_SCRIPT.end(), plie) != MOTS_SCRIPT.end();
}

// The first word of a folded text, up to its first white space.
std::string_view premier_mot(std::string_view plie) {
  for (std::size_t i = 0; i < plie.size();) {
    const std::size_t ici = i;
    if (blanc(utf8::suivant(plie, i))) return plie.substr(0, ici);
  }
  return plie;
}

// A piece of a script or of notes as the extraction reads it: every speaker or note line
// registered as a name and kept only for what follows its name.
std::string preparer_morceau(Extracteur& ex, std::string_view morceau, GenreFichier genre,
                             std::optional<std::size_t> chapitre) {
  if (genre != GenreFichier::Script && genre != GenreFichier::Notes) return std::string(morceau);
  std::string sortie;
  sortie.reserve(morceau.size());
  pour_chaque_ligne(morceau, Veille{}, [&](std::string_view ligne) {
    const auto fiche = lire_ligne_fiche(ligne);
    if (!fiche) {
      sortie += ligne;
    } else if (genre == GenreFichier::Script) {
      const std::string plie = aplatir_texte(fiche->nom);
      if (!mot_de_script(plie) && !mot_de_script(premier_mot(plie)))
        inscrire_nom(ex, fiche->nom, true, {}, {}, fiche->description, chapitre, 1);
      sortie += fiche->description;
    } else {
      inscrire_nom(ex, fiche->nom, false, fiche->description, alias_de_fiche(fiche->alias),
                   retirer_blancs_unicode(ligne), chapitre, 0);
      sortie += fiche->description;
    }
    sortie += '\n';
  });
  return sortie;
}

// What counts as a line of dialogue, before straight quotation marks are paired.
struct MarquesDialogue {
  std::uint64_t ouvrants = 0;  // « and “
  std::uint64_t droits = 0;    // "
  std::uint64_t tirets = 0;    // lines that open with – — or "- "

  MarquesDialogue& operator+=(const MarquesDialogue& m) {
    ouvrants += m.ouvrants;
    droits += m.droits;
    tirets += m.tirets;
    return *this;
  }
  std::uint64_t total() const { return ouvrants + droits / 2 + tirets; }
};

MarquesDialogue marques_dialogue(std::string_view texte) {
  const auto compter = [&](std::string_view motif) {
    std::uint64_t n = 0;
    for (std::size_t i = texte.find(motif); i != std::string_view::npos; i = texte.find(motif, i + motif.size())) ++n;
    return n;
  };
  MarquesDialogue m{compter("\u00AB") + compter("\u201C"), compter("\""), 0};
  pour_chaque_ligne(texte, Veille{}, [&](std::string_view ligne) {
    std::size_t i = 0;
    while (i < ligne.size()) {
      std::size_t j = i;
      if (!blanc(utf8::suivant(ligne, j))) break;
      i = j;
    }
    const std::string_view reste = ligne.substr(i);
    if (reste.starts_with("\u2013") || reste.starts_with("\u2014") || reste.starts_with("- ")) ++m.tirets;
  });
  return m;
}

struct PassageATraiter {
  std::string_view texte;
  std::optional<std::size_t> chapitre;
};

class Analyseur {
 public:
  Analyseur(std::span<const FichierManuscrit> fichiers, const ProgresAnalyse& progres, const LecteurPdf& lecteur)
      : fichiers_(fichiers), progres_(progres), lecteur_(lecteur) {
    for (const auto& f : fichiers) total_ += poids(f.octets.size());
    pas_ = std::clamp<std::uint64_t>(total_ / 100, 1, Veille::PAS);
  }

  std::optional<Analyse> executer() {
    for (std::size_t i = 0; i < fichiers_.size(); ++i) {
      if (!fichier(i)) return std::nullopt;
      fait_ += poids(fichiers_[i].octets.size());
    }
    if (!progres_(95, "relations", {})) return std::nullopt;
    EntitesTrouvees trouvees = regrouper_entites(ex_);
    a_.entites = std::move(trouvees.entites);
    a_.relations = std::move(trouvees.relations);
    a_.faits = std::move(ex_.faits);
    a_.evenements = std::move(ex_.evenements);
    if (a_.titre.empty() && !fichiers_.empty()) a_.titre = titre_de_fichier(fichiers_.front().nom);
    if (!a_.chapitres.empty())
      for (ImageTrouvee& image : a_.images)
        if (image.genre == GenreImageTrouvee::Planche)
          image.chapitre = chapitre_de_planche(image.nom, a_.chapitres.size());
    progres_(100, "fini", {});
    return std::move(a_);
  }

 private:
  // A watch that repeats the current step at the current percentage, at least every 1 % of all
  // the bytes.
  Veille veille(std::uint8_t p, std::string_view etape, std::string_view detail) const {
    return Veille([this, p, etape, detail] { return progres_(p, etape, detail); }, pas_);
  }

  // Room for the mentions of a text of this size, made before its extraction: a vector of
  // mentions that doubled in the middle of a long manuscript would stall one piece for tens of
  // milliseconds (copy and fresh pages), past the time a cancel may wait. Untouched room costs
  // address space only.
  void reserver_mentions(std::size_t octets) {
    const std::size_t besoin = ex_.mentions.size() + octets / OCTETS_PAR_MENTION;
    if (besoin > ex_.mentions.capacity()) ex_.mentions.reserve(std::max(besoin, 2 * ex_.mentions.capacity()));
  }

  void echec(std::string_view nom, std::string_view code) {
    a_.fichiers.push_back(
        FichierLu{std::string(nom), GenreFichier::Recit, 0, std::string(PROBLEME) + std::string(code)});
  }

  bool fichier(std::size_t i) {
    const FichierManuscrit& f = fichiers_[i];
    const std::uint8_t p = pourcent(fait_, total_);
    if (!progres_(p, "lecture", f.nom)) return false;
    if (const auto entete = lire_entete_image(f.octets)) {
      a_.fichiers.push_back(FichierLu{std::string(f.nom), GenreFichier::Image, 0, std::nullopt});
      a_.images.push_back(ImageTrouvee{
          true, i, std::string(f.nom), genre_de_l_image(f.nom), std::nullopt, entete->largeur, entete->hauteur, {}});
      return true;
    }
    const Veille lecture = veille(p, "lecture", f.nom);
    TexteLu lu = lire_manuscrit(f.nom, f.octets, lecteur_, lecture);
    if (lecture.arretee()) return false;
    if (!lu) {
      echec(f.nom, cle(lu.error()));
      return true;
    }
    if (que_des_blancs(*lu)) {
      echec(f.nom, cle(CodeLecture::Vide));
      return true;
    }
    reserver_mentions(lu->size());
    const GenreFichier genre = genre_du_texte(*lu, lecture);
    std::uint64_t mots = 0;
    if (!pour_chaque_ligne(*lu, lecture, [&](std::string_view ligne) { mots += nombre_de_mots(ligne); })) return false;
    a_.fichiers.push_back(FichierLu{std::string(f.nom), genre, mots, std::nullopt});

    if (!progres_(p, "decoupage", f.nom)) return false;
    const Veille decoupe = veille(p, "decoupage", f.nom);
    Decoupage d = decouper(f.nom, *lu, genre, decoupe);
    if (decoupe.arretee()) return false;
    if (a_.titre.empty() && d.titre) a_.titre = std::move(*d.titre);
    std::vector<PassageATraiter> passages;
    for (const ChapitreDecoupe& c : d.chapitres) {
      const std::size_t position = a_.chapitres.size();
      if (!chapitre(f.nom, c, decoupe)) return false;
      for (const SceneDecoupee& s : c.scenes) passages.push_back({s.texte, position});
    }
    if (d.chapitres.empty()) passages.push_back({*lu, std::nullopt});
    return extraire(f, genre, passages);
  }

  bool chapitre(std::string_view fichier, const ChapitreDecoupe& c, const Veille& veille) {
    ChapitreTrouve ch;
    ch.arc = c.arc;
    ch.titre = c.titre;
    ch.fichier = fichier;
    MarquesDialogue marques;
    for (std::size_t k = 0; k < c.scenes.size(); ++k) {
      const SceneDecoupee& s = c.scenes[k];
      if (!veille.avancer(s.texte.size())) return false;
      const std::uint64_t mots = nombre_de_mots(s.texte);
      ch.scenes.push_back(Scene{s.titre.empty() ? std::to_string(k + 1) : s.titre, abreger(s.texte, EXTRAIT), mots});
      ch.mots += mots;
      // The chapter's text is its scenes joined by a blank line, which holds no mark.
      marques += marques_dialogue(s.texte);
    }
    ch.dialogues = marques.total();
    if (!c.scenes.empty()) ch.resume = abreger(c.scenes.front().texte, EXTRAIT);
    a_.chapitres.push_back(std::move(ch));
    return true;
  }

  bool extraire(const FichierManuscrit& f, GenreFichier genre, const std::vector<PassageATraiter>& passages) {
    std::uint64_t q = 0;
    for (const PassageATraiter& x : passages) q += poids(x.texte.size());
    const std::uint64_t part = poids(f.octets.size());
    std::uint64_t r = 0;
    for (const PassageATraiter& x : passages) {
      const std::uint8_t p = pourcent(part * r / q + fait_, total_);
      for (std::string_view morceau : morceaux_du_passage(x.texte)) {
        if (!progres_(p, "analyse", f.nom)) return false;
        extraire_texte(ex_, f.nom, x.chapitre, preparer_morceau(ex_, morceau, genre, x.chapitre), true);
      }
      r += poids(x.texte.size());
    }
    return true;
  }

  std::span<const FichierManuscrit> fichiers_;
  const ProgresAnalyse& progres_;
  const LecteurPdf& lecteur_;
  std::uint64_t total_ = 0;  // every file's size, 0 counting as 1
  std::uint64_t fait_ = 0;   // the same for the files before the current one
  std::uint64_t pas_ = 1;    // bytes of work between two questions of a watch
  Analyse a_;
  Extracteur ex_;
};

}  // namespace

std::uint64_t dialogues_du_texte(std::string_view texte) { return marques_dialogue(texte).total(); }

std::vector<std::string_view> morceaux_du_passage(std::string_view passage) {
  std::vector<std::string_view> morceaux;
  while (passage.size() > TAILLE_MORCEAU) {
    std::size_t b = TAILLE_MORCEAU;
    while (b > 0 && (static_cast<unsigned char>(passage[b]) & 0xC0) == 0x80) --b;
    if (b == 0) b = TAILLE_MORCEAU;  // not UTF-8: never a piece of nothing
    const std::string_view debut = passage.substr(0, b);
    std::size_t coupe = b;
    if (const std::size_t paragraphe = debut.rfind("\n\n"); paragraphe != std::string_view::npos)
      coupe = paragraphe + 1;
    else if (const std::size_t lf = debut.rfind('\n'); lf != std::string_view::npos)
      coupe = lf + 1;
    else if (const std::size_t espace = debut.rfind(' '); espace != std::string_view::npos)
      coupe = espace + 1;
    morceaux.push_back(passage.substr(0, coupe));
    passage.remove_prefix(coupe);
  }
  if (!que_des_blancs(passage)) morceaux.push_back(passage);
  return morceaux;
}

std::optional<Analyse> analyser(std::span<const FichierManuscrit> fichiers, const ProgresAnalyse& progres,
                                const LecteurPdf& lecteur_pdf) {
  return Analyseur(fichiers, progres, lecteur_pdf).executer();
}

}  // namespace zarn::manuscrit
