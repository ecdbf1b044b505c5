/*
 * Reads a project archive held in memory: opens it, finds an entry by exact name, inflates it
 * under a byte limit and parses the manifest into typed fields. Control runs from the archive to
 * an entry handle, then to a loop that passes pieces to a callback; the whole-string and manifest
 * readers are built on that loop. The archive reads the caller's buffer in place, so that buffer
 * must stay alive while entries are read. Apart from a manifest format of 2 or more, every refusal
 * made here gives the same damaged-file error.
 */
#include "noyau/fichier_zarn/lecture.hpp"

#include <zip.h>

#include <limits>

#include "types/json.hpp"

namespace zarn {

namespace {

Echec abime() { return Echec(Erreur::fichier(ZARN_ABIME)); }

}  // namespace

// Discarding closes the archive without writing anything and also releases the source it took
// over.
void ArchiveZip::fermer(zip* za) {
  if (za) zip_discard(za);
}

Resultat<ArchiveZip> ouvrir_archive(std::string_view octets) {
  zip_error_t err;
  zip_error_init(&err);
  // The 0 leaves the buffer's ownership with the caller: libzip neither copies nor frees it.
  zip_source_t* src = zip_source_buffer_create(octets.data(), octets.size(), 0, &err);
  if (!src) {
    zip_error_fini(&err);
    return abime();
  }
  // ZIP_CHECKCONS makes the opening itself fail when the archive's headers contradict each other.
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  zip_error_fini(&err);
  if (!za) {
    // libzip takes the source over only when the opening succeeds; after a failure it must be
    // freed here.
    zip_source_free(src);
    return abime();
  }
  return ArchiveZip(za);
}

void EntreeZip::fermer(zip_file* f) {
  if (f) zip_fclose(f);
}

Resultat<EntreeZip> ouvrir_entree_zip(const ArchiveZip& a, std::string_view nom) {
  zip_t* za = a.poignee();
  if (!za) return abime();
  // libzip wants a NUL-terminated name, which a string_view does not promise.
  const std::string n(nom);
  const zip_int64_t i = zip_name_locate(za, n.c_str(), ZIP_FL_ENC_RAW);
  if (i < 0) return abime();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) return abime();
  // Exact name: zip_name_locate also matches a name with an embedded NUL cut short.
  if (!(st.valid & ZIP_STAT_NAME) || std::string_view(st.name) != nom) return abime();
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return abime();
  if (!(st.valid & ZIP_STAT_COMP_METHOD) || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
    return abime();
  // Opened by index, so that the entry read is the very one whose name and method were just
  // checked.
  zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
  if (!f) return abime();
  std::optional<std::uint64_t> taille;
  if (st.valid & ZIP_STAT_SIZE) taille = st.size;
  return EntreeZip(f, taille);
}

Resultat<std::uint64_t> lire_entree_zip_morceaux(const ArchiveZip& a, std::string_view nom, std::uint64_t limite,
                                                 const Morceau& morceau) {
  auto entree = TRY(ouvrir_entree_zip(a, nom));
  // Never inflate more than the entry claims: a small archive cannot make us allocate or
  // decode a large one (the claim itself is bounded by the limit).
  std::uint64_t borne = limite;
  if (const auto taille = entree.taille_annoncee()) {
    // An entry that claims too much is refused before a single byte is inflated.
    if (*taille > limite) return abime();
    borne = *taille;
  }
  char tampon[1 << 16];
  std::uint64_t lu = 0;
  // Ask for one byte beyond the bound, so that an overlong entry shows.
  for (;;) {
    // With a bound of 10 and 10 bytes read, one more byte is asked for: 0 back means a clean end,
    // 1 back makes lu 11 and the entry is refused.
    const std::uint64_t reste = borne + 1 - lu;
    const zip_uint64_t demande = std::min<std::uint64_t>(sizeof tampon, reste);
    const zip_int64_t r = zip_fread(entree.poignee(), tampon, demande);
    if (r < 0) return abime();
    if (r == 0) break;
    lu += static_cast<std::uint64_t>(r);
    if (lu > borne) return abime();
    // Pieces leave before the entry is known to be whole: a later error, such as a checksum
    // mismatch at the end, means the receiver must throw away what it got.
    morceau(tampon, static_cast<std::size_t>(r));
  }
  // An entry shorter than its claim is damaged. Without a claim, borne is only the limit and a
  // shorter length is normal.
  if (lu != borne && entree.taille_annoncee()) return abime();
  return lu;
}

Resultat<std::string> lire_entree_zip(const ArchiveZip& a, std::string_view nom, std::uint64_t limite) {
  std::string octets;
  auto r = lire_entree_zip_morceaux(a, nom, limite, [&](const char* d, std::size_t n) { octets.append(d, n); });
  if (!r) return Echec(r.error());
  return octets;
}

Resultat<Manifeste> lire_manifeste_texte(std::string_view texte) {
  auto lu = json::lire(texte, json::Doublons::GarderDernier);
  if (!lu || !lu->is_object()) return abime();
  const json::Json& o = *lu;
  auto it = o.find("format");
  if (it == o.end()) return abime();
  std::uint64_t format = 0;
  // A negative number, a fraction or a string is refused as damage.
  if (it->is_number_unsigned())
    format = it->get<std::uint64_t>();
  else if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
    format = static_cast<std::uint64_t>(it->get<std::int64_t>());
  else
    return abime();
  if (format == 0) return abime();
  // Tested before the other fields, so that a newer manifest with a different layout is reported
  // as too recent, not as damaged. Only 1 gets past here.
  if (format >= 2) return Echec(Erreur::fichier(ZARN_RECENT));

  auto texte_de = [&](const char* cle, std::string& dest) {
    auto j = o.find(cle);
    if (j == o.end() || !j->is_string()) return false;
    dest = j->get<std::string>();
    return true;
  };
  auto entier_de = [&](const char* cle, std::int64_t& dest) {
    auto j = o.find(cle);
    if (j == o.end()) return false;
    if (j->is_number_unsigned()) {
      const auto v = j->get<std::uint64_t>();
      // 9223372036854775808, one above the signed maximum, is refused instead of wrapping to a
      // negative value.
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
      dest = static_cast<std::int64_t>(v);
      return true;
    }
    if (!j->is_number_integer()) return false;
    dest = j->get<std::int64_t>();
    return true;
  };
  Manifeste m;
  m.format = static_cast<std::uint32_t>(format);
  if (!texte_de("zarn", m.zarn) || !entier_de("schema", m.schema) || !texte_de("projet", m.projet) ||
      !texte_de("titre", m.titre) || !entier_de("cree_ms", m.cree_ms) || !texte_de("contenu", m.contenu))
    return abime();
  auto f = o.find("fichiers");
  if (f == o.end() || !f->is_object()) return abime();
  for (const auto& [cle, valeur] : f->items()) {
    // One value that is not a string refuses the whole manifest; the names and values are not
    // compared with the archive here.
    if (!valeur.is_string()) return abime();
    m.fichiers[cle] = valeur.get<std::string>();
  }
  return m;
}

Resultat<Manifeste> lire_manifeste(const ArchiveZip& a) {
  auto octets = TRY(lire_entree_zip(a, ENTREE_MANIFESTE, LIMITE_MANIFESTE));
  return lire_manifeste_texte(octets);
}

Resultat<Manifeste> lire_manifeste_octets(std::string_view octets) {
  auto a = TRY(ouvrir_archive(octets));
  return lire_manifeste(a);
}

}  // namespace zarn
