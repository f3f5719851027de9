// The image loaders against the real devserver over TLS: pictures served from its image folder,
// counted in its request log, decoded at the loaders' widths and put where they belong.
#include "handlers/images/images.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/media/remote_image.h"
#include "core/runtime.h"
#include "pictures/decode.h"
#include "pictures/png_files.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/library_game_item.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/store_area.h"

namespace fs = std::filesystem;
namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace images = halvolauncher::handlers::images;
namespace store = halvolauncher::handlers::store;
namespace core_image = halvolauncher::core::media::remote_image;
using halvotest::ui::wait_until;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

void write_png(const fs::path& file, int w, int h, QColor colour = Qt::blue) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "png"));
}

const QColor kHugeColour(30, 160, 90);

class Images : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new halvotest::TempDir();
    fs::copy(halvotest::demo_data_dir(), data_->path(), fs::copy_options::recursive);
    const auto dir = data_->path() / "images";
    fs::create_directories(dir / "vi");
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "art", "art2", "late"})
      write_png(dir / (std::string(name) + ".png"), 2000, 1000);
    for (int i = 0; i < 12; ++i) write_png(dir / ("s" + std::to_string(i) + ".png"), 700, 350);
    for (int i = 0; i < 6; ++i) {
      write_png(dir / ("m" + std::to_string(i) + ".png"), 700, 350);
      write_png(dir / ("v" + std::to_string(i) + ".png"), 700, 350);
    }
    write_png(dir / "tall.png", 500, 1500);
    // Refused for their size: a download above the cap, a picture wider than the decoder takes.
    halvotest::write_file(
        dir / "oversize.png",
        halvotest::png::flat_png(16, 16, kHugeColour) +
            std::string(halvolauncher::core::media::remote_image::kMaxDownloadBytes, '\0'));
    halvotest::write_file(dir / "wide.png", halvotest::png::flat_png(8193, 10, kHugeColour));
    // Valid pictures far above what any view draws, each about 1 MiB of file.
    halvotest::write_file(dir / "huge.png", halvotest::png::flat_png(8000, 8000, kHugeColour));
    halvotest::write_file(data_->path() / "avatars" / "huge.png",
                          halvotest::png::flat_png(8000, 8000, kHugeColour));
    halvotest::write_file(dir / "huge_interlaced.png",
                          halvotest::png::flat_png(6000, 6000, kHugeColour, true));
    write_png(dir / "vi" / "abcdefghijk.jpg", 1280, 720);  // PNG bytes: the format is the content's
    server_ = new halvotest::DevServer(
        halvotest::DevServerOptions{.data_dir = data_->path(), .tls = true, .extra_args = {}});
    runtime_ = new hl::core::runtime::Runtime();
    pictures_ = new images::PicturesWork();
    cache_ = new halvotest::TempDir();
    images::Settings settings = images::default_settings();
    settings.client.ca_file = server_->ca_file();
    settings.cache_dir = cache_->path();
    settings.trailer_still_url = server_->base_url();
    pictures_->install(*runtime_, settings);
    pictures_->set_api_base(server_->base_url() + "//");
  }
  static void TearDownTestSuite() {
    runtime_->shutdown(std::chrono::seconds(5));
    delete runtime_;
    delete pictures_;
    delete server_;
    delete cache_;
    delete data_;
  }
  void SetUp() override { server_->clear_faults(); }

  static std::string url(const std::string& name) {
    return server_->base_url() + "/images/" + name;
  }
  static std::size_t requests_for(const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : server_->requests())
      if (r.at("path") == path) ++n;
    return n;
  }
  static bool cached(std::uint32_t width, const std::string& u) {
    return pictures_->memory_cache().find(images::cache_key(width, u)).has_value();
  }
  static bool settled(std::uint32_t width, const std::string& u) {
    return !pictures_->memory_cache().is_pending(images::cache_key(width, u));
  }

  static inline halvotest::TempDir* data_ = nullptr;
  static inline halvotest::TempDir* cache_ = nullptr;
  static inline halvotest::DevServer* server_ = nullptr;
  static inline hl::core::runtime::Runtime* runtime_ = nullptr;
  static inline images::PicturesWork* pictures_ = nullptr;
};

TEST_F(Images, ApiBaseIsSetOnceWithoutTrailingSlashes) {
  EXPECT_EQ(pictures_->api_base(), server_->base_url());
  pictures_->set_api_base("https://other.example");
  EXPECT_EQ(pictures_->api_base(), server_->base_url());
}

