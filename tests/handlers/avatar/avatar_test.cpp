// The profile photo change against the real devserver: the picker, the size limit and the kind
// of file checked as it is read, the upload and the removal, what the configuration file holds
// after each, the busy flag and the notices.
#include "handlers/avatar/avatar.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QSignalSpy>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "context/notices.h"
#include "core/config/file.h"
#include "core/config/save_queue.h"
#include "core/runtime.h"
#include "core/secrets.h"
#include "handlers/images/images.h"
#include "platform/vault.h"
#include "support/devserver.h"
#include "support/file_kinds.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/pickers.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"

namespace fs = std::filesystem;
namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace avatar = halvolauncher::handlers::avatar;
namespace images = halvolauncher::handlers::images;
namespace config = halvolauncher::core::config;
using halvotest::ui::wait_until;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// A real PNG padded with zeros after its end to exactly `size` bytes.
std::string png_of_size(std::size_t size) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "png");
  std::string s = bytes.toStdString();
  s.resize(size, '\0');
  return s;
}

class Avatar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::DevServer();
    runtime_ = new hl::core::runtime::Runtime();
    pictures_ = std::make_shared<images::PicturesWork>();
    cache_ = new halvotest::TempDir();
    auto settings = images::default_settings();
    settings.cache_dir = cache_->path();
    pictures_->install(*runtime_, settings);
    pictures_->set_api_base(server_->base_url());
  }
  static void TearDownTestSuite() {
    runtime_->shutdown(std::chrono::seconds(5));
    delete runtime_;
    pictures_.reset();
    delete server_;
    delete cache_;
  }

  void SetUp() override {
    token = server_->login("alice", "alice123");
    auto me = nlohmann::json::parse(
        server_->call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body);
    auto user = me.contains("user") ? me["user"] : me;
    auto cfg = config::default_config();
    cfg.api_url = server_->base_url();
    cfg.auth_token = token;
    cfg.auth_user = hl::core::auth::AuthUserInfo{};
    cfg.auth_user->id = user.at("id");
    cfg.auth_user->username = user.at("username");
    cfg.auth_user->email = user.at("email");
    cfg.auth_user->avatar_url = "https://old.example/a.png";
    cfg.own_save_path = dir.path() / "config.json";
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId(""));
    ctx.main_window = main.as_weak();
    ctx.runtime = runtime_;
    auto services = std::make_shared<hl::Services>();
    services->pictures = pictures_;
    ctx.services = services;
    ctx.config =
        hl::ConfigFiles(runtime_, config::Store{std::make_shared<hl::core::secrets::Secrets>(
                                      hl::platform::make_unavailable_vault())});
    avatar::register_callbacks(main.profile(), ctx);
    server_->clear_requests();
  }

  std::size_t avatar_requests() const {
    std::size_t n = 0;
    for (const auto& r : server_->requests())
      if (r.at("path") == "/api/users/me/avatar") ++n;
    return n;
  }
  // The avatar_url of auth_user in the configuration file: absent, null or the text.
  std::optional<nlohmann::json> saved_avatar_url() const {
    auto doc = nlohmann::json::parse(halvotest::read_file(dir.path() / "config.json"));
    const auto& user = doc.at("auth_user");
    if (!user.contains("avatar_url")) return std::nullopt;
    return user.at("avatar_url");
  }
  // Chooses a file in the open picker, or cancels it (empty path).
  static void pick(const fs::path& file) {
    ASSERT_TRUE(wait_until([] { return ui::pickers::current_dialog() != nullptr; }));
    auto* dialog = ui::pickers::current_dialog();
    EXPECT_EQ(dialog->windowTitle().toStdString(), avatar::texts::dialog_title);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Imagens (*.png *.jpg *.jpeg *.webp)"});
    if (file.empty()) {
      dialog->reject();
    } else {
      dialog->selectFile(QString::fromStdString(file.string()));
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept() is protected
    }
    ASSERT_TRUE(wait_until([] { return ui::pickers::current_dialog() == nullptr; }));
  }

  static inline halvotest::DevServer* server_ = nullptr;
  static inline hl::core::runtime::Runtime* runtime_ = nullptr;
  static inline std::shared_ptr<images::PicturesWork> pictures_;
  static inline halvotest::TempDir* cache_ = nullptr;
  halvotest::TempDir dir;
  ui::MainWindow main = ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  std::string token;
};

