// The inventory records, label tables and calls against the devserver: the demo account's
// items, the founder pack claimed once, and every failure sentence.
#include "core/inventory/inventory.h"

#include <gtest/gtest.h>

#include "support/devserver.h"

namespace inv = halvolauncher::core::inventory;
namespace auth = halvolauncher::core::auth;
using halvotest::DevServer;

namespace {

// Matching is on the whole string after lower-casing, and a value that matches no known rarity
// gets the common look instead of an error. So " rare" falls through because the leading space is
// not trimmed, and "RARÉ" becomes "raré", whose accent keeps it from equalling "rare".
TEST(InventoryTables, RarityByUnicodeLowerCase) {
  struct Case {
    const char* rarity;
    const char* label;
    const char* icon;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {"legendary", "LENDÁRIO", "trophy", 0xf59e0b},
      {"Legendary", "LENDÁRIO", "trophy", 0xf59e0b},
      {"LEGENDARY", "LENDÁRIO", "trophy", 0xf59e0b},
      {"epic", "ÉPICO", "flame", 0xa855f7},
      {"EPIC", "ÉPICO", "flame", 0xa855f7},
      {"Rare", "RARO", "sparkles", 0x60a5fa},
      {"mythic", "COMUM", "box", 0xa3a3a3},
      {"common", "COMUM", "box", 0xa3a3a3},
      {"", "COMUM", "box", 0xa3a3a3},
      {" rare", "COMUM", "box", 0xa3a3a3},
      {"RARÉ", "COMUM", "box", 0xa3a3a3},
  };
  for (const auto& c : cases) {
    const auto r = inv::rarity_of(c.rarity);
    EXPECT_EQ(r.label, c.label) << c.rarity;
    EXPECT_EQ(r.icon, c.icon) << c.rarity;
    EXPECT_EQ(r.rgb, c.rgb) << c.rarity;
  }
}

// Types fold case the same way as rarities; an unknown or empty type gets the generic "Item"
// label.
TEST(InventoryTables, TypeByUnicodeLowerCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"cosmetic", "Cosmético"},
      {"COSMETIC", "Cosmético"},
      {"badge", "Distintivo de Perfil"},
      {"Badge", "Distintivo de Perfil"},
      {"skin", "Skin de Equipamento"},
      {"SkIn", "Skin de Equipamento"},
      {"consumable", "Item"},
      {"", "Item"},
  };
  for (const auto& [type, label] : cases) EXPECT_EQ(inv::type_label(type), label) << type;
  // Lower-casing is Unicode's, not only ASCII's.
  EXPECT_EQ(inv::unicode_lower("ÉPICO Ü"), "épico ü");
}

// Unlike the label tables, the item_def_id comparison does not fold case: "FOUNDER-BADGE" alone
// does not count. One exact match anywhere in the list is enough, here in second place, and an
// empty list holds no pack.
TEST(InventoryTables, FounderFlagIsExact) {
  inv::InventoryItem badge;
  badge.item_def_id = "founder-badge";
  inv::InventoryItem shouted = badge;
  shouted.item_def_id = "FOUNDER-BADGE";
  EXPECT_TRUE(inv::holds_founder_pack({shouted, badge}));
  EXPECT_FALSE(inv::holds_founder_pack({shouted}));
  EXPECT_FALSE(inv::holds_founder_pack({}));
}

TEST(InventoryRecords, IconUrlMayBeAbsentOrNullButAcquiredAtIsRequired) {
  // The object's fields without its braces, so each case below can append its own ending.
  // Appending nothing gives the record that lacks acquired_at, which must fail to read.
  const std::string base =
      R"("id":"i","user_id":"u","item_def_id":"d","name":"n","description":"x",)"
      R"("item_type":"badge","rarity":"rare")";
  auto absent = halvolauncher::base::json::read<std::vector<inv::InventoryItem>>(
      "[{" + base + R"(,"acquired_at":"t"}])");
  ASSERT_TRUE(absent) << absent.error().chain();
  EXPECT_FALSE((*absent)[0].icon_url);
  auto null = halvolauncher::base::json::read<std::vector<inv::InventoryItem>>(
      "[{" + base + R"(,"icon_url":null,"acquired_at":"t"}])");
  ASSERT_TRUE(null) << null.error().chain();
  auto missing =
      halvolauncher::base::json::read<std::vector<inv::InventoryItem>>("[{" + base + "}]");
  EXPECT_FALSE(missing);
  // An absent items key and a null one both read successfully as an empty optional, so a
  // successful read does not prove there is a list to dereference. The second body also shows that
  // message may be absent.
  auto no_items = halvolauncher::base::json::read<inv::ClaimResponse>(R"({"message":"ok"})");
  ASSERT_TRUE(no_items);
  EXPECT_FALSE(no_items->items);
  auto null_items = halvolauncher::base::json::read<inv::ClaimResponse>(R"({"items":null})");
  ASSERT_TRUE(null_items);
  EXPECT_FALSE(null_items->items);
}

