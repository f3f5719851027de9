// A game's details reaching the checkout dialog and the store game page through the openers,
// against the devserver (the details answers served by its fault rules): the checkout's texts
// and prices, a failed load's sentence, details for another game dropped; the page's row after
// the catalog row, the empty record with its "LOJA" notice, and silence over a catalog row.
#include "handlers/store/details.h"

#include <QImage>

#include <gtest/gtest.h>

#include "context/notices.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "store_bench.h"
#include "support/keyring.h"
#include "support/services.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// The tagline is made from the title, so ("a", "Jogo A", 100) gives "Linha de Jogo A" at 100
// cents. The same document serves two ways: dumped as a server answer, or dumped and passed
// straight to read_game when a test needs no request.
nlohmann::json game_json(const std::string& id, const std::string& title, int cents) {
  return {{"id", id},
          {"title", title},
          {"tagline", "Linha de " + title},
          {"price_cents", cents},
          {"tags", "Ação, Corrida"},
          {"supports_linux", true}};
}

// The store rows whose pictures are asked for, by id.
struct RecordedMedia final : halvotest::NoPictures {
  // Keeps a pointer to the caller's vector, so the vector must still exist whenever
  // load_store_media runs.
  explicit RecordedMedia(std::vector<std::string>& requests) : requests(&requests) {}
  // Appends ids in call order and keeps repeats, so a test can tell one request from two. No
  // picture is ever filled in here.
  void load_store_media(const hl::ui::Weak<hl::ui::MainWindow>&,
                        const std::vector<hl::ui::StoreGameItem>& items) override {
    for (const auto& i : items) requests->push_back(i.id);
  }
  std::vector<std::string>* requests;
};

class Details : public ::testing::Test, public halvotest::store::StoreBench {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    // The services are copied so that only the pictures member changes. The copy goes into ctx
    // before the callbacks are registered.
    auto services = std::make_shared<hl::Services>(*ctx.services);
    services->pictures = std::make_shared<RecordedMedia>(media_requests);
    ctx.services = services;
    auto rows = std::make_shared<hl::ui::RowModel<hl::ui::StoreGameItem>>();
    hl::ui::StoreGameItem row;
    row.id = "nebula-drift";
    // This title differs on purpose from the server's "Nebula Drift". The page tests tell from it
    // whether the catalog row or the fetched details are showing.
    row.title = "Nebula Drift (catálogo)";
    row.price_text = "R$ 49,90";
    rows->set_rows({row});
    main.store().set_store_games(rows);
    // Comes last, when ctx has the recording pictures and the catalog row is already in the store.
    store::register_callbacks(main.store(), ctx);
  }
  // Makes the server answer this one game's details address with the given body. The document
  // travels as dumped text inside the fault rule.
  void serve(const std::string& id, const nlohmann::json& body, int status = 200) {
    server.add_fault(
        {{"path", "/api/store/game/" + id}, {"status", status}, {"body", body.dump()}});
  }
  std::vector<std::string> media_requests;
};

}  // namespace