TEST_F(Avatar, ChooseAndRemove) {
  // What the row leaves in the configuration, on disk and in the shared state: the same as before
  // the row (a failure or a cancel saves nothing), the uploaded picture's address, or no address.
  enum class Saved { unchanged, uploaded, cleared };
  struct Case {
    const char* name;
    enum { choose, remove } action;
    std::string file_bytes;  // choose only; empty: cancel the picker
    bool requested;
    bool busy_seen;
    std::string notice_detail;  // empty: no notice
    bool avatar_shown;
    Saved saved;
  };
  const std::string upload_refusal = "Formato de imagem não suportado";
  const Case cases[] = {
      {"cancel", Case::choose, "", false, false, "", false, Saved::unchanged},
      {"2,097,153 bytes", Case::choose, png_of_size(avatar::kMaxAvatarBytes + 1), false, false,
       avatar::texts::too_large, false, Saved::unchanged},
      {"not an image", Case::choose, std::string(100, 'x'), true, true, upload_refusal, false,
       Saved::unchanged},
      {"2,097,152 bytes", Case::choose, png_of_size(avatar::kMaxAvatarBytes), true, true, "", true,
       Saved::uploaded},
      {"removal", Case::remove, "", true, false, "", false, Saved::cleared},
      {"removal without an avatar", Case::remove, "", true, false,
       "Erro ao remover avatar (404 Not Found)", false, Saved::unchanged},
  };
  const fs::path config_file = dir.path() / "config.json";
  auto file_text = [&]() -> std::optional<std::string> {
    if (!fs::exists(config_file)) return std::nullopt;
    return halvotest::read_file(config_file);
  };
  auto held_url = [&] {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.config.auth_user->avatar_url; });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clear_requests();
    main.set_notice_detail("");
    main.set_user_avatar(QImage());
    const std::optional<std::string> file_before = file_text();
    const std::optional<std::string> held_before = held_url();
    QSignalSpy busy(main.state().profile(), &ui::ProfileAreaState::avatar_uploading_changed);
    const fs::path file = dir.path() / "pick.png";
    if (c.action == Case::choose) {
      if (!c.file_bytes.empty()) halvotest::write_file(file, c.file_bytes);
      main.profile().state().raise_choose_avatar();
      pick(c.file_bytes.empty() ? fs::path() : file);
    } else {
      main.profile().state().raise_remove_avatar();
    }
    if (c.requested) {
      ASSERT_TRUE(wait_until([&] { return avatar_requests() == 1; }, 10000));
    }
    if (c.avatar_shown) {
      ASSERT_TRUE(wait_until([&] { return main.state().user_avatar().width() > 0; }, 10000));
    }
    // The change, its save, the picture's load and what they posted to the window have all
    // finished: what did not happen can be checked now.
    ASSERT_TRUE(halvotest::ui::wait_for_work(*runtime_));
    if (!c.avatar_shown) {
      EXPECT_TRUE(main.state().user_avatar().isNull());
    }
    if (!c.notice_detail.empty()) {
      EXPECT_EQ(main.state().notice_title().toStdString(), avatar::texts::notice_title);
      EXPECT_EQ(main.state().notice_message().toStdString(), avatar::texts::notice_message);
      EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::System));
      EXPECT_EQ(main.state().notice_icon().toStdString(), "!");
    }
    EXPECT_EQ(main.state().notice_detail().toStdString(), c.notice_detail);
    EXPECT_EQ(avatar_requests(), c.requested ? 1u : 0u);
    EXPECT_EQ(busy.count(), c.busy_seen ? 2 : 0);
    EXPECT_FALSE(main.profile().state().avatar_uploading());

    switch (c.saved) {
      case Saved::unchanged:
        EXPECT_EQ(file_text(), file_before);
        EXPECT_EQ(held_url(), held_before);
        break;
      case Saved::uploaded: {
        auto url = saved_avatar_url();
        ASSERT_TRUE(url && url->is_string());
        EXPECT_TRUE(url->get<std::string>().starts_with(server_->base_url() + "/api/avatars/"));
        EXPECT_EQ(held_url(), url->get<std::string>());
        break;
      }
      case Saved::cleared: {
        auto url = saved_avatar_url();
        EXPECT_TRUE(!url || url->is_null());
        EXPECT_EQ(held_url(), std::nullopt);
        break;
      }
    }
  }
}

