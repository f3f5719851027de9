// The store game page offscreen in the real main window, fed with records built from real details
// documents: the layout numbers at two widths, the conditions of its optional blocks, texts and
// colours by state, the purchase panel's actions, the trailer overlay and the thumbnail strip,
// the requirements tabs and plain text, links and the reviews button opened through the real URL
// opener, accessibility, the stable description when pictures arrive, and screenshots.
#include <QDesktopServices>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "core/auth/client.h"
#include "core/runtime.h"
#include "core/store/client.h"
#include "core/store/records.h"
#include "handlers/images/images.h"
#include "handlers/store/details.h"
#include "handlers/store/purchases.h"
#include "handlers/store/rows.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "support/ui/url_recorder.h"
#include "ui/store_game_item.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace store = halvolauncher::handlers::store;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

// EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do not
// compile in a function that returns one. A details document that cannot be read therefore marks
// the test failed and yields an empty map, and the caller carries on with a record that has no
// fields.
QVariantMap record_from(const std::string& name) {
  std::ifstream in(std::filesystem::path(HALVO_SOURCE_DIR) / "tests/data/store" / name);
  std::stringstream text;
  text << in.rdbuf();
  auto game = hl::core::store::read_game(text.str());
  EXPECT_TRUE(game.has_value()) << name;
  if (!game) return {};
  return ui::row_map(store::build_game_page_view(*game, {}));
}

// A picture with a diagonal gradient, so screenshots show which picture is where.
QImage picture(QColor from, QColor to, int w = 640, int hgt = 360) {
  // The default of 640 x 360 is 16:9, the same shape as the media frame. The banner passes 616 x
  // 353 instead, the shape the capsule has in the layout test: 439.956 wide gives 439.956 * 353 /
  // 616 = 252.118 high.
  QImage image(w, hgt, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, hgt);
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  p.fillRect(image.rect(), g);
  return image;
}

// Takes the record by value and returns the changed copy, so a caller can keep the bare record and
// later set the version with pictures on the same open page. Each picture has its own pair of
// colours, which makes a swapped tile visible in a screenshot.
QVariantMap with_pictures(QVariantMap r) {
  r.insert("banner_image", picture("#1e3a8a", "#9333ea", 616, 353));
  r.insert("trailer_image", picture("#0f172a", "#2563eb"));
  r.insert("screenshot_1_image", picture("#064e3b", "#22c55e"));
  r.insert("screenshot_2_image", picture("#7c2d12", "#f59e0b"));
  r.insert("screenshot_3_image", picture("#831843", "#f472b6"));
  r.insert("screenshot_4_image", picture("#1f2937", "#9ca3af"));
  return r;
}

// Each test gets its own main window and its own recorder. Callbacks append to calls as
// "name:argument" strings, and opened addresses land in catcher, so a test checks what the page
// asked for by comparing strings. The window stays up for the whole test; show() rebuilds only the
// game page inside it.
class StoreGamePage : public ::testing::Test {
 protected:
  void SetUp() override {
    // QDesktopServices hands https addresses to the recorder's "open" slot instead of starting a
    // browser. The handler is registered for that one scheme, so an address with plain http would
    // not be recorded here.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    auto w = ui::MainWindow::create();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use win without
    // checking it again.
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
    ctx.main_window = win->as_weak();
    store::register_purchase_callbacks(win->store(), ctx);
    // The callback is stored inside the window it asks about, so it holds a weak handle rather
    // than a strong one that would tie the window to itself.
    const auto weak = win->as_weak();
    // Records the subpage as it is at the moment of the call, or -1 if the window is gone. That
    // lets a test tell whether the page had already switched back when the callback was raised:
    // "close_store_game:0" means it had.
    win->store().on_close_store_game([this, weak] {
      calls.push_back(
          "close_store_game:" +
          std::to_string(weak.upgrade() ? weak.upgrade()->store().state().store_subpage() : -1));
    });
    win->store().on_toggle_wishlist(
        [this](const std::string& id) { calls.push_back("wishlist:" + id); });
    win->store().on_open_checkout(
        [this](const std::string& id) { calls.push_back("checkout:" + id); });
    win->library().on_select_game(
        [this](const std::string& id) { calls.push_back("select:" + id); });
    // The page is recorded as its enum number, so the expected strings read like "navigate:1".
    win->on_navigate([this](ui::Page page) {
      calls.push_back("navigate:" + std::to_string(static_cast<int>(page)));
    });
    win->store().on_open_store_game_from_library([](const std::string&) {});
    resize(1600, 900);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer in the bottom right corner, so that no button starts a test in its hover
    // colour. The point has to lie inside the 1600 x 900 window set just above.
    h::hover_away(win->window(), {1590, 890});
    win->set_current_page(0);
    h::polish();
  }
  // The handler is registered process-wide, while catcher dies with this fixture. Without this
  // line the next https address opened would be sent to a destroyed object.
  void TearDown() override { QDesktopServices::unsetUrlHandler("https"); }

