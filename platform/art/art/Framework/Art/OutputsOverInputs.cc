/*
 * Collects the output paths named in the configuration, then refuses the job if two of them reach
 * one file or if one reaches an input. Existing files are compared by identity, not by the
 * spelling of their paths. Pairs of outputs also have a comparison by path, since output files
 * often don't exist yet. The checks use only the configuration and file status, so nothing is
 * created or opened.
 */
#include "art/Framework/Art/OutputsOverInputs.h"

#include "canvas/Utilities/Exception.h"
#include "cetlib_except/exception.h"

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace art {
  namespace {
    // An inode number is unique only within its device, so both must match. Two hard links to one
    // file compare equal.
    struct FileIdentity {
      dev_t device;
      ino_t inode;
      bool operator==(FileIdentity const& other) const { return device == other.device && inode == other.inode; }
    };

    // The file a path reaches, following links; none when nothing is there.
    std::optional<FileIdentity> identityOf(std::string const& path)
    {
      struct stat st{};
      if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
      return FileIdentity{st.st_dev, st.st_ino};
    }

    // A setting that doesn't convert is left for its module to report.
    template <class T>
    std::optional<T> setting(fhicl::ParameterSet const& pset, std::string const& key)
    {
      try {
        T value;
        if (pset.get_if_present(key, value))
          return value;
      }
      catch (cet::exception const&) {
      }
      return std::nullopt;
    }

    struct OutputFile {
      std::string path;
      std::string owner;  // "of output module 'out'"
    };

    // Entries without a file name add nothing. The owner text is worded to follow the quoted path
    // in the error messages.
    std::vector<OutputFile> outputFiles(fhicl::ParameterSet const& job)
    {
      std::vector<OutputFile> files;
      if (auto const outputs = setting<fhicl::ParameterSet>(job, "outputs")) {
        for (auto const& label : outputs->get_names())
          if (auto const name = setting<std::string>(*outputs, label + ".fileName"))
            files.push_back({*name, "of output module '" + label + "'"});
      }
      if (auto const name = setting<std::string>(job, "services.TFileService.fileName"))
        files.push_back({*name, "of the TFileService"});
      if (auto const name = setting<std::string>(job, "services.message.file"))
        files.push_back({*name, "of the message logger"});
      if (auto const destinations = setting<fhicl::ParameterSet>(job, "services.message.destinations")) {
        for (auto const& label : destinations->get_names())
          if (auto const name = setting<std::string>(*destinations, label + ".filename"))
            files.push_back({*name, "of message destination '" + label + "'"});
      }
      return files;
    }

    // Whether two output paths name one file: the same file where both
    // exist, else the same path once absolute, with links of what exists
    // resolved and "." and ".." folded.
    bool sameOutputFile(std::string const& a, std::string const& b)
    {
      auto const idA = identityOf(a);
      auto const idB = identityOf(b);
      // Identity decides only when both files exist; if either is absent, the paths are compared
      // instead.
      if (idA && idB)
        return *idA == *idB;
      auto normal = [](std::string const& path) {
        std::error_code ec;
        auto const absolute = std::filesystem::absolute(path, ec);
        auto const resolved = std::filesystem::weakly_canonical(absolute, ec);
        // weakly_canonical resolves links in the part of the path that exists and folds the rest
        // as text. If it fails, folding the absolute path as text still makes "./a.root" and
        // "a.root" equal.
        return ec ? absolute.lexically_normal() : resolved;
      };
      return normal(a) == normal(b);
    }
  }

  void refuseOutputsOverInputs(fhicl::ParameterSet const& job)
  {
    // Two outputs of one file: the one closed last would replace, or write
    // over, what the other wrote.
    auto const outputs = outputFiles(job);
    for (auto first = outputs.begin(); first != outputs.end(); ++first) {
      // Starting after first visits each pair once and keeps an output from being compared with
      // itself.
      for (auto second = std::next(first); second != outputs.end(); ++second) {
        // An empty path names no file, so two outputs with empty names don't clash.
        if (first->path.empty() || second->path.empty() || !sameOutputFile(first->path, second->path))
          continue;
        throw Exception{errors::Configuration}
          << "the output file '" << second->path << "' " << second->owner << " is also the output file '"
          << first->path << "' " << first->owner << ": one would replace the other; give each its own file\n";
      }
    }

    auto const inputs = setting<std::vector<std::string>>(job, "source.fileNames");
    if (!inputs)
      return;
    // The inputs are looked up once here rather than again for each output. One that isn't found
    // has no identity to match and is left out.
    std::vector<std::pair<std::string, FileIdentity>> present;
    for (auto const& input : *inputs)
      if (auto const id = identityOf(input))
        present.emplace_back(input, *id);
    for (auto const& output : outputs) {
      auto const id = identityOf(output.path);
      // An output that doesn't exist yet can't be the same file as an input that does, so it
      // passes.
      if (!id)
        continue;
      for (auto const& [input, inputId] : present) {
        if (*id == inputId) {
          throw Exception{errors::Configuration}
            << "the output file '" << output.path << "' " << output.owner << " is the input file '" << input
            << "' (the same file): writing it would replace the job's input; choose another output file\n";
        }
      }
    }
  }
}
