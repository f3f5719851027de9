#include "core/bounded_answer.h"

#include <memory>

namespace halvolauncher::core::http {

void StringCut::feed(std::string_view piece, std::string& out) {
  for (const char ch : piece) {
    const auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::outside:
        out.push_back(ch);
        if (c == '"') {
          state_ = State::string;
          length_ = 0;
          escape_ = 0;
          high_surrogate_ = false;
        }
        break;
      case State::string:
        if (escape_ == 0) {
          if (c == '"') {
            out.push_back(ch);
            state_ = State::outside;
            break;
          }
          // The cut: at the start of a character, outside any escape; a high surrogate kept
          // last goes with the low one that is dropped.
          if (length_ >= max_ && (c & 0xC0) != 0x80) {
            if (high_surrogate_) out.resize(escape_start_);
            state_ = State::dropping;
            drop_escape_ = c == '\\';
            break;
          }
          if (c == '\\') {
            escape_ = -1;
            escape_start_ = out.size();
          } else {
            high_surrogate_ = false;
          }
        } else if (escape_ == -1) {
          if (c == 'u') {
            escape_ = 4;
            code_ = 0;
          } else {
            escape_ = 0;
            high_surrogate_ = false;
          }
        } else {
          const unsigned digit = c >= '0' && c <= '9'   ? c - '0'
                                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : 0;
          code_ = code_ * 16 + digit;
          if (--escape_ == 0) high_surrogate_ = code_ >= 0xD800 && code_ <= 0xDBFF;
        }
        out.push_back(ch);
        ++length_;
        break;
      case State::dropping:
        if (drop_escape_) {
          drop_escape_ = false;
        } else if (c == '\\') {
          drop_escape_ = true;
        } else if (c == '"') {
          out.push_back(ch);
          state_ = State::outside;
        }
        break;
    }
  }
}

base::Result<Response> send_bounded(const Client& client, Request request,
                                    const ListBounds& bounds) {
  struct Kept {
    explicit Kept(std::uint64_t max_string) : cut(max_string) {}
    StringCut cut;
    std::string text;
    bool over = false;
  };
  auto kept = std::make_shared<Kept>(bounds.max_string_bytes);
  const std::uint64_t max_kept = bounds.max_kept_bytes;
  request.max_body_bytes = kBoundedAnswerRawMaxBytes;
  request.sink = [kept, max_kept](std::string_view piece) {
    kept->cut.feed(piece, kept->text);
    if (kept->text.size() <= max_kept) return true;
    kept->over = true;
    kept->text = std::string();
    return false;
  };
  auto response = client.send(std::move(request));
  if (!response || !response->success()) return response;
  if (kept->over) {
    response->body = base::fail("the answer keeps more than " + std::to_string(max_kept) +
                                " bytes within its records' bounds");
    response->body_over_cap = true;
  } else if (response->body) {
    response->body = std::move(kept->text);
  }
  return response;
}

}  // namespace halvolauncher::core::http