  // Opens the page afresh (from the top) on the record.
  void show(const QVariantMap& record, bool owned = false) {
    // Going back to subpage 0 and waiting until the body item is gone forces a new page to be
    // built. Setting a record on an open page would keep its scroll position and chosen
    // requirements tab from the step before.
    win->store().set_store_subpage(0);
    ASSERT_TRUE(h::wait_until([&] { return item("store_game_page_body") == nullptr; }));
    // The record, its id and the ownership flag are all in place before subpage 1 creates the
    // page, so it is built once from complete data. The id comes from the record itself, because
    // the page's buttons act only while the two agree.
    win->store().set_store_game(record);
    win->store().set_store_game_id(record.value("id").toString().toStdString());
    win->store().set_store_game_owned(owned);
    // The view index lives in the store's state and not in the page, so rebuilding the page does
    // not reset it. Without this a test would start on the screenshot the previous step had
    // selected.
    win->store().set_store_game_view_index(0);
    win->store().set_store_subpage(1);
    ASSERT_TRUE(h::wait_until([&] { return item("store_game_page_body") != nullptr; }));
    // The long lists of the lower row start at the page's first frame and are made over the
    // frames after it.
    ASSERT_TRUE(h::wait_until([&] { return !loading(item("store_game_page_body")); }));
    h::wait_for_animations();
  }
  // Walks the item tree and reports whether something in it is still being made. Status 2 is
  // Loader.Loading. An inactive loader has status 0 and would pass for finished, so an item whose
  // lists_started is still false counts as loading too; items without that property give an
  // invalid QVariant and are passed over.
  static bool loading(QQuickItem* node) {
    if (node->inherits("QQuickLoader") && node->property("status").toInt() == 2) return true;
    const QVariant started = node->property("lists_started");
    if (started.isValid() && !started.toBool()) return true;
    const auto children = node->childItems();
    return std::any_of(children.begin(), children.end(), [](QQuickItem* c) { return loading(c); });
  }
  // The wait matters because a resize reaches the window through events; measuring straight after
  // the call could still read the old layout.
  void resize(int w, int hgt) {
    win->window()->resize(w, hgt);
    h::wait_for_size(win->window(), QSize(w, hgt));
  }
  QQuickItem* item(const char* name) const {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // Present: the item exists and takes part in the layout.
  bool shown(const char* name) const {
    // isVisible() takes the parents into account, so an item inside a hidden block is not shown. A
    // Loader can be visible while it holds nothing, so for loaders there must also be a loaded
    // item.
    auto* i = item(name);
    return i && i->isVisible() &&
           (!i->inherits("QQuickLoader") || i->property("item").value<QObject*>());
  }
  // A missing item gives a marker text such as "<missing store_game_tags>" instead of a null
  // dereference, so the comparison fails with the item's name in the message.
  QString text(const char* name) const {
    auto* i = item(name);
    return i ? h::text_of(i) : QString("<missing %1>").arg(name);
  }
  // Scrolls the page so the item is in view.
  void scroll_to(QQuickItem* target) {
    // The position is taken relative to the scrolled content, so it does not depend on how far the
    // page is scrolled already. The target ends up 100 px below the top where the content allows
    // it: with y 1000, content 2000 high and a view of 850, the limit is 1150 and contentY becomes
    // 900. The inner max keeps the upper bound from going below 0 when the content is shorter than
    // the view, as std::clamp requires.
    auto* flick = item("store_game_scroll");
    const double y =
        target->mapToItem(flick->property("contentItem").value<QQuickItem*>(), {0, 0}).y();
    const double max_y = flick->property("contentHeight").toDouble() - flick->height();
    flick->setProperty("contentY", std::clamp(y - 100, 0.0, std::max(0.0, max_y)));
    h::wait_for_animations();
  }
  // Waits, since the address may arrive some event loop turns after the click, and compares the
  // whole address. The list is not cleared here, so an address opened earlier in the same test
  // also counts; a test that opens the same one twice must clear catcher.urls in between.
  bool opened(const std::string& url) {
    return h::wait_until([&] {
      return std::find(catcher.urls.begin(), catcher.urls.end(), url) != catcher.urls.end();
    });
  }

  halvotest::ui::UrlRecorder catcher;
  // Optional because the window is created in SetUp, where creation can fail, and not when the
  // fixture is constructed.
  std::optional<ui::MainWindow> win;
  // Passed to register_purchase_callbacks. The tests that change the configuration behind
  // app_state call that function again afterwards.
  hl::HandlerContext ctx;
  std::vector<std::string> calls;
};

TEST_F(StoreGamePage, LayoutNumbersAtTwoWidths) {
  show(record_from("game_page_full.json"));
  // How the numbers come about: at 1600 the content is 1600 - 2 * 184 = 1232 wide, and less the 20
  // px gap 1212 remain. The main column takes 0.637 of that, 772.044, and the side column the
  // other 439.956. The media height is 772.044 * 9 / 16 = 434.27475. At 1000 the margins shrink to
  // 24, which leaves 952 - 20 = 932 to share, and 932 * 0.637 = 593.684.
  struct Case {
    int width;
    double side, main, side_col, media_h, capsule_h;
  } cases[] = {{1600, 184, 772.044, 439.956, 434.27475, 252.118},
               {1000, 24, 593.684, 338.316, 333.94725, 193.874}};
  for (const auto& c : cases) {
    // The page stays open while the window changes size, so this also checks that the layout
    // follows a live resize and is not fixed when the page is built.
    resize(c.width, 900);
    SCOPED_TRACE(c.width);
    // Read again for each width: these are plain rectangles copied out of the scene, and they do
    // not follow the items after a resize.
    const QRectF page = h::scene_rect(item("store_game_page_body"));
    const QRectF frame = h::scene_rect(item("store_game_media_frame"));
    const QRectF capsule = h::scene_rect(item("store_game_capsule"));
    const QRectF summary = h::scene_rect(item("store_game_summary"));
    const QRectF header = h::scene_rect(item("store_game_header"));
    EXPECT_NEAR(frame.x() - page.x(), c.side, 0.01);
    EXPECT_NEAR(frame.width(), c.main, 0.01);
    EXPECT_NEAR(frame.height(), c.media_h, 0.01);
    EXPECT_NEAR(capsule.width(), c.side_col, 0.01);
    EXPECT_NEAR(capsule.height(), c.capsule_h, 0.01);
    EXPECT_NEAR(summary.x() - frame.x(), c.main + 20, 0.01);
    EXPECT_NEAR(header.y() - page.y(), 18, 0.01);
    EXPECT_NEAR(header.width(), c.width - 2 * c.side, 0.01);
    // The media column: frame, 8 px, the 64 px strip.
    const QRectF strip = h::scene_rect(item("store_game_thumbnails"));
    EXPECT_NEAR(strip.y() - frame.bottom(), 8, 0.01);
    EXPECT_DOUBLE_EQ(strip.height(), 64);
    // The media row starts 18 below the header; the purchase bar is 76 high, 18 below the row.
    const QRectF row = h::scene_rect(item("store_game_media_row"));
    const QRectF bar = h::scene_rect(item("store_game_purchase_bar"));
    EXPECT_NEAR(row.y() - header.bottom(), 18, 0.01);
    // The taller column decides the row's height. The 72 is the 8 px gap plus the 64 px strip, so
    // at 1600 the media column is 434.27475 + 72 = 506.27475 high, and a summary longer than that
    // stretches the row.
    EXPECT_NEAR(row.height(), std::max(c.media_h + 72, summary.height()), 0.01);
    EXPECT_NEAR(bar.y() - row.bottom(), 18, 0.01);
    EXPECT_DOUBLE_EQ(bar.height(), 76);
    EXPECT_NEAR(bar.width(), c.width - 2 * c.side, 0.01);
    // The lower columns line up under the media and summary columns.
    const QRectF left = h::scene_rect(item("store_game_left_column"));
    const QRectF right = h::scene_rect(item("store_game_right_column"));
    EXPECT_NEAR(left.y() - bar.bottom(), 18, 0.01);
    EXPECT_NEAR(left.x(), frame.x(), 0.01);
    EXPECT_NEAR(left.width(), c.main, 0.01);
    EXPECT_NEAR(right.x(), summary.x(), 0.01);
    EXPECT_NEAR(right.width(), c.side_col, 0.01);
    // The requirements section is as wide as the main column.
    EXPECT_NEAR(h::scene_rect(item("store_requirements")).width(), c.main, 0.01);
  }
}

TEST_F(StoreGamePage, BoxLayoutSpacings) {
  show(record_from("game_page_full.json"));
  // Vertical gaps between consecutive blocks of the page's boxes.
  const struct {
    const char* above;
    const char* below;
    double gap;
  } gaps[] = {
      {"store_game_breadcrumb", "store_game_title", 4},
      {"store_game_capsule", "store_game_tagline", 10},
      {"store_game_tagline", "store_game_info_list", 10},
      {"store_game_info_list", "store_game_genres", 10},
      {"store_game_genres", "store_game_tags", 10},
      {"store_game_reviews_field", "store_game_release_field", 5},
      {"store_game_release_field", "store_game_developer_field", 5},
      {"store_game_developer_field", "store_game_publisher_field", 5},
      {"store_game_about_title", "store_game_about_divider", 8},
      {"store_game_about", "store_requirements", 28},
      {"store_requirements", "store_game_reviews", 28},
      {"store_game_reviews_divider", "store_game_review_row", 8},
      {"store_requirements_title", "store_requirements_divider", 8},
      {"store_requirements_divider", "store_platform_tabs", 8},
      {"store_platform_tabs", "requirements_table", 8},
      {"store_features_card", "store_languages_card", 14},
      {"store_languages_card", "store_age_rating_card", 14},
      {"store_age_rating_card", "store_game_platforms_box", 14},
      {"store_game_platforms_box", "store_links_card", 14},
      {"store_game_platforms_title", "store_game_platform_row", 8},
  };
  for (const auto& g : gaps) {
    // Both items are looked up by name and checked first, so a renamed block stops the test with
    // the pair's names instead of crashing on a null item.
    auto* a = item(g.above);
    auto* b = item(g.below);
    ASSERT_TRUE(a && b) << g.above << " / " << g.below;
    // The gap runs from the bottom edge of the upper block to the top edge of the lower one. The
    // expected value therefore covers both the spacing and any padding that sits between the two.
    EXPECT_NEAR(h::scene_rect(b).y() - h::scene_rect(a).bottom(), g.gap, 0.01)
        << g.above << " / " << g.below;
  }
  EXPECT_DOUBLE_EQ(item("store_game_about_divider")->height(), 1);
  EXPECT_EQ(h::color_of(item("store_game_about_divider")), QColor("#262626"));
  // Horizontal: the purchase bar's padding and gaps, the breadcrumb's 8 px.
  const QRectF bar = h::scene_rect(item("store_game_purchase_bar"));
  EXPECT_NEAR(h::scene_rect(item("store_game_heading")).x() - bar.x(), 20, 0.01);
  EXPECT_NEAR(h::scene_rect(item("store_game_wishlist_block")).x() -
                  h::scene_rect(item("store_game_heading")).right(),
              12, 0.01);
  // Rows laid out by the toolkit's box layouts land on whole pixels.
  EXPECT_NEAR(h::scene_rect(item("store_game_crumb_separator")).x() -
                  h::scene_rect(item("store_game_all_games")).right(),
              8, 0.5);
  EXPECT_NEAR(h::scene_rect(item("store_game_platform_text")).x() -
                  h::scene_rect(item("store_game_platform_icons")).right(),
              10, 0.5);
  // The column ends 40 above the end of the scrolled content.
  auto* flick = item("store_game_scroll");
  auto* content = flick->property("contentItem").value<QQuickItem*>();
  // Measured in the scrolled content's own coordinates, because contentHeight is in that system; a
  // scene position would shift with the scroll offset.
  const double lower_bottom =
      item("store_game_lower_row")
          ->mapRectToItem(content, QRectF(0, 0, 1, item("store_game_lower_row")->height()))
          .bottom();
  EXPECT_NEAR(flick->property("contentHeight").toDouble() - lower_bottom, 40, 0.01);
}

TEST_F(StoreGamePage, ANarrowWindowScrollsSidewaysInsteadOfSqueezingTheBar) {
  QVariantMap r = record_from("game_page_full.json");
  // A price of 0 gives the panel its longest label, "ADICIONAR À BIBLIOTECA", and so makes the
  // bar's fixed parts wide enough to exceed a 520 px window.
  r.insert("price_cents", 0);
  r.insert("discount_percent", 0);
  show(r);
  resize(520, 700);
  auto* flick = item("store_game_scroll");
  // The smallest width the bar can take with its heading squeezed to nothing: 20 and 14 px of
  // padding, two gaps of 12, the wishlist block and the panel, plus 24 px of page margin on each
  // side. With a block of 130 and a panel of 330, for example, that is 566.
  const double needed = 20 + 14 + 12 + item("store_game_wishlist_block")->width() + 12 +
                        item("store_purchase_panel")->width() + 48;
  // Guards the test itself: if the fixed parts fitted the view, the content would simply be as
  // wide as the view and the next checks would say nothing about scrolling.
  EXPECT_GT(needed, flick->width());
  EXPECT_NEAR(flick->property("contentWidth").toDouble(), needed, 0.01);
  EXPECT_NEAR(item("store_game_purchase_bar")->width(), needed - 48, 0.01);
  // Back at a wide window the content must shrink to the view again, so the sideways scrolling
  // does not stay behind.
  resize(1600, 900);
  EXPECT_DOUBLE_EQ(flick->property("contentWidth").toDouble(), flick->width());
}

TEST_F(StoreGamePage, SmallWidthsScrollSidewaysOverTheColumnsMinimumAndKeep50Pixels) {
  show(record_from("game_page_full.json"));
  struct Case {
    int window_width;
    int window_height;
  } cases[] = {{700, 700}, {520, 600}, {300, 400}, {120, 200}, {30, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window_width);
    resize(c.window_width, c.window_height);
    auto* page = item("store_game_page_body");
    auto* flick = item("store_game_scroll");
    // The last case has to get below the 50 px floor for real. If the platform held the window
    // wider, the two checks below would pass without touching the minimum.
    if (c.window_width < 50) {
      EXPECT_LT(page->width(), 50);
    }
    EXPECT_DOUBLE_EQ(flick->width(), std::max(page->width(), 50.0));
    EXPECT_DOUBLE_EQ(flick->height(), std::max(page->height(), 50.0));
    // The widest block's minimum: the purchase bar's fixed parts, or the breadcrumb's.
    const double bar = 20 + 14 + 12 + item("store_game_wishlist_block")->width() + 12 +
                       item("store_purchase_panel")->width();
    const double crumb =
        item("store_game_all_games")->width() + 8 + item("store_game_crumb_separator")->width() + 8;
    // Whichever minimum is larger, plus two margins of 24, sets the content width, but it never
    // falls below the view. If the bar needed 400, the content would be 448 wide in a 300 px view
    // and simply 700 in a 700 px one.
    const double content = std::max(flick->width(), std::max(bar, crumb) + 48);
    EXPECT_NEAR(flick->property("contentWidth").toDouble(), content, 0.01);
    EXPECT_NEAR(item("store_game_purchase_bar")->width(), content - 48, 0.01);
    EXPECT_NEAR(item("store_game_header")->width(), content - 48, 0.01);
    // Scrolled to the far right, the bar ends one side margin before the view's right edge.
    flick->setProperty("contentX", content - flick->width());
    h::polish();
    EXPECT_NEAR(
        h::scene_rect(flick).right() - h::scene_rect(item("store_game_purchase_bar")).right(), 24,
        0.01);
    // Scrolled back before the next size, whose measurements start from the unscrolled page.
    flick->setProperty("contentX", 0);
  }
  resize(1600, 900);
  EXPECT_DOUBLE_EQ(item("store_game_scroll")->property("contentWidth").toDouble(),
                   item("store_game_scroll")->width());
}

TEST_F(StoreGamePage, TheLowerColumnsStackTheirBlocksWithoutOverlap) {
  show(record_from("game_page_full.json"));
  const auto blocks = h::find_items(item("store_game_about"), "store_description_block");
  // The loop below would pass on an empty list, and blocks.back() needs at least one element.
  ASSERT_FALSE(blocks.empty());
  for (qsizetype i = 1; i < blocks.size(); ++i)
    EXPECT_NEAR(h::scene_rect(blocks[i]).y() - h::scene_rect(blocks[i - 1]).bottom(), 8, 0.01) << i;
  const QRectF about = h::scene_rect(item("store_game_about"));
  // The section ends exactly with its last block: the 8 px spacing goes between blocks and is not
  // added after the last one, which would make the 28 px gap below look like 36.
  EXPECT_NEAR(about.bottom(), h::scene_rect(blocks.back()).bottom(), 0.01);
  EXPECT_NEAR(h::scene_rect(item("store_requirements")).y() - about.bottom(), 28, 0.01);
  EXPECT_NEAR(h::scene_rect(item("store_game_reviews")).y() -
                  h::scene_rect(item("store_requirements")).bottom(),
              28, 0.01);
}

// The long lists are not made before the page's first frame, and are made after it; a page
// made in a window that is not shown makes them at once, without waiting for a frame.
TEST_F(StoreGamePage, TheLongListsFollowTheFirstFrameOrStartAtOnceInAHiddenWindow) {
  const QVariantMap record = record_from("game_page_full.json");
  const auto blocks = record.value("description_blocks").toList().size();
  ASSERT_GT(blocks, 0);
  // The shown case comes first, because hiding the window lasts until the end of the test, where
  // it is shown again.
  for (const bool shown_window : {true, false}) {
    SCOPED_TRACE(shown_window ? "shown window" : "hidden window");
    if (!shown_window) win->window()->hide();
    win->store().set_store_subpage(0);
    ASSERT_TRUE(h::wait_until([&] { return item("store_game_page_body") == nullptr; }));
    // These steps repeat show() without its waits. Those waits run the event loop until the lists
    // are ready, and the state under test here is the one before that.
    win->store().set_store_game(record);
    win->store().set_store_game_id(record.value("id").toString().toStdString());
    win->store().set_store_subpage(1);
    // The page exists as soon as the subpage is set. Nothing between that and the checks of
    // lists_started and active may process events, since a first frame drawn in between would
    // start the lists and fail the shown case.
    QQuickItem* page = item("store_game_page_body");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("lists_started").toBool(), !shown_window);
    EXPECT_EQ(item("store_description")->property("active").toBool(), !shown_window);
    ASSERT_TRUE(h::wait_until([&] { return !loading(page); }));
    EXPECT_EQ(h::find_items(item("store_game_about"), "store_description_block").size(), blocks);
    EXPECT_TRUE(shown("store_requirements"));
    EXPECT_TRUE(shown("store_languages_card"));
  }
  win->show();
  ASSERT_TRUE(h::show_and_expose(win->window()));
}

