#pragma once

// The row of a conversation: the chat window's and the side panel's message lists. UI thread
// only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct ChatMessageItem {
  std::string content;
  std::string id;         // the backend's id; empty for the launcher's own echo
  std::string sender_id;  // empty for the echo
  std::string sender_initial;
  std::string sender_name;
  std::string time;  // local "HH:MM"; empty when the backend's time does not read
  bool is_me = false;
  bool operator==(const ChatMessageItem&) const = default;
};

// `message_id` repeats the id under a name a delegate can take as a property.
constexpr auto row_fields(std::type_identity<ChatMessageItem>) {
  using M = ChatMessageItem;
  return std::tuple{row_field("content", &M::content),
                    row_field("id", &M::id),
                    row_field("sender_id", &M::sender_id),
                    row_field("sender_initial", &M::sender_initial),
                    row_field("sender_name", &M::sender_name),
                    row_field("time", &M::time),
                    row_field("is_me", &M::is_me),
                    row_field("message_id", &M::id)};
}

}  // namespace halvolauncher::ui
