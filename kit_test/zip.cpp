/*
 * Builds ZIP archives as byte strings, by two routes. The general one lets libzip write into a
 * memory source, which is then reopened and read back; zip_brut only prepares entries for it. The
 * other writes the records of a single stored entry by hand, noting offsets as the string grows.
 */
#include "kit_test/zip.hpp"

#include <zip.h>
#include <zlib.h>

#include <cstdint>

#include <stdexcept>

namespace zarn::test {

std::string zip_entrees(const std::vector<EntreeZipTest>& entrees) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  // zip_close gives up the archive's reference to the source; this extra one keeps the written
  // bytes readable afterwards, until zip_source_free.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!za) throw std::runtime_error("zip_open_from_source");
  for (const auto& e : entrees) {
    // The final 0 leaves the bytes owned by `entrees`. libzip reads them only at zip_close, so
    // they must stay unchanged until then.
    const auto i =
        zip_file_add(za, e.nom.c_str(), zip_source_buffer(za, e.octets.data(), e.octets.size(), 0), ZIP_FL_ENC_UTF_8);
    if (i < 0) throw std::runtime_error("zip_file_add : " + e.nom);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), e.compresser ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    if (e.chiffrer && zip_file_set_encryption(za, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256, "secret") != 0)
      throw std::runtime_error("zip_file_set_encryption");
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close");
  zip_source_open(src);
  std::string sortie;
  char tampon[65536];
  zip_int64_t n;
  while ((n = zip_source_read(src, tampon, sizeof tampon)) > 0) sortie.append(tampon, static_cast<std::size_t>(n));
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&err);
  return sortie;
}

std::string zip_une_entree_stockee(const std::string& nom, const std::string& octets) {
  std::string z;
  // The records take 30 + 46 + 22 = 98 bytes besides the two copies of the name, so 128 is enough.
  z.reserve(octets.size() + 2 * nom.size() + 128);  // one allocation for archives of hundreds of megabytes
  const auto u16 = [&](std::uint32_t v) {
    z += static_cast<char>(v & 0xFF);
    z += static_cast<char>((v >> 8) & 0xFF);
  };
  // Low half first, each half low byte first: 0x04034B50 comes out as 50 4B 03 04.
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const auto crc = static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(octets.data()), static_cast<z_size_t>(octets.size())));
  const auto taille = static_cast<std::uint32_t>(octets.size());
  const auto nom_taille = static_cast<std::uint32_t>(nom.size());
  // Version 2.0, no flag, stored, 1980-01-01 00:00.
  const auto commun = [&] {
    u16(20);
    u16(0);
    u16(0);
    u16(0);
    u16(0x21);
    u32(crc);
    u32(taille);
    u32(taille);
    u16(nom_taille);
    u16(0);
  };
  u32(0x04034B50);
  commun();
  z += nom;
  z += octets;
  const auto repertoire = static_cast<std::uint32_t>(z.size());
  u32(0x02014B50);
  u16(20);
  commun();
  u16(0);
  u16(0);
  u16(0);
  u32(0);
  // The local header's offset: the only entry starts at byte 0.
  u32(0);
  z += nom;
  const auto fin_repertoire = static_cast<std::uint32_t>(z.size());
  u32(0x06054B50);
  u16(0);
  u16(0);
  u16(1);
  u16(1);
  // With a 5-byte name and 10 bytes of content, the directory starts at 30 + 5 + 10 = 45 and ends
  // at 45 + 46 + 5 = 96, so its size is 51.
  u32(fin_repertoire - repertoire);
  u32(repertoire);
  u16(0);
  return z;
}

std::string zip_brut(const std::vector<std::pair<std::string, std::string>>& entrees, bool compresser) {
  std::vector<EntreeZipTest> liste;
  for (const auto& [nom, octets] : entrees) liste.push_back({nom, octets, compresser});
  return zip_entrees(liste);
}

}  // namespace zarn::test
