// Decoding remote image bytes: format from the content, the size limits read before decoding,
// and the scaling to the requested width.
#include "pictures/decode.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLibraryInfo>
#include <fstream>
#include <set>
#include <string>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "core/media/remote_image.h"
#include "png_files.h"
#include "support/ui/harness.h"

namespace remote_image = halvolauncher::pictures;
namespace texts = halvolauncher::core::media::remote_image::texts;
namespace core_image = halvolauncher::core::media::remote_image;

// The image plugins the decoder loads are unloaded again by Qt, and with them the libraries they
// brought (libtiff's, libwebp's...); GCC 12's LeakSanitizer crashes at exit reading those
// libraries' dynamic thread-local blocks once unmapped. Each plugin is opened once more first,
// marked never to be unloaded, so that it and its libraries stay mapped until the process ends
// and the leak check reads every thread-local root (GLib's per-thread blocks among them).
namespace {
void keep_image_plugins_loaded() {
  const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
  for (const QString& name : dir.entryList({QStringLiteral("*.so")}, QDir::Files))
    ::dlopen(dir.filePath(name).toLocal8Bit().constData(), RTLD_NOW | RTLD_NODELETE);
}
}  // namespace

int main(int argc, char** argv) {
  keep_image_plugins_loaded();
  return halvotest::ui::run_ui_tests(argc, argv);
}

namespace {

std::string encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
  return bytes.toStdString();
}

std::string png(int w, int h, QColor colour = Qt::red) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return encode(image, "png");
}

}  // namespace

TEST(RemoteImageDecode, ScalesDownToTheWidth) {
  struct Case {
    int w, h;
    std::uint32_t width;
    int out_w, out_h;
    std::uint32_t height = 0;  // 0: the width alone bounds the picture
  };
  const Case cases[] = {
      {1000, 500, 256, 256, 128},
      {3, 1000, 1, 1, 333},
      {100, 1, 10, 10, 1},
      {200, 200, 256, 200, 200},
      {8192, 100, 64, 64, 1},
      {257, 256, 256, 256, 255},
      // Fitted into a box: the tighter side decides, never enlarged.
      {128, 256, 128, 64, 128, 128},
      {512, 512, 128, 128, 128, 128},
      {256, 128, 128, 128, 64, 128},
      {1000, 200, 128, 128, 25, 128},
      {100, 300, 128, 42, 128, 128},
      {64, 64, 128, 64, 64, 128},
      {1, 5000, 128, 1, 128, 128},
  };
  for (const auto& c : cases) {
    auto r = remote_image::decode_within(png(c.w, c.h), c.width, c.height);
    ASSERT_TRUE(r) << c.w << "x" << c.h << ": " << r.error().chain();
    EXPECT_EQ(r->width(), c.out_w) << c.w << "x" << c.h;
    EXPECT_EQ(r->height(), c.out_h) << c.w << "x" << c.h;
    EXPECT_EQ(r->format(), QImage::Format_RGBA8888);
  }
}

TEST(RemoteImageDecode, ScalesDownToCoverABox) {
  struct Case {
    int w, h;
    std::uint32_t box_w, box_h;
    int out_w, out_h;
  };
  // The store's pictures in their home frames, then the edges: a picture the box's shape, one
  // smaller than the box one way (kept whole), one smaller both ways, a sliver.
  const Case cases[] = {
      {1280, 720, 764, 430, 765, 430}, {600, 900, 180, 255, 180, 270},
      {460, 215, 116, 66, 142, 66},    {900, 300, 382, 90, 382, 128},
      {480, 360, 214, 120, 214, 161},  {460, 215, 400, 230, 460, 215},
      {800, 400, 400, 200, 400, 200},  {100, 50, 400, 230, 100, 50},
      {8192, 2, 64, 1, 4096, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " into " +
                 std::to_string(c.box_w) + "x" + std::to_string(c.box_h));
    auto r = remote_image::decode(png(c.w, c.h), c.box_w, c.box_h);
    ASSERT_TRUE(r) << r.error().chain();
    EXPECT_EQ(r->size(), QSize(c.out_w, c.out_h));
    EXPECT_EQ(r->format(), QImage::Format_RGBA8888);
  }
  // A height of 0 is the width alone.
  auto by_width = remote_image::decode(png(1000, 500), 256, 0);
  ASSERT_TRUE(by_width);
  EXPECT_EQ(by_width->size(), QSize(256, 128));
}

