// The store game page's record from real details documents: every field the page reads, the
// documents the reader refuses, and the per-field view the page binds to (only changed fields
// notify, a missing field reads its default).
#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <QVariantList>
#include <QVariantMap>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/store/records.h"
#include "handlers/store/rows.h"
#include "support/ui/harness.h"
#include "ui/store_game_fields.h"
#include "ui/store_game_item.h"

namespace hl = halvolauncher;
namespace cs = halvolauncher::core::store;
namespace store = halvolauncher::handlers::store;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// The path starts at the source directory, so the tests run from any working directory. A file
// that can't be opened gives an empty string and no error here.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(HALVO_SOURCE_DIR) / "tests/data/store" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Follows the path a real page takes: document text, read_game, page view, then the map of fields
// the page reads. Without an owned list the game counts as not owned.
QVariantMap record_of(const std::string& name, const std::vector<std::string>& owned = {}) {
  auto game = cs::read_game(fixture(name));
  // The streamed text is evaluated only when the check fails, so error() is never called on a game
  // that was read.
  EXPECT_TRUE(game.has_value()) << name << ": " << game.error().chain();
  // ASSERT_TRUE can't be used in a function that returns a value, so a refused document is
  // reported above and an empty map goes back. The caller's field checks then fail as well, but
  // nothing reads a missing game.
  if (!game) return {};
  return hl::ui::row_map(store::build_game_page_view(*game, owned));
}

// Builds the expected form of a list field: one map per pair, in the order given, and order counts
// when lists are compared. The key names can be changed because links use "label" and "url", and
// description blocks use "kind" and "text". Text goes through fromUtf8 because many labels have
// accents.
QVariantList rows(std::initializer_list<std::pair<const char*, const char*>> pairs,
                  const char* first = "label", const char* second = "value") {
  QVariantList out;
  for (const auto& [a, b] : pairs)
    out.push_back(QVariantMap{{first, QString::fromUtf8(a)}, {second, QString::fromUtf8(b)}});
  return out;
}

TEST(StoreGameRecord, EveryFieldOfAFullPage) {
  // The owned list holds this game's id, and that alone makes "owned" true in the table below.
  const QVariantMap r = record_of("game_page_full.json", {"nebula-drift"});
  const struct {
    const char* field;
    // Holds the expected value in the field's own type: text, number, bool, colour or list. One
    // loop can then compare them all.
    QVariant value;
  } cases[] = {
      {"id", "nebula-drift"},
      {"title", "Nebula Drift"},
      {"tagline", "Pilote entre estrelas moribundas."},
      {"price_cents", 4990},
      {"price_text", "R$ 49,90"},
      {"original_price_text", "R$ 62,40"},
      {"discount_percent", 20},
      {"coming_soon", false},
      {"owned", true},
      {"wishlisted", false},
      {"review_summary", ""},
      {"supports_windows", true},
      {"supports_linux", true},
      {"release_date", "2024-09-12"},
      {"developer", "Halvo Studios"},
      {"author", "Halvo Studios"},
      {"publisher", "Halvo Publishing"},
      {"tags", "Exploração,Cooperativo,Espaço"},
      {"genres_text", QString::fromUtf8("Aventura · Ação · Simulação")},
      {"trailer_youtube_id", "dQw4w9WgXcQ"},
      {"banner_url", "https://cdn.halvo.test/nebula/banner.jpg"},
      // The first four non-empty screenshot addresses.
      {"screenshot_1", "https://cdn.halvo.test/nebula/1.jpg"},
      {"screenshot_2", "https://cdn.halvo.test/nebula/2.jpg"},
      {"screenshot_3", "https://cdn.halvo.test/nebula/3.jpg"},
      {"screenshot_4", "https://cdn.halvo.test/nebula/4.jpg"},
      {"screenshot_count", 4},
      {"age_rating", "12"},
      {"age_descriptors", QString::fromUtf8("Violência, Medo")},
      {"age_rating_color", QColor("#F8C411")},
      {"requirements_min", QString::fromUtf8("• 4 GB RAM")},
      {"requirements_recommended", QString::fromUtf8("• 8 GB RAM")},
      // Only https links, in the order site, Discord, X, YouTube ("http://x.com" is left out).
      {"links", rows({{"Site oficial", "https://nebula.halvo.test"},
                      {"Discord", "https://discord.gg/nebula"},
                      {"YouTube", "https://youtube.com/@nebula"}},
                     "label", "url")},
      {"windows_min_requirements", rows({{"Sistema operacional", "Windows 10 64-bit"},
                                         {"Processador", "Intel i5-4460"},
                                         {"Memória", "8 GB"},
                                         {"Placa de vídeo", "GTX 960"},
                                         {"Armazenamento", "20 GB"}})},
      {"windows_rec_requirements", rows({{"Sistema operacional", "Windows 11"},
                                         {"Memória", "16 GB"},
                                         {"Placa de vídeo", "RTX 2060"},
                                         {"API gráfica", "DirectX 12"}})},
      {"linux_min_requirements", rows({{"Sistema operacional", "Ubuntu 22.04"},
                                       {"Memória", "8 GB"},
                                       {"Placa de vídeo", "Vulkan 1.2"},
                                       {"Observações", "Mesa 23 ou mais recente"}})},
      {"linux_rec_requirements", QVariantList{}},
      {"description_blocks",
       rows({{"h", "Explore a nebulosa"},
             {"p",
              "Um jogo de exploração espacial cooperativo para até quatro amigos, com "
              "setores gerados a cada partida e naves que você monta peça por peça."},
             {"li", "Naves personalizáveis"},
             {"li", "Setores gerados a cada partida"},
             {"h", "Modo história"},
             {"p", "Uma campanha de doze capítulos."}},
            "kind", "text")},
  };
  // EXPECT and not ASSERT, so one run reports every field that differs, each by its name.
  for (const auto& c : cases) EXPECT_EQ(r.value(c.field), c.value) << c.field;

  // Features keep the page's order; "achievements" is listed once, then "cloud_saves" is added.
  QStringList features;
  // Features are checked apart from the table because each carries a picture. The label is
  // compared as text, and for the icon only the size is checked.
  for (const auto& f : r.value("features").toList()) {
    features << f.toMap().value("label").toString();
    EXPECT_EQ(f.toMap().value("icon").value<QImage>().size(), QSize(24, 24));
  }
  EXPECT_EQ(features, QStringList({"Um jogador", "Cooperativo online", "Suporte total a controle",
                                   "Conquistas Halvo", "Saves na nuvem"}));
  QStringList languages;
  // Each language is folded into one string: its name, then a 1 or 0 for interface, audio and
  // subtitles in that order. "tlh:001" therefore means subtitles only, and it also shows that a
  // language without a display name keeps its code.
  for (const auto& l : r.value("languages").toList()) {
    const auto m = l.toMap();
    languages << m.value("name").toString() + ":" + QString::number(m.value("interface").toBool()) +
                     QString::number(m.value("audio").toBool()) +
                     QString::number(m.value("subtitles").toBool());
  }
  EXPECT_EQ(languages, QStringList({QString::fromUtf8("Português (Brasil):111"),
                                    QString::fromUtf8("Inglês:111"), "tlh:001"}));
}

