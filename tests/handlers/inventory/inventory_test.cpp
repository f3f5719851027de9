// The inventory handlers against the devserver, on a main window without QML: the load into the
// grid, the founder pack claim (first, second, failed, without items, twice at once, signed
// out), the selection bounds and its life across reloads and a sign-out.
#include "handlers/inventory/inventory.h"

#include <gtest/gtest.h>

#include "context/notices.h"
#include "handlers/auth/account_dialog.h"
#include "handlers/auth/auth_test_support.h"
#include "support/keyring.h"
#include "ui/windows/profile_area.h"

namespace hl = halvolauncher;
namespace inventory = halvolauncher::handlers::inventory;
using halvotest::auth::AuthBench;
using Rows = hl::ui::RowModel<hl::ui::InventoryItemView>;

// Drives the inventory handlers through the profile area's events and checks the window state, the
// grid model and the requests the local server received. A test signs in, loads the grid, then
// raises claim or selection events; answers come back through the UI event loop, so results that
// depend on the server are polled with wait. One shared inventory state links the registered
// callbacks with the explicit loads. Server faults added before an action replace or delay its
// answer, which is how refusals, broken bodies and reordered lists are produced.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class InventoryHandlers : public ::testing::Test, public AuthBench {
 protected:
  // Registration comes before any test raises an event and hands over the same shared state that
  // load() passes later; with two separate states a claim or selection would not see the loaded
  // items.
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    inventory::register_callbacks(main.profile(), context.handlers, shared);
  }
  void sign_in_and_load(const std::string& user = "alice", const std::string& pw = "alice123") {
    sign_in(user, pw);
    load();
  }
  // Needs a signed-in account, since the token is dereferenced unchecked. The target is the
  // current request count plus one, so earlier requests to the same path, including a test's own
  // direct GET, cannot satisfy the wait.
  void load() {
    loads_done = requests_to("/api/inventory/me").size() + 1;
    const auto token = *config().auth_token;
    inventory::load_into_window(hl::core::auth::AuthClient(server.base_url()), token, shared,
                                main.as_weak());
    ASSERT_TRUE(wait([&] { return rows() != nullptr && posted(); }));
  }
  // Events are processed before the count is read, so true means that the request was counted, not
  // that its rows are already in the grid. Tests that depend on the new rows therefore wait for
  // inventory_count as well.
  bool posted() {
    // The load posts once its request is answered; let the UI thread run it.
    QCoreApplication::processEvents();
    return requests_to("/api/inventory/me").size() >= loads_done;
  }
  // Null while the window's model is unset or of another type; load() relies on this to notice the
  // first fill.
  Rows* rows() { return dynamic_cast<Rows*>(main.profile().state().inventory_items()); }
  // A missing model and an empty grid both give an empty list.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    if (auto* r = rows())
      for (const auto& row : r->rows()) out.push_back(row.name);
    return out;
  }
  std::string message() { return main.profile().state().starter_pack_message().toStdString(); }
  std::string selected_id() {
    return main.profile().get_selected_inventory_item().value("id").toString().toStdString();
  }
  void claim() { main.profile().state().raise_claim_starter_pack(); }

  inventory::SharedInventory shared = std::make_shared<inventory::InventoryState>();
  // Number of inventory requests the server must have seen for the latest load() to count as
  // answered.
  std::size_t loads_done = 0;
};

TEST_F(InventoryHandlers, LoadFillsTheGridWithTheCardLooks) {
  sign_in_and_load();
  ASSERT_TRUE(wait([&] { return main.profile().state().inventory_count() == 4; }));
  const auto& list = rows()->rows();
  ASSERT_EQ(list.size(), 4u);
  struct Expect {
    const char* name;
    const char* type;
    const char* rarity;
    const char* icon;
    QColor color;
  };
  // The order matters: entry i is compared with grid row i, so the table also fixes the order in
  // which the rows appear.
  const Expect expected[] = {
      {"Casco Dourado", "Skin de Equipamento", "LENDÁRIO", "trophy", QColor(0xf5, 0x9e, 0x0b)},
      {"Chapéu de Palha", "Cosmético", "ÉPICO", "flame", QColor(0xa8, 0x55, 0xf7)},
      {"Exploradora", "Distintivo de Perfil", "RARO", "sparkles", QColor(0x60, 0xa5, 0xfa)},
      {"Pacote de Sementes", "Item", "COMUM", "box", QColor(0xa3, 0xa3, 0xa3)},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i].name, expected[i].name);
    EXPECT_EQ(list[i].type_label, expected[i].type);
    EXPECT_EQ(list[i].rarity_label, expected[i].rarity);
    EXPECT_EQ(list[i].rarity_icon, expected[i].icon);
    EXPECT_EQ(list[i].rarity_color, expected[i].color);
    // rgb() leaves out the alpha, so the tint must share the card's base colour while its own
    // alpha is checked separately: 0x28 is 40 of 255, about 16% opaque.
    EXPECT_EQ(list[i].rarity_tint.rgb(), expected[i].color.rgb());
    EXPECT_EQ(list[i].rarity_tint.alpha(), 0x28);
  }
  EXPECT_EQ(list[0].acquired_at, "2024-10-02T18:20:00Z");
  EXPECT_FALSE(main.profile().state().starter_pack_claimed());
  EXPECT_EQ(shared->items.size(), 4u);
}

