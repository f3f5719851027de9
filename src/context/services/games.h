#pragma once

// The running game's side of the signed-in account's end and start.

#include <functional>
#include <memory>
#include <string>

namespace halvolauncher {

class GameService {
 public:
  virtual ~GameService() = default;
  // UI thread, when the signed-in account ends (sign-out, sign-out everywhere, account switch)
  // or a saved account is removed, after the AppState no longer holds its session `token`: the
  // running game's overlay host ends unless the game is the signed-in account's. True when a game
  // launched under `token` still runs or its end work (cloud upload, playtime report) is under way:
  // the user is told that the game runs on under the account, and `revoke` (may be empty) runs once
  // that work is done or given up. False: nothing holds the session and `revoke` is dropped (the
  // caller revokes at once).
  virtual bool account_ended(const std::string& token, std::function<void()> revoke) = 0;
  // UI thread, when the signed-in account signed out of every device: every session of it,
  // `token` too, ended at once on the backend. A game launched under `token` runs on; true when
  // one does, and the user is told that its saves go up at the account's next sign-in (its upload
  // stays owed). By default the same as account_ended without a revoke.
  virtual bool account_ended_everywhere(const std::string& token) {
    return account_ended(token, {});
  }
  // Any thread, after an account signed in: the cloud uploads it still owes, in the background.
  virtual void account_started(const std::string& api_url, const std::string& token,
                               const std::string& user_id) = 0;
  // Any thread, when a sign-out's revoke, kept on disk before its request, was not taken by the
  // backend (no answer, a refusal other than 401): it is tried again, paced, while the launcher
  // runs (and at its next start). A sign-out everywhere (`every_session`) tells the user, once.
  virtual void revoke_failed(bool every_session) = 0;
};

// The stand-in a context holds until start-up wires the running game's side in (each member logs
// once that it ran unwired and does nothing; false), and whether `service` is that stand-in.
std::shared_ptr<GameService> unwired_games();
bool is_unwired(const GameService& service);

}  // namespace halvolauncher
