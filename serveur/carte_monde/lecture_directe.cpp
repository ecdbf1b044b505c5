// The map read in one pass, straight into the records: the document is at most a few MB of
// points, and building the whole value first cost more than the rest of a screen. It accepts
// only what the strict reader accepts, to the same records; on anything else it gives up and
// the strict reader answers, with its own wording.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "serveur/carte_monde/lecture.hpp"
#include "types/utf8.hpp"

namespace zarn::carte_monde {

namespace {

// Far below the strict reader's own limit: a skipped value deeper than this is left to it.
constexpr int PROFONDEUR_SAUTEE_MAX = 256;
// The root has seventeen keys; an object with more is left to the strict reader.
constexpr std::size_t CLES_MAX = 32;

// A number as the strict reader types it: an integer without fraction or exponent is unsigned
// (or signed when negative) while it fits, any other number a double.
struct Nombre {
  // Tells which one of `u`, `i` and `d` was filled; the other two keep their zero and mean
  // nothing.
  enum class Genre { NonSigne, Signe, Flottant };
  Genre genre = Genre::Flottant;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;
};

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// -1 cannot be mistaken for a digit, so `quatre_hexa` needs only a sign test.
int hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every reading function returns false when it gives up; the text is then left to the strict reader.
class Lecteur {
 public:
  // The text is borrowed, not copied: it must outlive the reader and the key views taken from it.
  explicit Lecteur(std::string_view texte) : p_(texte.data()), fin_(texte.data() + texte.size()) {}

