// Every character the launcher shows is drawn by a font of the application: the non-ASCII
// characters of the string literals of the QML module and of the C++ sources (the texts and
// notice icons the handlers show), each laid out in the application's font with its fallbacks,
// must come out as real glyphs, never the missing-glyph box.
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// The code points of the string literals of one source text (C++, QML or JavaScript; comments
// skipped), each with the line it is first found on.
void literal_code_points(const std::string& text, const std::string& where,
                         std::map<char32_t, std::string>& out) {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const std::u32string points = s.toStdU32String();
  enum class State { code, line_comment, block_comment, string, raw_string };
  State state = State::code;
  char32_t quote = 0;
  std::u32string raw_end;  // ")delimiter\""
  int line = 1;
  const auto at = [&](std::size_t i) -> char32_t { return i < points.size() ? points[i] : 0; };
  // C++'s digit separator (1'000), not a character literal.
  const auto digit_separator = [&](std::size_t i) {
    const auto hex = [](char32_t d) {
      return (d >= U'0' && d <= U'9') || (d >= U'a' && d <= U'f') || (d >= U'A' && d <= U'F');
    };
    return i > 0 && hex(at(i - 1)) && hex(at(i + 1));
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    if (c == U'\n') ++line;
    switch (state) {
      case State::code:
        if (c == U'/' && at(i + 1) == U'/') {
          state = State::line_comment;
        } else if (c == U'/' && at(i + 1) == U'*') {
          state = State::block_comment;
          ++i;
        } else if (c == U'R' && at(i + 1) == U'"') {
          const std::size_t open = std::min(points.find(U'(', i + 2), points.size());
          raw_end = U")" + points.substr(i + 2, open - (i + 2)) + U"\"";
          state = State::raw_string;
          i = open;
        } else if (c == U'"' || c == U'`' || (c == U'\'' && !digit_separator(i))) {
          state = State::string;
          quote = c;
        }
        break;
      case State::line_comment:
        if (c == U'\n') state = State::code;
        break;
      case State::block_comment:
        if (c == U'*' && at(i + 1) == U'/') {
          state = State::code;
          ++i;
        }
        break;
      case State::string:
        if (c == U'\\') {
          if (at(i + 1) == U'\n') ++line;
          ++i;
        } else if (c == quote) {
          state = State::code;
        } else if (c >= 128) {
          out.try_emplace(c, where + ":" + std::to_string(line));
        }
        break;
      case State::raw_string: {
        bool ends = true;
        for (std::size_t k = 0; k < raw_end.size() && ends; ++k) ends = at(i + k) == raw_end[k];
        if (ends) {
          i += raw_end.size() - 1;
          state = State::code;
        } else if (c >= 128) {
          out.try_emplace(c, where + ":" + std::to_string(line));
        }
        break;
      }
    }
  }
}

std::map<char32_t, std::string> shown_code_points() {
  const fs::path root(HALVO_SOURCE_DIR);
  std::map<char32_t, std::string> out;
  for (const char* folder : {"ui", "src"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() ||
          (ext != ".qml" && ext != ".js" && ext != ".cpp" && ext != ".h"))
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      literal_code_points(text.str(), fs::relative(entry.path(), root).string(), out);
    }
  }
  return out;
}

// Characters that select how the one before is drawn (variation selectors, the zero-width
// joiner) and draw nothing of their own.
bool draws_nothing(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D || (c >= 0xE0100 && c <= 0xE01EF);
}

// The fonts that draw `c` in the application's font, fallbacks included: empty when any part of
// it comes out as the missing glyph.
QStringList drawing_fonts(char32_t c) {
  const QString text = QString::fromUcs4(&c, 1);
  QTextLayout layout(text, QGuiApplication::font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList fonts;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (quint32 glyph : run.glyphIndexes())
      if (glyph == 0) return {};
    fonts << run.rawFont().familyName();
  }
  return fonts;
}

}  // namespace

TEST(GlyphCoverage, EveryShownCharacterHasAGlyph) {
  const auto points = shown_code_points();
  // The scan finds the texts: Portuguese letters and the notice icons among them.
  ASSERT_TRUE(points.contains(U'ç'));
  ASSERT_TRUE(points.contains(U'⛔'));
  for (const auto& [c, where] : points) {
    if (draws_nothing(c)) continue;
    EXPECT_FALSE(drawing_fonts(c).isEmpty())
        << "U+" << QString::number(c, 16).toUpper().toStdString() << " '"
        << QString::fromUcs4(&c, 1).toStdString() << "' (" << where
        << ") has no glyph in the application's fonts";
  }
}

// The block button's, the notices' and the achievement's icons really draw: ink where each is
// painted, and not the same ink as the missing glyph.
TEST(GlyphCoverage, NoticeIconsDrawInk) {
  const auto ink = [](const QString& text) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = QGuiApplication::font();
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, text);
    painter.end();
    return image;
  };
  const QImage missing = ink(QString::fromUcs4(U"\U000F0000", 1));  // private use: no font has it
  for (const char32_t c : {U'⛔', U'🎮', U'❌', U'🏆'}) {
    const QImage drawn = ink(QString::fromUcs4(&c, 1));
    int dark = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) dark += qGray(drawn.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20) << "U+" << QString::number(c, 16).toStdString();
    EXPECT_NE(drawn, missing) << "U+" << QString::number(c, 16).toStdString();
  }
}
