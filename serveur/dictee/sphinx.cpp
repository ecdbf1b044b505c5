#include "serveur/dictee/sphinx.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "noyau/fichier_exterieur.hpp"
#include "noyau/fichier_zarn/copie.hpp"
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

// The model's files held once checked, and a private folder of links to them laid out as the
// decoder expects (`chemins`): what the decoder opens by name is what was checked, whatever the
// model folder's names lead to meanwhile. Dropped once the decoder has loaded.
struct ModeleTenu {
  BaseTemporaire dossier;
  std::vector<FichierTenu> fichiers;
  Fichiers chemins;
};

ResultatMoteur<ModeleTenu> tenir_modele(const Fichiers& f, const std::string& langue, const fs::path& chemin_base) {
  std::vector<std::pair<fs::path, FichierTenu>> tenus;  // (name in the private folder, the file)
  // Nothing when held; `requis` false: a file that is not a regular one is left out.
  auto tenir = [&](const fs::path& source, fs::path nom, bool requis) -> std::optional<EchecMoteur> {
    auto t = tenir_fichier_exterieur(source, chemin_base);
    if (t) {
      tenus.emplace_back(std::move(nom), std::move(*t));
      return std::nullopt;
    }
    if (t.error() == RefusLecture::BaseVive)
      return EchecMoteur{"langue_absente",
                         "modèle refusé : " + source.string() + " mène à la base de données de Zarn en service"};
    if (!requis) return std::nullopt;
    return EchecMoteur{"langue_absente", "modèle illisible : " + langue};
  };
  if (auto e = tenir(f.langage, langue + ".lm.bin", true)) return tl::unexpected(*e);
  if (auto e = tenir(f.dictionnaire, "cmudict-" + langue + ".dict", true)) return tl::unexpected(*e);
  // The decoder picks the acoustic model's files by name in its folder: every file there is held.
  std::error_code ec;
  for (fs::directory_iterator it(f.acoustique, ec), fin; !ec && it != fin; it.increment(ec))
    if (auto e = tenir(it->path(), fs::path(langue) / it->path().filename(), false)) return tl::unexpected(*e);
  if (ec) return tl::unexpected(EchecMoteur{"langue_absente", "modèle illisible : " + langue});

  auto dossier = chemin_base_temporaire();
  if (!dossier) return tl::unexpected(echec(dossier.error().texte));
  const fs::path d = dossier->dossier();
  fs::create_directory(d / langue, ec);
  ModeleTenu modele{
      std::move(*dossier), {}, {d / langue, d / (langue + ".lm.bin"), d / ("cmudict-" + langue + ".dict")}};
  for (auto& [nom, fichier] : tenus) {
    if (!ec) fs::create_symlink(fichier.chemin(), d / nom, ec);
    modele.fichiers.push_back(std::move(fichier));
  }
  if (ec) return tl::unexpected(echec("modèle non préparé : " + ec.message()));
  return modele;
}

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
  if (!complet(f)) return tl::unexpected(EchecMoteur{"langue_absente", "modèle incomplet : " + std::string(langue)});
  auto son = module_son();
  if (!son) return tl::unexpected(echec(son.error()));
  auto tenu = tenir_modele(f, std::string(langue), chemin_base_);
  if (!tenu) return tl::unexpected(std::move(tenu.error()));
  const auto& c = tenu->chemins;
  ZarnDecodeur* d = (*son)->decodeur_creer(c.acoustique.c_str(), c.langage.c_str(), c.dictionnaire.c_str());
  if (!d) return tl::unexpected(EchecMoteur{"langue_absente", "modèle illisible : " + std::string(langue)});
  return std::unique_ptr<Reconnaisseur>(std::make_unique<ReconnaisseurSphinx>(**son, d));
}

}  // namespace zarn::dictee
