// The memory table of decoded pictures: its bound drops the least recently used picture, and a
// hit counts as a use.
#include "pictures/memory_cache.h"

#include <QImage>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace pictures = halvolauncher::pictures;

QImage picture(int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return image;
}

// A table with room for two pictures of the same size: A and B stored, then a look-up, then C.
// The picture the look-up did not touch is the one C drops.
TEST(ImageMemoryCache, AHitKeepsAPictureAndTheBoundDropsTheLeastRecentlyUsed) {
  const QImage image = picture(16);
  const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
  struct Case {
    const char* looked_up;  // none: no look-up between B and C
    const char* dropped;
  };
  const Case cases[] = {{"A", "B"}, {"B", "A"}, {nullptr, "A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.looked_up ? std::string("find ") + c.looked_up : std::string("no find"));
    pictures::ImageMemoryCache cache(2 * bytes);
    std::vector<std::string> evicted;
    cache.set_eviction_listener(
        [&](const std::string& key, const QImage&) { evicted.push_back(key); });
    cache.complete("A", image);
    cache.complete("B", image);
    if (c.looked_up) {
      ASSERT_TRUE(cache.find(c.looked_up).has_value());
    }
    cache.complete("C", image);
    EXPECT_EQ(evicted, std::vector<std::string>{c.dropped});
    EXPECT_FALSE(cache.contains(c.dropped));
    EXPECT_TRUE(cache.contains("C"));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 2 * bytes);
  }
}

}  // namespace
