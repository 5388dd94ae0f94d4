/*
 * Turns services.message into the list of destinations for the message logger. Without a
 * "destinations" table the list has exactly one entry, and with it one entry per name in the
 * table. Settings are looked up by their full dotted key from the top of the job, so that an error
 * can quote the key as the user would find it. The names in each table are checked before its
 * values are read.
 */
#include "art/Framework/Art/MessageConfig.h"

#include "canvas/Utilities/Exception.h"

#include <algorithm>
#include <initializer_list>

namespace art {
  namespace {
    std::string const messageKey = "services.message";

    // Every name of `table` (at `key` of the job) must be one of `allowed`.
    void checkNames(fhicl::ParameterSet const& job, std::string const& key,
                    std::initializer_list<char const*> allowed)
    {
      for (auto const& name : job.get<fhicl::ParameterSet>(key).get_names()) {
        if (std::none_of(allowed.begin(), allowed.end(), [&](char const* a) { return name == a; })) {
          Exception e{errors::Configuration};
          e << key << "." << name << ": unsupported message setting (supported here:";
          for (char const* a : allowed)
            e << " " << a;
          throw e << ")\n";
        }
      }
    }

    mf::Severity severityAt(fhicl::ParameterSet const& job, std::string const& key, mf::Severity fallback)
    {
      std::string name;
      if (!job.get_if_present(key, name))
        return fallback;
      // severityFromName knows the bad name but not where it stood, so its error is thrown again
      // with the key in front. An absent key isn't an error and gives the fallback.
      try {
        return mf::severityFromName(name);
      }
      catch (cet::exception const& e) {
        throw Exception{errors::Configuration} << key << ": " << e.explain_self();
      }
    }

    void readCategories(fhicl::ParameterSet const& job, std::string const& key, mf::DestinationConfig& d)
    {
      if (!job.has_key(key))
        return;
      for (auto const& category : job.get<fhicl::ParameterSet>(key).get_names()) {
        std::string const at = key + "." + category;
        checkNames(job, at, {"limit"});
        int const limit = job.get<int>(at + ".limit", -1);
        // "default" fills a field of its own and isn't stored as a category. With default: {
        // limit: 5 } and STATS: { limit: 0 }, defaultLimit becomes 5 and categoryLimits holds just
        // STATS with 0. A category table without a limit gets -1.
        if (category == "default")
          d.defaultLimit = limit;
        else
          d.categoryLimits[category] = limit;
      }
    }

    mf::DestinationConfig readDestination(fhicl::ParameterSet const& job, std::string const& key,
                                          mf::Severity defaultThreshold)
    {
      checkNames(job, key, {"type", "filename", "append", "threshold", "categories"});
      mf::DestinationConfig d;
      std::string type;
      if (!job.get_if_present(key + ".type", type))
        throw Exception{errors::Configuration} << key << ".type: missing (cout, cerr or file)\n";
      if (type == "cout")
        d.kind = mf::DestinationConfig::Kind::StandardOutput;
      else if (type == "cerr")
        d.kind = mf::DestinationConfig::Kind::StandardError;
      else if (type == "file") {
        d.kind = mf::DestinationConfig::Kind::File;
        if (!job.get_if_present(key + ".filename", d.fileName))
          throw Exception{errors::Configuration} << key << ".filename: missing; a destination of type \"file\" needs one\n";
        d.append = job.get<bool>(key + ".append", false);
      }
      else {
        throw Exception{errors::Configuration}
          << key << ".type: unsupported message destination type \"" << type
          << "\" (supported: cout, cerr, file)\n";
      }
      // checkNames accepts both names for any type, so this rule needs a check of its own once the
      // type is known. Without it a file name given to a "cout" destination would be silently
      // ignored.
      if (d.kind != mf::DestinationConfig::Kind::File && (job.has_key(key + ".filename") || job.has_key(key + ".append")))
        throw Exception{errors::Configuration} << key << ": \"filename\" and \"append\" belong to a destination of type \"file\"\n";
      d.threshold = severityAt(job, key + ".threshold", defaultThreshold);
      readCategories(job, key + ".categories", d);
      return d;
    }
  }

  std::vector<mf::DestinationConfig> readMessageDestinations(fhicl::ParameterSet const& job)
  {
    mf::DestinationConfig single;
    if (!job.has_key(messageKey))
      return {single};
    checkNames(job, messageKey, {"threshold", "file", "destinations"});
    // Read even when a "destinations" table follows, because it becomes the fallback for each
    // entry there. With "WARNING" here, a destination without a threshold gets WARNING and one
    // that sets "DEBUG" keeps DEBUG.
    single.threshold = severityAt(job, messageKey + ".threshold", mf::Severity::Info);

    std::string const destinationsKey = messageKey + ".destinations";
    if (!job.has_key(destinationsKey)) {
      if (job.get_if_present(messageKey + ".file", single.fileName))
        single.kind = mf::DestinationConfig::Kind::File;
      return {single};
    }
    // Reached only when there is a "destinations" table; "file" alone was handled above.
    if (job.has_key(messageKey + ".file")) {
      throw Exception{errors::Configuration}
        << messageKey << ": \"file\" and \"destinations\" cannot be used together; "
        << "give the file as a destination of type \"file\"\n";
    }
    std::vector<mf::DestinationConfig> destinations;
    // An empty table gives an empty list, not the single default destination.
    for (auto const& name : job.get<fhicl::ParameterSet>(destinationsKey).get_names())
      destinations.push_back(readDestination(job, destinationsKey + "." + name, single.threshold));
    return destinations;
  }
}