TEST_F(InventoryHandlers, TheFirstClaimGrantsThePackAndTheSecondShowsTheRefusal) {
  sign_in_and_load();
  claim();
  // Read without a wait: the running text has to be set before the raised event returns.
  EXPECT_EQ(message(), inventory::kClaimRunning);
  ASSERT_TRUE(wait([&] { return message() == std::string(inventory::kClaimDone); }));
  EXPECT_TRUE(main.profile().state().starter_pack_claimed());
  // The four loaded items plus three from the pack.
  EXPECT_EQ(main.profile().state().inventory_count(), 7);
  EXPECT_EQ(names().size(), 7u);
  EXPECT_EQ(main.state().notice_title().toStdString(), inventory::kClaimNoticeTitle);
  EXPECT_EQ(main.state().notice_message().toStdString(), inventory::kClaimNoticeMessage);
  EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::System));

  // The claimed flag does not stop the second press from reaching the server: two requests are
  // counted below, and the text shown is the server's refusal.
  claim();
  ASSERT_TRUE(wait([&] { return message() == "Pacote de Fundador já resgatado nesta conta"; }));
  EXPECT_EQ(main.profile().state().inventory_count(), 7);
  EXPECT_EQ(requests_to("/api/inventory/claim-starter").size(), 2u);
}

TEST_F(InventoryHandlers, TwoPressesWhileAClaimRunsSendOneClaim) {
  sign_in_and_load();
  // The 400 ms delay keeps the first claim unanswered while the second press arrives; without it
  // the first could finish early and the second would be a claim of its own.
  server.add_fault({{"path", "/api/inventory/claim-starter"}, {"latency_ms", 400}});
  claim();
  claim();
  ASSERT_TRUE(wait([&] { return message() == std::string(inventory::kClaimDone); }));
  EXPECT_EQ(requests_to("/api/inventory/claim-starter").size(), 1u);
}

TEST_F(InventoryHandlers, FailedClaimsShowTheirTextAndKeepTheGrid) {
  sign_in_and_load();
  struct Case {
    nlohmann::json rule;
    std::string text;
  };
  // In order: an error status with an HTML body gives the generic text with the status, a JSON
  // error gives its own text, a body that is an array instead of an object is invalid, and a
  // dropped connection gives the request failure text.
  const Case cases[] = {
      {{{"status", 500}, {"html", true}}, "Erro no resgate (HTTP 500 Internal Server Error)"},
      {{{"status", 409}, {"body", R"({"error":"Você já tem o pacote"})"}}, "Você já tem o pacote"},
      {{{"body", "[1,2]"}}, "Resposta inválida do servidor"},
      {{{"drop", true}}, "Não foi possível solicitar o resgate do Pacote de Fundador"},
  };
  for (const auto& c : cases) {
    // Removes the previous case's rule, which would otherwise still match the same path.
    server.clear_faults();
    auto rule = c.rule;
    rule["path"] = "/api/inventory/claim-starter";
    server.add_fault(rule);
    claim();
    // Each case expects a different text, so a message left over from the previous case cannot end
    // this wait.
    ASSERT_TRUE(wait([&] { return message() == c.text; })) << message();
    EXPECT_EQ(main.profile().state().inventory_count(), 4);
    EXPECT_FALSE(main.profile().state().starter_pack_claimed());
  }
}

