/*
 * Carries one accepted stream from its hello to its end. serve_connection wraps the stream and
 * runs handshake; only a returned session goes on to serve_session, which starts a detached writer
 * thread and then reads request lines on the calling thread. Replies from the reader and from
 * background jobs meet in the reply channel, which run_writer empties onto the socket. The Welcome
 * is written directly, so it has to go out before that writer starts. The running game in the
 * shared state is consulted at the hello and again for each request line, which ties the session
 * to that game's token.
 */
#include "sdk_server/connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/logging/logging.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"

namespace halvolauncher::sdk_server {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;

// Copies the token out, so no reference into the state leaves the callback. With no running game
// the result is empty, which compares unequal to every session token.
std::optional<std::string> current_ipc_token(const SharedAppState& state) {
  return state->with([](AppStateData& d) -> std::optional<std::string> {
    if (!d.running_game) return std::nullopt;
    return d.running_game->ipc_token;
  });
}

void write_rejected(platform::Stream& stream, std::string_view reason) {
  // A failed write is ignored because the connection is being given up anyway.
  if (auto line = halvo_sdk::write_server_message(sm::Rejected{std::string(reason)}))
    (void)stream.write_all(*line);
}

// reject() with its line through the server's limiter: any process of the user can repeat it.
void reject_limited(SdkServerState& state, platform::Stream& stream, std::string_view reason) {
  state.warn_limiter().log(kRejectedLog, {{"reason", reason}});
  write_rejected(stream, reason);
}

}  // namespace

halvo_sdk::LineReader line_reader(const std::shared_ptr<platform::Stream>& stream,
                                  std::string prefix) {
  struct Source {
    std::shared_ptr<platform::Stream> stream;
    std::string prefix;
    std::size_t taken = 0;
  };
  // Shared ownership keeps one read position even if the callable holding it is copied.
  auto source = std::make_shared<Source>(Source{stream, std::move(prefix)});
  return halvo_sdk::LineReader([source](std::span<char> buffer) -> std::optional<std::size_t> {
    // Serves the prefix before touching the stream: 10 prefix bytes and a 4-byte buffer give 4, 4
    // and 2, and the next call reads the stream.
    if (source->taken < source->prefix.size()) {
      const std::size_t n = std::min(buffer.size(), source->prefix.size() - source->taken);
      std::memcpy(buffer.data(), source->prefix.data() + source->taken, n);
      source->taken += n;
      if (source->taken == source->prefix.size()) {
        // Swapping with an empty string releases the memory, which clear() need not do, for the
        // rest of the connection. With size and position both 0, the prefix branch is not entered
        // again.
        std::string().swap(source->prefix);
        source->taken = 0;
      }
      return n;
    }
    auto bytes = source->stream->read_some(buffer.size());
    // An empty optional reports a failed read, as distinct from a count of 0. The copy below
    // relies on read_some giving no more than the size asked for.
    if (!bytes) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), buffer.begin());
    return bytes->size();
  });
}

void reject(platform::Stream& stream, std::string_view reason) {
  kLogger.warn(kRejectedLog, {{"reason", reason}});
  write_rejected(stream, reason);
}

void run_writer(const std::shared_ptr<platform::Stream>& stream, ReplyReceiver receiver) {
  // What queued while the last write ran goes out in one write, up to 64 KiB.
  constexpr std::size_t kBatchBytes = 64 * 1024;
  std::vector<SharedLine> lines;
  std::string batch;
  while (receiver.receive_some(lines, kBatchBytes)) {
    bool written = true;
    // A lone line is written from its shared buffer; only several lines are worth copying into a
    // batch.
    if (lines.size() == 1) {
      written = static_cast<bool>(stream->write_all(*lines.front()));
    } else {
      batch.clear();
      for (const auto& line : lines) batch += *line;
      written = static_cast<bool>(stream->write_all(batch));
    }
    lines.clear();
    if (!written) break;
  }
  // Reached after a failed write as well. Closing makes later sends fail, which is how dispatch
  // learns that the writer has stopped and the connection should end.
  receiver.close();
}