TEST(RemoteImageDecode, FormatsFromTheContent) {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30, 128));
  const std::string webp = encode(image, "webp");
  const std::string jpeg = encode(image.convertToFormat(QImage::Format_RGB32), "jpeg");
  const std::string png_bytes = encode(image, "png");
  for (const auto& [name, bytes] : {std::pair{"png", png_bytes}, {"jpeg", jpeg}, {"webp", webp}}) {
    auto r = remote_image::decode(bytes, 1280);
    ASSERT_TRUE(r) << name << ": " << r.error().chain();
    EXPECT_EQ(r->size(), QSize(40, 20)) << name;
  }
  // Not premultiplied: the half-transparent colour comes back as it was stored.
  auto r = remote_image::decode(png_bytes, 1280);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pixelColor(0, 0).alpha(), 128);
  EXPECT_NEAR(r->pixelColor(0, 0).red(), 10, 1);
  // Opaque sources get alpha 255.
  auto opaque = remote_image::decode(png(4, 4), 1280);
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->pixelColor(1, 1).alpha(), 255);
}

namespace {

// The image plugins mapped into this process.
std::set<std::string> mapped_image_plugins() {
  std::set<std::string> out;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (const auto at = line.find("/imageformats/"); at != std::string::npos)
      out.insert(line.substr(at));
  return out;
}

}  // namespace

// The format comes from the bytes' signature: no image plugin is loaded to be asked (PNG needs
// none, and a refused format is refused before any reading). Run alone, as ctest runs it, the
// process has loaded no plugin before.
TEST(RemoteImageDecode, LoadsNoImagePluginToTellTheFormat) {
  // A 2 x 2 red PNG written by hand: Qt's own writer loads every plugin to find one.
  const std::string red(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
      "\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63"
      "\xf8\xcf\xc0\x00\x44\x0c\x10\x0a\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49"
      "\x45\x4e\x44\xae\x42\x60\x82",
      73);
  const auto before = mapped_image_plugins();
  auto decoded = remote_image::decode(red, 64);
  ASSERT_TRUE(decoded) << decoded.error().chain();
  EXPECT_EQ(decoded->size(), QSize(2, 2));
  EXPECT_EQ(decoded->pixelColor(1, 1), QColor(Qt::red));
  EXPECT_FALSE(remote_image::decode(std::string("GIF89a\x08\x00\x08\x00", 10), 64));
  EXPECT_EQ(mapped_image_plugins(), before);
}

TEST(RemoteImageDecode, RefusesWhatIsNotAnAllowedImage) {
  const std::string good = png(50, 50);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"8193 x 10", png(8193, 10)},
      {"10 x 8193", png(10, 8193)},
      {"text", "not an image at all"},
      {"empty", ""},
      {"bmp", encode(QImage(4, 4, QImage::Format_RGB32), "bmp")},
      {"truncated png", good.substr(0, good.size() / 2)},
  };
  for (const auto& c : cases) {
    auto r = remote_image::decode(c.bytes, 256);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), texts::invalid) << c.name;
    EXPECT_FALSE(r.error().causes().empty()) << c.name;
  }
  EXPECT_TRUE(remote_image::decode(png(8192, 10), 256));
}