TEST_F(Details, TheCheckoutFillsFromTheDetails) {
  struct Case {
    std::string id;
    int big_price;  // > 0: the details answer is replaced by one with this price
    std::string title, tagline, price;
    int cents;
  } cases[] = {
      {"pixel-harvest", 0, "Pixel Harvest", "Uma fazenda em pixels.", "R$ 0,00", 0},
      {"nebula-drift", 0, "Nebula Drift", "Pilote entre estrelas moribundas.", "R$ 49,90", 4990},
      {"g-big", 123456, "Jogo g-big", "Linha de Jogo g-big", "R$ 1234,56", 123456},
  };
  // All three games go through the same window. Each opening has to clear the previous price, or
  // the wait below would end at once on the old text.
  for (const auto& c : cases) {
    // A case with big_price 0 reads the devserver's own answer. Only "g-big" needs one made up,
    // with 123456 cents shown as "R$ 1234,56": the last two digits after the comma and no
    // thousands separator.
    if (c.big_price > 0) serve(c.id, game_json(c.id, "Jogo " + c.id, c.big_price));
    main.store().state().raise_open_checkout(QString::fromStdString(c.id));
    EXPECT_EQ(main.store().state().checkout_title().toStdString(), c.id)
        << "the id until the details";
    EXPECT_EQ(main.store().state().checkout_price_text().toStdString(), "");
    // The price text marks the arrival of the details. It works for a free game too, since 0 cents
    // is written "R$ 0,00" and not left empty.
    ASSERT_TRUE(wait([&] { return !main.store().state().checkout_price_text().isEmpty(); }))
        << c.id;
    EXPECT_EQ(main.store().state().checkout_title().toStdString(), c.title);
    EXPECT_EQ(main.store().state().checkout_tagline().toStdString(), c.tagline);
    EXPECT_EQ(main.store().state().checkout_price_text().toStdString(), c.price);
    EXPECT_EQ(main.store().state().checkout_price_cents(), c.cents);
    EXPECT_EQ(main.store().state().checkout_message().toStdString(), "");
  }
}

TEST_F(Details, AFailedCheckoutLoadSaysWhyAndKeepsThePriceEmpty) {
  server.add_fault({{"path", "/api/store/game/gone"}, {"status", 500}});
  main.store().state().raise_open_checkout("gone");
  // Waits on the message and not on the price, because the price stays empty after a failure. The
  // title also stays at the id the opener put there.
  ASSERT_TRUE(wait([&] { return !main.store().state().checkout_message().isEmpty(); }));
  EXPECT_EQ(main.store().state().checkout_message().toStdString(),
            "Erro ao obter detalhes do jogo: HTTP 500 Internal Server Error");
  EXPECT_EQ(main.store().state().checkout_title().toStdString(), "gone");
  EXPECT_EQ(main.store().state().checkout_price_text().toStdString(), "");
}

// Calls the apply functions directly with game "a" while "b" is the open one, which is what a late
// answer looks like. Nothing is waited for, so the checks see the state right after each call.
TEST_F(Details, DetailsForAnotherGameAreDropped) {
  main.store().state().raise_open_checkout(QString::fromStdString("b"));
  store::apply_checkout_details(main.store(), hl::core::GameId("a"), "Jogo A", "linha", 100);
  EXPECT_EQ(main.store().state().checkout_title().toStdString(), "b");
  EXPECT_EQ(main.store().state().checkout_price_text().toStdString(), "");

  // Only the id of the open page is set, without going through the opener, so the page's record is
  // still empty. If the details of "a" got through, the record would fill and a picture request
  // for "a" would be recorded.
  main.store().set_store_game_id("b");
  auto game = hl::core::store::read_game(game_json("a", "Jogo A", 100).dump());
  ASSERT_TRUE(game);
  store::apply_store_game(main.store(), ctx, *game, {});
  EXPECT_TRUE(main.store().state().store_game().isEmpty());
  EXPECT_TRUE(media_requests.empty());
}

TEST_F(Details, TheDetailsKeepTheWishlistMarkAndTheReviewLine) {
  store::StoreDecorations record;
  record.wishlist = {"a"};
  record.review_labels = {{"a", "Muito positivas"}};
  // The marks must be in place before the details are applied, because the details document itself
  // says nothing about the wishlist or the review line.
  store::set_decorations(*ctx.areas->store->decorations.get(), record);
  main.store().set_store_game_id("a");
  auto game = hl::core::store::read_game(game_json("a", "Jogo A", 100).dump());
  ASSERT_TRUE(game);
  store::apply_store_game(main.store(), ctx, *game, {});
  // The decorations are taken away before the checks, so the values read below are the ones stored
  // in the page's record.
  store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
  EXPECT_TRUE(main.store().state().store_game().value("wishlisted").toBool());
  EXPECT_EQ(main.store().state().store_game().value("review_summary").toString(),
            "Muito positivas");
  EXPECT_EQ(media_requests, std::vector<std::string>{"a"});
}

