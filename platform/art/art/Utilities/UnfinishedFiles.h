#ifndef art_Utilities_UnfinishedFiles_h
#define art_Utilities_UnfinishedFiles_h
// The files a job is still writing under a temporary name, so that a job
// ended at once by a signal can remove them from its signal handler: none
// of them is ever left behind looking like output.
//
// A writer adds its temporary file before it creates it and forgets it
// after the file is renamed or removed. The list is fixed in size and lives
// in static storage; a path that doesn't fit, or a list that is full, is
// simply not guarded (add returns -1).

namespace art::unfinished_files {
  // Guards `path` (relative paths are taken from the current directory when
  // removed); returns the entry to forget, or -1.
  int add(char const* path) noexcept;
  // Stops guarding the entry `add` returned; -1 does nothing.
  void forget(int entry) noexcept;
  // Unlinks every guarded file. Async-signal-safe: only atomics and unlink().
  void removeAll() noexcept;

  // Guards a path for the lifetime of a scope.
  class Guard {
  public:
    explicit Guard(char const* path) noexcept : entry_{add(path)} {}
    Guard(Guard const&) = delete;
    Guard& operator=(Guard const&) = delete;
    ~Guard() { forget(entry_); }

  private:
    int entry_;
  };
}

#endif
