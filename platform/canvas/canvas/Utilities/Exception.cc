/*
 * Maps each error code to its name and builds exceptions whose category text comes from that
 * mapping. Both constructors also keep the numeric code, so a handler can test either form. The
 * names are spelled exactly like the enumerators, and code that compares category strings depends
 * on that.
 */
#include "canvas/Utilities/Exception.h"

namespace art {
  std::string errors::codeName(ErrorCodes code)
  {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a code added to the enum but not here.
    switch (code) {
    case OtherArt: return "OtherArt";
    case StdException: return "StdException";
    case Unknown: return "Unknown";
    case BadAlloc: return "BadAlloc";
    case BadExceptionType: return "BadExceptionType";
    case ProductNotFound: return "ProductNotFound";
    case DictionaryNotFound: return "DictionaryNotFound";
    case InsertFailure: return "InsertFailure";
    case Configuration: return "Configuration";
    case LogicError: return "LogicError";
    case UnimplementedFeature: return "UnimplementedFeature";
    case InvalidReference: return "InvalidReference";
    case NullPointerError: return "NullPointerError";
    case NoProductSpecified: return "NoProductSpecified";
    case EventTimeout: return "EventTimeout";
    case DataCorruption: return "DataCorruption";
    case ScheduleExecutionFailure: return "ScheduleExecutionFailure";
    case EventProcessorFailure: return "EventProcessorFailure";
    case EndJobFailure: return "EndJobFailure";
    case FileOpenError: return "FileOpenError";
    case FileReadError: return "FileReadError";
    case FatalRootError: return "FatalRootError";
    case MismatchedInputFiles: return "MismatchedInputFiles";
    case CatchallException: return "CatchallException";
    case ProductDoesNotSupportViews: return "ProductDoesNotSupportViews";
    case ProductDoesNotSupportPtr: return "ProductDoesNotSupportPtr";
    case SQLExecutionError: return "SQLExecutionError";
    case InvalidFile: return "InvalidFile";
    case ServiceNotFound: return "ServiceNotFound";
    case ProductPutFailure: return "ProductPutFailure";
    case ProductRegistrationFailure: return "ProductRegistrationFailure";
    case NotFound: return "NotFound";
    case Timeout: return "Timeout";
    }
    // Reached for a value that was cast to the enum without being one of its codes, such as 0,
    // since the codes start at 1. It differs from "Unknown", which is a code of its own.
    return "Unknown code";
  }

  Exception::Exception(errors::ErrorCodes code)
    : cet::exception{errors::codeName(code)}, code_{code}
  {}

  Exception::Exception(errors::ErrorCodes code, std::string const& message)
    : cet::exception{errors::codeName(code), message}, code_{code}
  {}
}