// A chosen name that is no readable picture file is refused with its reason before anything is
// sent, and nothing is saved: one without a size (a folder, a FIFO, a device) with the size's
// sentence before the busy flag, one whose read fails with the reason, which names the file.
TEST_F(Avatar, AChosenNameThatIsNoReadableFileIsRefusedWithItsReason) {
  using halvotest::FileKind;
  const fs::path config_file = dir.path() / "config.json";
  for (const auto& kind : halvotest::file_kinds()) {
    // A link is followed (the user picked it) and a file of mode 0 is read by root: neither is
    // refused here. A file no process may read stands for the refusal.
    if (kind.kind == FileKind::link || kind.kind == FileKind::refused) continue;
    SCOPED_TRACE(kind.name);
    const bool sized = kind.kind == FileKind::io_error || kind.kind == FileKind::refused_to_all;
    const fs::path file = dir.path() / ("pick-" + std::to_string(static_cast<int>(kind.kind)));
    ASSERT_EQ(halvotest::plant(kind.kind, file, png_of_size(100)), "");
    server_->clear_requests();
    main.set_notice_detail("");
    QSignalSpy busy(main.state().profile(), &ui::ProfileAreaState::avatar_uploading_changed);
    const bool had_config = fs::exists(config_file);
    avatar::start_upload(ctx, *avatar::session_credentials(ctx.app_state), file);
    ASSERT_TRUE(wait_until([&] { return main.state().notice_detail() != ""; }, 10000));
    ASSERT_TRUE(halvotest::ui::wait_for_work(*runtime_));
    const std::string detail = main.state().notice_detail().toStdString();
    if (sized) {
      EXPECT_TRUE(detail.starts_with(avatar::texts::unreadable)) << detail;
      EXPECT_NE(detail.find(file.string()), std::string::npos) << detail;
    } else {
      EXPECT_EQ(detail, avatar::texts::too_large);
    }
    EXPECT_EQ(main.state().notice_title().toStdString(), avatar::texts::notice_title);
    EXPECT_EQ(avatar_requests(), 0u);
    EXPECT_EQ(busy.count(), sized ? 2 : 0);
    EXPECT_FALSE(main.profile().state().avatar_uploading());
    EXPECT_EQ(fs::exists(config_file), had_config);
  }
}

TEST_F(Avatar, NothingHappensSignedOutOrOffline) {
  for (bool offline : {false, true}) {
    ctx.app_state->with([&](hl::AppStateData& d) {
      if (offline)
        d.config.offline_mode = true;
      else
        d.config.auth_token.reset();
    });
    main.profile().state().raise_choose_avatar();
    main.profile().state().raise_remove_avatar();
    ASSERT_TRUE(halvotest::ui::wait_for_work(*runtime_));
    EXPECT_EQ(ui::pickers::current_dialog(), nullptr);
    EXPECT_EQ(avatar_requests(), 0u);
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.config.offline_mode = false;
      d.config.auth_token = token;
    });
  }
}

TEST_F(Avatar, AFailedSaveIsShownNotHiddenAndTheWindowKeepsTheNewAvatar) {
  halvotest::write_file(dir.path() / "blocked", "a file where the folder should be");
  ctx.app_state->with([&](hl::AppStateData& d) {
    d.config.own_save_path = dir.path() / "blocked" / "config.json";
  });
  halvotest::write_file(dir.path() / "a.png", png_of_size(4096));
  avatar::start_upload(ctx, *avatar::session_credentials(ctx.app_state), dir.path() / "a.png");
  ASSERT_TRUE(wait_until([&] { return main.state().notice_detail() != ""; }, 10000));
  EXPECT_EQ(main.state().notice_title().toStdString(), avatar::texts::save_failed_title);
  EXPECT_EQ(main.state().notice_message().toStdString(), avatar::texts::save_failed_message);
  EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::Error));
  EXPECT_EQ(main.state().notice_icon().toStdString(), "H");
  ASSERT_TRUE(wait_until([&] { return main.state().user_avatar().width() > 0; }, 10000));
  auto held =
      ctx.app_state->with([](hl::AppStateData& d) { return d.config.auth_user->avatar_url; });
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->starts_with(server_->base_url() + "/api/avatars/"));
}

}  // namespace