TEST(StoreGameRecord, SparseAndPlainTextPages) {
  // What a page reads when the document leaves most fields out. Texts and lists come back empty,
  // the rating colour falls back to grey, and Windows counts as supported while Linux does not.
  const QVariantMap sparse = record_of("game_page_sparse.json");
  const struct {
    const char* field;
    QVariant value;
  } sparse_cases[] = {
      {"price_text", QString::fromUtf8("GRÁTIS")},
      {"original_price_text", ""},
      {"discount_percent", 0},
      {"supports_windows", true},
      {"supports_linux", false},
      {"trailer_youtube_id", ""},
      {"screenshot_count", 0},
      {"genres_text", ""},
      {"developer", ""},
      {"publisher", ""},
      {"age_rating", ""},
      {"age_rating_color", QColor("#444444")},
      {"features", QVariantList{}},
      {"links", QVariantList{}},
      {"description_blocks", QVariantList{}},
  };
  for (const auto& c : sparse_cases) EXPECT_EQ(sparse.value(c.field), c.value) << c.field;

  // Here the requirements are plain text. Each line becomes a bullet in requirements_min, and the
  // table of Windows requirements stays empty.
  const QVariantMap plain = record_of("game_page_plain_requirements.json");
  EXPECT_EQ(plain.value("requirements_min").toString(),
            QString::fromUtf8("• 4 GB de RAM\n• Placa de vídeo com Vulkan"));
  EXPECT_EQ(plain.value("requirements_recommended").toString(), QString::fromUtf8("• 8 GB de RAM"));
  EXPECT_EQ(plain.value("windows_min_requirements").toList().size(), 0);
  EXPECT_EQ(plain.value("genres_text").toString(), QString::fromUtf8("Mistério · Narrativo"));
  EXPECT_EQ(plain.value("age_rating_color").value<QColor>(), QColor("#0C9447"));
  // The sparse page above reads true for this field, so this document shows that Windows support
  // can be turned off.
  EXPECT_FALSE(plain.value("supports_windows").toBool());
}

