/*
 * Turns the checksummed records of an event file into run, subrun and event entries, and rebuilds
 * products from their stored bytes on request. Each call to next() takes one record, decodes it
 * through a PayloadDecoder and refills the single shared entry_, while run_ and subRun_ remember
 * what has been begun so that order can be checked. Product data are not copied: a StoredProduct
 * points into the current record's payload, so readProduct() has to be called before the following
 * next(). The running counts are compared with the end-of-file record, and only then is the end
 * reported as null.
 */
#include "art_persistency/EventFileReader.h"

#include "PayloadDecoder.h"
#include "art/Utilities/PluginLoader.h"
#include "canvas/Persistency/Common/Streamer.h"
#include "canvas/Utilities/Exception.h"

using art::eventfile::EventFileReader;
using art::eventfile::FileEntry;
using art::eventfile::detail::PayloadDecoder;

namespace {
  // Four empty names and a zero size: the least a stored product takes.
  constexpr std::uint64_t smallestStoredProduct = 4 * 4 + 8;
}

// An empty instance name still keeps its separators, so the parts A, daq, "" and P give
// "A_daq__P".
std::string art::eventfile::StoredProduct::branchName() const
{
  return friendlyClassName + '_' + moduleLabel + '_' + instanceName + '_' + processName;
}

EventFileReader::EventFileReader(std::string fileName) : records_{std::move(fileName)} {}

FileEntry const* EventFileReader::next()
{
  // Set only once the end record has passed its checks, so further calls return null without
  // touching the file.
  if (ended_)
    return nullptr;
  auto const record = records_.next();
  // A file cut exactly between two records has no bad checksum; the absent end-of-file record is
  // what reveals the loss.
  if (!record) {
    records_.fail(records_.position(), "file is truncated: it ends after " + std::to_string(recordsRead_) +
                                         " records without an end-of-file record");
  }
  // entry_ is reused, so the previous event's time and products, whose data pointers are no longer
  // valid, must not carry over.
  entry_.offset = record->offset;
  entry_.time = Timestamp{};
  entry_.products.clear();
  PayloadDecoder in{records_, *record};
  switch (record->kind) {
  case RecordKind::BeginRun: {
    RunID const run{in.u32("run number")};
    in.finish();
    run_ = run;
    // Every run record requires a new subrun record before the next event, even if the run number
    // repeats.
    subRun_.reset();
    entry_.type = FileEntry::Type::Run;
    entry_.id = EventID{run.run(), 0, 0};
    break;
  }
  case RecordKind::BeginSubRun: {
    auto const runNumber = in.u32("run number");
    SubRunID const subRun{runNumber, in.u32("subrun number")};
    in.finish();
    // An empty run_ compares unequal to any run, so a subrun ahead of the first run fails here
    // too.
    if (run_ != subRun.runID()) {
      records_.fail(record->offset, "subrun " + std::to_string(subRun.subRun()) + " of run " +
                                      std::to_string(runNumber) + " does not follow the start of its run");
    }
    subRun_ = subRun;
    entry_.type = FileEntry::Type::SubRun;
    entry_.id = EventID{runNumber, subRun.subRun(), 0};
    break;
  }
  case RecordKind::Event:
    decodeEvent(in, *record);
    ++eventsRead_;
    break;
  case RecordKind::EndOfFile:
    checkEnd(in, *record);
    return nullptr;
  default:
    records_.fail(record->offset, "unknown record kind " + std::to_string(static_cast<std::uint32_t>(record->kind)));
  }
  // Not reached for the end-of-file record, which therefore isn't counted: a run, a subrun and two
  // events make 4 records and 2 events.
  ++recordsRead_;
  return &entry_;
}

