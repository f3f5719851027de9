// The store's picture requests against the devserver's generated catalog over TLS: the store home
// asks each row only for the pictures its views show, a re-installed catalog keeps the pictures
// whose addresses did not change, and the game page asks for its game's full set. The devserver's
// request log is the record of what was asked for.
#include <QImage>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_wiring.h"
#include "context/app_state.h"
#include "core/auth/client.h"
#include "core/runtime.h"
#include "core/store/client.h"
#include "handlers/images/images.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/details.h"
#include "handlers/store/openers.h"
#include "handlers/store/rows.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/remote_picture.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace images = halvolauncher::handlers::images;
namespace store = halvolauncher::handlers::store;
using halvotest::ui::wait_until;
using hl::ui::StoreGameItem;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

constexpr int kGames = 40;  // five featured, four coming soon (every tenth game)

using Counts = std::map<std::string, int>;

class StorePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::DevServer(halvotest::DevServerOptions{
        .tls = true, .extra_args = {"--store-games", std::to_string(kGames)}});
    runtime_ = new hl::core::runtime::Runtime();
    pictures_ = std::make_shared<images::PicturesWork>();
    cache_ = new halvotest::TempDir();
    images::Settings settings = images::default_settings();
    settings.client.ca_file = server_->ca_file();
    settings.cache_dir = cache_->path();
    settings.trailer_still_url = server_->base_url();
    pictures_->install(*runtime_, settings);
  }
  static void TearDownTestSuite() {
    runtime_->shutdown(std::chrono::seconds(5));
    delete runtime_;
    pictures_.reset();
    delete server_;
    delete cache_;
  }

  void SetUp() override {
    store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
    ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
    ctx.main_window = main.as_weak();
    auto services = std::make_shared<hl::Services>();
    services->pictures = pictures_;
    ctx.services = services;
    store::register_callbacks(main.store(), ctx);
    server_->clear_requests();
  }

  std::vector<hl::core::store::StoreGame> catalog() {
    auto games = hl::core::store::fetch_catalog(hl::core::auth::AuthClient(
        server_->base_url(), hl::core::auth::ClientSettings{.ca_file = server_->ca_file()}));
    EXPECT_TRUE(games) << games.error().chain();
    return games ? *games : std::vector<hl::core::store::StoreGame>{};
  }
  static std::vector<StoreGameItem> rows_of(const std::vector<hl::core::store::StoreGame>& games) {
    std::vector<StoreGameItem> rows;
    for (const auto& g : games) rows.push_back(store::build_game_page_view(g, {}));
    return rows;
  }

  // Picture requests so far by kind ("banner", "thumbnail", ..., "trailer").
  static Counts picture_requests(const std::string& game = "") {
    Counts counts;
    for (const auto& r : server_->requests()) {
      const std::string path = r.at("path");
      if (path.starts_with("/vi/")) {
        if (!game.empty()) continue;
        ++counts["trailer"];
      } else if (path.starts_with("/generated/")) {
        const auto name = path.substr(std::string("/generated/").size());
        if (!game.empty() && !name.starts_with(game + "-")) continue;
        const auto dash = name.rfind('-');
        ++counts[name.substr(dash + 1, name.size() - dash - 5)];
      }
    }
    return counts;
  }

  const hl::ui::RowModel<StoreGameItem>& games() const {
    return *dynamic_cast<hl::ui::RowModel<StoreGameItem>*>(main.store().get_store_games());
  }
  // Every row holds its thumbnail, the coming-soon rows their cover, the featured their logo.
  bool home_pictures_arrived() const {
    for (const auto& row : games().rows()) {
      if (row.thumbnail_image.isNull()) return false;
      if (row.coming_soon && row.cover_image.isNull()) return false;
      if (row.is_featured && (row.logo_image.isNull() || row.screenshot_4_image.isNull() ||
                              row.trailer_image.isNull() || row.banner_image.isNull()))
        return false;
    }
    return true;
  }
  // Loads one more picture and waits for it: the loader starts loads in request order, so every
  // load asked for before it has started by then.
  static void drain(const std::string& name) {
    bool done = false;
    ASSERT_TRUE(pictures_->load(server_->base_url() + "/generated/" + name, 64,
                                [&done](const QImage&) { done = true; }));
    ASSERT_TRUE(wait_until([&] { return done; }));
  }

  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  static inline halvotest::TempDir* cache_ = nullptr;
  static inline halvotest::DevServer* server_ = nullptr;
  static inline hl::core::runtime::Runtime* runtime_ = nullptr;
  static inline std::shared_ptr<images::PicturesWork> pictures_;
};