TEST(StoreGameFields, DerivedAddresses) {
  // Called on the class and not on a view, so the shop's origin is in place before the first view
  // works out an address.
  hl::ui::StoreGameFields::set_links({.web_shop_origin = "https://loja.halvo.games"});
  hl::ui::StoreGameFields view;
  // The same fields object is used through every set_source below. A new record changes its values
  // and does not replace the object.
  auto* fields = view.fields();
  view.set_source(record_of("game_page_full.json"));
  EXPECT_EQ(fields->property("web_page_url").toString(),
            "https://loja.halvo.games/jogo/nebula-drift");
  EXPECT_EQ(fields->property("trailer_watch_url").toString(),
            "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  // The id is one path segment whatever it holds; no trailer, no watch page.
  view.set_source(QVariantMap{{"id", "a b/../c?d#e"}});
  EXPECT_EQ(fields->property("web_page_url").toString(),
            "https://loja.halvo.games/jogo/a%20b%2F..%2Fc%3Fd%23e");
  EXPECT_EQ(fields->property("trailer_watch_url").toString(), "");
  // A dot segment would name the shop's root or the page above: no address at all.
  for (const char* id : {"..", ".", ""}) {
    view.set_source(QVariantMap{{"id", id}});
    EXPECT_EQ(fields->property("web_page_url").toString(), "") << id;
  }
  // An ordinary id after the refused ones brings the page address back, so an empty result does
  // not stick to the view.
  view.set_source(record_of("game_page_sparse.json"));
  EXPECT_EQ(fields->property("trailer_watch_url").toString(), "");
  EXPECT_EQ(fields->property("web_page_url").toString(),
            "https://loja.halvo.games/jogo/eco-de-pedra");
}

// Each document breaks one rule, as its file name says, and must be refused as a whole: no game
// with some fields missing comes back. The error also needs a message.
TEST(StoreGameRecord, RefusedDocuments) {
  for (const char* name :
       {"game_page_wrong_type.json", "game_page_null_field.json", "game_page_no_title.json",
        "game_page_trailing.json", "game_page_repeated_key.json"}) {
    const auto game = cs::read_game(fixture(name));
    // Must stop the test on failure, because error() below may only be read when there is no game.
    ASSERT_FALSE(game.has_value()) << name;
    EXPECT_FALSE(game.error().message().empty()) << name;
  }
}

TEST(StoreGameFields, OnlyChangedFieldsNotifyAndMissingOnesReadTheirDefault) {
  hl::ui::StoreGameFields view;
  auto* fields = view.fields();
  // Read before any record is set: the view answers with defaults, and these are not always empty.
  // Windows support starts as true and the rating colour as grey.
  EXPECT_EQ(fields->property("title").toString(), "");
  EXPECT_EQ(fields->property("supports_windows").toBool(), true);
  EXPECT_EQ(fields->property("age_rating_color").value<QColor>(), QColor("#444444"));

  // Kept as a variable because the steps below add to this one record and set it again in full,
  // which is how updates reach the view.
  QVariantMap record = record_of("game_page_full.json");
  view.set_source(record);
  EXPECT_EQ(fields->property("title").toString(), "Nebula Drift");

  const auto* meta = fields->metaObject();
  // Finds the property's own notify signal by name, so each field can be counted separately. A
  // misspelled name gives index -1 and fails the check. The spy is returned by pointer because a
  // QObject can't be copied.
  auto spy_on = [&](const char* name) {
    const int i = meta->indexOfProperty(name);
    EXPECT_GE(i, 0) << name;
    return std::make_unique<QSignalSpy>(fields, meta->property(i).notifySignal());
  };
  // The spies start after the full record was set, so that first filling is not counted and every
  // count below starts at zero.
  auto blocks = spy_on("description_blocks");
  auto banner = spy_on("banner_image");
  auto wishlisted = spy_on("wishlisted");

  // A picture arriving and then the wishlist mark: the description is never re-announced.
  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  record.insert("banner_image", picture);
  view.set_source(record);
  // The record still holds the picture when it is set the second time. The banner's count must
  // stay at 1, because its value is the same as before.
  record.insert("wishlisted", true);
  view.set_source(record);
  EXPECT_EQ(blocks->count(), 0);
  EXPECT_EQ(banner->count(), 1);
  EXPECT_EQ(wishlisted->count(), 1);

  // The empty record of an unknown game: every field back to its default.
  view.set_source(QVariantMap{{"id", "other"}});
  EXPECT_EQ(fields->property("id").toString(), "other");
  EXPECT_EQ(fields->property("title").toString(), "");
  EXPECT_EQ(fields->property("description_blocks").toList().size(), 0);
  EXPECT_EQ(blocks->count(), 1);
}

}  // namespace
