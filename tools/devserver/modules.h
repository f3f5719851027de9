#pragma once

// The server's areas. Each area is one .cpp file with an install function that registers its
// routes (and may seed its own state from state.data_dir); adding an area is adding its file
// and one line to the list in modules.cpp.

#include <deque>
#include <mutex>
#include <utility>

#include "faults.h"
#include "router.h"
#include "state.h"

namespace devserver {

// Answers shared by the areas.
inline constexpr const char* kUserNotFound = "Usuário não encontrado";
inline constexpr const char* kBadBody = "Corpo da requisição inválido";
inline constexpr const char* kSessionInvalid = "Sessão inválida ou expirada";

// The last requests the server received (the control area's "/__devserver/requests").
class RequestLog {
 public:
  void record(const Request& req);
  json to_json() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<json> entries_;
};

struct Context {
  Router& router;
  State& state;
  Faults& faults;
  RequestLog& requests;
};

// Registers every area; throws std::runtime_error when an area's data does not load.
void install_modules(Context& ctx);

// Locks nothing: the signed-in user of the request's bearer token, or nullptr.
User* signed_in_user(State& state, const Request& req);
// The 401 answer of a call that needs a session.
Response session_required();

// The start of every route that needs a session: locks the state for the rest of the handler
// and runs `work(user)` with the request's signed-in user; without one the answer is 401.
template <class Work>
Response with_session(State& state, const Request& req, Work&& work) {
  std::lock_guard lock(state.mutex);
  User* user = signed_in_user(state, req);
  if (!user) return session_required();
  return std::forward<Work>(work)(*user);
}

}  // namespace devserver