TEST_F(StoreGamePage, PurchaseBarAndButtonsGeometry) {
  show(record_from("game_page_full.json"));
  const QRectF bar = h::scene_rect(item("store_game_purchase_bar"));
  const QRectF wish = h::scene_rect(item("store_game_wishlist_button"));
  auto* wish_label = item("store_game_wishlist_label");
  // The button sits in the middle of the bar: (76 - 34) / 2 = 21. The purchase box below follows
  // the same rule with (76 - 46) / 2 = 15, and the button inside it is inset by 6 px.
  EXPECT_NEAR(wish.y() - bar.y(), 21, 0.01);
  EXPECT_DOUBLE_EQ(wish.height(), 34);
  // Widths are tied to the label's own width plus padding, here 14 px on each side, so the check
  // holds whatever font the machine uses. The purchase button has 16 px on each side and the
  // review button 12.
  EXPECT_NEAR(wish.width(), wish_label->implicitWidth() + 28, 0.01);
  EXPECT_NEAR(h::scene_rect(wish_label).center().x(), wish.center().x(), 0.01);
  const QRectF box = h::scene_rect(item("store_purchase_box"));
  EXPECT_NEAR(box.y() - bar.y(), 15, 0.01);
  EXPECT_DOUBLE_EQ(box.height(), 46);
  EXPECT_NEAR(bar.right() - box.right(), 14, 0.01);
  EXPECT_NEAR(wish.right() + 12, box.x(), 0.01);
  const QRectF button = h::scene_rect(item("store_purchase_button"));
  EXPECT_NEAR(button.width(), item("store_purchase_label")->implicitWidth() + 32, 0.01);
  EXPECT_NEAR(box.right() - button.right(), 6, 0.01);
  EXPECT_NEAR(button.y() - box.y(), 6, 0.01);
  const QRectF review = h::scene_rect(item("store_game_review_button"));
  EXPECT_DOUBLE_EQ(review.height(), 30);
  EXPECT_NEAR(review.width(), item("store_game_review_label")->implicitWidth() + 24, 0.01);
  EXPECT_NEAR(review.right(), h::scene_rect(item("store_game_left_column")).right(), 0.01);
  // The platforms box: title and row 14 inside.
  const QRectF platforms = h::scene_rect(item("store_game_platforms_box"));
  const QRectF title = h::scene_rect(item("store_game_platforms_title"));
  EXPECT_NEAR(title.x() - platforms.x(), 14, 0.01);
  EXPECT_NEAR(title.y() - platforms.y(), 14, 0.01);
  EXPECT_NEAR(title.width(), platforms.width() - 28, 0.5);  // a box layout: whole pixels
}