TEST_F(StorePictures, TheHomeAsksOnlyForWhatItsViewsShowAndAReinstallKeepsThem) {
  const auto games_list = catalog();
  ASSERT_EQ(games_list.size(), static_cast<std::size_t>(kGames));
  store::install_catalog(main.store(), ctx, rows_of(games_list));
  ASSERT_TRUE(wait_until([&] { return home_pictures_arrived(); }, 20000));
  drain("drain1-icon.png");
  const Counts home{{"thumbnail", kGames}, {"cover", kGames / 10},
                    {"banner", 5},         {"logo", 5},
                    {"trailer", 5},        {"screenshot1", 5},
                    {"screenshot2", 5},    {"screenshot3", 5},
                    {"screenshot4", 5},    {"icon", 1}};  // the drain picture
  EXPECT_EQ(picture_requests(), home);
  for (const auto& row : games().rows()) {
    SCOPED_TRACE(row.id);
    EXPECT_TRUE(row.icon_image.isNull());
    EXPECT_EQ(row.banner_image.isNull(), !row.is_featured);
    EXPECT_EQ(row.cover_image.isNull(), !row.coming_soon);
    EXPECT_LE(row.thumbnail_image.width(), 460);
  }
  // Each picture is decoded to cover the largest home frame that shows it from the row (pixel
  // ratio 1 offscreen): the generated sources are 460 x 215 thumbnails, 600 x 900 covers,
  // 1280 x 720 banners and screenshots, 900 x 300 logos and 480 x 360 trailer stills.
  struct Decoded {
    std::size_t row;
    QImage StoreGameItem::*field;
    QSize size;
  };
  const Decoded decoded[] = {
      {0, &StoreGameItem::thumbnail_image, {142, 66}},      // the all-games row, 116 x 66
      {9, &StoreGameItem::thumbnail_image, {142, 66}},      // a coming-soon row
      {9, &StoreGameItem::cover_image, {180, 270}},         // its poster card, 180 x 255
      {0, &StoreGameItem::banner_image, {765, 430}},        // the carousel media, 764 x 430
      {0, &StoreGameItem::logo_image, {382, 128}},          // the carousel logo, 382 x 90
      {0, &StoreGameItem::screenshot_4_image, {214, 121}},  // a screenshot cell, 214 x 120
      {0, &StoreGameItem::trailer_image, {214, 161}},
  };
  for (const auto& d : decoded) {
    SCOPED_TRACE(games().at(d.row).id);
    EXPECT_EQ((games().at(d.row).*d.field).size(), d.size);
  }

  // The same catalog again, with one thumbnail moved: only that picture is asked for, and the
  // rows never lose the others meanwhile.
  server_->clear_requests();
  auto rows = rows_of(catalog());
  server_->clear_requests();
  rows[11].thumbnail_url = server_->base_url() + "/generated/moved-thumbnail.png";
  store::install_catalog(main.store(), ctx, rows);
  for (std::size_t i = 0; i < games().size(); ++i) {
    if (i != 11) {
      EXPECT_FALSE(games().at(i).thumbnail_image.isNull()) << games().at(i).id;
    }
  }
  EXPECT_TRUE(games().at(0).screenshot_2_image.width() > 0);
  ASSERT_TRUE(wait_until([&] { return !games().at(11).thumbnail_image.isNull(); }));
  drain("drain2-icon.png");
  EXPECT_EQ(picture_requests(), (Counts{{"thumbnail", 1}, {"icon", 1}}));
  bool moved = false;
  for (const auto& r : server_->requests())
    moved = moved || r.at("path") == "/generated/moved-thumbnail.png";
  EXPECT_TRUE(moved);
}

