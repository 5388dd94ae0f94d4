/*
 * Keeps paths in a fixed static table, coordinated only by an atomic state in each entry. add()
 * takes an entry from free_entry through filling to guarded, and removeAll() unlinks guarded ones
 * only, so a handler that interrupts add() skips a half-copied path.
 */
#include "art/Utilities/UnfinishedFiles.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>

namespace art::unfinished_files {
  namespace {
    enum State : int { free_entry = 0, filling = 1, guarded = 2 };

    struct Entry {
      std::atomic<int> state{free_entry};
      char path[PATH_MAX];
    };
    static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

    // More files than any job writes at once.
    constexpr int entryCount = 64;
    Entry entries[entryCount];
  }

  int add(char const* path) noexcept
  {
    std::size_t const length = std::strlen(path);
    if (length >= PATH_MAX)
      return -1;
    for (int i = 0; i != entryCount; ++i) {
      // Reset for each entry, because a failed exchange overwrites expected with the state it
      // found.
      int expected = free_entry;
      if (entries[i].state.compare_exchange_strong(expected, filling)) {
        std::memcpy(entries[i].path, path, length + 1);
        entries[i].state.store(guarded);
        return i;
      }
    }
    return -1;
  }

  void forget(int entry) noexcept
  {
    if (entry >= 0 && entry < entryCount)
      entries[entry].state.store(free_entry);
  }

  void removeAll() noexcept
  {
    for (auto& e : entries)
      if (e.state.load() == guarded)
        ::unlink(e.path);
  }
}
