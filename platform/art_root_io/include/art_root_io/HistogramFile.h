#ifndef ART_ROOT_IO_HISTOGRAMFILE_H
#define ART_ROOT_IO_HISTOGRAMFILE_H
// The histograms of a job, each in a named directory, and their JSON file.
//
// The file is one JSON object:
//
//   { "format": "quarlen-histograms", "version": 1,
//     "directories": { "<directory>": { "<name>": {
//         "title": "...", "class": "TH1F", "nbins": 10, "xlow": 0.0, "xhigh": 1.0,
//         "entries": 42.0, "contents": [underflow, bin 1, ..., bin nbins, overflow] } } } }
//
// Directories and histograms appear in the order they were made. JSON has
// no infinities or NaN: such bin contents are written as null.

#include "TH1.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace art {

  class HistogramFile {
  public:
    // A new T(args...) in `directory`, owned by this file. Throws
    // art::Exception(LogicError) when the directory already holds a
    // histogram of that name.
    template <class T, class... Args>
    T* make(std::string const& directory, Args&&... args)
    {
      static_assert(std::is_base_of_v<TH1, T>, "the histogram file holds TH1 histograms");
      auto histogram = std::make_unique<T>(std::forward<Args>(args)...);
      T* const made = histogram.get();
      adopt(directory, std::move(histogram));
      return made;
    }

    std::size_t size() const { return entries_.size(); }

    // Writes the JSON text under `<path>.partial.<pid>` and renames it to
    // `path`. Throws art::Exception(FileOpenError) when that fails.
    void write(std::string const& path) const;

  private:
    void adopt(std::string const& directory, std::unique_ptr<TH1> histogram);

    struct Entry {
      std::string directory;
      std::unique_ptr<TH1> histogram;
    };
    std::vector<Entry> entries_;
  };

}

#endif