  // The next significant byte, NUL at the end of the text.
  char voir() {
    while (p_ < fin_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    // Looking has an effect: blanks are passed over for good. A NUL byte within the text gives the
    // same answer as the end, so code that must tell them apart compares `p_` with `fin_`.
    return p_ < fin_ ? *p_ : '\0';
  }
  bool prendre(char c) {
    // On a mismatch only blanks have been consumed, so the caller may try another character at
    // once, as the loops do with "," and then the closing bracket.
    if (p_ == fin_ || voir() != c) return false;
    ++p_;
    return true;
  }
  bool fini() {
    // Passes the trailing blanks first; without this a final newline would count as leftover text.
    voir();
    return p_ == fin_;
  }

  bool mot(std::string_view m) {
    voir();
    // The length is tested before the view is made, which would otherwise read past the end. What
    // follows the word is not checked: in "nullx" it is the caller's next `prendre` or `fini` that
    // fails.
    if (static_cast<std::size_t>(fin_ - p_) < m.size() || std::string_view(p_, m.size()) != m) return false;
    p_ += m.size();
    return true;
  }

  // Copies runs of ordinary bytes in one go and stops only at a quote, a backslash or a control
  // byte. For ab\ncd it appends "ab", then the newline from `echappement`, then "cd".
  bool texte(std::string& sortie) {
    if (!prendre('"')) return false;
    sortie.clear();
    const char* debut = p_;
    while (true) {
      while (p_ < fin_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
      // JSON wants control bytes escaped, so a raw newline inside a text gives up, as does a text
      // that is never closed.
      if (p_ == fin_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      sortie.append(debut, p_);
      // Consumes the stopping byte either way; when it is a backslash, `echappement` starts on the
      // letter after it.
      if (*p_++ == '"') return true;
      if (!echappement(sortie)) return false;
      debut = p_;
    }
  }

  // A key as written: one with an escape is left to the strict reader.
  bool cle_brute(std::string_view& cle) {
    if (!prendre('"')) return false;
    const char* debut = p_;
    while (p_ < fin_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
    if (p_ == fin_ || *p_ != '"') return false;
    // The view points into the document itself, so unlike a text read into `tampon_` it stays good
    // while further values are read.
    cle = std::string_view(debut, static_cast<std::size_t>(p_ - debut));
    ++p_;
    return true;
  }

  bool nombre(Nombre& n) {
    voir();
    const char* debut = p_;
    // The syntax is checked with `q`, and `p_` moves only once the whole number is known to be
    // well formed.
    const char* q = p_;
    const bool negatif = q < fin_ && *q == '-';
    if (negatif) ++q;
    if (q == fin_ || !chiffre(*q)) return false;
    // A leading zero stands alone: for "012" the number ends after "0", and the caller then fails
    // on the "1" where it wants a comma or a bracket.
    if (*q == '0')
      ++q;
    else
      while (q < fin_ && chiffre(*q)) ++q;
    const char* fin_entier = q;
    if (q < fin_ && *q == '.') {
      ++q;
      if (q == fin_ || !chiffre(*q)) return false;
      while (q < fin_ && chiffre(*q)) ++q;
    }
    if (q < fin_ && (*q == 'e' || *q == 'E')) {
      ++q;
      if (q < fin_ && (*q == '+' || *q == '-')) ++q;
      if (q == fin_ || !chiffre(*q)) return false;
      while (q < fin_ && chiffre(*q)) ++q;
    }
    p_ = q;
    // Equal only when neither a fraction nor an exponent was passed, so 3.0 and 1e2 skip this
    // block and become doubles.
    if (fin_entier == q) {
      std::uint64_t v = 0;
      bool deborde = false;
      for (const char* c = debut + (negatif ? 1 : 0); c < q && !deborde; ++c) {
        const auto d = static_cast<std::uint64_t>(*c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With v at
        // 1844674407370955161, a next digit 5 gives exactly the largest value and passes, while a
        // 6 is an overflow.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
          deborde = true;
        else
          v = v * 10 + d;
      }
      // 9223372036854775808, the size of the most negative signed value, one more than the largest
      // positive one.
      constexpr auto MIN_ABS = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
      if (!deborde && !negatif) {
        n.genre = Nombre::Genre::NonSigne;
        n.u = v;
        return true;
      }
      if (!deborde && v <= MIN_ABS) {
        n.genre = Nombre::Genre::Signe;
        // The minimum is a case of its own because its absolute value does not fit in a signed
        // integer and could not be negated. "-0" ends here as a signed zero.
        n.i = v == MIN_ABS ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v);
        return true;
      }
    }
    // Beyond the integer range, or a fraction or an exponent: the nearest double, as strtod.
    double d = 0;
    // `from_chars` ignores the locale, so the decimal point is a dot whatever the system settings.
    const auto [fin, ec] = std::from_chars(debut, q, d);
    // A value out of range for a double, such as 1e400, gives up here and leaves the decision to
    // the strict reader.
    if (ec != std::errc{} || fin != q || !std::isfinite(d)) return false;
    n.genre = Nombre::Genre::Flottant;
    n.d = d;
    return true;
  }

  bool flottant(double& cible) {
    Nombre n;
    if (!nombre(n)) return false;
    // An integer is accepted where a double is wanted, as in the strict reader; the conversion
    // rounds those too large to be held exactly.
    cible = n.genre == Nombre::Genre::NonSigne ? static_cast<double>(n.u)
            : n.genre == Nombre::Genre::Signe  ? static_cast<double>(n.i)
                                               : n.d;
    return true;
  }

  bool entier_ou_nul(std::optional<std::int64_t>& cible) {
    if (voir() == 'n') {
      // The target is emptied before the word is verified, which does no harm: on a false return
      // the whole map is dropped.
      cible.reset();
      return mot("null");
    }
    Nombre n;
    if (!nombre(n)) return false;
    // From 9223372036854775808 upwards the value is unsigned but too large, falls through to the
    // last branch and gives up, as a double does.
    if (n.genre == Nombre::Genre::NonSigne &&
        n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      cible = static_cast<std::int64_t>(n.u);
    else if (n.genre == Nombre::Genre::Signe)
      cible = n.i;
    else
      return false;
    return true;
  }

  bool octet(std::uint8_t& cible) {
    Nombre n;
    if (!nombre(n)) return false;
    if (n.genre == Nombre::Genre::NonSigne && n.u <= 255)
      cible = static_cast<std::uint8_t>(n.u);
    else if (n.genre == Nombre::Genre::Signe && n.i >= 0 && n.i <= 255)  // "-0"
      cible = static_cast<std::uint8_t>(n.i);
    else
      return false;
    return true;
  }

  // A key text, or an object of one member whose value is null ({} too where permitted).
  template <class E>
  bool valeur(E& cible, bool objet_vide_permis = false) {
    std::string_view cle;
    if (voir() == '"') {
      // `cle` then looks into `tampon_`, so it must be used before another text is read there; the
      // lookup below does so at once.
      if (!texte(tampon_)) return false;
      cle = tampon_;
    } else {
      if (!prendre('{') || !cle_brute(cle) || !prendre(':')) return false;
      if (voir() == 'n') {
        if (!mot("null")) return false;
      } else if (!objet_vide_permis || !prendre('{') || !prendre('}')) {
        return false;
      }
      // A second member leaves a comma here instead of the brace, so the object gives up, matching
      // the one-member rule of the strict reader.
      if (!prendre('}')) return false;
    }
    const auto e = valeur_de_cle<E>(cle);
    // An unknown key is not reported here; the strict reader will find it again and list the
    // accepted ones.
    if (!e) return false;
    cible = *e;
    return true;
  }

  // The order of the tests is the order of the text, and the first failure stops the rest. A third
  // number fails on the closing bracket.
  bool point(Point& p) { return prendre('[') && flottant(p.x) && prendre(',') && flottant(p.y) && prendre(']'); }

  // `element(T&)` reads one element in place.
  template <class T, class F>
  bool liste(std::vector<T>& cible, F&& element) {
    if (!prendre('[')) return false;
    cible.clear();
    // The empty list is settled first, because the loop below demands an element at each turn.
    // That is also why a trailing comma, as in [[1,2],], gives up.
    if (prendre(']')) return true;
    do {
      // The element is built with its defaults inside the vector and filled in place. The
      // reference holds because the vector does not grow again until this element has been read.
      if (!element(cible.emplace_back())) return false;
    } while (prendre(','));
    return prendre(']');
  }

  bool points(ListePoints& cible) {
    return liste(cible, [this](Point& p) { return point(p); });
  }

  // An object of the map: a key given twice is refused there. `champ(cle)` reads the value of
  // a key it knows and skips any other.
  template <class F>
  bool objet(F&& champ) {
    if (!prendre('{')) return false;
    if (prendre('}')) return true;
    // The keys already seen, as views into the document. A linear search is enough for so few, and
    // nothing is allocated.
    std::array<std::string_view, CLES_MAX> vues;
    std::size_t n = 0;
    do {
      std::string_view cle;
      // The 33rd key gives up, before anything is written past the array.
      if (!cle_brute(cle) || n == CLES_MAX) return false;
      // Unknown keys count too, so one given twice gives up here although the strict reader would
      // skip it; the result is then simply read the slower way. Comparing raw bytes is exact
      // because keys with escapes were turned away.
      for (std::size_t i = 0; i < n; ++i)
        if (vues[i] == cle) return false;
      vues[n++] = cle;
      // `champ` must consume exactly one value, known or not, so that a comma or the closing brace
      // comes next. A callback that ignored a key without calling `sauter` would break the
      // reading.
      if (!prendre(':') || !champ(cle)) return false;
    } while (prendre(','));
    return prendre('}');
  }

  bool periode(Periode& p) {
    // Starts from the defaults, so an end missing from the object does not keep what `p` held
    // before.
    p = Periode{};
    return objet([&](std::string_view cle) {
      if (cle == "de") return entier_ou_nul(p.de);
      if (cle == "a") return entier_ou_nul(p.a);
      return sauter();
    });
  }

  // Any well-formed value, in which keys given twice are allowed.
  bool sauter(int profondeur = 0) {
    switch (voir()) {
      case '{':
        // `voir` has already passed the blanks, so `p_` stands on the opening bracket and can step
        // over it directly.
        ++p_;
        // Bounds the recursion, and with it the stack: 256 containers may be nested in a skipped
        // value, and the next one gives up.
        if (profondeur >= PROFONDEUR_SAUTEE_MAX) return false;
        if (prendre('}')) return true;
        do {
          // Keys go through `texte`, not `cle_brute`: they are not compared with anything here, so
          // escapes are welcome, but they must still be well formed.
          if (!texte(tampon_) || !prendre(':') || !sauter(profondeur + 1)) return false;
        } while (prendre(','));
        return prendre('}');
      case '[':
        ++p_;
        if (profondeur >= PROFONDEUR_SAUTEE_MAX) return false;
        if (prendre(']')) return true;
        do {
          if (!sauter(profondeur + 1)) return false;
        } while (prendre(','));
        return prendre(']');
      case '"': return texte(tampon_);
      case 't': return mot("true");
      case 'f': return mot("false");
      case 'n': return mot("null");
      // Whatever is not the start of another value is tried as a number; a stray character or the
      // end of the text fails on its first digit.
      default: {
        Nombre n;
        return nombre(n);
      }
    }
  }

 private:
  bool echappement(std::string& s) {
    if (p_ == fin_) return false;
    switch (*p_++) {
      case '"': s += '"'; return true;
      case '\\': s += '\\'; return true;
      case '/': s += '/'; return true;
      case 'b': s += '\b'; return true;
      case 'f': s += '\f'; return true;
      case 'n': s += '\n'; return true;
      case 'r': s += '\r'; return true;
      case 't': s += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    int u = quatre_hexa();
    // Catches both bad hexadecimal digits (-1) and a low surrogate that no high one precedes.
    if (u < 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (fin_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      const int bas = quatre_hexa();
      // One test covers two failures, since -1 from `quatre_hexa` is also below the low range.
      if (bas < 0xDC00 || bas > 0xDFFF) return false;
      u = 0x10000 + ((u - 0xD800) << 10) + (bas - 0xDC00);
    }
    utf8::ajouter(s, static_cast<char32_t>(u));
    return true;
  }

  int quatre_hexa() {
    if (fin_ - p_ < 4) return -1;
    int u = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hexa(*p_++);
      if (h < 0) return -1;
      // Each digit pushes the earlier ones up by four bits: "00e9" goes 0, 0, 14, 233.
      u = u * 16 + h;
    }
    return u;
  }

  const char* p_;
  const char* fin_;
  // Scratch text shared by `valeur` and `sauter`, overwritten at each use; nothing may rely on it
  // across two reads.
  std::string tampon_;
};

bool zone(Lecteur& l, Zone& z) {
  // One flag for each required field. `nom = l.texte(...)` both notes that the field was read and
  // tells `objet` whether to go on; the flags are tested once the object is closed, since keys
  // come in any order.
  bool nom = false, points = false;
  return l.objet([&](std::string_view cle) {
    if (cle == "nom") return nom = l.texte(z.nom);
    if (cle == "fiche_id") return l.entier_ou_nul(z.fiche_id);
    if (cle == "couleur") return l.octet(z.couleur);
    if (cle == "biome") return l.valeur(z.biome);
    if (cle == "points") return points = l.points(z.points);
    if (cle == "periode") return l.periode(z.periode);
    return l.sauter();
  }) && nom &&
         points;
}

bool chemin(Lecteur& l, Chemin& c) {
  // Only the points have a flag: the other fields may be missing and then keep the defaults of the
  // freshly built element.
  bool points = false;
  return l.objet([&](std::string_view cle) {
    if (cle == "genre") return l.valeur(c.genre);
    if (cle == "nom") return l.texte(c.nom);
    if (cle == "fiche_id") return l.entier_ou_nul(c.fiche_id);
    if (cle == "points") return points = l.points(c.points);
    if (cle == "periode") return l.periode(c.periode);
    return l.sauter();
  }) && points;
}

bool terrain(Lecteur& l, Terrain& t) {
  // All the known fields are required here, so each has its flag, as in the strict reader's
  // `terrain`.
  bool biome = false, rayon = false, points = false;
  return l.objet([&](std::string_view cle) {
    if (cle == "biome") return biome = l.valeur(t.biome);
    if (cle == "rayon") return rayon = l.flottant(t.rayon);
    if (cle == "points") return points = l.points(t.points);
    return l.sauter();
  }) && biome &&
         rayon && points;
}

bool tampon(Lecteur& l, Tampon& t) {
  bool genre = false, x = false, y = false, taille = false;
  return l.objet([&](std::string_view cle) {
    if (cle == "genre") return genre = l.valeur(t.genre);
    if (cle == "x") return x = l.flottant(t.x);
    if (cle == "y") return y = l.flottant(t.y);
    if (cle == "taille") return taille = l.flottant(t.taille);
    return l.sauter();
  }) && genre &&
         x && y && taille;
}

// The flag goes to `valeur` for the symbol alone, just as in the strict reader.
bool repere(Lecteur& l, Repere& r, bool dans_proposition) {
  bool nom = false, x = false, y = false;
  return l.objet([&](std::string_view cle) {
    if (cle == "nom") return nom = l.texte(r.nom);
    if (cle == "fiche_id") return l.entier_ou_nul(r.fiche_id);
    if (cle == "x") return x = l.flottant(r.x);
    if (cle == "y") return y = l.flottant(r.y);
    if (cle == "symbole") return l.valeur(r.symbole, dans_proposition);
    if (cle == "periode") return l.periode(r.periode);
    return l.sauter();
  }) && nom &&
         x && y;
}

bool etiquette(Lecteur& l, Etiquette& e) {
  // Size, angle, curve and period have no flag because a label may leave them out.
  bool texte = false, x = false, y = false;
  return l.objet([&](std::string_view cle) {
    if (cle == "texte") return texte = l.texte(e.texte);
    if (cle == "x") return x = l.flottant(e.x);
    if (cle == "y") return y = l.flottant(e.y);
    if (cle == "taille") return l.octet(e.taille);
    if (cle == "angle") return l.flottant(e.angle);
    if (cle == "courbe") return l.flottant(e.courbe);
    if (cle == "periode") return l.periode(e.periode);
    return l.sauter();
  }) && texte &&
         x && y;
}

bool note(Lecteur& l, NoteCarte& n) {
  bool texte = false, x = false, y = false;
  return l.objet([&](std::string_view cle) {
    if (cle == "texte") return texte = l.texte(n.texte);
    if (cle == "x") return x = l.flottant(n.x);
    if (cle == "y") return y = l.flottant(n.y);
    return l.sauter();
  }) && texte &&
         x && y;
}

bool echelle(Lecteur& l, std::optional<Echelle>& cible) {
  if (l.voir() == 'n') {
    cible.reset();
    return l.mot("null");
  }
  // Read into a local, so the target receives a scale only when both ends and the distance were
  // there.
  Echelle e;
  bool a = false, b = false, distance = false;
  if (!l.objet([&](std::string_view cle) {
        if (cle == "a") return a = l.point(e.a);
        if (cle == "b") return b = l.point(e.b);
        if (cle == "distance") return distance = l.flottant(e.distance);
        if (cle == "unite") return l.texte(e.unite);
        return l.sauter();
      }) ||
      !a || !b || !distance)
    return false;
  cible = std::move(e);
  return true;
}

// The objects of every kind are read, then the kind picks its own (a key given twice anywhere
// is left to the strict reader).
bool proposition(Lecteur& l, Proposition& cible) {
  // `sorte` may stand after the objects it governs, and the text is read only once, so the values
  // are kept here until the kind is known.
  std::string sorte, style, consigne, pourquoi;
  Repere r;
  Etiquette e;
  bool a_sorte = false, a_repere = false, a_etiquette = false, a_style = false;
  if (!l.objet([&](std::string_view cle) {
        if (cle == "sorte") return a_sorte = l.texte(sorte);
        // Read in full even when the kind turns out to be another one. A malformed `repere` beside
        // a style therefore gives up here, while the strict reader skips it and accepts the
        // proposal.
        if (cle == "repere") return a_repere = repere(l, r, true);
        if (cle == "etiquette") return a_etiquette = etiquette(l, e);
        if (cle == "style") return a_style = l.texte(style);
        if (cle == "consigne") return l.texte(consigne);
        if (cle == "pourquoi") return l.texte(pourquoi);
        return l.sauter();
      }) ||
      !a_sorte)
    return false;
  // A known kind whose own object is missing matches none of the three tests, nor does an unknown
  // kind; both reach the final false.
  if (sorte == "repere" && a_repere) {
    cible = PropositionRepere{std::move(r), std::move(pourquoi)};
    return true;
  }
  if (sorte == "etiquette" && a_etiquette) {
    cible = PropositionEtiquette{std::move(e), std::move(pourquoi)};
    return true;
  }
  if (sorte == "style" && a_style) {
    cible = PropositionStyle{std::move(style), std::move(consigne), std::move(pourquoi)};
    return true;
  }
  return false;
}

}  // namespace

std::optional<CarteMonde> lire_carte_directe(std::string_view texte) {
  // The whole text is checked once at the start, which is why `texte` and `cle_brute` can pass
  // over bytes from 0x80 up without looking at them.
  if (utf8::premier_octet_invalide(texte) != std::string_view::npos) return std::nullopt;
  Lecteur l(texte);
  CarteMonde c;
  const auto listes_points = [&](std::vector<ListePoints>& cible) {
    return l.liste(cible, [&](ListePoints& p) { return l.points(p); });
  };
  // The keys and their readers must match those of `carte` in the strict reader. A key known there
  // but absent here would be skipped in silence, and the map returned without it.
  const bool lu = l.objet([&](std::string_view cle) {
    if (cle == "largeur") return l.flottant(c.largeur);
    if (cle == "hauteur") return l.flottant(c.hauteur);
    if (cle == "fond") return l.entier_ou_nul(c.fond);
    if (cle == "image") return l.entier_ou_nul(c.image);
    if (cle == "style") return l.entier_ou_nul(c.style);
    if (cle == "traits") return listes_points(c.traits);
    if (cle == "zones") return l.liste(c.zones, [&](Zone& z) { return zone(l, z); });
    if (cle == "chemins") return l.liste(c.chemins, [&](Chemin& x) { return chemin(l, x); });
    if (cle == "reperes") return l.liste(c.reperes, [&](Repere& r) { return repere(l, r, false); });
    if (cle == "etiquettes") return l.liste(c.etiquettes, [&](Etiquette& e) { return etiquette(l, e); });
    if (cle == "brouillard") return listes_points(c.brouillard);
    if (cle == "notes") return l.liste(c.notes, [&](NoteCarte& n) { return note(l, n); });
    if (cle == "echelle") return echelle(l, c.echelle);
    if (cle == "caches") return l.liste(c.caches, [&](Calque& k) { return l.valeur(k); });
    if (cle == "propositions") return l.liste(c.propositions, [&](Proposition& p) { return proposition(l, p); });
    if (cle == "terrains") return l.liste(c.terrains, [&](Terrain& t) { return terrain(l, t); });
    if (cle == "tampons") return l.liste(c.tampons, [&](Tampon& t) { return tampon(l, t); });
    return l.sauter();
  });
  // Text left after the closing brace also gives up. The partly filled map is dropped, so the
  // caller sees a complete one or nothing.
  if (!lu || !l.fini()) return std::nullopt;
  return c;
}

}  // namespace zarn::carte_monde