TEST_F(StoreGamePage, OptionalBlocksFollowTheRecord) {
  const char* blocks[] = {"store_trailer_overlay",
                          "store_trailer_tile",
                          "store_screenshot_tile_0",
                          "store_screenshot_tile_3",
                          "store_game_release_field",
                          "store_game_developer_field",
                          "store_game_publisher_field",
                          "store_game_genres",
                          "store_game_tags",
                          "store_game_availability_icons",
                          "store_purchase_panel",
                          "store_description_block",
                          "store_requirements",
                          "store_features_card",
                          "store_languages_card",
                          "store_age_rating_card",
                          "store_links_card"};
  show(record_from("game_page_full.json"));
  for (const char* name : blocks) EXPECT_TRUE(shown(name)) << "full: " << name;
  // The same list of names serves both records, so a block that ignores its condition shows up
  // either as missing in the full one or as present in the sparse one.
  show(record_from("game_page_sparse.json"));
  for (const char* name : blocks) {
    // A released game keeps its platform icons and action panel, whatever else it lacks.
    const bool released_only = std::string_view(name) == "store_game_availability_icons" ||
                               std::string_view(name) == "store_purchase_panel";
    EXPECT_EQ(shown(name), released_only) << "sparse: " << name;
  }
  // The fixed blocks stay.
  for (const char* name : {"store_game_reviews_field", "store_game_capsule", "store_game_tagline",
                           "store_game_purchase_bar", "store_game_about", "store_game_reviews",
                           "store_game_platforms_box", "store_game_thumbnails"})
    EXPECT_TRUE(shown(name)) << "sparse: " << name;
  // The strip keeps its height with no tiles in it, so a game without pictures has the same media
  // column height as one with them.
  EXPECT_DOUBLE_EQ(item("store_game_thumbnails")->height(), 64);

  // Coming soon: no action panel and no availability icons; the bar keeps its height.
  QVariantMap soon = record_from("game_page_full.json");
  // The full record still has a price and platforms, so it is the coming_soon flag alone that
  // takes the panel and the icons away.
  soon.insert("coming_soon", true);
  show(soon);
  EXPECT_FALSE(shown("store_purchase_panel"));
  EXPECT_FALSE(shown("store_game_availability_icons"));
  EXPECT_DOUBLE_EQ(item("store_game_purchase_bar")->height(), 76);
}

