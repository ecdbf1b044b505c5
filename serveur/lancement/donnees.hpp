#pragma once
// The data directory holds the author's whole work and the live session token: it is trusted
// only when this user alone can change it.
#include <filesystem>
#include <optional>
#include <string>

namespace zarn::lancement {

// Creates the directory owner-only (parents as usual), or checks an existing one: it must
// belong to this user and be writable by nobody else. Each of its entries must belong to this
// user and not be a symbolic link; one that others may read is made owner-only. The text of
// the refusal otherwise.
std::optional<std::string> securiser_donnees(const std::filesystem::path& donnees);

// The database and its companions (log, index) must each have this one name: under another name
// (a hard link made by `cp -al`, `rsync --link-dest` or by hand), another folder's SQLite would
// keep a log of its own over the same file, and the one closed last would drop what the other
// wrote; the same after a crash, whichever opens next. Looked at by path, never opened. The text
// of the refusal otherwise.
std::optional<std::string> verifier_base_sans_autre_nom(const std::filesystem::path& donnees);

}  // namespace zarn::lancement