void EventFileReader::decodeEvent(PayloadDecoder& in, RecordView const& record)
{
  auto const run = in.u32("run number");
  auto const subRun = in.u32("subrun number");
  auto const event = in.u32("event number");
  entry_.type = FileEntry::Type::Event;
  entry_.id = EventID{run, subRun, event};
  entry_.time = Timestamp{in.u64("timestamp")};
  if (subRun_ != entry_.id.subRunID()) {
    records_.fail(record.offset, "event " + std::to_string(event) + " of run " + std::to_string(run) +
                                   " subrun " + std::to_string(subRun) + " does not follow the start of its subrun");
  }
  auto const count = in.u32("product count");
  // Bounds the loop before it starts: with 100 bytes left, 100 / 24 allows at most 4 products, so
  // a count of 5 is refused.
  if (count > in.remaining() / smallestStoredProduct) {
    in.fail("product count " + std::to_string(count) + " cannot fit in the " + std::to_string(in.remaining()) +
            " bytes left of the record");
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    StoredProduct p;
    p.friendlyClassName = in.string("product class name");
    p.moduleLabel = in.string("product module label");
    p.instanceName = in.string("product instance name");
    p.processName = in.string("product process name");
    p.size = in.u64("product size");
    // Taken before bytes() moves the position past the data.
    p.offset = in.offset();
    p.data = in.bytes(p.size, "product data");
    // The four names are compared separately because joined names can coincide: "a_b" with "c" and
    // "a" with "b_c" both give "a_b_c".
    for (auto const& earlier : entry_.products) {
      if (earlier.friendlyClassName == p.friendlyClassName && earlier.moduleLabel == p.moduleLabel &&
          earlier.instanceName == p.instanceName && earlier.processName == p.processName)
        records_.fail(p.offset, "product " + p.branchName() + " is stored twice in one event");
    }
    entry_.products.push_back(std::move(p));
  }
  in.finish();
}

void EventFileReader::checkEnd(PayloadDecoder& in, RecordView const& record)
{
  auto const records = in.u64("record count");
  auto const events = in.u64("event count");
  in.finish();
  if (records != recordsRead_ || events != eventsRead_) {
    records_.fail(record.offset, "the end-of-file record counts " + std::to_string(records) + " records and " +
                                   std::to_string(events) + " events, but the file holds " +
                                   std::to_string(recordsRead_) + " records and " + std::to_string(eventsRead_) +
                                   " events");
  }
  if (records_.position() != records_.fileSize()) {
    records_.fail(records_.position(), std::to_string(records_.fileSize() - records_.position()) +
                                         " bytes follow the end-of-file record");
  }
  // Comes last, so a failed check is never followed by a null that looks like a normal end.
  ended_ = true;
}

std::unique_ptr<art::EDProduct> EventFileReader::readProduct(StoredProduct const& product) const
{
  auto const* streamer = findStreamerByName(product.friendlyClassName);
  // As a dictionary is found by its class name: the library that a streamer
  // map beside the plug-ins names for the class, loaded on first use.
  bool const loaded = streamer == nullptr && loadStreamerLibrary(product.friendlyClassName);
  // The first lookup failed, so the loaded library's registrations are searched again.
  if (loaded)
    streamer = findStreamerByName(product.friendlyClassName);
  if (streamer == nullptr) {
    Exception e{errors::DictionaryNotFound};
    e << "product " << product.branchName() << " in event file '" << fileName()
      << "' cannot be read: no streamer is registered for type " << product.friendlyClassName;
    if (loaded)
      e << ", though the library that the streamer map names for it was loaded\n";
    else
      e << ", and no streamer map (*.streamers) in the plug-in path " << pluginSearchPathText() << " names it\n";
    throw e;
  }
  StreamReader in{product.data, product.size};
  std::unique_ptr<EDProduct> result;
  try {
    result = streamer->read(in);
  }
  catch (std::exception const& e) {
    // Trailing newlines are removed because the text becomes part of a longer message.
    std::string reason = e.what();
    while (!reason.empty() && reason.back() == '\n')
      reason.pop_back();
    // Adding the stream position gives the place in the file: data at 1000 that fail after 24
    // bytes are reported at 1024.
    records_.fail(product.offset + in.position(),
                  "product " + product.branchName() + " cannot be rebuilt from its data: " + reason);
  }
  // Leftover bytes mean the streamer and the stored data disagree on the layout, even though
  // read() succeeded.
  if (in.remaining() != 0) {
    records_.fail(product.offset + in.position(), "product " + product.branchName() + " leaves " +
                                                    std::to_string(in.remaining()) + " of its " +
                                                    std::to_string(product.size) + " bytes unread");
  }
  return result;
}
