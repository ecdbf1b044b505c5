#pragma once
// Opens web pages (sign-in pages, downloads) in the author's default browser.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class OuvreurLien {
 public:
  virtual ~OuvreurLien() = default;
  virtual void ouvrir(std::string_view adresse) const = 0;
};

using OuvreurPartage = std::shared_ptr<const OuvreurLien>;

// True for the addresses the opener hands on: "http://" or "https://", case-sensitive.
bool adresse_ouvrable(std::string_view adresse);

// Starts xdg-open with the address as its one argument, without a shell; failures are
// dropped. The child is reaped in the background.
void ouvrir_navigateur(std::string_view adresse);

class OuvreurNavigateur : public OuvreurLien {
 public:
  void ouvrir(std::string_view adresse) const override { ouvrir_navigateur(adresse); }
};

// Logs the link instead of opening it (headless runs, tests) and remembers it.
class OuvreurJournal : public OuvreurLien {
 public:
  void ouvrir(std::string_view adresse) const override;
  std::vector<std::string> liens() const;

 private:
  mutable std::mutex verrou_;
  mutable std::vector<std::string> liens_;
};

// ZARN_OUVREUR=journal gives the logging opener, anything else the browser one.
OuvreurPartage creer_ouvreur();

// The program started by ouvrir_navigateur (tests replace it with a harmless one).
void programme_ouvreur(std::string programme);

}  // namespace zarn
