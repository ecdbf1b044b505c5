#include "serveur/dictee/sphinx.hpp"

#include <algorithm>
#include <system_error>

#include "serveur/plateforme/module_son.hpp"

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

// The decoder lives in the sound module: the recogniser's libraries are mapped only once a
// model loads.
class ReconnaisseurSphinx final : public Reconnaisseur {
 public:
  ReconnaisseurSphinx(const ZarnModuleSon& son, ZarnDecodeur* d) : son_(son), d_(d) {}
  ~ReconnaisseurSphinx() override { son_.decodeur_liberer(d_); }

  ResultatMoteur<void> commencer_enonce() override {
    if (son_.decodeur_commencer(d_) < 0) return tl::unexpected(echec("énoncé non commencé"));
    ouvert_ = true;
    return {};
  }

  ResultatMoteur<EtapeReconnaissance> traiter(std::span<const std::int16_t> echantillons) override {
    int en_parole = 0;
    if (son_.decodeur_traiter(d_, echantillons.data(), echantillons.size(), &en_parole) < 0)
      return tl::unexpected(echec("son non décodé"));
    EtapeReconnaissance e;
    e.en_parole = en_parole != 0;
    if (const char* h = son_.decodeur_hypothese(d_)) e.hypothese = h;
    return e;
  }

  ResultatMoteur<std::string> finir_enonce() override {
    if (!ouvert_) return std::string();
    ouvert_ = false;
    if (son_.decodeur_finir(d_) < 0) return tl::unexpected(echec("énoncé non fini"));
    const char* h = son_.decodeur_hypothese(d_);
    return std::string(h ? h : "");
  }

 private:
  const ZarnModuleSon& son_;
  ZarnDecodeur* d_;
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
  const auto f = fichiers(dossier_, std::string(langue));
  if (!complet(f)) return tl::unexpected(EchecMoteur{"langue_absente", "modèle incomplet : " + std::string(langue)});
  auto son = module_son();
  if (!son) return tl::unexpected(echec(son.error()));
  ZarnDecodeur* d = (*son)->decodeur_creer(f.acoustique.c_str(), f.langage.c_str(), f.dictionnaire.c_str());
  if (!d) return tl::unexpected(EchecMoteur{"langue_absente", "modèle illisible : " + std::string(langue)});
  return std::unique_ptr<Reconnaisseur>(std::make_unique<ReconnaisseurSphinx>(**son, d));
}

}  // namespace zarn::dictee
