/*
 * Cuts markup into pieces with plain searches and hands each one to a callback as soon as it is
 * found, so no tree is built and nesting is not tracked. The scan looks for the next "<", gives
 * the text before it, then takes what follows as a CDATA section, a skipped construct or a tag. A
 * tag is split into its name and raw attribute text, which a reader can pass on to the attribute
 * search. The views point into the scanned text, which must outlive them.
 */
#include "import/lecture/balisage.hpp"

#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr std::string_view CDATA = "<![CDATA[";

// Position of the first white-space character of the text and its length in bytes, or npos.
std::pair<std::size_t, std::size_t> premier_blanc(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    const auto o = static_cast<unsigned char>(t[i]);
    if (o < 0x80) {
      if (o == ' ' || (o >= '\t' && o <= '\r')) return {i, 1};
      ++i;
      continue;
    }
    // Decoding moves i past the whole character, so its start is kept first; the difference is its
    // length in bytes.
    const std::size_t debut = i;
    if (blanc_unicode(utf8::suivant(t, i))) return {debut, i - debut};
  }
  return {std::string_view::npos, 0};
}

// The white space at position i, in bytes (0 when none).
std::size_t blanc_a(std::string_view t, std::size_t i) {
  if (i >= t.size()) return 0;
  std::size_t j = i;
  return blanc_unicode(utf8::suivant(t, j)) ? j - i : 0;
}

// True when the character that ends right before position i is white space.
bool blanc_avant(std::string_view t, std::size_t i) {
  if (i == 0) return false;
  // Back to the start of the last character (at most three continuation bytes).
  std::size_t debut = i - 1;
  while (debut > 0 && i - debut < 4 && (static_cast<unsigned char>(t[debut]) & 0xC0) == 0x80) --debut;
  std::size_t j = debut;
  const char32_t c = utf8::suivant(t, j);
  // If the decoded character does not end exactly at i, the bytes before i are not one whole
  // character and do not count as white space.
  return j == i && blanc_unicode(c);
}

// Takes what stands between "<" and ">". For `img src="a"/` the last "/" gives Autonome and is cut
// before the split, which leaves the name "img" and the attributes `src="a"`.
MorceauHtml balise(std::string_view interieur) {
  MorceauHtml m;
  if (interieur.starts_with('/')) {
    m.genre = MorceauHtml::Genre::Fermeture;
    m.nom = retirer_blancs_unicode(interieur.substr(1));
    return m;
  }
  m.genre = interieur.ends_with('/') ? MorceauHtml::Genre::Autonome : MorceauHtml::Genre::Ouverture;
  while (interieur.ends_with('/')) interieur.remove_suffix(1);
  const auto [blanc, longueur] = premier_blanc(interieur);
  if (blanc == std::string_view::npos) {
    m.nom = interieur;
  } else {
    m.nom = interieur.substr(0, blanc);
    m.attributs = interieur.substr(blanc + longueur);
  }
  return m;
}

}  // namespace

bool parcourir_balisage(std::string_view t, const std::function<void(const MorceauHtml&)>& recevoir,
                        const Veille& veille) {
  const auto texte = [&](std::string_view contenu) {
    if (contenu.empty()) return;
    MorceauHtml m;
    m.texte = contenu;
    recevoir(m);
  };
  std::size_t pos = 0, vu = 0;
  while (pos < t.size()) {
    // Charges the bytes passed since the previous turn, so the branches below can simply continue
    // without calling the watch themselves.
    if (!veille.avancer(pos - vu)) return false;
    vu = pos;
    const std::size_t lt = t.find('<', pos);
    if (lt == std::string_view::npos) {
      texte(t.substr(pos));
      return true;
    }
    texte(t.substr(pos, lt - pos));
    const std::string_view reste = t.substr(lt);
    // Must come before the "<!" test below, which would also match a CDATA section and drop its
    // content.
    if (reste.starts_with(CDATA)) {
      const std::size_t fin = t.find("]]>", lt + CDATA.size());
      // An unclosed CDATA section still gives its content, whereas the other constructs left open
      // drop the rest.
      if (fin == std::string_view::npos) {
        texte(t.substr(lt + CDATA.size()));
        return true;
      }
      texte(t.substr(lt + CDATA.size(), fin - lt - CDATA.size()));
      pos = fin + 3;
      continue;
    }
    // Comments, instructions and declarations: the end marker is searched from the "<"
    // itself, so "<!-->" and "<?>" are whole.
    std::string_view marque;
    if (reste.starts_with("<!--"))
      marque = "-->";
    else if (reste.starts_with("<?"))
      marque = "?>";
    else if (reste.starts_with("<!"))
      marque = ">";
    if (!marque.empty()) {
      const std::size_t fin = t.find(marque, lt);
      // True even here: false is kept for a stop of the watch.
      if (fin == std::string_view::npos) return true;
      pos = fin + marque.size();
      continue;
    }
    const std::size_t gt = t.find('>', lt + 1);
    if (gt == std::string_view::npos) return true;
    recevoir(balise(t.substr(lt + 1, gt - lt - 1)));
    pos = gt + 1;
  }
  return true;
}

// The prefix is cut from the tag name only, so "w:P" matches "p" but a listed name must not hold a
// ":".
bool balise_parmi(std::string_view nom, std::span<const std::string_view> noms) {
  const std::size_t deux_points = nom.rfind(':');
  if (deux_points != std::string_view::npos) nom.remove_prefix(deux_points + 1);
  const auto minuscule = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (const std::string_view n : noms) {
    if (n.size() != nom.size()) continue;
    bool egal = true;
    for (std::size_t i = 0; i < n.size() && egal; ++i) egal = minuscule(n[i]) == minuscule(nom[i]);
    if (egal) return true;
  }
  return false;
}

std::optional<std::string_view> lire_attribut(std::string_view a, std::string_view nom) {
  // An empty name would be found at the cursor without moving it, and the loop could run forever.
  if (nom.empty()) return std::nullopt;
  std::size_t curseur = 0;
  for (;;) {
    const std::size_t k = a.find(nom, curseur);
    if (k == std::string_view::npos) return std::nullopt;
    const std::size_t apres_nom = k + nom.size();
    // Refuses the tail of a longer name: looking for "id" in `xid="1" id="2"` skips the first
    // match and gives 2.
    if (k != curseur && !blanc_avant(a, k)) {
      curseur = apres_nom;
      continue;
    }
    std::size_t i = apres_nom;
    while (std::size_t n = blanc_a(a, i)) i += n;
    if (i >= a.size() || a[i] != '=') {
      curseur = apres_nom;
      continue;
    }
    ++i;
    while (std::size_t n = blanc_a(a, i)) i += n;
    if (i >= a.size()) return std::nullopt;
    const char guillemet = a[i];
    if (guillemet != '"' && guillemet != '\'') {
      curseur = apres_nom;
      continue;
    }
    const std::size_t fin = a.find(guillemet, i + 1);
    if (fin == std::string_view::npos) return std::nullopt;
    // An empty value gives an empty view, which is not the same as no attribute.
    return a.substr(i + 1, fin - i - 1);
  }
}

}  // namespace zarn