// The client is built from the server's base URL, so server must stay declared before client:
// members are initialised in declaration order. GoogleTest constructs the fixture anew for each
// test.
class InventoryCalls : public ::testing::Test {
 protected:
  DevServer server;
  auth::AuthClient client{server.base_url()};
};

TEST_F(InventoryCalls, FetchesTheDemoItemsAndClaimsThePackOnce) {
  const std::string token = server.login("alice", "alice123");
  auto items = inv::fetch_inventory(client, token);
  ASSERT_TRUE(items) << items.error().chain();
  ASSERT_EQ(items->size(), 4u);
  // The record keeps the rarity in the case the server sent; folding happens only when rarity_of
  // looks up the label.
  EXPECT_EQ((*items)[0].rarity, "LEGENDARY");
  EXPECT_FALSE(inv::holds_founder_pack(*items));

  auto claimed = inv::claim_founder_pack(client, token);
  ASSERT_TRUE(claimed) << claimed.error().chain();
  ASSERT_TRUE(claimed->items);
  // A claim answers with the whole inventory, not just the new items: the 4 from before plus 3
  // added make 7. The fetch below must return the same list in the same order.
  EXPECT_EQ(claimed->items->size(), 7u);
  EXPECT_TRUE(inv::holds_founder_pack(*claimed->items));
  auto again = inv::fetch_inventory(client, token);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *claimed->items);

  // A repeated claim is an error with its own sentence, not a success with an unchanged list.
  auto second = inv::claim_founder_pack(client, token);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "Pacote de Fundador já resgatado nesta conta");

  // The pack is per account.
  const std::string bruno = server.login("bruno", "bruno123");
  // The token is passed with each call, so the same client can act for a second account.
  auto other = inv::claim_founder_pack(client, bruno);
  ASSERT_TRUE(other) << other.error().chain();
  EXPECT_EQ(other->items->size(), 4u);
}

// Each row sets the same fault on both endpoints and expects one sentence from the load and one
// from the claim. An error text in the body replaces the general sentence, as with the 409. In the
// 400 row the error is the number 7, not a string, so the sentence with the HTTP status is used. A
// body that does not fit the expected records gives the invalid-response sentence, and a dropped
// connection the could-not-connect or could-not-request one.
TEST_F(InventoryCalls, FailuresGiveTheirSentences) {
  const std::string token = server.login("alice", "alice123");
  struct Case {
    nlohmann::json rule;
    std::string load;
    std::string claim;
  };
  const Case cases[] = {
      {{{"status", 503}},
       "Erro ao obter inventário (HTTP 503 Service Unavailable)",
       "Erro no resgate (HTTP 503 Service Unavailable)"},
      {{{"status", 500}, {"html", true}},
       "Erro ao obter inventário (HTTP 500 Internal Server Error)",
       "Erro no resgate (HTTP 500 Internal Server Error)"},
      {{{"status", 409}, {"body", R"({"error":"Já resgatado"})"}}, "Já resgatado", "Já resgatado"},
      {{{"status", 400}, {"body", R"({"error":7})"}},
       "Erro ao obter inventário (HTTP 400 Bad Request)",
       "Erro no resgate (HTTP 400 Bad Request)"},
      {{{"body", R"([{"id":"x"}])"}},
       "Resposta inválida do inventário",
       "Resposta inválida do servidor"},
      {{{"body", "not json"}}, "Resposta inválida do inventário", "Resposta inválida do servidor"},
      {{{"drop", true}},
       "Não foi possível conectar ao inventário Halvo Studios",
       "Não foi possível solicitar o resgate do Pacote de Fundador"},
  };
  for (const auto& c : cases) {
    // Removes the previous row's rules, so that only this row's faults decide the answers.
    server.clear_faults();
    // The row is const and its rule serves two paths, so each endpoint gets its own copy.
    auto load_rule = c.rule;
    load_rule["path"] = "/api/inventory/me";
    server.add_fault(load_rule);
    auto claim_rule = c.rule;
    claim_rule["path"] = "/api/inventory/claim-starter";
    server.add_fault(claim_rule);
    auto load = inv::fetch_inventory(client, token);
    ASSERT_FALSE(load) << c.rule.dump();
    EXPECT_EQ(load.error().message(), c.load) << c.rule.dump();
    auto claim = inv::claim_founder_pack(client, token);
    ASSERT_FALSE(claim) << c.rule.dump();
    EXPECT_EQ(claim.error().message(), c.claim) << c.rule.dump();
  }
  // A transport failure keeps its cause.
  server.clear_faults();
  server.add_fault({{"path", "/api/inventory/me"}, {"drop", true}});
  auto dropped = inv::fetch_inventory(client, token);
  ASSERT_FALSE(dropped);
  // message() is only the sentence, while chain() also carries the underlying cause; if the two
  // were equal, the cause would have been lost.
  EXPECT_NE(dropped.error().chain(), dropped.error().message());
}

// A rejected token gets the session sentence, not the general load failure with an HTTP status.
TEST_F(InventoryCalls, NeedsASession) {
  auto items = inv::fetch_inventory(client, "not-a-token");
  ASSERT_FALSE(items);
  EXPECT_EQ(items.error().message(), "Sessão inválida ou expirada");
}

}  // namespace
