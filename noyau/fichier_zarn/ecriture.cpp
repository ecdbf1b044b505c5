/*
 * Builds a ZIP archive directly in a std::string through two libzip callback sources: rappel_puits
 * is the growing output, and rappel_image pulls an image's bytes from the caller's reader. Adding
 * an entry merely registers its source. The reading, compressing and writing happen inside
 * zip_close, so the manifest text, the database bytes and the image readers must stay alive until
 * it returns. A failing callback keeps its error in its own state, where libzip fetches it with
 * ZIP_SOURCE_ERROR. The second ecrire_zip_projet wraps images already in memory in readers and
 * hands them to the first.
 */
#include "noyau/fichier_zarn/ecriture.hpp"

#include <sys/mman.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zarn {

namespace {

// MS-DOS date word of 1980-01-01 and time word of 00:00:00.
constexpr zip_uint16_t DATE_DOS = 0x0021;
constexpr zip_uint16_t HEURE_DOS = 0x0000;

// The archive is written straight into a string: libzip's own memory source would need a
// second full copy to hand the bytes over.
struct Puits {
  std::string* sortie;
  // Reading and writing each have their own cursor, because libzip seeks and tells them through
  // separate commands.
  std::uint64_t lecture = 0;
  std::uint64_t ecriture = 0;
  // Stays false until the first commit, so that STAT can answer that there is no archive yet.
  bool existe = false;
  zip_error_t err;
};

zip_int64_t rappel_puits(void* u, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& p = *static_cast<Puits*>(u);
  std::string& s = *p.sortie;
  switch (cmd) {
    // The list ends with -1 and must name the commands handled below: libzip relies on it to
    // decide what it may ask of the source.
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
          ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
          ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT: {
      // libzip takes ZIP_ER_READ with ENOENT to mean a missing archive, which ZIP_CREATE lets it
      // create. Another error here would make the opening fail.
      if (!p.existe) {
        zip_error_set(&p.err, ZIP_ER_READ, ENOENT);
        return -1;
      }
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = s.size();
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: p.lecture = 0; return 0;
    case ZIP_SOURCE_READ: {
      const std::uint64_t n = p.lecture >= s.size() ? 0 : std::min<std::uint64_t>(len, s.size() - p.lecture);
      std::memcpy(data, s.data() + p.lecture, n);
      p.lecture += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_SEEK: {
      // Resolves the SEEK_SET, SEEK_CUR or SEEK_END request held in data. A target outside 0 to
      // the current size gives -1 and fills p.err, so a cursor cannot be sought past the end.
      const zip_int64_t pos = zip_source_seek_compute_offset(p.lecture, s.size(), data, len, &p.err);
      if (pos < 0) return -1;
      p.lecture = static_cast<std::uint64_t>(pos);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(p.lecture);
    case ZIP_SOURCE_BEGIN_WRITE:
      s.clear();
      p.ecriture = 0;
      return 0;
    case ZIP_SOURCE_WRITE: {
      const char* d = static_cast<const char*>(data);
      // Writing at the end is the usual case, and append avoids zeroing bytes that are about to be
      // overwritten.
      if (p.ecriture == s.size()) {
        s.append(d, len);
      } else {
        // After a seek back, for instance to complete an entry's header, bytes are replaced in
        // place and the string grows only by what sticks out. With size 100, cursor 90 and len 20,
        // it becomes 110 long and bytes 90 to 109 are written.
        if (p.ecriture + len > s.size()) s.resize(p.ecriture + len);
        std::memcpy(s.data() + p.ecriture, d, len);
      }
      p.ecriture += len;
      return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      const zip_int64_t pos = zip_source_seek_compute_offset(p.ecriture, s.size(), data, len, &p.err);
      if (pos < 0) return -1;
      p.ecriture = static_cast<std::uint64_t>(pos);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(p.ecriture);
    case ZIP_SOURCE_COMMIT_WRITE: p.existe = true; return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE: s.clear(); return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&p.err, data, len);
    case ZIP_SOURCE_FREE: return 0;
    default: zip_error_set(&p.err, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

// The state of one image entry. It points to the caller's ImageSortante, which must not move or
// die before zip_close has returned.
struct Lecteur {
  const ImageSortante* image;
  std::uint64_t position = 0;
  zip_error_t err;
};

zip_int64_t rappel_image(void* u, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& l = *static_cast<Lecteur*>(u);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      // No seek is offered, so libzip can only read an image from front to back, starting again at
      // 0 after an OPEN.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_OPEN: l.position = 0; return 0;
    case ZIP_SOURCE_READ: {
      // The request is cut to what remains, so lire is not asked for bytes past taille. An image
      // of 10000 bytes read by 8192 gives 8192, then 1808, then 0 as the end mark without calling
      // lire.
      const std::uint64_t reste = l.image->taille - l.position;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(len, reste));
      if (n == 0) return 0;
      const std::int64_t r = l.image->lire(l.position, static_cast<char*>(data), n);
      if (r < 0) {
        zip_error_set(&l.err, ZIP_ER_READ, EIO);
        return -1;
      }
      l.position += static_cast<std::uint64_t>(r);
      return r;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = l.image->taille;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&l.err, data, len);
    case ZIP_SOURCE_FREE: return 0;
    default: zip_error_set(&l.err, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

struct Archive {
  zip_t* za = nullptr;
  // Drops the archive without writing it. This covers the early returns; after a successful
  // zip_close the pointer is cleared first, since libzip has already freed it.
  ~Archive() {
    if (za) zip_discard(za);
  }
};

std::string texte_erreur(zip_t* za) { return std::string("écriture du fichier .zarn : ") + zip_strerror(za); }

}  // namespace

Resultat<std::string> ecrire_zip_projet(const Manifeste& manifeste, std::string_view base,
                                        const std::vector<ImageSortante>& images) {
  const std::string texte = ecrire_manifeste(manifeste);
  std::string sortie;
  std::uint64_t prevu = texte.size() + base.size() + 4096;
  // An entry's name is counted twice because a ZIP holds it in the local header and again in the
  // central directory. A 1000000-byte image with a 20-byte name reserves 1000168 bytes. Reserving
  // up front avoids copying a large archive each time the string would grow.
  for (const auto& im : images) prevu += im.taille + 2 * im.nom.size() + 128;
  sortie.reserve(prevu);
  // The archive is as large as the project's images: large pages spare the kernel one fault
  // per 4 KiB page of it.
  if (sortie.capacity() >= (8u << 20)) {
    constexpr std::uintptr_t PAGE = 2u << 20;
    // The start is rounded up and the end down, so the advice covers only whole 2 MiB pages inside
    // the string's own memory. Data at offset 0x300000 with 8 MiB of capacity gives 0x400000 to
    // 0xA00000, three pages. The result is ignored because this is only a hint.
    const auto debut = (reinterpret_cast<std::uintptr_t>(sortie.data()) + PAGE - 1) & ~(PAGE - 1);
    const auto fin = (reinterpret_cast<std::uintptr_t>(sortie.data()) + sortie.capacity()) & ~(PAGE - 1);
    if (fin > debut) ::madvise(reinterpret_cast<void*>(debut), fin - debut, MADV_HUGEPAGE);
  }

  Puits puits{&sortie, 0, 0, false, {}};
  zip_error_init(&puits.err);
  std::vector<std::unique_ptr<Lecteur>> lecteurs;
  auto fin = [&] {
    zip_error_fini(&puits.err);
    for (auto& l : lecteurs) zip_error_fini(&l->err);
  };

  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_function_create(rappel_puits, &puits, &err);
  if (!src) {
    std::string m = zip_error_strerror(&err);
    zip_error_fini(&err);
    fin();
    return Echec(Erreur::interne("écriture du fichier .zarn : " + m));
  }
  // Declared after puits and lecteurs so that it is destroyed before them: zip_discard frees
  // sources whose callbacks still receive pointers to both.
  Archive a;
  a.za = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!a.za) {
    std::string m = zip_error_strerror(&err);
    // libzip takes ownership of a source only when the call succeeds; on failure the caller must
    // free it, here and in ajouter.
    zip_source_free(src);
    zip_error_fini(&err);
    fin();
    return Echec(Erreur::interne("écriture du fichier .zarn : " + m));
  }
  zip_error_fini(&err);

  auto ajouter = [&](const std::string& nom, zip_source_t* s, bool compresser) -> bool {
    if (!s) return false;
    const zip_int64_t i = zip_file_add(a.za, nom.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      zip_source_free(s);
      return false;
    }
    const auto idx = static_cast<zip_uint64_t>(i);
    // The fixed date and DOS attributes keep the entry headers independent of the clock and of the
    // system's file modes.
    return zip_set_file_compression(a.za, idx, compresser ? ZIP_CM_DEFLATE : ZIP_CM_STORE, compresser ? 6 : 0) == 0 &&
           zip_file_set_dostime(a.za, idx, HEURE_DOS, DATE_DOS, 0) == 0 &&
           zip_file_set_external_attributes(a.za, idx, 0, ZIP_OPSYS_DOS, 0) == 0;
  };
  // The last argument 0 of zip_source_buffer leaves the bytes with the caller, uncopied. The
  // chained && stops at the first entry that fails, and the loop below then does not start.
  bool ok = ajouter(std::string(ENTREE_MANIFESTE), zip_source_buffer(a.za, texte.data(), texte.size(), 0), true) &&
            ajouter(std::string(ENTREE_PROJET), zip_source_buffer(a.za, base.data(), base.size(), 0), true);
  for (std::size_t k = 0; ok && k < images.size(); ++k) {
    // Held by pointer because libzip keeps the Lecteur's address, which must not change when the
    // vector grows.
    lecteurs.push_back(std::make_unique<Lecteur>());
    Lecteur& l = *lecteurs.back();
    l.image = &images[k];
    zip_error_init(&l.err);
    ok = ajouter(images[k].nom, zip_source_function(a.za, rappel_image, &l), false);
  }
  if (!ok) {
    // The message is built while the archive is still open, since zip_strerror reads it from
    // there.
    auto e = Erreur::interne(texte_erreur(a.za));
    fin();
    return Echec(std::move(e));
  }
  // On failure zip_close leaves the archive open, and a then discards it.
  if (zip_close(a.za) != 0) {
    auto e = Erreur::interne(texte_erreur(a.za));
    fin();
    return Echec(std::move(e));
  }
  a.za = nullptr;
  fin();
  return sortie;
}

Resultat<std::string> ecrire_zip_projet(const Manifeste& manifeste, std::string_view base,
                                        const std::vector<std::pair<std::string, std::string>>& images) {
  std::vector<ImageSortante> sorties;
  for (const auto& [nom, octets] : images) {
    // Points at the caller's bytes without copying them. The reader needs no bounds check of its
    // own because rappel_image already limits offset and count to the size given here.
    const std::string* o = &octets;
    sorties.push_back({nom, octets.size(), [o](std::uint64_t d, char* t, std::size_t n) -> std::int64_t {
                         std::memcpy(t, o->data() + d, n);
                         return static_cast<std::int64_t>(n);
                       }});
  }
  return ecrire_zip_projet(manifeste, base, sorties);
}

}  // namespace zarn
