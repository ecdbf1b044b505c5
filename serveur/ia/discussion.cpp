#include "serveur/ia/discussion.hpp"

namespace zarn {

json::JsonOrdonne ecrire_message_ia(const MessageIa& m) {
  json::JsonOrdonne o = json::JsonOrdonne::object();
  o["role"] = m.role;
  o["content"] = m.content;
  return o;
}

json::JsonOrdonne messages_relais(const std::vector<MessageIa>& messages) {
  json::JsonOrdonne a = json::JsonOrdonne::array();
  for (const auto& m : messages) a.push_back(ecrire_message_ia(m));
  return a;
}

}  // namespace zarn
