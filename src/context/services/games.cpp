/*
 * Holds the running game's place until start-up wires it: calls are logged, and the one answer
 * given is that no game holds the session.
 */
#include "context/services/games.h"

#include <typeinfo>

#include "context/services/stand_in.h"

namespace halvolauncher {
namespace {

class UnwiredGames final : public GameService {
 public:
  bool account_ended(const std::string&, std::function<void()>) override {
    HALVO_NOT_WIRED("GameService::account_ended");
    // False leaves the revoke to the caller; the callback passed in is dropped without being run.
    return false;
  }
  void account_started(const std::string&, const std::string&, const std::string&) override {
    HALVO_NOT_WIRED("GameService::account_started");
  }
};

}  // namespace

std::shared_ptr<GameService> unwired_games() { return std::make_shared<UnwiredGames>(); }
bool is_unwired(const GameService& service) { return typeid(service) == typeid(UnwiredGames); }

}  // namespace halvolauncher
