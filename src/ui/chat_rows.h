#pragma once

// The rows of a conversation and the times they show. Any thread.

#include <string>
#include <string_view>
#include <vector>

#include "core/social/chat.h"
#include "ui/chat_message_item.h"

namespace halvolauncher::ui {

// A backend time as local "HH:MM"; empty when it is not RFC 3339. Any thread.
std::string message_time(std::string_view created_at);
// The local time now as "HH:MM". Any thread.
std::string local_time_now();
// A pushed message's time: message_time, or the local time now when that is empty. Any thread.
std::string pushed_message_time(std::string_view created_at);
// The history's rows, in the backend's order. Any thread.
std::vector<ChatMessageItem> history_rows(
    const std::vector<core::social::chat::ChatMessageDto>& dtos);

}  // namespace halvolauncher::ui
