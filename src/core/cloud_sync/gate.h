#pragma once

// One sync at a time per game: every download and upload of a game takes a place in that
// game's queue and runs when the syncs queued before it have ended. The upload after a session
// takes its place the moment the game ends, so a download of the next session waits for it.
// Thread-safe; one SyncGate is shared by every session of the launcher.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/ids.h"

namespace halvolauncher::core::cloud_sync {

class SyncGate : public std::enable_shared_from_this<SyncGate> {
 public:
  // A place in a game's queue; its end (destruction) lets the next place run.
  class Place {
   public:
    Place() = default;
    Place(Place&& other) noexcept;
    Place& operator=(Place&& other) noexcept;
    ~Place();
    // Blocks until every earlier place of the game has ended.
    void wait();

   private:
    friend class SyncGate;
    Place(std::shared_ptr<SyncGate> gate, GameId game, std::uint64_t number)
        : gate_(std::move(gate)), game_(std::move(game)), number_(number) {}
    void release();
    std::shared_ptr<SyncGate> gate_;
    GameId game_;
    std::uint64_t number_ = 0;
  };

  // Takes the next place of the game's queue without waiting.
  Place reserve(const GameId& game_id);

 private:
  struct Queue {
    std::uint64_t next = 0;
    std::uint64_t serving = 0;
    std::set<std::uint64_t> ended;
  };
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<GameId, Queue> queues_;
};

}  // namespace halvolauncher::core::cloud_sync
