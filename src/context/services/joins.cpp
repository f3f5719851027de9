/*
 * Takes the place of the game joins until they are wired in. Each of the three members ignores its
 * arguments, launches nothing and touches no window. They return void, so the caller learns
 * nothing from the call and the log is the one trace.
 */
#include "context/services/joins.h"

#include <typeinfo>

#include "context/services/stand_in.h"

namespace halvolauncher {
namespace {

class UnwiredJoins final : public JoinService {
 public:
  void join_peer_game(const PendingInvite&, const std::string&, const std::string&,
                      ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("JoinService::join_peer_game");
  }
  void join_server_game(const PendingInvite&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("JoinService::join_server_game");
  }
  void join_friend_game(const core::GameId&, const std::string&, const std::string&,
                        ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("JoinService::join_friend_game");
  }
};

}  // namespace

std::shared_ptr<JoinService> unwired_joins() { return std::make_shared<UnwiredJoins>(); }
bool is_unwired(const JoinService& service) { return typeid(service) == typeid(UnwiredJoins); }

}  // namespace halvolauncher
