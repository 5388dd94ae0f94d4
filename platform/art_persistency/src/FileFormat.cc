/*
 * Names record kinds for error messages; a value read from a file may be "unknown".
 */
#include "art_persistency/FileFormat.h"

char const* art::eventfile::recordKindName(RecordKind kind)
{
  switch (kind) {
  case RecordKind::BeginRun: return "BeginRun";
  case RecordKind::BeginSubRun: return "BeginSubRun";
  case RecordKind::Event: return "Event";
  case RecordKind::EndOfFile: return "EndOfFile";
  }
  return "unknown";
}