std::optional<SdkSession> handshake(const SharedServer& server, platform::Stream& stream,
                                    halvo_sdk::LineReader& reader, std::int64_t pid) {
  const SdkServerContext& ctx = server->context;
  std::string line;
  if (reader.next(line) != halvo_sdk::LineStatus::line) return std::nullopt;

  const auto first = halvo_sdk::read_client_message(line);
  struct Captured {
    std::optional<halvo_sdk::ExpectedSession> running;
    std::uint64_t app_id = 0;
    std::string api_url;
    std::optional<std::string> token;
    std::optional<core::auth::AuthUserInfo> user;
  };
  // Everything is copied in one visit to the state, so token, game and user belong to the same
  // moment. With no running game only api_url is filled in.
  const Captured captured = ctx.state->with([](AppStateData& d) {
    Captured c;
    c.api_url = d.config.api_url;
    if (!d.running_game) return c;
    c.running =
        halvo_sdk::ExpectedSession{d.running_game->ipc_token, d.running_game->game_id.str()};
    c.app_id = d.running_game->app_id;
    // The game is served under the account that launched it, whoever is signed in now.
    c.token = d.running_game->session_token;
    c.user = d.running_game->user;
    return c;
  });
  const bool signed_in = captured.token.has_value() && captured.user.has_value();
  // The unchecked dereferences further down rest on this: hello_refusal has to refuse an
  // unreadable or non-Hello first message, a missing running game and a false signed_in.
  if (auto refusal = halvo_sdk::hello_refusal(first, captured.running, signed_in)) {
    reject_limited(*server->state, stream, *refusal);
    return std::nullopt;
  }
  const auto& hello = std::get<cm::Hello>(*first);
  // Taken only after the hello is accepted, so refused hellos use no slot. A failure returns
  // before the releasing deleter exists, so no slot is given back that was not reserved.
  if (!server->state->reserve_process_slot(pid, ctx.max_connections_per_process)) {
    reject_limited(*server->state, stream, kTooManyConnections);
    return std::nullopt;
  }

  // A shared_ptr built from nullptr with a deleter still runs that deleter when its last copy
  // goes, so a failed Welcome below also frees the slot.
  SdkSession session;
  // Given back once the connection's reader and writer have both ended.
  session.process_slot = std::shared_ptr<void>(
      nullptr, [state = server->state, pid](void*) { state->release_process_slot(pid); });
  session.jobs =
      std::make_shared<RequestTracker>(ctx.max_jobs_per_connection, ctx.max_waiting_requests);
  session.chat_sends = std::make_shared<RateBound>(ctx.max_chat_sends_per_second);
  session.ipc_token = captured.running->token;
  session.game_id = captured.running->game_id;
  session.app_id = presence_app_id(captured.app_id);
  session.api_url = captured.api_url;
  session.session_token = *captured.token;
  session.user = {captured.user->id, captured.user->username,
                  captured.user->display_name.value_or(captured.user->username)};
  server->state->set_user_id(session.user.id);

  auto welcome =
      halvo_sdk::write_server_message(sm::Welcome{halvo_sdk::kProtocolVersion, session.user});
  if (!welcome || !stream.write_all(*welcome)) return std::nullopt;
  kLogger.info(kConnectedLog, {{"game_id", session.game_id}, {"sdk_version", hello.sdk_version}});
  return session;
}

void serve_session(const SharedServer& server, const std::shared_ptr<platform::Stream>& stream,
                   halvo_sdk::LineReader& reader, SdkSession session) {
  const SdkServerContext& ctx = server->context;
  // A game that does not read its replies is cut off at the bound: shutting the socket down
  // wakes the writer blocked on it and ends the reader's loop.
  auto channel = ReplyChannel::create(
      [weak = std::weak_ptr<platform::Stream>(stream), game_id = session.game_id] {
        // The stream is held weakly, so a channel that outlives the connection neither keeps the
        // socket open nor reaches a destroyed stream.
        kLogger.warn(kRepliesUnreadLog, {{"game_id", game_id}});
        if (auto s = weak.lock()) s->shutdown();
      },
      ctx.max_queued_reply_bytes);
  session.reply = channel.sender;
  server->state->add_connection(channel.sender);
  const bool writer_started = start_thread(
      [stream, receiver = std::move(channel.receiver), slot = session.process_slot]() mutable {
        run_writer(stream, std::move(receiver));
      });
  channel.sender = {};
  if (!writer_started) {
    // Undoes add_connection, since without a writer nothing would empty this channel.
    kLogger.error(kWriterFailedLog, {{"game_id", session.game_id}});
    server->state->remove_connection(session.reply);
    return;
  }
  // Set before the first dispatch, because request jobs copy this pointer out of the session.
  session.backend = backend_client(ctx, session.api_url);

  std::string line;
  while (reader.next(line) == halvo_sdk::LineStatus::line) {
    // Checked after each line arrives, since the read may have waited while the game ended or
    // another one started; such a line is not dispatched.
    if (current_ipc_token(ctx.state) != session.ipc_token) break;
    auto message = halvo_sdk::read_client_message(line);
    if (!message) {
      // No request id can be taken from an unreadable line, so the error carries none. The
      // connection stays open for the next line.
      session.reply.send(sm::Error{std::nullopt, std::string(kInvalidMessage)});
      continue;
    }
    if (!dispatch(server, session, std::move(*message))) break;
  }
  // Jobs still queued are dropped; running ones answer a game that may still read.
  session.jobs->close();
  kLogger.info(kDisconnectedLog, {{"game_id", session.game_id}});
  server->state->remove_connection(session.reply);
}

void serve_connection(const SharedServer& server, platform::Stream raw) {
  // Shared ownership is needed because the detached writer thread can outlive this call.
  auto stream = std::make_shared<platform::Stream>(std::move(raw));
  auto reader = line_reader(stream);
  if (auto session = handshake(server, *stream, reader, platform::local_socket::peer_pid(*stream)))
    serve_session(server, stream, reader, std::move(*session));
}

}  // namespace halvolauncher::sdk_server
