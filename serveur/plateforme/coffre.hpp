#pragma once
// The vault of secrets (keys and tokens). Every failure is hidden: a read gives nothing, a
// write gives false, a removal gives nothing. Secrets never go to a clear-text file.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

class Coffre {
 public:
  virtual ~Coffre() = default;
  virtual std::optional<std::string> lire_coffre(std::string_view nom) const = 0;
  virtual bool ecrire_coffre(std::string_view nom, std::string_view valeur) const = 0;
  virtual void effacer_coffre(std::string_view nom) const = 0;
  // Whether the entry holds something, without handing it out.
  virtual bool contient_coffre(std::string_view nom) const { return lire_coffre(nom).has_value(); }
};

using CoffrePartage = std::shared_ptr<const Coffre>;

// Held in memory for the life of the process (tests, ZARN_COFFRE=memoire).
class CoffreMemoire : public Coffre {
 public:
  std::optional<std::string> lire_coffre(std::string_view nom) const override;
  bool ecrire_coffre(std::string_view nom, std::string_view valeur) const override;
  void effacer_coffre(std::string_view nom) const override;
  bool contient_coffre(std::string_view nom) const override;
  // Tests: make every write fail, as a locked or absent store does.
  void refuser_ecritures(bool refuser) const;

 private:
  mutable std::mutex verrou_;
  mutable std::map<std::string, std::string, std::less<>> entrees_;
  mutable bool refuse_ = false;
};

// The desktop secret service (libsecret), service "Zarn", the entry name as user name.
// With no secret service answering, it behaves as an empty vault that refuses writes.
// Whether an entry is there is remembered once the service has said it, and refreshed by every
// read and write: the health probe asks it without a round trip to the service.
class CoffreSysteme : public Coffre {
 public:
  std::optional<std::string> lire_coffre(std::string_view nom) const override;
  bool ecrire_coffre(std::string_view nom, std::string_view valeur) const override;
  void effacer_coffre(std::string_view nom) const override;
  bool contient_coffre(std::string_view nom) const override;

 private:
  void retenir(std::string_view nom, bool present) const;
  mutable std::mutex verrou_;
  mutable std::map<std::string, bool, std::less<>> presences_;
};

// ZARN_COFFRE=memoire gives the in-memory vault, anything else the system one.
CoffrePartage creer_coffre();

}  // namespace zarn
