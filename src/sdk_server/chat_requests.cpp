// The requests about chat: a conversation's history, sending and typing.

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "core/logging/logging.h"
#include "core/social/chat.h"
#include "sdk_server/record_bounds.h"
#include "sdk_server/requests.h"

namespace halvolauncher::sdk_server {

namespace {

namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;
namespace presence = core::presence;

// The texts are bounded here because SendChat puts its ChatSent straight on the reply channel,
// without the fitting that start_job gives a job's answers.
halvo_sdk::SdkChatMessage to_sdk_message(const core::social::chat::ChatMessageDto& m) {
  halvo_sdk::SdkChatMessage out{m.id,      m.sender_id, m.sender_display_name, m.recipient_id,
                                m.content, m.is_me,     m.created_at};
  bound_texts(out);
  return out;
}

// Counts decoded characters, not bytes: "olá" is 4 bytes in UTF-8 and counts as 3. The loop ends
// only because each decoded length moves pos forward.
std::size_t character_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) pos += base::text::decode_next(s, pos).length;
  return n;
}

}  // namespace

bool Dispatcher::operator()(const cm::GetChatHistory& m) const {
  // The key joins the kind of request and the user, so requests for the same conversation can
  // share one job while other conversations stay apart. The job captures copies because it may run
  // after this call has returned.
  return run_job(m.request_id, "history\n" + m.user_id,
                 [client = session.backend, token = session.session_token, m](Give& give) {
                   auto history =
                       core::social::chat::load_history(*client, token, m.user_id, kChatTimeout);
                   if (!history) return give(sm::Error{m.request_id, text_of(history.error())});
                   sm::ChatHistory reply{m.request_id, m.user_id, {}};
                   for (const auto& msg : *history) reply.messages.push_back(to_sdk_message(msg));
                   give(std::move(reply));
                 });
}

// Every message is sent, in order, at most ctx.max_chat_sends_per_second a second.
bool Dispatcher::operator()(const cm::SendChat& m) const {
  const std::string_view text = base::text::trim(m.content);
  // Length is judged after trimming, so surrounding blanks do not count against the limit. A text
  // refused here never reaches take() and uses none of the send allowance.
  if (text.empty() || character_count(text) > kMaxChatCharacters)
    return answer(sm::Error{m.request_id, std::string(kChatRefused)});
  if (!session.chat_sends->take()) {
    server->state->warn_limiter().log(kChatTooFastLog, {{"game_id", session.game_id}});
    return answer(sm::Error{m.request_id, std::string(kChatTooFast)});
  }
  using Push = SendQueue::Push;
  // The text is copied into the queue because the view points into m, which need not live until
  // the send.
  const Push pushed = session.chat_queue->push({m.request_id, m.user_id, std::string(text)});
  if (pushed == Push::full) {
    server->state->warn_limiter().log(kBusyLog, {{"game_id", session.game_id}});
    return answer(sm::Error{m.request_id, std::string(kBusy)});
  }
  // Push::queued means a running drain loop will pick this message up; the remaining result makes
  // this call start that loop. Keeping to one loop per queue is what preserves the order of
  // sending.
  if (pushed == Push::queued) return true;
  auto run = [queue = session.chat_queue, jobs = session.jobs, reply = session.reply,
              client = session.backend, token = session.session_token](bool shutting_down) {
    // Runs until the queue is empty. Both skips below use continue, not break, so that leftover
    // entries are still taken out.
    while (auto send = queue->next()) {
      // Once the game has gone, what it queued is dropped.
      if (jobs->closed()) continue;
      if (shutting_down) {
        reply.send(sm::Error{send->request_id, "HalvoLauncher encerrando"});
        continue;
      }
      try {
        auto sent = core::social::chat::send_message(*client, token, send->user_id, send->text,
                                                     kChatTimeout);
        if (!sent)
          reply.send(sm::Error{send->request_id, text_of(sent.error())});
        else
          reply.send(sm::ChatSent{send->request_id, to_sdk_message(*sent)});
      } catch (const std::exception& e) {
        // An exception is answered under the id of its own message, and the loop goes on with the
        // next one.
        reply.send(sm::Error{send->request_id, e.what()});
      }
    }
  };
  core::runtime::Runtime* runtime = ctx.runtime;
  // Without a usable runtime the loop runs on the calling thread, sends nothing to the backend and
  // answers each queued request with the shutdown error.
  if (runtime == nullptr || runtime->is_shut_down())
    run(true);
  else
    runtime->spawn_blocking([run = std::move(run)] { run(false); });
  return true;
}

// Under the account of the session the connection serves, whoever is signed in now.
bool Dispatcher::operator()(const cm::SetTyping& m) const {
  // Without a presence handle for this token the notice is dropped silently, and the connection
  // goes on.
  if (auto handle = ctx.host->presence_for_session(session.session_token))
    presence::send_typing(*handle, m.user_id, m.is_typing);
  return true;
}

}  // namespace halvolauncher::sdk_server
