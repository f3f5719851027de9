#include "base/error.h"

#include <gtest/gtest.h>

using halvolauncher::base::Error;
using halvolauncher::base::Result;

TEST(Error, PlainAndChainedRenderings) {
  Error lower("Falha de leitura", "No such file or directory");
  Error outer("Erro ao carregar catálogo da loja", lower);
  EXPECT_EQ(outer.message(), "Erro ao carregar catálogo da loja");
  EXPECT_EQ(outer.chain(),
            "Erro ao carregar catálogo da loja: Falha de leitura: No such file or directory");
  EXPECT_EQ(Error("Só a frase").chain(), "Só a frase");
  // An empty sentence stays empty in both renderings (backends may send "error": "").
  EXPECT_EQ(Error("").chain(), "");
}

TEST(Error, ResultCarriesError) {
  auto f = [](bool ok) -> Result<int> {
    if (!ok) return halvolauncher::base::fail("Erro HTTP 404 Not Found", "body: <html>");
    return 7;
  };
  EXPECT_EQ(f(true).value(), 7);
  ASSERT_FALSE(f(false).has_value());
  EXPECT_EQ(f(false).error().chain(), "Erro HTTP 404 Not Found: body: <html>");
}