TEST_F(StoreGamePage, TextsAndColoursByState) {
  const QVariantMap full = record_from("game_page_full.json");
  // Each case is the full record with a few fields replaced. The status line follows an order of
  // precedence that the last case pins down: it is owned and also coming soon, and the text says
  // that the game is not released yet. The platform line joins the supported names with " · " and
  // is empty when there are none.
  struct Case {
    const char* what;
    QVariantMap changes;
    bool owned;
    QString status, availability, wishlist, wish_border, bar_border, release, platforms;
  } cases[] = {
      {"priced",
       {},
       false,
       "Comprar Nebula Drift",
       QString::fromUtf8("Disponível para:"),
       QString::fromUtf8("♡ Lista de desejos"),
       "#383838",
       "#262626",
       "2024-09-12",
       QString::fromUtf8("Windows · Linux")},
      {"owned priced",
       {{"supports_linux", false}},
       true,
       QString::fromUtf8("Nebula Drift está na sua biblioteca"),
       QString::fromUtf8("Disponível para:"),
       QString::fromUtf8("♡ Lista de desejos"),
       "#383838",
       "#262626",
       "2024-09-12",
       "Windows"},
      {"free wishlisted",
       {{"price_cents", 0}, {"wishlisted", true}, {"supports_windows", false}},
       false,
       "Jogar Nebula Drift",
       QString::fromUtf8("Disponível para:"),
       QString::fromUtf8("♥ Na lista de desejos"),
       "#f87171",
       "#262626",
       "2024-09-12",
       "Linux"},
      {"coming soon and owned",
       {{"coming_soon", true}, {"supports_windows", false}, {"supports_linux", false}},
       true,
       QString::fromUtf8("Nebula Drift ainda não foi lançado"),
       QString::fromUtf8("Adicione à lista de desejos para ser avisado quando lançar."),
       QString::fromUtf8("♡ Lista de desejos"),
       "#383838",
       "#66f59e0b",
       "2024-09-12 (em breve)",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QVariantMap r = full;
    for (auto it = c.changes.begin(); it != c.changes.end(); ++it) r.insert(it.key(), *it);
    show(r, c.owned);
    EXPECT_EQ(text("store_game_status"), c.status);
    EXPECT_EQ(text("store_game_availability_text"), c.availability);
    EXPECT_EQ(text("store_game_wishlist_label"), c.wishlist);
    EXPECT_EQ(h::color_of(item("store_game_wishlist_button"), "border.color"),
              QColor(c.wish_border));
    // Compared as #AARRGGBB text, so the alpha counts and a failure prints it. The coming soon
    // border is the amber f59e0b with alpha 0x66, 102 of 255, or 40 percent.
    EXPECT_EQ(h::color_of(item("store_game_purchase_bar"), "border.color").name(QColor::HexArgb),
              QColor(c.bar_border).name(QColor::HexArgb));
    EXPECT_EQ(h::text_of(h::find_item(item("store_game_release_field"), "store_info_value")),
              c.release);
    EXPECT_EQ(text("store_game_platform_text"), c.platforms);
  }

  // Reviews: the fallbacks, then the summary in blue in both places.
  show(full);
  // This pointer is used again after the record has been replaced below, so the page must update
  // the field in place; a page that rebuilt its info list would leave it dangling.
  auto* field_value = h::find_item(item("store_game_reviews_field"), "store_info_value");
  EXPECT_EQ(h::text_of(field_value), QString::fromUtf8("Sem avaliações ainda"));
  EXPECT_EQ(text("store_game_review_text"),
            QString::fromUtf8("Ainda não há avaliações. Quem tem o jogo e jogou pelo menos 15 "
                              "minutos pode avaliar."));
  EXPECT_EQ(h::color_of(item("store_game_review_text")), QColor("#A3A3A3"));
  QVariantMap reviewed = full;
  reviewed.insert("review_summary", QString::fromUtf8("Muito positivas (92% de 40 avaliações)"));
  // Set on the open page without show(), to check that a summary arriving late changes the text
  // and the colour by itself.
  win->store().set_store_game(reviewed);
  h::polish();
  EXPECT_EQ(h::text_of(field_value), QString::fromUtf8("Muito positivas (92% de 40 avaliações)"));
  EXPECT_EQ(text("store_game_review_text"),
            QString::fromUtf8("Muito positivas (92% de 40 avaliações)"));
  EXPECT_EQ(h::color_of(item("store_game_review_text")), QColor("#60A5FA"));

  // The fixed look of the page's own texts.
  struct Look {
    const char* name;
    int pixel_size;
    QColor colour;
  } looks[] = {{"store_game_title", 28, QColor("#FFFFFF")},
               {"store_game_crumb_title", 12, QColor("#A3A3A3")},
               {"store_game_crumb_separator", 12, QColor("#6F6F6F")},
               {"store_game_tagline", 12, QColor("#D9D9D9")},
               {"store_game_status", 17, QColor("#FFFFFF")},
               {"store_game_availability_text", 11, QColor("#A3A3A3")},
               {"store_game_genres", 11, QColor("#60A5FA")},
               {"store_game_tags", 11, QColor("#A3A3A3")},
               {"store_game_platform_text", 12, QColor("#D9D9D9")},
               {"store_game_review_label", 11, QColor("#D9D9D9")}};
  for (const auto& l : looks) {
    auto* i = item(l.name);
    ASSERT_NE(i, nullptr) << l.name;
    // QFont::pixelSize() is -1 for a font given in points, so this also checks that the sizes are
    // set in pixels.
    EXPECT_EQ(i->property("font").value<QFont>().pixelSize(), l.pixel_size) << l.name;
    EXPECT_EQ(h::color_of(i), l.colour) << l.name;
  }
  EXPECT_EQ(text("store_game_genres"), QString::fromUtf8("Aventura · Ação · Simulação"));
  // Tags are joined by a bare comma with no space, unlike the genres above, which use " · ".
  EXPECT_EQ(text("store_game_tags"), QString::fromUtf8("Exploração,Cooperativo,Espaço"));
  EXPECT_EQ(h::color_of(item("store_game_media_frame")), QColor("#0E0E0E"));
  EXPECT_EQ(h::color_of(item("store_game_purchase_bar")), QColor("#1B1B1B"));
}

TEST_F(StoreGamePage, PurchasePanelActions) {
  const QVariantMap full = record_from("game_page_full.json");
  // Ownership is tested before price: the owned case has a price and a discount and still shows
  // "JOGAR". Playing raises two callbacks, first the selection and then the navigation, while a
  // free game goes through the same checkout callback as a paid one.
  struct Case {
    const char* what;
    int price_cents;
    int discount;
    bool owned;
    QString label;
    std::vector<std::string> raised;
  } cases[] = {
      {"owned", 4990, 20, true, "JOGAR", {"select:nebula-drift", "navigate:1"}},
      {"priced", 4990, 0, false, "COMPRAR", {"checkout:nebula-drift"}},
      {"discounted", 4990, 20, false, "COMPRAR", {"checkout:nebula-drift"}},
      {"free", 0, 0, false, QString::fromUtf8("ADICIONAR À BIBLIOTECA"), {"checkout:nebula-drift"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QVariantMap r = full;
    r.insert("price_cents", c.price_cents);
    r.insert("discount_percent", c.discount);
    // A record without a discount has no struck-out price to show either, so the two fields are
    // changed together.
    if (c.discount == 0) r.insert("original_price_text", "");
    // The record's own flag is not what the panel reads.
    r.insert("owned", !c.owned);
    show(r, c.owned);
    EXPECT_EQ(text("store_purchase_label"), c.label);
    auto* button = item("store_purchase_button");
    EXPECT_EQ(h::color_of(button), QColor("#16A34A"));
    h::hover(button);
    EXPECT_EQ(h::color_of(button), QColor("#22C55E"));
    // Cleared right before the click, so the comparison below covers that click alone. It compares
    // whole vectors and therefore also fails on an extra callback or a changed order.
    calls.clear();
    h::click(button);
    EXPECT_EQ(calls, c.raised);
    // The next case checks the button's resting colour first, and a pointer left here would turn
    // the new button lighter at once.
    h::hover_away(win->window(), {1590, 890});
  }
  // Ownership arriving while the page is open relabels the button at once.
  win->store().set_store_game_owned(false);
  h::polish();
  win->store().set_store_game_owned(true);
  h::polish();
  EXPECT_EQ(text("store_purchase_label"), "JOGAR");
  // While the record shown is another game's, neither button acts.
  win->store().set_store_game_id("other-game");
  h::polish();
  calls.clear();
  h::click(item("store_purchase_button"));
  h::click(item("store_game_wishlist_button"));
  EXPECT_TRUE(calls.empty());
  win->store().set_store_game_id("nebula-drift");
  h::polish();
  h::click(item("store_game_wishlist_button"));
  EXPECT_EQ(calls, std::vector<std::string>{"wishlist:nebula-drift"});
}

TEST_F(StoreGamePage, TrailerOverlayAndThumbnails) {
  show(with_pictures(record_from("game_page_full.json")));
  auto* overlay = item("store_trailer_overlay");
  ASSERT_TRUE(shown("store_trailer_overlay"));
  // The overlay is a Loader; the coloured layer that takes the pointer is the item it has loaded.
  auto* layer = overlay->property("item").value<QQuickItem*>();
  const QRectF frame = h::scene_rect(item("store_game_media_frame"));
  EXPECT_EQ(h::scene_rect(layer), frame);
  const QRectF play = h::scene_rect(item("store_trailer_play"));
  EXPECT_NEAR(play.center().x(), frame.center().x(), 0.01);
  EXPECT_NEAR(play.center().y(), frame.center().y(), 0.01);
  EXPECT_DOUBLE_EQ(play.width(), 64);
  EXPECT_NEAR(frame.bottom() - h::scene_rect(item("store_trailer_label")).y(), 34, 0.01);
  EXPECT_EQ(text("store_trailer_label"), "Assistir ao trailer no YouTube");
  // The pointer may rest over the page from an earlier step: move it off first.
  h::hover_away(win->window(), {5, 5});
  EXPECT_TRUE(h::wait_until([&] {
    return h::color_of(layer).name(QColor::HexArgb) == "#50000000" &&
           h::color_of(item("store_trailer_play")) == QColor("#2563EB");
  }));
  // The point (40, 40) lies well away from the 64 px play button in the middle, so these steps
  // show that the whole layer reacts. Under the pointer the dimming goes down from alpha 0x50 to
  // 0x30, which lets more of the picture through, and the play button lightens with it.
  h::hover(layer, {40, 40});
  EXPECT_EQ(h::color_of(layer).name(QColor::HexArgb), "#30000000");
  EXPECT_EQ(h::color_of(item("store_trailer_play")), QColor("#3B82F6"));
  h::click(layer, {40, 40});
  EXPECT_TRUE(opened("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
  // Playing the trailer opens the address and leaves the selected picture as it was.
  EXPECT_EQ(win->store().state().store_game_view_index(), 0);

  // Tiles: the trailer outlined, the screenshots dimmed.
  auto* trailer_tile = item("store_trailer_tile")->property("item").value<QQuickItem*>();
  EXPECT_EQ(h::color_of(trailer_tile, "border.color"), QColor("#3B82F6"));
  // The trailer is the first tile and the screenshots follow at steps of 120 px, so screenshot 0
  // starts 120 px and screenshot 3 starts 480 px to the right of the trailer's tile.
  for (int i = 0; i < 4; ++i) {
    auto* tile = item(("store_screenshot_tile_" + std::to_string(i)).c_str());
    EXPECT_DOUBLE_EQ(tile->opacity(), 0.75) << i;
    EXPECT_NEAR(h::scene_rect(tile).x() - h::scene_rect(trailer_tile).x(), (i + 1) * 120, 0.01);
  }
  h::click(item("store_screenshot_tile_1"));
  // View index 0 belongs to the trailer and screenshot i has index i + 1, so a click on tile 1
  // gives 2.
  EXPECT_EQ(win->store().state().store_game_view_index(), 2);
  EXPECT_FALSE(shown("store_trailer_overlay"));
  EXPECT_DOUBLE_EQ(item("store_screenshot_tile_1")->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(item("store_screenshot_tile_0")->opacity(), 0.75);
  EXPECT_EQ(
      h::color_of(h::find_item(item("store_screenshot_tile_1"), "store_screenshot_tile_frame"),
                  "border.color"),
      QColor("#3B82F6"));
  // The outline is hidden by making its colour transparent, so the test reads the alpha and not a
  // missing border.
  EXPECT_EQ(h::color_of(trailer_tile, "border.color").alpha(), 0);
  h::grab(win->window(), "store_game_page_screenshot_selected");
  h::click(trailer_tile);
  EXPECT_EQ(win->store().state().store_game_view_index(), 0);
  EXPECT_TRUE(shown("store_trailer_overlay"));

  // Without a trailer nothing is outlined at index 0, and no overlay shows.
  QVariantMap no_trailer = with_pictures(record_from("game_page_full.json"));
  // Index 0 stays reserved for the trailer even when there is none. The first screenshot is
  // therefore still dimmed and does not move up into its place.
  no_trailer.insert("trailer_youtube_id", "");
  show(no_trailer);
  EXPECT_FALSE(shown("store_trailer_overlay"));
  EXPECT_FALSE(shown("store_trailer_tile"));
  EXPECT_DOUBLE_EQ(item("store_screenshot_tile_0")->opacity(), 0.75);
}

TEST_F(StoreGamePage, TheTrailerOpensTheConfiguredWatchPage) {
  // The setting is a prefix to which the video id is appended as it stands, so it has to end where
  // the id belongs, as in "?v=". Without a setting the YouTube watch page is used.
  struct Case {
    std::optional<std::string> setting;
    std::string opened;
  } cases[] = {{std::nullopt, "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
               {"https://videos.halvo.test/assistir?v=",
                "https://videos.halvo.test/assistir?v=dQw4w9WgXcQ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    hl::core::config::LauncherConfig config;
    config.trailer_watch_url = c.setting;
    // Puts a new state with this configuration into ctx and registers the callbacks again, so that
    // they work with it and not with the state SetUp made.
    ctx.app_state = hl::make_app_state(config, {}, hl::core::GameId("x"));
    store::register_purchase_callbacks(win->store(), ctx);
    catcher.urls.clear();
    show(with_pictures(record_from("game_page_full.json")));
    ASSERT_TRUE(shown("store_trailer_overlay"));
    h::click(item("store_trailer_overlay")->property("item").value<QQuickItem*>(), {40, 40});
    EXPECT_TRUE(opened(c.opened));
    // The whole list is compared, after clearing it above: one click must open one address, and
    // the default must not be opened along with the configured one.
    EXPECT_EQ(catcher.urls, std::vector<std::string>{c.opened});
  }
}

TEST_F(StoreGamePage, RequirementsTabsTableAndPlainText) {
  show(record_from("game_page_full.json"));
  // Joins each row to "caption value" so that a whole column can be compared as a list. The colon
  // in the expected texts is part of the caption on the page.
  auto column_rows = [&](const char* column) {
    QStringList out;
    for (auto* row : h::find_items(item(column), "requirements_row"))
      out << h::text_of(h::find_item(row, "requirements_caption")) + " " +
                 h::text_of(h::find_item(row, "requirements_value"));
    return out;
  };
  ASSERT_TRUE(shown("store_platform_tabs"));
  auto* windows_tab = item("store_platform_tab_windows");
  auto* linux_tab = item("store_platform_tab_linux");
  EXPECT_EQ(h::color_of(windows_tab), QColor("#2563EB"));
  EXPECT_EQ(h::color_of(linux_tab), QColor("#2B2B2B"));
  // Tabs are 70 px wide with 6 px between them, which puts the second one 76 px after the first.
  EXPECT_NEAR(h::scene_rect(linux_tab).x() - h::scene_rect(windows_tab).x(), 76, 0.01);
  EXPECT_DOUBLE_EQ(windows_tab->width(), 70);
  EXPECT_EQ(h::text_of(h::find_item(linux_tab, "store_platform_tab_label")), "Linux");
  EXPECT_EQ(column_rows("requirements_column_min").first(),
            QString::fromUtf8("Sistema operacional: Windows 10 64-bit"));
  EXPECT_EQ(column_rows("requirements_column_rec").size(), 4);
  EXPECT_EQ(h::text_of(h::find_item(item("requirements_column_rec"), "requirements_heading")),
            "RECOMENDADOS");
  // The two columns share the width, 20 px apart.
  const QRectF min_col = h::scene_rect(item("requirements_column_min"));
  const QRectF rec_col = h::scene_rect(item("requirements_column_rec"));
  EXPECT_NEAR(rec_col.x() - min_col.right(), 20, 0.5);
  EXPECT_NEAR(min_col.width(), rec_col.width(), 0.5);

  // The click goes to the tab's place in the window, and the requirements lie far down the page,
  // so it has to be scrolled into view first.
  scroll_to(linux_tab);
  h::click(linux_tab);
  EXPECT_EQ(h::color_of(linux_tab), QColor("#2563EB"));
  EXPECT_EQ(column_rows("requirements_column_min"),
            QStringList({QString::fromUtf8("Sistema operacional: Ubuntu 22.04"),
                         QString::fromUtf8("Memória: 8 GB"),
                         QString::fromUtf8("Placa de vídeo: Vulkan 1.2"),
                         QString::fromUtf8("Observações: Mesa 23 ou mais recente")}));
  // The game has no recommended Linux requirements, so the column must be empty and not keep the
  // four Windows rows shown before.
  EXPECT_TRUE(column_rows("requirements_column_rec").isEmpty());
  h::grab(win->window(), "store_game_page_linux_requirements");

  // Another game opened on the same page: the rule picks the tab again.
  QVariantMap windows_only = record_from("game_page_full.json");
  windows_only.insert("id", "solo-janela");
  windows_only.insert("linux_min_requirements", QVariantList{});
  win->store().set_store_game(windows_only);
  win->store().set_store_game_id("solo-janela");
  h::wait_for_animations();
  EXPECT_FALSE(shown("store_platform_tabs"));
  EXPECT_EQ(column_rows("requirements_column_min").first(),
            QString::fromUtf8("Sistema operacional: Windows 10 64-bit"));

  // Here the requirements are running text and not caption and value pairs. They replace the table
  // instead of standing next to it, with one text for the minimum and one for the recommended
  // part, each item starting with a bullet.
  show(record_from("game_page_plain_requirements.json"));
  EXPECT_FALSE(shown("requirements_table"));
  ASSERT_TRUE(shown("requirements_plain"));
  QStringList plain;
  for (auto* t : h::find_items(item("requirements_plain"), "requirements_plain_text"))
    plain << h::text_of(t);
  EXPECT_EQ(plain, QStringList({QString::fromUtf8("• 4 GB de RAM\n• Placa de vídeo com Vulkan"),
                                QString::fromUtf8("• 8 GB de RAM")}));
  scroll_to(item("requirements_plain"));
  h::grab(win->window(), "store_game_page_plain_requirements");
}

TEST_F(StoreGamePage, DetailCards) {
  show(record_from("game_page_full.json"));
  QStringList features;
  for (auto* l : h::find_items(item("store_features_card"), "feature_label"))
    features << h::text_of(l);
  EXPECT_EQ(features.size(), 5);
  EXPECT_EQ(features.first(), "Um jogador");
  auto* icon = item("feature_icon");
  EXPECT_EQ(icon->property("tint").value<QColor>(), QColor("#60A5FA"));
  EXPECT_DOUBLE_EQ(icon->width(), 14);

  QStringList captions;
  for (auto* c : h::find_items(item("store_languages_card"), "languages_caption")) {
    captions << h::text_of(c);
    EXPECT_DOUBLE_EQ(c->width(), 62);
  }
  EXPECT_EQ(captions, QStringList({"Interface", QString::fromUtf8("Áudio"), "Legendas"}));
  const auto rows = h::find_items(item("store_languages_card"), "language_row");
  // The third row is read by index below, so a shorter list has to stop the test here.
  ASSERT_EQ(rows.size(), 3);
  QStringList marks;
  // One mark per caption, in the order interface, audio, subtitles. A language that has only
  // subtitles gives two empty marks and a tick in the third place, so the ticks stay under their
  // captions.
  for (auto* m : h::find_items(rows[2], "language_mark")) marks << h::text_of(m);
  EXPECT_EQ(marks, QStringList({"", "", QString::fromUtf8("✔")}));
  EXPECT_EQ(h::color_of(h::find_items(rows[2], "language_mark")[2]), QColor("#22C55E"));

  // The rating is compared exactly: "L" has its own sentence, while a lower-case "l" falls through
  // to the general one and is put into it like an age.
  struct Rating {
    QString code, verdict;
  } ratings[] = {{"L", QString::fromUtf8("Livre para todos os públicos")},
                 {"14", QString::fromUtf8("Não recomendado para menores de 14 anos")},
                 {"l", QString::fromUtf8("Não recomendado para menores de l anos")}};
  for (const auto& r : ratings) {
    QVariantMap rec = record_from("game_page_full.json");
    rec.insert("age_rating", r.code);
    win->store().set_store_game(rec);
    h::polish();
    EXPECT_EQ(text("age_rating_verdict"), r.verdict);
    EXPECT_EQ(text("age_rating_badge_text"), r.code);
  }
  EXPECT_EQ(h::color_of(item("age_rating_badge")), QColor("#F8C411"));
  EXPECT_EQ(text("age_rating_descriptors"), QString::fromUtf8("Violência, Medo"));
  EXPECT_EQ(text("age_rating_note"), QString::fromUtf8("Autoclassificação do estúdio (ClassInd)"));
  EXPECT_GE(item("store_age_rating_card")->height(), 72);

  QStringList links;
  for (auto* l : h::find_items(item("store_links_card"), "link_caption")) links << h::text_of(l);
  EXPECT_EQ(links, QStringList({QString::fromUtf8("Site oficial ↗"), QString::fromUtf8("Discord ↗"),
                                QString::fromUtf8("YouTube ↗")}));
  // The second link, in the order checked just above.
  auto* discord = h::find_items(item("store_links_card"), "link_line")[1];
  scroll_to(discord);
  auto* caption = h::find_item(discord, "link_caption");
  EXPECT_EQ(caption->property("font").value<QFont>().weight(), QFont::Normal);
  h::hover(discord);
  // Only the weight changes under the pointer, from normal to bold, so it is read from the
  // caption's font and not from a colour.
  EXPECT_EQ(caption->property("font").value<QFont>().weight(), QFont::Bold);
  h::click(discord);
  EXPECT_TRUE(opened("https://discord.gg/nebula"));
  h::click(item("store_game_review_button"));
  // With no shop address configured, the button uses the default one and adds "/jogo/" and the
  // game's id.
  EXPECT_TRUE(opened("https://loja.halvo.games/jogo/nebula-drift"));
}

TEST_F(StoreGamePage, BreadcrumbAndAccessibility) {
  show(record_from("game_page_full.json"));
  struct Named {
    const char* name;
    QString label;
  } named[] = {{"store_game_title", "Nebula Drift"},
               {"store_game_crumb_title", "Nebula Drift"},
               {"store_game_crumb_separator", QString::fromUtf8("›")},
               {"store_game_tagline", "Pilote entre estrelas moribundas."},
               {"store_game_about_title", "SOBRE O JOGO"},
               {"store_game_reviews_title", QString::fromUtf8("AVALIAÇÕES DE JOGADORES")},
               {"store_game_platforms_title", "PLATAFORMAS"},
               {"store_requirements_title", "REQUISITOS DE SISTEMA"},
               {"store_game_review_label", QString::fromUtf8("Ler e escrever avaliações")},
               {"features_title", "RECURSOS"},
               {"languages_title", "IDIOMAS"},
               {"links_title", "LINKS"}};
  for (const auto& n : named) {
    auto* i = item(n.name);
    ASSERT_NE(i, nullptr) << n.name;
    // A screen reader gets these as static text with the same words as on screen, which also
    // covers the "›" separator.
    EXPECT_EQ(h::accessible_role(i), QAccessible::StaticText) << n.name;
    EXPECT_EQ(h::accessible_text(i), n.label) << n.name;
  }
  EXPECT_EQ(h::accessible_role(item("store_trailer_play_icon")), QAccessible::Graphic);

  auto* link = item("store_game_all_games");
  EXPECT_EQ(h::text_of(h::find_item(link, "store_tab_text")), "Todos os jogos");
  h::click(link);
  // The 0 is the subpage seen from inside the callback: the page has already gone back to the list
  // when the window is told about it.
  EXPECT_EQ(calls, std::vector<std::string>{"close_store_game:0"});
  EXPECT_TRUE(h::wait_until([&] { return item("store_game_page_body") == nullptr; }));
}

TEST_F(StoreGamePage, PicturesAndMarksKeepTheDescriptionBlocks) {
  QVariantMap r = record_from("game_page_full.json");
  show(r);
  // Keeps the item pointers themselves. Comparing them at the end shows that the same items are
  // still there, while equal texts would also be found after a rebuild.
  const auto before = h::find_items(item("store_game_about"), "store_description_block");
  ASSERT_EQ(before.size(), 6);
  // The first three blocks cover the three kinds: a heading in grey, a paragraph in the lighter
  // text colour, and a list line, which is the one whose bullet is visible.
  EXPECT_EQ(h::text_of(h::find_item(before[0], "store_description_text")), "Explore a nebulosa");
  EXPECT_TRUE(h::find_item(before[2], "store_description_bullet")->isVisible());
  EXPECT_FALSE(h::find_item(before[1], "store_description_bullet")->isVisible());
  EXPECT_EQ(h::color_of(h::find_item(before[0], "store_description_text")), QColor("#A3A3A3"));
  EXPECT_EQ(h::color_of(h::find_item(before[1], "store_description_text")), QColor("#D9D9D9"));
  const auto features = h::find_items(item("store_features_card"), "feature_line");
  // Two updates of the kind that arrive while a page is open: first the pictures, then the
  // wishlist mark. Each sets a whole new record whose description and features are unchanged, and
  // that must not make the long lists again.
  r = with_pictures(r);
  win->store().set_store_game(r);
  h::polish();
  r.insert("wishlisted", true);
  win->store().set_store_game(r);
  h::polish();
  EXPECT_EQ(h::find_items(item("store_game_about"), "store_description_block"), before);
  EXPECT_EQ(h::find_items(item("store_features_card"), "feature_line"), features);
  EXPECT_EQ(text("store_game_wishlist_label"), QString::fromUtf8("♥ Na lista de desejos"));
}

TEST_F(StoreGamePage, HoverColoursCapsuleFallbackAndBlockKinds) {
  QVariantMap r = record_from("game_page_full.json");
  QVariantList blocks = r.value("description_blocks").toList();
  // Added at the end, so the six blocks of the record keep their places and the new one can be
  // taken with back().
  blocks.push_back(QVariantMap{{"kind", "H"}, {"text", "Não é um título"}});
  r.insert("description_blocks", blocks);
  r.insert("thumbnail_image", picture("#111111", "#444444"));
  show(r);
  // Buttons: #222222, #2B2B2B under the pointer; only the background changes.
  for (const char* name : {"store_game_wishlist_button", "store_game_review_button"}) {
    auto* button = item(name);
    scroll_to(button);
    EXPECT_EQ(h::color_of(button), QColor("#222222")) << name;
    // A width that changed under the pointer would push the neighbouring items around, so it is
    // compared with the value from before the hover.
    const double width = button->width();
    h::hover(button);
    EXPECT_EQ(h::color_of(button), QColor("#2B2B2B")) << name;
    EXPECT_EQ(h::color_of(button, "border.color"), QColor("#383838")) << name;
    EXPECT_DOUBLE_EQ(button->width(), width) << name;
    h::hover_away(win->window(), {1590, 890});
  }
  // The capsule shows the thumbnail while the banner has no pixels, then the banner.
  auto* capsule = item("store_game_capsule");
  EXPECT_FALSE(h::find_item(capsule, "cover_box_image")->isVisible());
  EXPECT_TRUE(h::find_item(capsule, "cover_box_fallback_image")->isVisible());
  // The same capsule item is checked before and after the banner arrives, so the switch has to
  // happen on the open page.
  r.insert("banner_image", picture("#1e3a8a", "#9333ea"));
  win->store().set_store_game(r);
  h::polish();
  EXPECT_TRUE(h::find_item(capsule, "cover_box_image")->isVisible());
  // An upper-case "H" is a paragraph: no heading style, no bullet.
  const auto shown_blocks = h::find_items(item("store_game_about"), "store_description_block");
  ASSERT_EQ(shown_blocks.size(), 7);
  auto* last = h::find_item(shown_blocks.back(), "store_description_text");
  EXPECT_EQ(last->property("font").value<QFont>().pixelSize(), 13);
  EXPECT_EQ(h::color_of(last), QColor("#D9D9D9"));
  EXPECT_FALSE(h::find_item(shown_blocks.back(), "store_description_bullet")->isVisible());
  auto* heading = h::find_item(shown_blocks.front(), "store_description_text");
  EXPECT_EQ(heading->property("font").value<QFont>().pixelSize(), 11);
  // A heading's text starts 10 px below the top of its block. That space belongs to the block
  // itself and comes on top of the 8 px between blocks.
  EXPECT_NEAR(h::scene_rect(heading).y() - h::scene_rect(shown_blocks.front()).y(), 10, 0.01);
}

TEST_F(StoreGamePage, Screenshots) {
  show(with_pictures(record_from("game_page_full.json")));
  h::grab(win->window(), "store_game_page_full");
  scroll_to(item("store_game_lower_row"));
  h::grab(win->window(), "store_game_page_full_lower");
  QVariantMap owned = with_pictures(record_from("game_page_full.json"));
  show(owned, true);
  h::grab(win->window(), "store_game_page_owned");
  QVariantMap soon = record_from("game_page_full.json");
  // The record gets a later release date as well, so the picture does not show an upcoming game
  // with a date long past.
  soon.insert("coming_soon", true);
  soon.insert("release_date", "2026-11-20");
  show(soon);
  h::grab(win->window(), "store_game_page_coming_soon");
  QVariantMap free_game = record_from("game_page_plain_requirements.json");
  show(free_game);
  h::grab(win->window(), "store_game_page_free");
  resize(1000, 700);
  show(record_from("game_page_sparse.json"));
  h::grab(win->window(), "store_game_page_sparse");
  // A game without a catalog row whose details failed: the empty record and the "LOJA" notice.
  show(QVariantMap{{"id", "jogo-sem-linha"}});
  // Called after the page is open on a record that holds nothing but an id. The page has to cope
  // with every other field missing, and the error goes into the window's notice and not into the
  // page.
  store::show_store_game_failure(win->store(), ctx, hl::core::GameId("jogo-sem-linha"),
                                 "Erro ao obter detalhes do jogo: HTTP 404 Not Found");
  ASSERT_TRUE(h::wait_until([&] { return win->state().notice_visible(); }));
  EXPECT_EQ(win->state().notice_title(), "LOJA");
  EXPECT_EQ(text("store_game_title"), "");
  h::wait_for_animations();
  h::grab(win->window(), "store_game_page_empty_record");
}

// The demo as ./run.sh serves it (plain http on loopback, the trailer stills' host set to the local
// backend): the trailer still of a demo game comes from the local backend and shows in the media
// frame and in the trailer's tile.
TEST_F(StoreGamePage, TheDemoTrailerStillComesFromTheLocalBackend) {
  // The server is declared first and so destroyed last: the runtime and the pictures work that
  // talk to it are gone before it stops.
  halvotest::DevServer server;
  hl::core::runtime::Runtime runtime;
  halvotest::TempDir cache;
  auto settings = hl::handlers::images::default_settings();
  // A fresh cache directory makes the still come over the network. With a cache kept from an
  // earlier run the request count below could be 0.
  settings.cache_dir = cache.path();
  settings.trailer_still_url = server.base_url();
  auto pictures = std::make_shared<hl::handlers::images::PicturesWork>();
  pictures->install(runtime, settings);
  pictures->set_api_base(server.base_url());

  auto games = hl::core::store::fetch_catalog(hl::core::auth::AuthClient(server.base_url()));
  ASSERT_TRUE(games) << games.error().chain();
  const auto game = std::find_if(games->begin(), games->end(),
                                 [](const auto& g) { return g.id == "nebula-drift"; });
  // find_if returns end() when the catalog lacks the game, and the next line dereferences the
  // iterator.
  ASSERT_NE(game, games->end());
  const ui::StoreGameItem row = store::build_game_page_view(*game, {});
  ASSERT_EQ(row.trailer_youtube_id, "dQw4w9WgXcQ");
  // The page is opened before the load starts, so the picture arrives in a record that is already
  // on screen, as it does in real use.
  show(ui::row_map(row));
  // Asks for the trailer picture alone, so the banner and the screenshots of the demo game are not
  // fetched.
  const store::StorePicture trailer[] = {store::StorePicture::trailer};
  pictures->load_store_media(win->as_weak(), {row}, trailer);
  ASSERT_TRUE(h::wait_until(
      [&] {
        // Until the picture is there, the lookup gives a null QImage of width 0. A width of 480
        // can only come from the decoded still and not from a placeholder of another size. This
        // goes through a real server, hence the wait of up to 10 seconds.
        return win->store().state().store_game().value("trailer_image").value<QImage>().width() ==
               480;
      },
      10000));
  const auto stills = [&] {
    int n = 0;
    for (const auto& r : server.requests())
      if (r.value("path", "") == "/vi/dQw4w9WgXcQ/hqdefault.jpg") ++n;
    return n;
  };
  // Two places on the page show the still, but it must be fetched once and shared.
  EXPECT_EQ(stills(), 1);
  // The frame and the tile show the still (480 x 360) at view index 0.
  for (const char* box : {"store_game_media_image", "store_trailer_tile_cover"}) {
    SCOPED_TRACE(box);
    ASSERT_TRUE(h::wait_until([&] {
      // The record holding the picture is not enough: each box has to have taken it over as its
      // own source.
      auto* image = h::find_item(item(box), "cover_box_image");
      return image && image->property("source_width").toInt() == 480;
    }));
  }
  ASSERT_TRUE(h::wait_for_work(runtime));
  h::grab(win->window(), "store_game_page_demo_trailer_still");
  // Stops the workers while the server, the cache directory and the window still exist, with 5
  // seconds as the limit for the wait.
  runtime.shutdown(std::chrono::seconds(5));
}

// The demo's web shop (the update server's https address on loopback, set in the configuration):
// "Ler e escrever avaliações" opens the game's page there, and the server answers it.
TEST_F(StoreGamePage, ReviewsOpenTheConfiguredWebShop) {
  halvotest::DevServerOptions options;
  // The recorder is registered for https, so the server has to offer TLS for the opened address to
  // be caught.
  options.tls = true;
  halvotest::DevServer server(options);
  ctx.app_state->with(
      [&](hl::AppStateData& d) { return d.config.web_shop_url = server.base_url() + "/"; });
  store::register_purchase_callbacks(win->store(), ctx);
  show(record_from("game_page_full.json"));
  auto* review = item("store_game_review_button");
  scroll_to(review);
  h::click(review);
  EXPECT_TRUE(opened(server.base_url() + "/jogo/nebula-drift"));
  // Fetches the same path directly, which shows that the address the button opens is one the
  // server really answers with this game's page.
  const auto page = server.call("GET", "/jogo/nebula-drift");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("nebula-drift"), std::string::npos) << page.body;
}

}  // namespace
