// The SDK connection's line framing and hello. The first bytes give the sizes in which the
// stream arrives; the rest is the stream. Lines read the same whatever the arrival sizes, stay
// within the limit and are UTF-8; the first line is judged as a hello.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/text.h"
#include "fuzz_input.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/server_message.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Reading {
  std::vector<std::string> lines;
  halvo_sdk::LineStatus last;
  bool operator==(const Reading&) const = default;
};

// Every line of `stream`, arriving in pieces of the sizes in `steps` (taken in turn).
Reading read_all(std::string_view stream, std::span<const std::uint8_t> steps) {
  std::size_t pos = 0, turn = 0;
  halvo_sdk::LineReader reader([&](std::span<char> buffer) -> std::optional<std::size_t> {
    std::size_t step = steps.empty() ? buffer.size() : 1 + steps[turn++ % steps.size()] * 37u;
    std::size_t n = std::min({buffer.size(), step, stream.size() - pos});
    std::copy_n(stream.data() + pos, n, buffer.data());
    pos += n;
    return n;
  });
  Reading r;
  std::string line;
  for (;;) {
    r.last = reader.next(line);
    if (r.last != halvo_sdk::LineStatus::line) break;
    r.lines.push_back(line);
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  halvo_fuzz::Input in(data, size);
  std::size_t step_count = in.byte() % 8;
  std::vector<std::uint8_t> steps;
  for (std::size_t i = 0; i < step_count; ++i) steps.push_back(in.byte());
  std::string_view stream = in.rest_text();

  Reading whole = read_all(stream, {});
  Reading stepped = read_all(stream, steps);
  check(whole == stepped);
  check(whole.last != halvo_sdk::LineStatus::read_error);
  for (const auto& line : whole.lines) {
    check(line.size() <= halvo_sdk::kMaxLineBytes);
    check(halvolauncher::base::text::is_valid_utf8(line));
    check(line == halvolauncher::base::text::trim(line));
  }
  if (whole.lines.empty()) return 0;

  const halvo_sdk::ExpectedSession session{"0123456789abcdef", "demo-game"};
  auto first = halvo_sdk::read_client_message(whole.lines.front());
  auto refusal = halvo_sdk::hello_refusal(first, session, true);
  // Admitted only by a hello of this protocol, this token and this game.
  if (!refusal) {
    const auto& hello = std::get<halvo_sdk::client::Hello>(*first);
    check(hello.protocol == halvo_sdk::kProtocolVersion);
    check(hello.token == session.token && hello.game_id == session.game_id);
  }
  check(halvo_sdk::hello_refusal(first, std::nullopt, true).has_value());
  check(halvo_sdk::hello_refusal(first, halvo_sdk::ExpectedSession{"", session.game_id}, true)
            .has_value());
  for (const auto& line : whole.lines) {
    (void)halvo_sdk::read_client_message(line);
    (void)halvo_sdk::read_server_message(line);
  }
  return 0;
}
