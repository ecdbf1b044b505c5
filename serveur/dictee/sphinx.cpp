#include "serveur/dictee/sphinx.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <mutex>
#include <system_error>

namespace zarn::dictee {

namespace {

namespace fs = std::filesystem;

struct Fichiers {
  fs::path acoustique, langage, dictionnaire;
};

Fichiers fichiers(const fs::path& dossier, const std::string& langue) {
  const auto d = dossier / langue;
  return {d / langue, d / (langue + ".lm.bin"), d / ("cmudict-" + langue + ".dict")};
}

bool complet(const Fichiers& f) {
  std::error_code e;
  return fs::is_regular_file(f.acoustique / "mdef", e) && fs::is_regular_file(f.langage, e) &&
         fs::is_regular_file(f.dictionnaire, e);
}

EchecMoteur echec(std::string detail) { return {"echec", std::move(detail)}; }

class ReconnaisseurSphinx final : public Reconnaisseur {
 public:
  explicit ReconnaisseurSphinx(ps_decoder_t* d) : d_(d) {}
  ~ReconnaisseurSphinx() override {
    if (ouvert_) ps_end_utt(d_);
    ps_free(d_);
  }

  ResultatMoteur<void> commencer_enonce() override {
    if (ps_start_utt(d_) < 0) return tl::unexpected(echec("énoncé non commencé"));
    ouvert_ = true;
    return {};
  }

  ResultatMoteur<EtapeReconnaissance> traiter(std::span<const std::int16_t> echantillons) override {
    if (ps_process_raw(d_, echantillons.data(), echantillons.size(), FALSE, FALSE) < 0)
      return tl::unexpected(echec("son non décodé"));
    EtapeReconnaissance e;
    e.en_parole = ps_get_in_speech(d_) != 0;
    std::int32_t score = 0;
    if (const char* h = ps_get_hyp(d_, &score)) e.hypothese = h;
    return e;
  }

  ResultatMoteur<std::string> finir_enonce() override {
    if (!ouvert_) return std::string();
    ouvert_ = false;
    if (ps_end_utt(d_) < 0) return tl::unexpected(echec("énoncé non fini"));
    std::int32_t score = 0;
    const char* h = ps_get_hyp(d_, &score);
    return std::string(h ? h : "");
  }

 private:
  ps_decoder_t* d_;
  bool ouvert_ = false;
};

}  // namespace

std::vector<std::string> ReconnaisseursSphinx::langues() {
  std::vector<std::string> r;
  std::error_code e;
  for (fs::directory_iterator it(dossier_, e), fin; !e && it != fin; it.increment(e)) {
    const auto nom = it->path().filename().string();
    if (complet(fichiers(dossier_, nom))) r.push_back(nom);
  }
  std::sort(r.begin(), r.end());
  return r;
}

ResultatMoteur<std::unique_ptr<Reconnaisseur>> ReconnaisseursSphinx::creer(std::string_view langue) {
  // The library writes its progress to stderr unless told otherwise, process-wide.
  static std::once_flag silence;
  std::call_once(silence, [] { err_set_logfp(nullptr); });
  const auto f = fichiers(dossier_, std::string(langue));
  if (!complet(f)) return tl::unexpected(EchecMoteur{"langue_absente", "modèle incomplet : " + std::string(langue)});
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", f.acoustique.c_str(), "-lm", f.langage.c_str(),
                                 "-dict", f.dictionnaire.c_str(), nullptr);
  if (!config) return tl::unexpected(EchecMoteur{"langue_absente", "réglages refusés : " + std::string(langue)});
  ps_decoder_t* d = ps_init(config);
  cmd_ln_free_r(config);  // the decoder holds its own reference
  if (!d) return tl::unexpected(EchecMoteur{"langue_absente", "modèle illisible : " + std::string(langue)});
  return std::unique_ptr<Reconnaisseur>(std::make_unique<ReconnaisseurSphinx>(d));
}

}  // namespace zarn::dictee
