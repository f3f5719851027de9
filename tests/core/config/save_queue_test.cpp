// The configuration save queue against real files: order, the last copy winning, writing without
// a pool, and the warning of a failed save.
#include "core/config/save_queue.h"

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/config/store.h"
#include "core/runtime.h"
#include "core/secrets.h"
#include "platform/vault.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace config = halvolauncher::core::config;
namespace runtime = halvolauncher::core::runtime;
namespace secrets = halvolauncher::core::secrets;
namespace fs = std::filesystem;

namespace {

class SaveQueueTest : public ::testing::Test {
 protected:
  config::Store store{
      std::make_shared<secrets::Secrets>(halvolauncher::platform::make_unavailable_vault())};

  config::LauncherConfig numbered(int n) const {
    config::LauncherConfig c = config::default_config();
    c.own_save_path = file;
    c.selected_game_id = "game-" + std::to_string(n);
    return c;
  }
  // The number of the copy the file holds; -1 while there is no whole file.
  int on_disk() const {
    std::error_code ec;
    if (!fs::exists(file, ec)) return -1;
    auto text = halvotest::read_file(file);
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return -1;
    return std::stoi(doc.at("selected_game_id").get<std::string>().substr(5));
  }

  halvotest::TempDir dir;
  fs::path file = dir.path() / "config.json";
};

TEST_F(SaveQueueTest, CopiesAreWrittenInTheOrderTheyCame) {
  runtime::Runtime rt;
  auto queue = config::SaveQueue::create(&rt, store);
  std::atomic<bool> done{false};
  std::vector<int> seen;
  std::thread reader([&] {
    while (!done.load()) {
      const int now = on_disk();
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
  });
  constexpr int kSaves = 200;
  for (int n = 0; n < kSaves; ++n) queue->save(numbered(n));
  queue->flush();
  done = true;
  reader.join();
  EXPECT_EQ(on_disk(), kSaves - 1);
  // The file never goes back to an older copy.
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_LE(seen[i - 1], seen[i]) << i;
}

TEST_F(SaveQueueTest, WithoutAPoolFlushWrites) {
  struct Case {
    const char* name;
    bool with_runtime;  // a runtime that has already shut down
  } cases[] = {{"no runtime", false}, {"shut-down runtime", true}};
  for (const auto& c : cases) {
    fs::remove(file);
    runtime::Runtime rt;
    if (c.with_runtime) rt.shutdown(std::chrono::milliseconds(1000));
    auto queue = config::SaveQueue::create(c.with_runtime ? &rt : nullptr, store);
    queue->save(numbered(1));
    queue->save(numbered(2));
    EXPECT_FALSE(fs::exists(file)) << c.name;
    queue->flush();
    EXPECT_EQ(on_disk(), 2) << c.name;
    queue->flush();  // nothing left: returns at once
  }
}

TEST_F(SaveQueueTest, AFailedSaveIsLoggedWithItsChain) {
  halvotest::LogCapture log;
  halvotest::write_file(dir.path() / "blocked", "a file where the folder should be");
  runtime::Runtime rt;
  auto queue = config::SaveQueue::create(&rt, store);
  auto c = numbered(1);
  c.own_save_path = dir.path() / "blocked" / "config.json";
  queue->save(c);
  queue->flush();
  queue->save(numbered(2));  // the queue keeps working after a failure
  queue->flush();
  EXPECT_EQ(on_disk(), 2);
  EXPECT_EQ(log.count("Failed to save the launcher configuration: "), 1);
  EXPECT_EQ(log.count("cannot create folder"), 1);
}

TEST_F(SaveQueueTest, SaveAndWaitGivesTheResultOfItsWrite) {
  halvotest::write_file(dir.path() / "blocked", "a file where the folder should be");
  struct Case {
    const char* name;
    bool with_runtime;
  } cases[] = {{"pool", true}, {"no runtime", false}};
  for (const auto& c : cases) {
    fs::remove(file);
    runtime::Runtime rt;
    auto queue = config::SaveQueue::create(c.with_runtime ? &rt : nullptr, store);
    auto blocked = numbered(1);
    blocked.own_save_path = dir.path() / "blocked" / "config.json";
    auto failed = queue->save_and_wait(blocked);
    ASSERT_FALSE(failed) << c.name;
    EXPECT_NE(failed.error().chain().find("cannot create folder"), std::string::npos) << c.name;
    // Waited for: the file holds the copy when the call returns.
    EXPECT_TRUE(queue->save_and_wait(numbered(2))) << c.name;
    EXPECT_EQ(on_disk(), 2) << c.name;
  }
}

// Whoever hands a copy over with a callback hears the result of the write that took it: a copy
// replaced while it waited reports the newer copy's write, once per caller.
TEST_F(SaveQueueTest, ACallbackGetsTheResultOfTheWriteThatTookItsCopy) {
  halvotest::write_file(dir.path() / "blocked", "a file where the folder should be");
  auto blocked = numbered(3);
  blocked.own_save_path = dir.path() / "blocked" / "config.json";
  // No runtime: nothing is written before flush(), so the first two copies wait together.
  auto queue = config::SaveQueue::create(nullptr, store);
  std::vector<std::pair<int, bool>> heard;
  auto hear = [&](int n) {
    return [&, n](const halvolauncher::base::Status& s) { heard.emplace_back(n, s.has_value()); };
  };
  queue->save(numbered(1), hear(1));
  queue->save(numbered(2), hear(2));
  queue->flush();
  EXPECT_EQ(on_disk(), 2);
  queue->save(blocked, hear(3));
  queue->save(blocked);  // without a callback
  queue->flush();
  EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, false}}));
}

}  // namespace