TEST_F(Details, ATogglePastTheDetailsFetchStillShowsOnThePage) {
  // The details were decorated (not wishlisted) on their way; the toggle finished before they
  // reached the page.
  store::set_decorations(*ctx.areas->store->decorations.get(), store::StoreDecorations{});
  main.store().set_store_game_id("a");
  auto game = hl::core::store::read_game(game_json("a", "Jogo A", 100).dump());
  ASSERT_TRUE(game);
  // Built while the decorations are empty, so this row says "not wishlisted". The assertion after
  // it makes sure the stale value is really there.
  const auto row = store::build_store_game_row(*ctx.areas->store->decorations.get(), *game, {});
  ASSERT_FALSE(row.wishlisted);
  store::apply_wishlist_change(*ctx.areas->store->decorations.get(), "", hl::core::GameId("a"),
                               true);
  // Both the row and its map still carry the old false. The true expected on the page can only
  // come from the decorations as they stand at this moment, so applying a row has to read the mark
  // again.
  store::apply_store_game_row(main.store(), ctx, row, hl::ui::row_map(row));
  store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
  EXPECT_TRUE(main.store().state().store_game().value("wishlisted").toBool());
}

TEST_F(Details, NewDetailsKeepThePicturesWhoseAddressesDidNotChange) {
  main.store().set_store_game_id("a");
  auto first = game_json("a", "Jogo A", 100);
  first["banner_url"] = "https://cdn.example/a/banner.png";
  first["thumbnail_url"] = "https://cdn.example/a/thumb.png";
  // A braced list of plain strings becomes a JSON array, which is the form the reader takes for
  // screenshots.
  first["screenshots"] = {"https://cdn.example/a/1.png", "https://cdn.example/a/2.png"};
  auto game = hl::core::store::read_game(first.dump());
  ASSERT_TRUE(game);
  store::apply_store_game(main.store(), ctx, *game, {});
  // The pictures as the media loader fills them into the shown record.
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  // The record is a copy, so the pictures are added to it and the whole map is then set back on
  // the store.
  auto shown = main.store().state().store_game();
  for (const char* field :
       {"banner_image", "thumbnail_image", "screenshot_1_image", "screenshot_2_image"})
    shown.insert(field, picture);
  main.store().set_store_game(shown);

  // Changes the title, the thumbnail and the second screenshot. The banner and first screenshot
  // keep their addresses, so those two pictures must survive and the other two must go.
  auto second = first;
  second["title"] = "Jogo A (novo)";
  second["thumbnail_url"] = "https://cdn.example/a/thumb-2.png";
  second["screenshots"] = {"https://cdn.example/a/1.png", "https://cdn.example/a/3.png"};
  game = hl::core::store::read_game(second.dump());
  ASSERT_TRUE(game);
  store::apply_store_game(main.store(), ctx, *game, {});
  const auto record = main.store().state().store_game();
  EXPECT_EQ(record.value("title").toString(), "Jogo A (novo)");
  struct Case {
    const char* field;
    bool kept;
  } cases[] = {{"banner_image", true},
               {"thumbnail_image", false},
               {"screenshot_1_image", true},
               {"screenshot_2_image", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // A field that is absent and one holding a null image both read as a null QImage, so either
    // counts as "not kept".
    const auto image = record.value(c.field).value<QImage>();
    EXPECT_EQ(!image.isNull(), c.kept);
    if (c.kept) {
      // The colour shows that the kept picture is the red one put in above and not just some image
      // that isn't null.
      EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
    }
  }
  // The second set of details asks for pictures again although two were kept: one entry for each
  // apply call.
  EXPECT_EQ(media_requests, (std::vector<std::string>{"a", "a"}));

  // Another game's details start without pictures.
  main.store().set_store_game_id("b");
  game = hl::core::store::read_game(game_json("b", "Jogo B", 100).dump());
  ASSERT_TRUE(game);
  // The shown record now claims to be "b" while it still holds the red banner of "a", so a
  // matching id alone would let the picture through. The new details have no banner address, so
  // the addresses differ and the banner must go.
  auto other = main.store().state().store_game();
  other.insert("id", "b");
  main.store().set_store_game(other);
  store::apply_store_game(main.store(), ctx, *game, {});
  EXPECT_TRUE(main.store().state().store_game().value("banner_image").value<QImage>().isNull());
}

TEST_F(Details, TheGamePageShowsTheCatalogRowThenTheDetails) {
  // Ownership is checked further down, and it depends on alice being signed in before the page
  // opens.
  sign_in("alice", "alice123");
  main.store().state().raise_open_store_game("nebula-drift");
  // No wait here: the catalog row must be on the page as soon as the opener returns, before the
  // server has answered.
  EXPECT_EQ(main.store().state().store_game().value("title").toString(), "Nebula Drift (catálogo)");
  ASSERT_TRUE(wait([&] {
    return main.store().state().store_game().value("title").toString() == "Nebula Drift";
  }));
  EXPECT_EQ(main.store().state().store_game_price_text().toStdString(), "R$ 49,90");
  EXPECT_EQ(main.store().state().store_game_price_cents(), 4990);
  EXPECT_TRUE(main.store().state().store_game().value("owned").toBool()) << "alice owns it";
  EXPECT_EQ(main.store().state().store_game().value("tagline").toString(),
            "Pilote entre estrelas moribundas.");
  // The whole opening asks for pictures once, although the page showed two records in turn.
  EXPECT_EQ(media_requests, std::vector<std::string>{"nebula-drift"});
}

// Both loads end in a 404. With a catalog row the page still has something to show, so the failure
// stays silent. Without one, the notice is the only explanation the player gets.
TEST_F(Details, AFailedPageLoadSpeaksOnlyForAGameWithoutACatalogRow) {
  struct Case {
    std::string id;
    bool notice;
  } cases[] = {{"nebula-drift", false}, {"unknown-game", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    main.set_notice_visible(false);
    // Forgets earlier requests, so the wait below can only be met by this opening's own request.
    server.clear_requests();
    // Only "nebula-drift" needs a fault rule, since the devserver knows that game. For
    // "unknown-game" the 404 is its ordinary answer.
    if (!c.notice) server.add_fault({{"path", "/api/store/game/" + c.id}, {"status", 404}});
    main.store().state().raise_open_store_game(QString::fromStdString(c.id));
    // Shows that the request was sent, not that its answer was handled. Each branch therefore
    // waits again in its own way before it checks.
    ASSERT_TRUE(wait([&] { return !requests_to("/api/store/game/" + c.id).empty(); }));
    if (c.notice) {
      ASSERT_TRUE(wait([&] { return main.state().notice_visible(); }));
      EXPECT_EQ(main.state().notice_title().toStdString(), "LOJA");
      EXPECT_EQ(main.state().notice_message().toStdString(),
                "Erro ao obter detalhes do jogo: HTTP 404 Not Found");
      EXPECT_EQ(main.state().notice_detail().toStdString(), "");
      EXPECT_EQ(main.state().notice_icon().toStdString(), "!");
      EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::System));
      EXPECT_FALSE(main.state().notice_has_actions());
      // The one remaining field is the id.
      EXPECT_EQ(main.store().state().store_game().size(), 1) << "the empty record stays";
    } else {
      // The failed load has finished and everything it posted has run.
      ASSERT_TRUE(settled());
      EXPECT_FALSE(main.state().notice_visible());
      EXPECT_EQ(main.store().state().store_game().value("title").toString(),
                "Nebula Drift (catálogo)");
    }
  }
}