// The rows let go of the pictures the memory table drops; the carousel moving to a game whose
// row let go of its pictures shows them again, decoded from the disk cache without a download.
TEST_F(StorePictures, TheCarouselShowsPicturesItsRowLetGoOfAgain) {
  store::install_catalog(main.store(), ctx, rows_of(catalog()));
  ASSERT_TRUE(wait_until([&] { return home_pictures_arrived(); }, 20000));
  auto& cache = pictures_->memory_cache();
  const auto limit = cache.limit();
  cache.set_limit(0);
  cache.set_limit(limit);
  ASSERT_TRUE(games().at(0).banner_image.isNull());
  server_->clear_requests();
  ASSERT_GE(main.store().get_featured_count(), 2);
  main.store().state().raise_featured_next();
  const auto featured = [&](const char* field) {
    return main.store().state().featured_game().value(field).value<QImage>();
  };
  ASSERT_TRUE(wait_until([&] {
    return !featured("banner_image").isNull() && !featured("logo_image").isNull() &&
           !featured("screenshot_4_image").isNull();
  }));
  EXPECT_EQ(featured("banner_image").size(), QSize(765, 430));
  const std::string id = main.store().state().featured_game().value("id").toString().toStdString();
  EXPECT_EQ(picture_requests(), Counts{});
  EXPECT_EQ(picture_requests(id), Counts{});
}

TEST_F(StorePictures, TheGamePageAsksForItsGamesFullSet) {
  const auto games_list = catalog();
  store::install_catalog(main.store(), ctx, rows_of(games_list));
  ASSERT_TRUE(wait_until([&] { return home_pictures_arrived(); }, 20000));
  drain("drain3-icon.png");
  server_->clear_requests();

  const auto& game = games_list.at(6);  // gen-00007: neither featured nor coming soon
  ASSERT_EQ(game.id, "gen-00007");
  main.store().set_store_game_id(game.id);
  store::apply_store_game(main.store(), ctx, game, {});
  const auto full = [&] {
    const auto record = main.store().state().store_game();
    for (const char* role : {"banner_image", "thumbnail_image", "cover_image", "logo_image",
                             "icon_image", "trailer_image", "screenshot_1_image",
                             "screenshot_2_image", "screenshot_3_image", "screenshot_4_image"}) {
      if (record.value(role).value<QImage>().isNull()) return false;
    }
    return true;
  };
  ASSERT_TRUE(wait_until(full));
  drain("drain4-icon.png");
  // Everything of this game is asked for once; the thumbnail only when the memory cache no
  // longer held it from the home.
  Counts asked = picture_requests("gen-00007");
  EXPECT_LE(asked["thumbnail"], 1);
  asked.erase("thumbnail");
  EXPECT_EQ(asked, (Counts{{"banner", 1},
                           {"cover", 1},
                           {"logo", 1},
                           {"icon", 1},
                           {"screenshot1", 1},
                           {"screenshot2", 1},
                           {"screenshot3", 1},
                           {"screenshot4", 1}}));
  int trailer = 0;
  for (const auto& r : server_->requests()) {
    const std::string path = r.at("path");
    if (path == "/vi/g0000000007/hqdefault.jpg") ++trailer;
    EXPECT_FALSE(path.starts_with("/generated/gen-") && !path.starts_with("/generated/gen-00007-"))
        << path;
  }
  EXPECT_EQ(trailer, 1);
  const auto& row = games().at(6);
  EXPECT_FALSE(row.banner_image.isNull());
  EXPECT_FALSE(row.screenshot_1_image.isNull());

  // The page's full copies go into the rows too; a small copy arriving later (the home's) changes
  // neither.
  EXPECT_EQ(main.store().state().store_game().value("screenshot_1_image").value<QImage>().width(),
            1280);
  EXPECT_EQ(games().at(6).thumbnail_image.width(), 460);
  QImage small(142, 66, QImage::Format_RGBA8888);
  small.fill(Qt::red);
  pictures_->apply_store_picture(main.as_weak(), game.id, store::StorePicture::thumbnail, small);
  pictures_->apply_store_picture(main.as_weak(), game.id, store::StorePicture::screenshot_1, small);
  EXPECT_EQ(games().at(6).thumbnail_image.width(), 460);
  EXPECT_EQ(main.store().state().store_game().value("thumbnail_image").value<QImage>().width(),
            460);
  EXPECT_EQ(main.store().state().store_game().value("screenshot_1_image").value<QImage>().width(),
            1280);
}

