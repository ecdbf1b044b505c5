#pragma once
// A fresh, private data directory per test, removed at the end of the test.
#include <filesystem>

namespace zarn::test {

class RepertoireTemporaire {
 public:
  RepertoireTemporaire();
  ~RepertoireTemporaire();
  RepertoireTemporaire(const RepertoireTemporaire&) = delete;
  RepertoireTemporaire& operator=(const RepertoireTemporaire&) = delete;
  const std::filesystem::path& chemin() const { return chemin_; }

 private:
  std::filesystem::path chemin_;
};

}  // namespace zarn::test
