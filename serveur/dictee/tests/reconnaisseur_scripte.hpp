#pragma once
// A scripted platform for the Linux dictation engine: a microphone that hands out the packets a
// test queues, and recognisers that answer, for each packet, what the packet says they hear.
// Every platform call is recorded. Also the collector of the events an engine reports.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "serveur/dictee/moteur.hpp"
#include "serveur/dictee/reconnaisseur.hpp"

namespace zarn::dictee::essai {

struct PaquetScripte {
  bool parole = false;               // what the voice detector says after it
  std::string hypothese;             // the words so far
  std::size_t taille = 1;            // samples
  std::optional<EchecMoteur> echec;  // the microphone fails instead
  std::optional<std::string> final;  // the utterance's final text, when not the words so far
};

class PlateformeScriptee : public std::enable_shared_from_this<PlateformeScriptee> {
 public:
  std::vector<std::string> langues{"en-us"};
  std::optional<EchecMoteur> echec_creation;
  std::optional<EchecMoteur> echec_micro;

  void pousser(PaquetScripte p) {
    {
      std::lock_guard l(m_);
      file_.push_back(std::move(p));
    }
    cv_.notify_all();
  }
  // Until the microphone has handed out every queued packet.
  bool attendre_vide(std::chrono::milliseconds delai = std::chrono::seconds(5)) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, delai, [&] { return file_.empty(); });
  }
  std::vector<std::string> appels() {
    std::lock_guard l(m_);
    return appels_;
  }
  void noter(std::string appel) {
    std::lock_guard l(m_);
    appels_.push_back(std::move(appel));
  }

  std::shared_ptr<Reconnaisseurs> reconnaisseurs();
  OuvrirSourceVoix micro();

 private:
  friend class MicroScripte;
  friend class ReconnaisseurScripte;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<PaquetScripte> file_;
  PaquetScripte courant_;
  std::vector<std::string> appels_;
};

class MicroScripte final : public SourceVoix {
 public:
  explicit MicroScripte(std::shared_ptr<PlateformeScriptee> p) : p_(std::move(p)) {}
  ResultatMoteur<std::size_t> lire(std::span<std::int16_t> tampon, std::chrono::milliseconds attente) override {
    std::unique_lock l(p_->m_);
    if (!p_->cv_.wait_for(l, attente, [&] { return !p_->file_.empty(); })) return 0;
    auto p = std::move(p_->file_.front());
    p_->file_.pop_front();
    p_->cv_.notify_all();
    if (p.echec) return tl::unexpected(*p.echec);
    p_->courant_ = p;
    const auto n = std::min(p.taille, tampon.size());
    std::fill_n(tampon.begin(), n, std::int16_t{0});
    return n;
  }

 private:
  std::shared_ptr<PlateformeScriptee> p_;
};

class ReconnaisseurScripte final : public Reconnaisseur {
 public:
  ReconnaisseurScripte(std::shared_ptr<PlateformeScriptee> p, std::string langue)
      : p_(std::move(p)), langue_(std::move(langue)) {}
  ~ReconnaisseurScripte() override { p_->noter("libere " + langue_); }
  ResultatMoteur<void> commencer_enonce() override {
    hypothese_.clear();
    return {};
  }
  ResultatMoteur<EtapeReconnaissance> traiter(std::span<const std::int16_t>) override {
    std::lock_guard l(p_->m_);
    hypothese_ = p_->courant_.final.value_or(p_->courant_.hypothese);
    return EtapeReconnaissance{p_->courant_.parole, p_->courant_.hypothese};
  }
  ResultatMoteur<std::string> finir_enonce() override { return std::exchange(hypothese_, {}); }

 private:
  std::shared_ptr<PlateformeScriptee> p_;
  std::string langue_;
  std::string hypothese_;
};

class ReconnaisseursScriptes final : public Reconnaisseurs {
 public:
  explicit ReconnaisseursScriptes(std::shared_ptr<PlateformeScriptee> p) : p_(std::move(p)) {}
  std::vector<std::string> langues() override { return p_->langues; }
  ResultatMoteur<std::unique_ptr<Reconnaisseur>> creer(std::string_view langue) override {
    p_->noter("creer " + std::string(langue));
    if (p_->echec_creation) return tl::unexpected(*p_->echec_creation);
    return std::unique_ptr<Reconnaisseur>(std::make_unique<ReconnaisseurScripte>(p_, std::string(langue)));
  }

 private:
  std::shared_ptr<PlateformeScriptee> p_;
};

inline std::shared_ptr<Reconnaisseurs> PlateformeScriptee::reconnaisseurs() {
  return std::make_shared<ReconnaisseursScriptes>(shared_from_this());
}

inline OuvrirSourceVoix PlateformeScriptee::micro() {
  return [p = shared_from_this()]() -> ResultatMoteur<std::unique_ptr<SourceVoix>> {
    p->noter("micro");
    if (p->echec_micro) return tl::unexpected(*p->echec_micro);
    return std::unique_ptr<SourceVoix>(std::make_unique<MicroScripte>(p));
  };
}

// The events an engine reports, in order, as short lines: "1 pret", "1 partiel «go»",
// "1 final «go» ms", "1 fin", "1 fin ms", "1 erreur micro_absent". The rappel holds the lines
// shared, so a worker that reports late never meets a collector gone.
class Collecte {
 public:
  RappelDictee rappel() {
    return [i = i_](EvenementDictee e) {
      {
        std::lock_guard l(i->m);
        i->lignes.push_back(ligne(e));
        i->evenements.push_back(std::move(e));
      }
      i->cv.notify_all();
    };
  }
  // The lines once there are at least `n` (or what came within the time).
  std::vector<std::string> attendre(std::size_t n, std::chrono::milliseconds delai = std::chrono::seconds(10)) {
    std::unique_lock l(i_->m);
    i_->cv.wait_for(l, delai, [&] { return i_->lignes.size() >= n; });
    return i_->lignes;
  }
  // The first line that begins with `debut`, once it came.
  std::optional<std::string> attendre_ligne(std::string_view debut,
                                            std::chrono::milliseconds delai = std::chrono::seconds(10)) {
    std::unique_lock l(i_->m);
    std::optional<std::string> trouvee;
    i_->cv.wait_for(l, delai, [&] {
      for (const auto& ligne : i_->lignes)
        if (ligne.starts_with(debut)) {
          trouvee = ligne;
          return true;
        }
      return false;
    });
    return trouvee;
  }
  std::vector<std::string> lignes() {
    std::lock_guard l(i_->m);
    return i_->lignes;
  }
  std::vector<EvenementDictee> evenements() {
    std::lock_guard l(i_->m);
    return i_->evenements;
  }

  static std::string ligne(const EvenementDictee& e) {
    std::string r = std::to_string(e.session) + " " + std::string(nom_type_evenement(e.type));
    if (e.texte) r += " «" + *e.texte + "»";
    if (e.code) r += " " + *e.code;
    if (e.ms) r += " ms";
    return r;
  }

 private:
  struct Interne {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lignes;
    std::vector<EvenementDictee> evenements;
  };
  std::shared_ptr<Interne> i_ = std::make_shared<Interne>();
};

}  // namespace zarn::dictee::essai