TEST_F(StorePictures, AViewsOwnPictureCoversItsFrameAndIsHeldWhileWanted) {
  hl::ui::RemotePicture picture;
  int changes = 0;
  QObject::connect(&picture, &hl::ui::RemotePicture::image_changed, [&] { ++changes; });
  const QString thumbnail =
      QString::fromStdString(server_->base_url() + "/generated/gen-00002-thumbnail.png");
  const QString banner =
      QString::fromStdString(server_->base_url() + "/generated/gen-00002-banner.png");

  // A release card at the widest band (400 x 230): the 460 x 215 thumbnail is kept whole.
  picture.set_url(thumbnail);
  picture.set_box_width(400);
  picture.set_box_height(400.0 * 353 / 616);
  ASSERT_TRUE(wait_until([&] { return picture.ready(); }));
  EXPECT_EQ(picture.image().size(), QSize(460, 215));

  // A narrower frame keeps the shown picture until its own arrives.
  picture.set_box_width(200);
  picture.set_box_height(100);
  ASSERT_TRUE(wait_until([&] { return picture.image().size() == QSize(214, 100); }));
  EXPECT_EQ(changes, 2);

  // Another address drops the old picture; inactive and empty hold nothing.
  picture.set_url(banner);
  ASSERT_TRUE(wait_until([&] { return picture.image().size() == QSize(200, 113); }));
  picture.set_active(false);
  ASSERT_TRUE(wait_until([&] { return !picture.ready(); }));
  picture.set_active(true);
  ASSERT_TRUE(wait_until([&] { return picture.ready(); }));
  picture.set_url("");
  ASSERT_TRUE(wait_until([&] { return !picture.ready(); }));
  // A refused address (plain http off loopback) never loads.
  picture.set_url("http://example.com/a.png");
  drain("drain5-icon.png");
  EXPECT_FALSE(picture.ready());
}

TEST_F(StorePictures, TheReleaseCardShowsItsOwnSharpCopyOverTheRowsSmallOne) {
  const auto games_list = catalog();
  auto row = rows_of(games_list).at(1);  // gen-00002: released
  QImage small(142, 66, QImage::Format_RGBA8888);
  small.fill(Qt::blue);
  row.thumbnail_image = small;
  // The card takes the row's roles it shows.
  const QVariantMap roles = hl::ui::row_map(row);
  QVariantMap card_roles;
  for (const char* role : {"title", "genres_text", "thumbnail_url", "banner_url", "thumbnail_image",
                           "banner_image", "supports_windows", "supports_linux", "coming_soon",
                           "discount_percent", "price_cents", "price_text", "original_price_text"})
    card_roles[role] = roles.value(role);
  halvotest::ui::ComponentHost host(QStringLiteral("pages/store/shelves/StoreReleaseCard.qml"),
                                    card_roles, {400, 321.2});
  ASSERT_NE(host.root(), nullptr);
  auto* image = host.item("cover_box_image");
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(wait_until([&] { return image->property("source_width").toInt() == 460; }));
  EXPECT_EQ(image->property("source_height").toInt(), 215);
}

}  // namespace