TEST_F(Images, BackendAvatarAddresses) {
  const struct {
    const char* base;
    const char* url;
    bool backend;
  } cases[] = {
      {"https://api.example/", "https://api.example/api/avatars/a.png", true},
      {"https://api.example///", "https://api.example/api/avatars/a.png", true},
      {"https://api.example", "https://api.example/API/avatars/a.png", false},
      {"https://api.example", "https://api.example/api/avatarsa.png", false},
      {"https://api.example", "https://api.example.evil/api/avatars/a.png", false},
      {"https://api.example", "https://cdn.example/api/avatars/a.png", false},
      {"http://api.example", "http://api.example/api/avatars/a.png", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/avatars/a.png", true},
      {"http://localhost:8080/", "http://localhost:8080/api/avatars/a.png", true},
      {"https:/", "https://api/avatars/a.png", false},
      {"", "/api/avatars/a.png", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(images::is_backend_avatar_url(c.base, c.url), c.backend) << c.base << " " << c.url;
}

TEST_F(Images, OneDownloadPerKeyFilledInTheOrderAsked) {
  const auto u = url("a.png");
  std::vector<std::string> filled;
  ASSERT_TRUE(pictures_->load(
      u, 256, [&](const QImage& i) { filled.push_back("first " + std::to_string(i.width())); }));
  ASSERT_TRUE(pictures_->load(
      u, 256, [&](const QImage& i) { filled.push_back("second " + std::to_string(i.width())); }));
  ASSERT_TRUE(wait_until([&] { return filled.size() == 2; }, 20000));
  EXPECT_EQ(filled, (std::vector<std::string>{"first 256", "second 256"}));
  EXPECT_EQ(requests_for("/images/a.png"), 1u);

  // A cached key is shown at once, without a request.
  bool shown = false;
  pictures_->load(u, 256, [&](const QImage&) { shown = true; });
  EXPECT_TRUE(shown);
  EXPECT_EQ(requests_for("/images/a.png"), 1u);
}

TEST_F(Images, TwoWidthsTwoDownloadsAndAFreshDiskHitMakesNone) {
  const auto u = url("b.png");
  // Both loads are in flight before either answer arrives.
  server_->add_fault({{"path", "/images/b.png"}, {"latency_ms", 300}, {"times", 2}});
  std::vector<int> widths;
  pictures_->load(u, 256, [&](const QImage& i) { widths.push_back(i.width()); });
  pictures_->load(u, 1280, [&](const QImage& i) { widths.push_back(i.width()); });
  ASSERT_TRUE(wait_until([&] { return widths.size() == 2; }, 20000));
  EXPECT_EQ(requests_for("/images/b.png"), 2u);
  // Both downloads stored one whole, decodable file.
  auto file = core_image::cache_file_path(cache_->path(), u);
  QImage stored;
  ASSERT_TRUE(stored.load(QString::fromStdString(file.string())));
  EXPECT_EQ(stored.size(), QSize(2000, 1000));

  // A third width finds the file in the disk cache.
  int third = 0;
  pictures_->load(u, 640, [&](const QImage& i) { third = i.width(); });
  ASSERT_TRUE(wait_until([&] { return third != 0; }, 20000));
  EXPECT_EQ(third, 640);
  EXPECT_EQ(requests_for("/images/b.png"), 2u);
}

TEST_F(Images, FailedLoadShowsNothingAndTheNextRequestTriesAgain) {
  halvotest::ScopedEnv level("SPDLOG_LEVEL", "debug");
  halvotest::LogCapture log;
  const auto u = url("c.png");
  server_->add_fault({{"path", "/images/c.png"}, {"status", 503}, {"times", 1}});
  bool filled = false;
  pictures_->load(u, 256, [&](const QImage&) { filled = true; });
  ASSERT_TRUE(wait_until([&] { return settled(256, u); }, 20000));
  EXPECT_FALSE(filled);
  EXPECT_FALSE(cached(256, u));

  pictures_->load(u, 256, [&](const QImage&) { filled = true; });
  ASSERT_TRUE(wait_until([&] { return filled; }, 20000));
  EXPECT_EQ(requests_for("/images/c.png"), 2u);

  // Undecodable bytes and a refused address.
  server_->add_fault(
      {{"path", "/images/d.png"}, {"body_hex", "00112233"}, {"content_type", "image/png"}});
  pictures_->load(url("d.png"), 256, [&](const QImage&) { ADD_FAILURE() << "decoded garbage"; });
  ASSERT_TRUE(wait_until([&] { return settled(256, url("d.png")); }, 20000));
  // The load logged before it handed back; the capture ends with this first read.
  const std::string logged = log.text();
  EXPECT_NE(logged.find("Image not loaded: HTTP 503 Service Unavailable url=\"" + u),
            std::string::npos);
  EXPECT_NE(logged.find("Image not loaded: imagem inválida: formato de imagem desconhecido"),
            std::string::npos);
  EXPECT_FALSE(pictures_->load("http://example.com/x.png", 256, [](const QImage&) {}));
}

// A picture refused for its size is fetched once a run: each later view of it loads nothing (of
// the address for a download above the cap, at any width; of the key for a decode above the
// limits), while a failure that may pass (above) is tried again.
TEST_F(Images, APictureRefusedForItsSizeIsFetchedOnceARun) {
  const struct {
    const char* name;
    std::string file;
  } cases[] = {{"a download above the cap", "oversize.png"}, {"wider than decoded", "wide.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = url(c.file);
    int started = 0;
    for (int view = 0; view < 5; ++view) {
      if (!pictures_->load(u, 640, [](const QImage&) { ADD_FAILURE() << "shown"; })) continue;
      ++started;
      ASSERT_TRUE(wait_until([&] { return settled(640, u); }, 20000));
    }
    EXPECT_EQ(started, 1);
    EXPECT_EQ(requests_for("/images/" + c.file), 1u);
  }
  // The download's refusal holds for the address at another width too.
  EXPECT_FALSE(pictures_->load(url("oversize.png"), 256, [](const QImage&) {}));
  EXPECT_EQ(requests_for("/images/oversize.png"), 1u);
}

TEST_F(Images, AvatarsOnlyFromTheBackendAndLateProfileAvatarsDropped) {
  auto main = ui::MainWindow::create_without_ui();
  const std::string alice = server_->base_url() + "/api/avatars/alice.png";
  pictures_->load_avatar_image(alice, main.as_weak());
  ASSERT_TRUE(wait_until([&] { return main.state().user_avatar().width() > 0; }, 20000));
  EXPECT_LE(main.state().user_avatar().width(), 256);

  // Outside the backend's avatar path: nothing is loaded and nothing is cleared.
  const auto before = requests_for("/images/e.png");
  pictures_->load_avatar_image(url("e.png"), main.as_weak());
  pictures_->load_profile_avatar(url("e.png"), "u1", main.as_weak());
  EXPECT_FALSE(pictures_->memory_cache().is_pending(images::cache_key(256, url("e.png"))));
  EXPECT_EQ(requests_for("/images/e.png"), before);
  EXPECT_GT(main.state().user_avatar().width(), 0);

  // The profile page moves on before the avatar arrives.
  const std::string bruno = server_->base_url() + "/api/avatars/bruno.png";
  server_->add_fault({{"path", "/api/avatars/bruno.png"}, {"latency_ms", 300}, {"times", 1}});
  main.profile().set_profile_user_id("bruno-id");
  pictures_->load_profile_avatar(bruno, "bruno-id", main.as_weak());
  main.profile().set_profile_user_id("carla-id");
  ASSERT_TRUE(wait_until([&] { return cached(256, bruno); }, 20000));
  EXPECT_TRUE(main.profile().state().profile_avatar().isNull());
  // Shown for the profile that asked.
  main.profile().set_profile_user_id("bruno-id");
  pictures_->load_profile_avatar(bruno, "bruno-id", main.as_weak());
  EXPECT_GT(main.profile().state().profile_avatar().width(), 0);
}

ui::StoreGameItem store_item(std::string id) {
  ui::StoreGameItem item;
  item.id = std::move(id);
  return item;
}

TEST_F(Images, StorePicturesGoToEveryRowOfTheGameAndFollowTheFallbacks) {
  auto main = ui::MainWindow::create_without_ui();
  auto g1 = store_item("g1");
  g1.developer = "Estúdio Um";
  g1.banner_url = "";  // the banner falls back to the thumbnail
  g1.thumbnail_url = url("s0.png");
  g1.cover_url = url("s1.png");
  g1.logo_url = url("s2.png");
  g1.icon_url = url("s3.png");
  g1.trailer_youtube_id = "abcdefghijk";
  g1.screenshot_1 = url("s4.png");
  g1.screenshot_3 = url("s5.png");
  auto g2 = store_item("g2");
  g2.banner_url = url("s6.png");  // the thumbnail falls back to the banner
  g2.hero_url = "";
  auto other = store_item("g3");

  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  store->set_rows({g1, other, g2, g1});  // g1 listed twice
  main.store().set_store_games(store);
  main.store().set_featured_game(QVariantMap{{"id", "g1"}});
  main.store().set_store_game(QVariantMap{{"id", "g2"}});
  auto library = std::make_shared<ui::RowModel<ui::LibraryGameItem>>();
  library->set_rows({{"g1", "Um", "", {}, true, false}, {"g2", "Dois", "", {}, true, true}});
  main.library().set_library_games(library);
  main.library().set_selected_game_id("g2");

  pictures_->load_store_media(main.as_weak(), {g1, g2});
  auto done = [&] {
    const auto& a = store->at(0);
    const auto& d = store->at(3);
    return a.banner_image.width() > 0 && a.thumbnail_image.width() > 0 &&
           a.cover_image.width() > 0 && a.logo_image.width() > 0 && a.icon_image.width() > 0 &&
           a.trailer_image.width() > 0 && a.screenshot_1_image.width() > 0 &&
           a.screenshot_3_image.width() > 0 && d.screenshot_3_image.width() > 0 &&
           store->at(2).banner_image.width() > 0 && store->at(2).thumbnail_image.width() > 0 &&
           main.library().state().selected_game_banner().width() > 0;
  };
  ASSERT_TRUE(wait_until(done, 30000));

  const auto& row = store->at(0);
  EXPECT_EQ(row.banner_image.width(), 700);     // s0 at 1280: not enlarged
  EXPECT_EQ(row.thumbnail_image.width(), 640);  // s0 at 640
  EXPECT_EQ(row.cover_image.width(), 600);
  EXPECT_EQ(row.logo_image.width(), 700);
  EXPECT_EQ(row.icon_image.width(), 128);
  EXPECT_EQ(row.trailer_image.width(), 1280);
  EXPECT_TRUE(row.screenshot_2_image.isNull());
  EXPECT_TRUE(row.screenshot_4_image.isNull());
  EXPECT_EQ(store->at(3).icon_image.width(), 128);  // the second row of g1
  EXPECT_TRUE(store->at(1).banner_image.isNull());
  EXPECT_EQ(requests_for("/vi/abcdefghijk/hqdefault.jpg"), 1u);

  // The records of the game.
  EXPECT_EQ(main.store().state().featured_game().value("icon_image").value<QImage>().width(), 128);
  EXPECT_EQ(main.store().state().store_game().value("thumbnail_image").value<QImage>().width(),
            640);
  EXPECT_FALSE(main.store().state().store_game().contains("trailer_image"));  // g2 has no trailer

  // The library: the icon, else the thumbnail; the selected game's pictures and studio.
  ASSERT_TRUE(wait_until([&] { return library->at(1).image.width() > 0; }));
  EXPECT_EQ(library->at(0).image.width(), 128);
  EXPECT_EQ(library->at(1).image.width(), 640);
  EXPECT_EQ(main.library().state().selected_game_banner().width(), 700);  // the banner, no hero
  main.library().set_selected_game_id("g1");
  pictures_->load_model_images(main.as_weak());
  EXPECT_EQ(main.library().state().selected_game_studio(), "Estúdio Um");
  EXPECT_EQ(main.library().state().selected_game_logo().width(), 700);
  EXPECT_EQ(main.library().state().selected_game_cover().width(), 600);
  main.library().set_selected_game_id("unknown");
  pictures_->load_model_images(main.as_weak());
  EXPECT_TRUE(main.library().state().selected_game_banner().isNull());
  EXPECT_EQ(main.library().state().selected_game_studio(), "");
}

// After a selection only the selected game's pictures are loaded: its logo, cover and studio
// from its store row at once, its art from the server; the library rows are not walked (a row
// without its icon stays so, where the whole-library load fills it).
TEST_F(Images, ASelectionLoadsOnlyTheSelectedGamesPictures) {
  auto main = ui::MainWindow::create_without_ui();
  auto one = store_item("sel-one");
  one.developer = "Estúdio Um";
  one.hero_url = url("late.png");
  one.logo_image = QImage(300, 100, QImage::Format_ARGB32);
  one.cover_image = QImage(200, 300, QImage::Format_ARGB32);
  one.icon_image = QImage(64, 64, QImage::Format_ARGB32);
  auto two = store_item("sel-two");
  two.icon_image = QImage(32, 32, QImage::Format_ARGB32);
  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  store->set_rows({one, two});
  main.store().set_store_games(store);
  auto library = std::make_shared<ui::RowModel<ui::LibraryGameItem>>();
  library->set_rows(
      {{"sel-one", "Um", "", {}, true, false}, {"sel-two", "Dois", "", {}, true, true}});
  main.library().set_library_games(library);

  main.library().set_selected_game_id("sel-one");
  pictures_->load_selected_game_images(main.as_weak());
  EXPECT_EQ(main.library().state().selected_game_studio(), "Estúdio Um");
  EXPECT_EQ(main.library().state().selected_game_logo().width(), 300);
  EXPECT_EQ(main.library().state().selected_game_cover().width(), 200);
  ASSERT_TRUE(wait_until(
      [&] { return main.library().state().selected_game_banner().width() == 1920; }, 20000));
  EXPECT_TRUE(library->at(0).image.isNull());
  EXPECT_TRUE(library->at(1).image.isNull());

  // The whole-library load does fill the rows.
  pictures_->load_model_images(main.as_weak());
  EXPECT_EQ(library->at(0).image.width(), 64);
  EXPECT_EQ(library->at(1).image.width(), 32);

  // Another selection: that game's pictures replace the panel's; the rows keep their icons.
  main.library().set_selected_game_id("sel-two");
  pictures_->load_selected_game_images(main.as_weak());
  EXPECT_EQ(main.library().state().selected_game_studio(), "");
  EXPECT_TRUE(main.library().state().selected_game_logo().isNull());
  EXPECT_TRUE(main.library().state().selected_game_banner().isNull());
  EXPECT_EQ(library->at(0).image.width(), 64);
}

TEST_F(Images, StoreMediaOfChosenKindsOnly) {
  auto main = ui::MainWindow::create_without_ui();
  auto item = store_item("only");
  item.banner_url = url("f.png");
  item.thumbnail_url = url("s7.png");
  item.icon_url = url("s8.png");
  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  store->set_rows({item});
  main.store().set_store_games(store);
  const store::StorePicture kinds[] = {store::StorePicture::thumbnail};
  pictures_->load_store_media(main.as_weak(), {item}, kinds);
  ASSERT_TRUE(wait_until([&] { return store->at(0).thumbnail_image.width() > 0; }, 20000));
  ASSERT_TRUE(halvotest::ui::wait_for_work(*runtime_));
  EXPECT_TRUE(store->at(0).banner_image.isNull());
  EXPECT_TRUE(store->at(0).icon_image.isNull());
  EXPECT_EQ(requests_for("/images/f.png"), 0u);
}

TEST_F(Images, LateLibraryArtIsDroppedAndShownArtIsNotReloaded) {
  auto main = ui::MainWindow::create_without_ui();
  auto a = store_item("ga");
  a.hero_url = url("art.png");
  auto b = store_item("gb");
  b.hero_url = url("art2.png");
  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  store->set_rows({a, b});
  main.store().set_store_games(store);

  server_->add_fault({{"path", "/images/art.png"}, {"latency_ms", 300}, {"times", 1}});
  main.library().set_selected_game_id("ga");
  pictures_->load_model_images(main.as_weak());
  main.library().set_selected_game_id("gb");
  pictures_->load_model_images(main.as_weak());
  ASSERT_TRUE(wait_until(
      [&] { return cached(1920, url("art.png")) && cached(1920, url("art2.png")); }, 20000));
  ASSERT_TRUE(halvotest::ui::wait_for_work(*runtime_));
  // gb's art (2000 px decoded at 1920) is shown; ga's late art did not replace it.
  ASSERT_EQ(main.library().state().selected_game_banner().width(), 1920);
  const QImage shown = main.library().state().selected_game_banner();
  pictures_->load_model_images(main.as_weak());  // the same game again: the shown art stays
  EXPECT_EQ(main.library().state().selected_game_banner().cacheKey(), shown.cacheKey());
  EXPECT_EQ(requests_for("/images/art2.png"), 1u);
}

struct IconRow {
  std::string id;
  QImage image;
  bool operator==(const IconRow&) const = default;
};
constexpr auto row_fields(std::type_identity<IconRow>) {
  return std::tuple{ui::row_field("id", &IconRow::id), ui::row_field("image", &IconRow::image)};
}

TEST_F(Images, RowImagesGoToTheirRowWhileItExists) {
  auto model = std::make_shared<ui::RowModel<IconRow>>();
  model->set_rows({{"r0", {}}, {"r1", {}}, {"r2", {}}});
  server_->add_fault({{"path", "/images/h.png"}, {"latency_ms", 300}, {"times", 1}});
  images::load_row_image(*pictures_, url("g.png"), 128, model, 1, &IconRow::image);
  images::load_row_image(*pictures_, url("h.png"), 128, model, 2, &IconRow::image);
  model->set_rows({{"r0", {}}, {"r1", {}}});  // row 2 goes before its picture arrives
  ASSERT_TRUE(
      wait_until([&] { return settled(128, url("g.png")) && settled(128, url("h.png")); }, 20000));
  EXPECT_EQ(model->size(), 2u);
  EXPECT_EQ(model->at(1).image.width(), 128);
  EXPECT_TRUE(model->at(0).image.isNull());
}

TEST_F(Images, IconsFitTheirSquareAndOtherWidthsOnlyTheWidth) {
  struct Case {
    const char* name;
    std::uint32_t width;
    int out_w, out_h;
  };
  const Case cases[] = {
      {"tall.png", images::kIconWidth, 42, 128},
      {"a.png", images::kIconWidth, 128, 64},
      {"tall.png", images::kAvatarWidth, 256, 768},
  };
  for (const auto& c : cases) {
    auto model = std::make_shared<ui::RowModel<IconRow>>();
    model->set_rows({{"r0", {}}});
    images::load_row_image(*pictures_, url(c.name), c.width, model, 0, &IconRow::image);
    ASSERT_TRUE(wait_until([&] { return settled(c.width, url(c.name)); }, 20000)) << c.name;
    EXPECT_EQ(model->at(0).image.size(), QSize(c.out_w, c.out_h)) << c.name << " at " << c.width;
  }
}

TEST_F(Images, ManyLoadsAtOnceAllComplete) {
  // More loads than run at once: the rest wait their turn and still complete, in any order.
  std::vector<int> widths;
  int asked = 0;
  for (std::uint32_t width : {48u, 96u})
    for (int i = 0; i < 12; ++i, ++asked)
      pictures_->load(url("s" + std::to_string(i) + ".png"), width,
                      [&](const QImage& img) { widths.push_back(img.width()); });
  ASSERT_GT(asked, static_cast<int>(images::kMaxConcurrentLoads));
  ASSERT_TRUE(wait_until([&] { return static_cast<int>(widths.size()) == asked; }, 30000));
  EXPECT_EQ(std::count(widths.begin(), widths.end(), 48), 12);
  EXPECT_EQ(std::count(widths.begin(), widths.end(), 96), 12);
}

TEST_F(Images, MemoryTableStaysWithinItsBound) {
  auto& cache = pictures_->memory_cache();
  const auto old_limit = cache.limit();
  cache.set_limit(3 * 640 * 320 * 4);  // three 640 x 320 pictures
  std::vector<QImage> shown;
  for (int i = 6; i < 12; ++i)
    pictures_->load(url("s" + std::to_string(i) + ".png"), 640,
                    [&](const QImage& img) { shown.push_back(img); });
  ASSERT_TRUE(wait_until([&] { return shown.size() == 6; }, 30000));
  EXPECT_LE(cache.bytes(), cache.limit());
  EXPECT_LE(cache.size(), 3u);
  for (const auto& img : shown)
    EXPECT_EQ(img.width(), 640);  // pictures on screen keep their pixels
  cache.set_limit(old_limit);
}

// Store rows hold only what the bounded table holds: a picture the table drops is let go of by
// the rows too (without telling the views, which keep what they show), and a view reading that
// row again brings it back from the disk cache, with no new download. Fields the row never held
// load nothing; the library keeps its icon while the store row's comes back.
TEST_F(Images, StoreRowsLetGoOfDroppedPicturesAndShowThemAgainFromTheDiskCache) {
  using StoreModel = ui::RowModel<ui::StoreGameItem>;
  auto& cache = pictures_->memory_cache();
  const auto old_limit = cache.limit();
  const std::size_t picture_bytes = 640 * 320 * 4;
  cache.set_limit(3 * picture_bytes);
  auto main = ui::MainWindow::create_without_ui();
  std::vector<ui::StoreGameItem> items;
  for (int i = 0; i < 6; ++i) {
    auto item = store_item("mem" + std::to_string(i));
    item.thumbnail_url = url("m" + std::to_string(i) + ".png");
    item.cover_url = url("cover-m" + std::to_string(i) + ".png");
    items.push_back(item);
  }
  auto store = std::make_shared<StoreModel>();
  store->set_rows(items);
  main.store().set_store_games(store);
  auto library = std::make_shared<ui::RowModel<ui::LibraryGameItem>>();
  library->set_rows({{"mem0", "Zero", "", {}, true, false}});
  main.library().set_library_games(library);

  const store::StorePicture thumbnail[] = {store::StorePicture::thumbnail};
  pictures_->load_store_media(main.as_weak(), {items[0]}, thumbnail);
  ASSERT_TRUE(wait_until([&] { return library->at(0).image.width() == 640; }, 30000));
  pictures_->load_store_media(main.as_weak(), items, thumbnail);
  const auto all_requested = [&] {
    for (int i = 0; i < 6; ++i)
      if (requests_for("/images/m" + std::to_string(i) + ".png") != 1) return false;
    return cache.pending_count() == 0;
  };
  ASSERT_TRUE(wait_until(all_requested, 30000));

  std::size_t held = 0, held_bytes = 0;
  for (const auto& row : store->rows()) {
    if (row.thumbnail_image.isNull()) continue;
    ++held;
    held_bytes += static_cast<std::size_t>(row.thumbnail_image.sizeInBytes());
  }
  EXPECT_LE(cache.bytes(), cache.limit());
  EXPECT_EQ(held, 3u);
  EXPECT_LE(held_bytes, cache.limit());
  ASSERT_TRUE(store->at(0).thumbnail_image.isNull());  // the oldest went first

  // The library row keeps its icon; the store row's comes back for it.
  pictures_->load_model_images(main.as_weak());
  EXPECT_EQ(library->at(0).image.width(), 640);
  ASSERT_TRUE(wait_until([&] { return !store->at(0).thumbnail_image.isNull(); }, 30000));
  EXPECT_EQ(library->at(0).image.width(), 640);

  // A view reads a row that let go of its picture: it comes back decoded at its size, from disk.
  const int thumbnail_role = StoreModel::first_role + StoreModel::field_index("thumbnail_image");
  const int cover_role = StoreModel::first_role + StoreModel::field_index("cover_image");
  std::size_t released = 6;
  for (std::size_t i = 1; i < 6 && released == 6; ++i)
    if (store->at(i).thumbnail_image.isNull()) released = i;
  ASSERT_LT(released, 6u);
  const auto index = store->index(static_cast<int>(released));
  EXPECT_TRUE(store->data(index, thumbnail_role).value<QImage>().isNull());
  EXPECT_TRUE(store->data(index, cover_role).value<QImage>().isNull());
  ASSERT_TRUE(wait_until([&] { return !store->at(released).thumbnail_image.isNull(); }, 30000));
  EXPECT_EQ(store->at(released).thumbnail_image.width(), 640);
  EXPECT_EQ(requests_for("/images/m" + std::to_string(released) + ".png"), 1u);
  ASSERT_TRUE(wait_until([&] { return cache.pending_count() == 0; }, 30000));
  EXPECT_TRUE(store->at(released).cover_image.isNull());  // never held: not loaded
  EXPECT_EQ(requests_for("/images/cover-m" + std::to_string(released) + ".png"), 0u);
  EXPECT_LE(cache.bytes(), cache.limit());
  cache.set_limit(old_limit);
}

// A real list view over the store rows, one row tall: scrolling through a catalog whose pictures
// exceed the table's bound shows every row's picture in its delegate in turn, each from one
// download, while the rows never hold more than the table.
TEST_F(Images, AListViewScrolledOverReleasedRowsShowsTheirPicturesAgain) {
  using StoreModel = ui::RowModel<ui::StoreGameItem>;
  auto& cache = pictures_->memory_cache();
  const auto old_limit = cache.limit();
  cache.set_limit(2 * 640 * 320 * 4);
  auto main = ui::MainWindow::create_without_ui();
  std::vector<ui::StoreGameItem> items;
  for (int i = 0; i < 6; ++i) {
    auto item = store_item("view" + std::to_string(i));
    item.thumbnail_url = url("v" + std::to_string(i) + ".png");
    items.push_back(item);
  }
  auto store = std::make_shared<StoreModel>();
  store->set_rows(items);
  main.store().set_store_games(store);
  const store::StorePicture thumbnail[] = {store::StorePicture::thumbnail};
  pictures_->load_store_media(main.as_weak(), items, thumbnail);
  ASSERT_TRUE(wait_until(
      [&] {
        for (int i = 0; i < 6; ++i)
          if (requests_for("/images/v" + std::to_string(i) + ".png") != 1) return false;
        return cache.pending_count() == 0;
      },
      30000));
  const auto held = [&] {
    std::size_t n = 0;
    for (const auto& row : store->rows()) n += row.thumbnail_image.isNull() ? 0 : 1;
    return n;
  };
  ASSERT_EQ(held(), 2u);

  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(R"(
      import QtQuick
      ListView {
        width: 100; height: 20; cacheBuffer: 0
        delegate: Item { required property var thumbnail_image; width: 100; height: 20 }
      })",
                    QUrl());
  std::unique_ptr<QObject> view(component.createWithInitialProperties(
      {{"model", QVariant::fromValue<QObject*>(store.get())}}));
  ASSERT_TRUE(view) << component.errorString().toStdString();
  for (int i = 0; i < 6; ++i) {
    QMetaObject::invokeMethod(view.get(), "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1));
    // What the row's delegate shows: a delegate that already existed keeps its picture even when
    // the row has let go of it since.
    const auto shown = [&] {
      QQuickItem* delegate = nullptr;
      QMetaObject::invokeMethod(view.get(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate),
                                Q_ARG(int, i));
      return delegate ? delegate->property("thumbnail_image").value<QImage>() : QImage();
    };
    ASSERT_TRUE(wait_until([&] { return !shown().isNull(); }, 30000)) << i;
    EXPECT_EQ(shown().width(), 640);
    EXPECT_LE(held(), 2u) << i;
    EXPECT_LE(cache.bytes(), cache.limit());
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(requests_for("/images/v" + std::to_string(i) + ".png"), 1u);
  view.reset();
  cache.set_limit(old_limit);
}

}  // namespace

// A flood of valid 8,000 x 8,000 pictures from the backend: every one shows at the size its view
// draws, and the decodes in flight never hold more than their bound together.
TEST_F(Images, HugePicturesShowAtTheirDrawnSize) {
  namespace decode = halvolauncher::pictures;
  decode::reset_peak_decode_bytes();
  auto main = ui::MainWindow::create_without_ui();
  std::vector<ui::StoreGameItem> items;
  for (int i = 0; i < 36; ++i) {
    auto item = store_item("huge-" + std::to_string(i));
    item.thumbnail_url = url("huge.png?g=" + std::to_string(i));
    items.push_back(item);
  }
  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  store->set_rows(items);
  main.store().set_store_games(store);
  pictures_->load_store_home_media(main.as_weak(), items, {});
  pictures_->load_avatar_image(server_->base_url() + "/api/avatars/huge.png", main.as_weak());
  ASSERT_TRUE(wait_until(
      [&] {
        if (main.state().user_avatar().isNull()) return false;
        return std::all_of(store->rows().begin(), store->rows().end(),
                           [](const auto& row) { return !row.thumbnail_image.isNull(); });
      },
      60000));
  // A square picture covering the row's frame: its longer side, both ways.
  const auto box = store::home_picture_size(items[0], store::StorePicture::thumbnail, false,
                                            images::device_pixel_ratio());
  const int side = static_cast<int>(std::max(box.width, box.height));
  for (const auto& row : store->rows()) {
    EXPECT_EQ(row.thumbnail_image.size(), QSize(side, side)) << row.id;
    EXPECT_EQ(row.thumbnail_image.pixelColor(side / 2, side / 2), kHugeColour) << row.id;
  }
  EXPECT_EQ(main.state().user_avatar().size(), QSize(256, 256));
  EXPECT_EQ(main.state().user_avatar().pixelColor(128, 128), kHugeColour);
  // Read at their drawn size, 36 pictures at once hold far less than one whole picture.
  EXPECT_GT(decode::peak_decode_bytes_in_flight(), 0u);
  EXPECT_LT(decode::peak_decode_bytes_in_flight(), 8000ull * 8000 * 4);
  EXPECT_EQ(decode::decode_bytes_in_flight(), 0u);
}

// Pictures that must be read whole (interlaced) wait for memory: however many loads run, the
// decodes in flight hold at most their bound together, and every picture still arrives.
TEST_F(Images, DecodesInFlightStayWithinTheirMemoryBound) {
  namespace decode = halvolauncher::pictures;
  decode::reset_peak_decode_bytes();
  std::vector<QImage> shown;
  constexpr int kLoads = 5;
  for (int i = 0; i < kLoads; ++i)
    ASSERT_TRUE(pictures_->load(url("huge_interlaced.png?n=" + std::to_string(i)),
                                images::kBannerWidth,
                                [&](const QImage& image) { shown.push_back(image); }));
  ASSERT_TRUE(wait_until([&] { return shown.size() == kLoads; }, 120000));
  for (const auto& image : shown) {
    EXPECT_EQ(image.size(), QSize(1280, 1280));
    EXPECT_EQ(image.pixelColor(640, 640), kHugeColour);
  }
  EXPECT_GE(decode::peak_decode_bytes_in_flight(), 6000ull * 6000 * 4);
  EXPECT_LE(decode::peak_decode_bytes_in_flight(), decode::kInFlightDecodeBytes);
  EXPECT_EQ(decode::decode_bytes_in_flight(), 0u);
}
