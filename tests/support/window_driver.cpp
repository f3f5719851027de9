/*
 * Drives a running launcher by exchanging numbered JSON files in one folder. The launcher must be
 * started with the entries from env(), which name that folder; each public operation then goes
 * through call(), which writes a request and blocks until the reply with the same number appears.
 * Both sides count from 1, so one object pairs with one launcher run, and a reply left in the
 * folder by an earlier run would be taken for an answer.
 */
#include "support/window_driver.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/child.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace halvotest {

WindowDriver::WindowDriver(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }

std::vector<std::string> WindowDriver::env() const {
  return {"QT_QPA_GENERIC_PLUGINS=halvotestdriver",
          "QT_PLUGIN_PATH=" + std::string(HALVO_TEST_PLUGIN_DIR),
          "HALVO_TEST_DRIVER_DIR=" + dir_.string()};
}

std::optional<WindowDriver::Reply> WindowDriver::call(const std::string& op,
                                                      const std::string& item,
                                                      const std::string& text) {
  // The number is used up even when the call fails, so a late reply to request 3 is never read as
  // the answer to request 4.
  const int n = next_++;
  const fs::path request = dir_ / ("request-" + std::to_string(n) + ".json");
  const fs::path reply = dir_ / ("reply-" + std::to_string(n) + ".json");
  {
    std::ofstream out(request.string() + ".part");
    out << nlohmann::json{{"op", op}, {"item", item}, {"text", text}}.dump();
  }
  // The block above has closed the stream, so the rename shows the polling driver a whole file,
  // never a partly written one.
  fs::rename(request.string() + ".part", request);
  if (!wait_until([&] { return fs::exists(reply); }, 30s)) {
    error_ = "the driver did not answer " + op + " " + item;
    return std::nullopt;
  }
  std::ifstream in(reply);
  std::stringstream body;
  body << in.rdbuf();
  const auto j = nlohmann::json::parse(body.str(), nullptr, false);
  if (j.is_discarded()) {
    error_ = "unreadable reply " + body.str();
    return std::nullopt;
  }
  Reply r;
  r.ok = j.value("ok", false);
  // A reply without an error clears the text left by an earlier call.
  error_ = j.value("error", "");
  if (j.contains("value")) {
    if (j["value"].is_boolean())
      r.flag = j["value"].get<bool>();
    else if (j["value"].is_string())
      r.value = j["value"].get<std::string>();
  }
  return r;
}

std::optional<bool> WindowDriver::visible(const std::string& item) {
  auto r = call("visible", item);
  if (!r || !r->ok) return std::nullopt;
  return r->flag;
}

bool WindowDriver::wait_shown(const std::string& item, std::chrono::milliseconds limit) {
  return wait_until([&] { return visible(item).value_or(false); }, limit);
}

bool WindowDriver::wait_hidden(const std::string& item, std::chrono::milliseconds limit) {
  // No answer counts as still shown, so a silent driver cannot pass for a hidden item.
  return wait_until([&] { return !visible(item).value_or(true); }, limit);
}

bool WindowDriver::click(const std::string& item) {
  auto r = call("click", item);
  return r && r->ok;
}

bool WindowDriver::right_click(const std::string& item) {
  auto r = call("right_click", item);
  return r && r->ok;
}

bool WindowDriver::scroll_to(const std::string& item) {
  auto r = call("scroll_to", item);
  return r && r->ok;
}

bool WindowDriver::type(const std::string& item, const std::string& text) {
  auto r = call("type", item, text);
  return r && r->ok;
}

bool WindowDriver::grab(const std::string& title, const std::filesystem::path& png) {
  // The title travels in the item field and the path in text; the launcher's process writes the
  // PNG, so a relative path resolves against its working directory.
  auto r = call("grab", title, png.string());
  return r && r->ok;
}

std::optional<std::string> WindowDriver::text(const std::string& item) {
  auto r = call("text", item);
  if (!r || !r->ok) return std::nullopt;
  return r->value;
}

// A failed request also gives an empty list; last_error() tells the two apart. A value of "A\n\nB"
// gives A and B, so untitled windows are dropped.
std::vector<std::string> WindowDriver::lines(const std::string& op) {
  std::vector<std::string> out;
  auto r = call(op, "");
  if (!r || !r->ok) return out;
  std::istringstream in(r->value);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

std::vector<std::string> WindowDriver::windows() { return lines("windows"); }

std::vector<std::string> WindowDriver::opened_urls() { return lines("opened"); }

std::string WindowDriver::focus() {
  auto r = call("focus", "");
  return r && r->ok ? r->value : "(no answer)";
}

}  // namespace halvotest
