#pragma once

// The requests after the welcome, one visitor over the client messages whose members are defined
// by what the requests are about: profile_requests.cpp (friends and profiles), chat_requests.cpp
// (chat and typing), play_requests.cpp (rich presence, hosting, joins and invitations),
// overlay_requests.cpp (the overlay and the launcher's window) and stats_requests.cpp
// (achievements and stats). dispatcher.cpp runs the jobs they start. Connection thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/server_message.h"
#include "sdk_server/dispatcher.h"
#include "sdk_server/sdk_server.h"
#include "ui/text_bounds.h"

namespace halvolauncher::sdk_server {

// A job's answers, in order, kept on its thread until it ends.
class Answers final : public JobAnswers {
 public:
  void give(halvo_sdk::ServerMessage message) override { list.push_back(std::move(message)); }
  void operator()(halvo_sdk::ServerMessage message) { give(std::move(message)); }
  std::vector<halvo_sdk::ServerMessage> list;
};

// Runs `work(answers)` as a job of the connection on the blocking pool. Its answers go to every
// request that joined it (equal `key`), each under its own request id. Past the connection's
// bounds the request is answered with kBusy at once (an unanswered request is dropped); a job
// still queued when the connection ends does nothing. An empty key joins no other request.
bool start_job(const SharedServer& server, const SdkSession& session,
               std::optional<std::uint64_t> request_id, const std::string& key,
               std::function<void(Answers&)> work);

struct Dispatcher {
  const SharedServer& server;
  const SdkSession& session;
  const SdkServerContext& ctx = server->context;

  bool answer(halvo_sdk::server::Error error) const { return session.reply.send(std::move(error)); }
  template <class M>
  bool answer(M message) const {
    return session.reply.send(std::move(message));
  }
  // A failure's text may carry the backend's own words: cut like a notice's text.
  static std::string text_of(const base::Error& e) {
    return ui::text_bounds::cut(e.message(), ui::text_bounds::kNoticeText);
  }

  using Give = Answers;

  bool run_job(std::optional<std::uint64_t> request_id, const std::string& key,
               std::function<void(Answers&)> work) const {
    return start_job(server, session, request_id, key, std::move(work));
  }

  bool operator()(const halvo_sdk::client::Hello&) const { return true; }
  bool operator()(const halvo_sdk::client::Ping&) const {
    return answer(halvo_sdk::server::Pong{});
  }

  // profile_requests.cpp
  bool operator()(const halvo_sdk::client::GetFriends& m) const;
  bool operator()(const halvo_sdk::client::GetProfile& m) const;
  bool operator()(const halvo_sdk::client::AddProfileComment& m) const;
  bool operator()(const halvo_sdk::client::ShowProfile& m) const;

  // chat_requests.cpp
  bool operator()(const halvo_sdk::client::GetChatHistory& m) const;
  bool operator()(const halvo_sdk::client::SendChat& m) const;
  bool operator()(const halvo_sdk::client::SetTyping& m) const;

  // play_requests.cpp
  bool operator()(const halvo_sdk::client::SetRichPresence& m) const;
  bool operator()(const halvo_sdk::client::Hosting& m) const;
  bool operator()(const halvo_sdk::client::JoinFriend& m) const;
  bool operator()(const halvo_sdk::client::InviteFriend& m) const;

  // overlay_requests.cpp
  bool operator()(const halvo_sdk::client::OverlayState& m) const;
  bool operator()(const halvo_sdk::client::OpenOverlayUi& m) const;
  bool operator()(const halvo_sdk::client::ShowLauncher& m) const;

  // stats_requests.cpp
  bool operator()(const halvo_sdk::client::RequestStats& m) const;
  bool operator()(const halvo_sdk::client::StoreStats& m) const;
};

}  // namespace halvolauncher::sdk_server