// Pictures far larger than drawn: each reader is given what it can decode at the drawn size, and
// the pictures that must be read whole count whole against the budget of their use.
TEST(RemoteImageDecode, LargePicturesAtTheDrawnSizeWithinTheirBudget) {
  const std::string flat = halvotest::png::flat_png(8000, 8000, QColor(40, 90, 160));
  const std::string flat_alpha = halvotest::png::flat_png(8000, 6000, QColor(200, 30, 10, 128));
  using halvotest::png::Flat;
  const std::string grey =
      halvotest::png::flat_png(8000, 8000, QColor(77, 0, 0), false, Flat::grey);
  const std::string palette =
      halvotest::png::flat_png(8000, 8000, QColor(20, 200, 120, 64), false, Flat::palette);
  const std::string interlaced =
      halvotest::png::flat_png(6000, 4000, QColor(250, 240, 10, 200), true);
  QImage photo(4096, 3072, QImage::Format_RGB32);
  photo.fill(QColor(10, 120, 60));
  const std::string jpeg = encode(photo, "jpeg");
  QImage wide(4200, 4200, QImage::Format_RGB32);
  wide.fill(QColor(90, 10, 200));
  const std::string webp = encode(wide, "webp");
  wide = QImage();
  photo = QImage();
  const std::uint64_t small = core_image::kSmallPictureDecodeBytes;
  const std::uint64_t whole = core_image::kMaxDecodeBytes;
  const struct {
    const char* name;
    const std::string& bytes;
    std::uint64_t budget;
    QSize drawn;  // empty: refused
    QColor colour;
  } cases[] = {
      {"8000 x 8000 PNG", flat, small, {256, 256}, QColor(40, 90, 160)},
      {"8000 x 6000 PNG with alpha", flat_alpha, small, {256, 192}, QColor(200, 30, 10, 128)},
      {"4096 x 3072 JPEG", jpeg, small, {256, 192}, QColor(10, 120, 60)},
      // Read whole at 1 byte a pixel, scaled row by row.
      {"8000 x 8000 grey PNG", grey, small, {256, 256}, QColor(77, 77, 77)},
      {"8000 x 8000 palette PNG with alpha", palette, whole, {256, 256}, QColor(20, 200, 120, 64)},
      {"6000 x 4000 interlaced PNG, read whole", interlaced, small, {}, {}},
      {"6000 x 4000 interlaced PNG, read whole",
       interlaced,
       whole,
       {256, 170},
       QColor(250, 240, 10, 200)},
      {"4200 x 4200 WebP, read whole", webp, small, {}, {}},
      {"4200 x 4200 WebP, read whole", webp, whole, {256, 256}, QColor(90, 10, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.budget >> 20) + " MiB");
    auto r = remote_image::decode(c.bytes, 256, 0, c.budget);
    if (c.drawn.isEmpty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message(), texts::invalid);
      EXPECT_NE(r.error().chain().find("MiB allowed"), std::string::npos) << r.error().chain();
      continue;
    }
    ASSERT_TRUE(r) << r.error().chain();
    EXPECT_EQ(r->size(), c.drawn);
    EXPECT_EQ(r->format(), QImage::Format_RGBA8888);
    const QColor centre = r->pixelColor(r->width() / 2, r->height() / 2);
    EXPECT_NEAR(centre.red(), c.colour.red(), 3);
    EXPECT_NEAR(centre.green(), c.colour.green(), 3);
    EXPECT_NEAR(centre.blue(), c.colour.blue(), 3);
    EXPECT_EQ(centre.alpha(), c.colour.alpha());
  }
  EXPECT_EQ(remote_image::decode_bytes_in_flight(), 0u);
}

// Interlaced PNGs are read whole and then scaled; a half-transparent picture keeps its colour
// (not premultiplied) and its edges.
TEST(RemoteImageDecode, InterlacedPicturesScaledAfterTheRead) {
  QImage image(300, 200, QImage::Format_ARGB32);
  image.fill(QColor(250, 100, 20, 128));
  for (int y = 0; y < 200; ++y)
    for (int x = 150; x < 300; ++x) image.setPixelColor(x, y, QColor(0, 0, 255));
  const std::string bytes = halvotest::png::interlaced_png(image);
  auto header = core_image::read_picture_header(bytes);
  ASSERT_TRUE(header) << header.error().chain();
  EXPECT_FALSE(header->scaled_read);
  for (const auto& [width, drawn] : {std::pair{100u, QSize(100, 66)}, {300u, QSize(300, 200)}}) {
    auto r = remote_image::decode(bytes, width);
    ASSERT_TRUE(r) << r.error().chain();
    EXPECT_EQ(r->size(), drawn);
    const QColor left = r->pixelColor(r->width() / 8, r->height() / 2);
    EXPECT_EQ(left.alpha(), 128);
    EXPECT_NEAR(left.red(), 250, 3);
    EXPECT_NEAR(left.green(), 100, 3);
    EXPECT_NEAR(left.blue(), 20, 3);
    EXPECT_EQ(r->pixelColor(r->width() - 2, r->height() / 2), QColor(0, 0, 255));
  }
  // Within the small budget only while the whole picture fits it.
  const std::string big = halvotest::png::interlaced_png(QImage(4200, 4200, QImage::Format_RGB32));
  EXPECT_FALSE(remote_image::decode(big, 256, 0, core_image::kSmallPictureDecodeBytes));
  EXPECT_TRUE(remote_image::decode(big, 256, 0, core_image::kMaxDecodeBytes));
}
