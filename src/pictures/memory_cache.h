#pragma once

// The UI thread's table of decoded pictures and of the loads that are under way.
//
// Pictures are keyed by "<width>|<url>" (or "<width>x<height>|<url>"). The table is bounded by the
// pictures' decoded bytes: storing past the bound drops the least recently used pictures first (a
// picture larger than the whole bound is handed to its waiters but not kept). Dropping an entry
// only forgets it: views that show the picture keep their shared pixels. A key that is being loaded
// is pending: it holds the waiters in the order they asked and is never dropped until its load
// completes. The eviction listener hears of every picture the bound drops, so that whoever was
// given it can let go of its copy too.
//
// UI thread only; no locks.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace halvolauncher::pictures {

// Shows one finished picture in one place.
using Waiter = std::function<void(const QImage&)>;
// Told of a picture the bound dropped (its key and pixels), after the table has forgotten it.
using EvictionListener = std::function<void(const std::string& key, const QImage& image)>;

inline constexpr std::size_t kDefaultMemoryLimitBytes = std::size_t{96} << 20;

// "<width>|<url>", the width in decimal without leading zeros; "<width>x<height>|<url>" for a
// picture decoded to cover a box (a height of 0 is the width alone).
std::string cache_key(std::uint32_t width, const std::string& url);
std::string cache_key(std::uint32_t width, std::uint32_t height, const std::string& url);

class ImageMemoryCache {
 public:
  explicit ImageMemoryCache(std::size_t limit_bytes = kDefaultMemoryLimitBytes)
      : limit_(limit_bytes) {}

  // The picture of a key (and marks it as recently used), or nothing.
  std::optional<QImage> find(const std::string& key);
  // Adds a waiter to the key's pending entry; true when the entry is new (start the load).
  bool add_waiter(const std::string& key, Waiter waiter);
  // Whether the table holds the key's picture (its use order unchanged).
  bool contains(const std::string& key) const { return entries_.contains(key); }
  bool is_pending(const std::string& key) const { return pending_.contains(key); }
  std::size_t pending_count() const { return pending_.size(); }

  // A load ended: the pending entry goes; a picture is stored (replacing an older one) and given
  // to every waiter in order; without a picture the waiters are dropped and nothing is stored.
  void complete(const std::string& key, std::optional<QImage> image);

  void set_limit(std::size_t limit_bytes);
  void set_eviction_listener(EvictionListener listener) { on_evict_ = std::move(listener); }
  std::size_t limit() const { return limit_; }
  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    QImage image;
    std::list<std::string>::iterator use;
  };
  void store(const std::string& key, const QImage& image);
  void erase(const std::string& key);
  void trim();
  void evict(const std::string& key, const QImage& image);

  std::size_t limit_;
  std::size_t bytes_ = 0;
  std::list<std::string> use_order_;  // most recently used first
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, std::vector<Waiter>> pending_;
  EvictionListener on_evict_;
};

}  // namespace halvolauncher::pictures
