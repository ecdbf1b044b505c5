#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 (ephemeral port) that stands in for an outside
// service in tests. Each connection runs on its own thread, so a slow answer holds up only
// its own connection. Every request is recorded in arrival order.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zarn::test {

using Entetes = std::vector<std::pair<std::string, std::string>>;

struct RequeteRecue {
  std::string methode;  // "GET", "POST", ...
  std::string cible;    // as sent: path and query
  std::string chemin;   // the target without its query
  std::string requete;  // the query after "?", empty when none
  Entetes entetes;      // in the order sent, names as sent
  std::string corps;

  // First value of a header, compared without regard to ASCII case; nullptr when absent.
  const std::string* entete(std::string_view nom) const;
};

struct ReponseScriptee {
  std::uint16_t statut = 200;
  Entetes entetes{};
  std::string corps{};
  // Waits this long before answering (the request is recorded first).
  std::chrono::milliseconds delai{0};
  // Closes the connection without any answer, after the delay.
  bool fermer_sans_repondre = false;
  // Once chosen (the request done), waits until liberer_reponses() (or the server's end) before
  // the delay and the answer: a test acts while the answer is on its way.
  bool retenue = false;

  static ReponseScriptee json(std::string corps, std::uint16_t statut = 200);
  // Closes the connection without answering.
  static ReponseScriptee fermeture();
  static ReponseScriptee texte(std::string corps, std::uint16_t statut = 200);
};

// A JSON reply with its status first, the order tables of cases read best in.
inline ReponseScriptee json_statut(int statut, std::string corps) {
  return ReponseScriptee::json(std::move(corps), static_cast<std::uint16_t>(statut));
}

using Gestionnaire = std::function<ReponseScriptee(const RequeteRecue&)>;

class FauxServeur {
 public:
  FauxServeur();
  ~FauxServeur();
  FauxServeur(const FauxServeur&) = delete;
  FauxServeur& operator=(const FauxServeur&) = delete;

  // "http://127.0.0.1:<port>", without a trailing slash.
  std::string adresse() const;
  std::uint16_t port() const { return port_; }

  // Scripts are chosen by method and path (query left out). A new script for the same
  // method and path replaces the old one.
  void repondre(std::string methode, std::string chemin, ReponseScriptee reponse);
  // Answers in turn; once they are used up, the last one keeps answering.
  void repondre_suite(std::string methode, std::string chemin, std::vector<ReponseScriptee> suite);
  void repondre_avec(std::string methode, std::string chemin, Gestionnaire gestionnaire);
  // For requests no script matches (by default: 404 with an empty body).
  void par_defaut(Gestionnaire gestionnaire);

  // A service that hangs: from now on every request is recorded, then left unanswered until
  // liberer() (or the server's end), which lets the held ones get their answers.
  void retenir();
  void liberer();

  // Answers marked `retenue`: until `n` of them in all are held (false when the limit passes
  // first), and letting every one held go.
  bool attendre_reponses_retenues(std::size_t n, std::chrono::milliseconds limite = std::chrono::seconds(10)) const;
  void liberer_reponses();

  std::vector<RequeteRecue> requetes() const;
  std::size_t nombre_requetes() const;
  // Waits until at least n requests are recorded; false when the limit passes first.
  bool attendre_requetes(std::size_t n, std::chrono::milliseconds limite = std::chrono::seconds(10)) const;
  void effacer_requetes();

 private:
  struct Etat;
  std::unique_ptr<Etat> etat_;
  std::uint16_t port_ = 0;
  std::thread accepteur_;
};

}  // namespace zarn::test
