/*
 * Turns runs, subruns and events into the records of one file, adding begin records where the ids
 * change, so that an event always follows the start of its subrun and run. Each record is built in
 * the one payload buffer that beginRecord() hands out and is written by endRecord(). close() must
 * come last: it stores the totals the reader checks and commits the file.
 */
#include "art_persistency/EventFileWriter.h"

#include "LittleEndian.h"
#include "canvas/Persistency/Common/Streamer.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "canvas/Utilities/Exception.h"


using art::eventfile::EventFileWriter;

namespace {

  // A u32 length and then the bytes without a terminator, as PayloadDecoder::string expects; "abc"
  // takes 7 bytes.
  void putString(art::StreamWriter& out, std::string const& s)
  {
    out.put_u32(static_cast<std::uint32_t>(s.size()));
    out.put_bytes(s.data(), s.size());
  }

  art::StreamerEntry const& streamerOf(art::BranchDescription const& description, std::string const& fileName)
  {
    auto const* streamer = art::findStreamer(description.typeInfo());
    if (streamer == nullptr) {
      throw art::Exception{art::errors::DictionaryNotFound}
        << "product " << description.branchName() << " cannot be written to event file '" << fileName
        << "': no streamer is registered for its type " << description.friendlyClassName() << '\n';
    }
    return *streamer;
  }

}

EventFileWriter::EventFileWriter(std::string fileName) : file_{std::move(fileName)} {}

void EventFileWriter::beginRun(RunID run)
{
  if (run_ == run)
    return;
  StreamWriter out{file_.beginRecord()};
  out.put_u32(run.run());
  file_.endRecord(RecordKind::BeginRun);
  ++records_;
  run_ = run;
  // Without this the sequence subrun 1 of run 1, run 2, subrun 1 of run 1 would omit the last
  // subrun record, and the reader would refuse the events after it.
  subRun_.reset();
}

void EventFileWriter::beginSubRun(SubRunID subRun)
{
  beginRun(subRun.runID());
  if (subRun_ == subRun)
    return;
  StreamWriter out{file_.beginRecord()};
  out.put_u32(subRun.run());
  out.put_u32(subRun.subRun());
  file_.endRecord(RecordKind::BeginSubRun);
  ++records_;
  subRun_ = subRun;
}

void EventFileWriter::writeEvent(EventID const& id, Timestamp time, std::vector<OutputProduct> const& products)
{
  // Checked first so that a product that cannot be written leaves no trace.
  std::vector<StreamerEntry const*> streamers;
  streamers.reserve(products.size());
  for (auto const& p : products)
    streamers.push_back(&streamerOf(*p.description, fileName()));

  // Must come before beginRecord() below, because it may write records through the same buffer.
  beginSubRun(id.subRunID());
  auto& payload = file_.beginRecord();
  StreamWriter out{payload};
  out.put_u32(id.run());
  out.put_u32(id.subRun());
  out.put_u32(id.event());
  out.put_u64(time.value());
  out.put_u32(static_cast<std::uint32_t>(products.size()));
  for (std::size_t i = 0; i < products.size(); ++i) {
    auto const& d = *products[i].description;
    // The streamer's name, not the description's: a description made before
    // the streamer's library was loaded holds the C++ type name instead.
    putString(out, streamers[i]->friendlyClassName);
    putString(out, d.moduleLabel());
    putString(out, d.productInstanceName());
    putString(out, d.processName());
    // The size is known only after the streamer has run, so a zero holds its place. An index is
    // kept, as the buffer may move while it grows. With sizeAt 100 and 20 bytes streamed, the
    // payload ends at 128 and 128 - 100 - 8 = 20 is stored.
    std::size_t const sizeAt = payload.size();
    out.put_u64(0);
    streamers[i]->write(*products[i].product, out);
    detail::storeLittleEndian<std::uint64_t>(payload.data() + sizeAt, payload.size() - sizeAt - 8);
  }
  file_.endRecord(RecordKind::Event);
  ++records_;
  ++events_;
}

void EventFileWriter::close()
{
  StreamWriter out{file_.beginRecord()};
  out.put_u64(records_);
  out.put_u64(events_);
  file_.endRecord(RecordKind::EndOfFile);
  file_.commit();
}
