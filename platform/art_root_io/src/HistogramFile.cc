/*
 * Collects owned histograms under directory names and writes them as one JSON document. Each entry
 * becomes an object keyed by its directory and name. The text goes to a temporary file that is
 * then renamed to the requested path, so a failed write leaves a file already there as it was.
 */
#include "art_root_io/HistogramFile.h"

#include "art/Utilities/UnfinishedFiles.h"
#include "canvas/Utilities/Exception.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

  nlohmann::ordered_json describe(TH1 const& h)
  {
    auto contents = nlohmann::ordered_json::array();
    // Bin 0 is the underflow and bin N + 1 the overflow: 4 bins give 6 contents.
    for (int bin = 0; bin <= h.GetNbinsX() + 1; ++bin)
      contents.push_back(h.GetBinContent(bin));
    return {{"title", h.GetTitle()},
            {"class", h.ClassName()},
            {"nbins", h.GetNbinsX()},
            {"xlow", h.GetXaxis()->GetXmin()},
            {"xhigh", h.GetXaxis()->GetXmax()},
            {"entries", h.GetEntries()},
            {"contents", std::move(contents)}};
  }

  // The error number comes in by value because removing the partial file can change errno before
  // the message is built.
  [[noreturn]] void failWrite(std::string const& path, std::string const& partial, int error)
  {
    std::remove(partial.c_str());
    throw art::Exception{art::errors::FileOpenError}
      << "cannot write histogram file '" << path << "': " << std::strerror(error) << '\n';
  }

}

void art::HistogramFile::adopt(std::string const& directory, std::unique_ptr<TH1> histogram)
{
  // write() uses directory and name as keys, so a second histogram under the same pair would
  // replace the first in the output.
  for (auto const& e : entries_) {
    if (e.directory == directory && std::strcmp(e.histogram->GetName(), histogram->GetName()) == 0) {
      throw Exception{errors::LogicError} << "directory '" << directory << "' already holds a histogram named '"
                                          << histogram->GetName() << "'\n";
    }
  }
  entries_.push_back(Entry{directory, std::move(histogram)});
}

void art::HistogramFile::write(std::string const& path) const
{
  nlohmann::ordered_json directories = nlohmann::ordered_json::object();
  for (auto const& e : entries_)
    directories[e.directory][e.histogram->GetName()] = describe(*e.histogram);
  nlohmann::ordered_json const document = {
    {"format", "quarlen-histograms"}, {"version", 1}, {"directories", std::move(directories)}};

  // The partial file sits beside the target, which keeps the rename within one directory, and the
  // process ID separates concurrent writers.
  std::string const partial = path + ".partial." + std::to_string(::getpid());
  // A job ended at once by a second stop signal removes it.
  art::unfinished_files::Guard const guard{partial.c_str()};
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream out{partial, std::ios::trunc};
    if (!out)
      failWrite(path, partial, errno);
    out << document.dump(1) << '\n';
    out.flush();
    if (!out)
      failWrite(path, partial, errno);
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0)
    failWrite(path, partial, errno);
}
