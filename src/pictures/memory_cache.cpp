#include "pictures/memory_cache.h"

#include <utility>

namespace halvolauncher::pictures {

namespace {
std::size_t byte_size(const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); }
}  // namespace

std::string cache_key(std::uint32_t width, const std::string& url) {
  return std::to_string(width) + "|" + url;
}

std::string cache_key(std::uint32_t width, std::uint32_t height, const std::string& url) {
  if (height == 0) return cache_key(width, url);
  return std::to_string(width) + "x" + std::to_string(height) + "|" + url;
}

std::optional<QImage> ImageMemoryCache::find(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  use_order_.splice(use_order_.begin(), use_order_, it->second.use);
  return it->second.image;
}

bool ImageMemoryCache::add_waiter(const std::string& key, Waiter waiter) {
  auto [it, inserted] = pending_.try_emplace(key);
  it->second.push_back(std::move(waiter));
  return inserted;
}

void ImageMemoryCache::complete(const std::string& key, std::optional<QImage> image) {
  std::vector<Waiter> waiters;
  if (auto it = pending_.find(key); it != pending_.end()) {
    waiters = std::move(it->second);
    pending_.erase(it);
  }
  if (!image || image->isNull()) return;
  store(key, *image);
  for (auto& w : waiters)
    if (w) w(*image);
}

void ImageMemoryCache::set_limit(std::size_t limit_bytes) {
  limit_ = limit_bytes;
  trim();
}

void ImageMemoryCache::store(const std::string& key, const QImage& image) {
  erase(key);
  if (byte_size(image) > limit_) {
    evict(key, image);
    return;
  }
  use_order_.push_front(key);
  entries_.emplace(key, Entry{image, use_order_.begin()});
  bytes_ += byte_size(image);
  trim();
}

void ImageMemoryCache::erase(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  bytes_ -= byte_size(it->second.image);
  use_order_.erase(it->second.use);
  entries_.erase(it);
}

void ImageMemoryCache::trim() {
  while (bytes_ > limit_ && !use_order_.empty()) {
    const std::string key = use_order_.back();
    const QImage image = entries_.at(key).image;
    erase(key);
    evict(key, image);
  }
}

void ImageMemoryCache::evict(const std::string& key, const QImage& image) {
  if (on_evict_) on_evict_(key, image);
}

}  // namespace halvolauncher::pictures
