#pragma once
// The application state handed to every handler. Built once by the server start; its parts
// are shared handles, so copying it per request is cheap, and nothing in it is replaced.
#include <filesystem>

#include "noyau/base/base.hpp"
#include "serveur/discussion.hpp"

namespace zarn {

struct EtatServeur {
  std::filesystem::path donnees;  // the data directory
  DiscussionPartagee agent;       // the chat object; null when no model is set up
  BasePartagee base{};            // the one database connection, reached through avec_base
};

}  // namespace zarn
