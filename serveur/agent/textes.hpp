#pragma once
// The fixed texts of the agent's manager: the task it is given, the opening without skills, the
// follow-ups of its retry and correction, and the answers given when no model answered. Their
// byte counts are checked by the tests: a changed character changes what the model is asked.
#include <string_view>

namespace zarn::manager {

extern const std::string_view TACHE_MANAGER;          // 1692 bytes
extern const std::string_view OUVERTURE_SANS_SKILLS;  // the opening when no skill is sent
extern const std::string_view RELANCE;                // 261 bytes: the reply did not read
extern const std::string_view CORRECTION;             // 187 bytes: some actions were refused
extern const std::string_view QUOTA;                  // 197 bytes
extern const std::string_view SANS_MODELE;            // 275 bytes
extern const std::string_view SANS_REPONSE;           // 157 bytes
extern const std::string_view MESSAGE_VIDE;

extern const std::string_view MODE_DIRECT;
extern const std::string_view MODE_VARIANTES;
extern const std::string_view SUITE_LANGUE;  // after the reply-language line

}  // namespace zarn::manager
