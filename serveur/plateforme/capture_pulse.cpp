#include "serveur/plateforme/capture_pulse.hpp"

#include <pulse/def.h>

#include "serveur/plateforme/module_son.hpp"

namespace zarn {

namespace {

EchecPulse echec(const ZarnEchecSon& e) { return EchecPulse{e.code, e.texte}; }

}  // namespace

// The stream lives in the sound module: its client library is mapped only once a capture opens.
struct CapturePulse::Interne {
  const ZarnModuleSon* son = nullptr;
  ZarnCapture* capture = nullptr;
  ~Interne() {
    if (capture) son->capture_fermer(capture);
  }
};

CapturePulse::CapturePulse(std::unique_ptr<Interne> i) : i_(std::move(i)) {}
CapturePulse::~CapturePulse() = default;

tl::expected<std::unique_ptr<CapturePulse>, EchecPulse> CapturePulse::ouvrir(const OptionsCapturePulse& options) {
  auto son = module_son();
  if (!son) return tl::unexpected(EchecPulse{PA_ERR_NOTSUPPORTED, son.error()});
  const ZarnOptionsCapture o{.appareil = options.appareil.c_str(),
                             .nom = options.nom.c_str(),
                             .flottant = options.flottant ? 1 : 0,
                             .taux = options.taux,
                             .canaux = options.canaux,
                             .octets_fragment = options.octets_fragment,
                             .serveur = options.serveur ? options.serveur->c_str() : nullptr};
  ZarnEchecSon e{};
  auto i = std::make_unique<Interne>();
  i->son = *son;
  i->capture = i->son->capture_ouvrir(&o, &e);
  if (!i->capture) return tl::unexpected(echec(e));
  return std::unique_ptr<CapturePulse>(new CapturePulse(std::move(i)));
}

tl::expected<MorceauPulse, EchecPulse> CapturePulse::regarder() {
  MorceauPulse m;
  ZarnEchecSon e{};
  if (i_->son->capture_regarder(i_->capture, &m.donnees, &m.octets, &e) != 0) return tl::unexpected(echec(e));
  return m;
}

tl::expected<void, EchecPulse> CapturePulse::liberer() {
  ZarnEchecSon e{};
  if (i_->son->capture_liberer(i_->capture, &e) != 0) return tl::unexpected(echec(e));
  return {};
}

void CapturePulse::attendre(std::chrono::milliseconds delai) { i_->son->capture_attendre(i_->capture, delai.count()); }

}  // namespace zarn