TEST_F(InventoryHandlers, AClaimAnsweredWithoutItemsKeepsTheGridAndReloadsIt) {
  sign_in_and_load();
  server.add_fault(
      {{"path", "/api/inventory/claim-starter"}, {"times", 1}, {"body", R"({"message":"ok"})"}});
  // Taken after the sign-in load and before the claim, so the one extra request counted below is
  // the reload that the claim itself starts.
  const auto loads_before = requests_to("/api/inventory/me").size();
  claim();
  ASSERT_TRUE(wait([&] { return message() == std::string(inventory::kClaimDone); }));
  EXPECT_EQ(main.state().notice_title().toStdString(), inventory::kClaimNoticeTitle);
  EXPECT_EQ(main.profile().state().inventory_count(), 4);
  ASSERT_TRUE(wait([&] {
    QCoreApplication::processEvents();
    return requests_to("/api/inventory/me").size() == loads_before + 1;
  }));
  EXPECT_EQ(names().size(), 4u);
}

// No sign_in here, so the press finds no account: the message stays empty, without even the
// running text, and no request is sent.
TEST_F(InventoryHandlers, ClaimingSignedOutDoesNothing) {
  claim();
  QCoreApplication::processEvents();
  EXPECT_EQ(message(), "");
  EXPECT_TRUE(requests_to("/api/inventory/claim-starter").empty());
}

TEST_F(InventoryHandlers, SelectionStaysInsideTheListAndFollowsTheItem) {
  sign_in_and_load();
  // With four items the valid indexes are 0 to 3, so 4 is the first one past the end. The accepted
  // press comes last: the refused ones expect -1 because nothing is selected yet, and the steps
  // below need item 2 selected.
  const std::pair<int, bool> presses[] = {{-1, false}, {4, false}, {100, false}, {2, true}};
  for (const auto& [index, taken] : presses) {
    main.profile().state().raise_select_inventory_item(index);
    EXPECT_EQ(main.profile().state().inventory_item_selected(), taken) << index;
    EXPECT_EQ(main.profile().state().selected_inventory_index(), taken ? index : -1) << index;
  }
  EXPECT_EQ(selected_id(), "inv-alice-3");
  const auto record = main.profile().get_selected_inventory_item();
  EXPECT_EQ(record.value("name").toString(), "Exploradora");
  EXPECT_EQ(record.value("type_label").toString(), "Distintivo de Perfil");
  EXPECT_EQ(record.value("rarity_label").toString(), "RARO");
  // An index past the end keeps the selection.
  main.profile().state().raise_select_inventory_item(4);
  EXPECT_EQ(selected_id(), "inv-alice-3");

  // A reload that moves the item finds it at its new place.
  const auto all = nlohmann::json::parse(
      server.call("GET", "/api/inventory/me", "", {"Authorization: Bearer " + *config().auth_token})
          .body);
  // The selected item moves from index 2 to index 0 and the list shrinks to two, so keeping the
  // old index would point past the end; the selection has to be found again by the item itself.
  nlohmann::json moved = nlohmann::json::array({all[2], all[0]});
  server.add_fault({{"path", "/api/inventory/me"}, {"times", 1}, {"body", moved.dump()}});
  load();
  ASSERT_TRUE(wait([&] { return main.profile().state().inventory_count() == 2; }));
  EXPECT_EQ(main.profile().state().selected_inventory_index(), 0);
  EXPECT_EQ(selected_id(), "inv-alice-3");
  EXPECT_TRUE(main.profile().state().inventory_item_selected());

  // A reload without it clears the selection.
  server.add_fault({{"path", "/api/inventory/me"},
                    {"times", 1},
                    {"body", nlohmann::json::array({all[0]}).dump()}});
  // Only the former first item is left, so index 0 is still valid but holds another item; the
  // selection must clear instead of passing to it.
  load();
  ASSERT_TRUE(wait([&] { return main.profile().state().inventory_count() == 1; }));
  EXPECT_EQ(main.profile().state().selected_inventory_index(), -1);
  EXPECT_FALSE(main.profile().state().inventory_item_selected());
  EXPECT_TRUE(main.profile().get_selected_inventory_item().isEmpty());
}

TEST_F(InventoryHandlers, SigningOutResetsTheSelectionAndTheGrid) {
  sign_in_and_load();
  main.profile().state().raise_select_inventory_item(1);
  ASSERT_TRUE(main.profile().state().inventory_item_selected());
  // The checks below run without a wait, so the selection and the grid have to be reset by the
  // time sign_out returns.
  hl::handlers::auth::sign_out(context, hl::handlers::auth::SignOut::this_device);
  EXPECT_FALSE(main.profile().state().inventory_item_selected());
  EXPECT_EQ(main.profile().state().selected_inventory_index(), -1);
  EXPECT_TRUE(main.profile().get_selected_inventory_item().isEmpty());
  EXPECT_EQ(main.profile().state().inventory_count(), 0);
  EXPECT_FALSE(main.profile().state().starter_pack_claimed());
}

}  // namespace
