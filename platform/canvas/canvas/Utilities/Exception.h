#ifndef canvas_Utilities_Exception_h
#define canvas_Utilities_Exception_h
// The framework's exception: a cet::exception whose category is the name of
// its error code, so that "ProductNotFound" reads the same in a message, in
// a test and in a catch that looks at categoryCode().

#include "cetlib_except/exception.h"

#include <string>

namespace art {
  namespace errors {
    enum ErrorCodes {
      OtherArt = 1,
      StdException,
      Unknown,
      BadAlloc,
      BadExceptionType,
      ProductNotFound,
      DictionaryNotFound,
      InsertFailure,
      Configuration,
      LogicError,
      UnimplementedFeature,
      InvalidReference,
      NullPointerError,
      NoProductSpecified,
      EventTimeout,
      DataCorruption,
      ScheduleExecutionFailure,
      EventProcessorFailure,
      EndJobFailure,
      FileOpenError,
      FileReadError,
      FatalRootError,
      MismatchedInputFiles,
      CatchallException,
      ProductDoesNotSupportViews,
      ProductDoesNotSupportPtr,
      SQLExecutionError,
      InvalidFile,
      ServiceNotFound,
      ProductPutFailure,
      ProductRegistrationFailure,
      NotFound,
      Timeout,
    };
    // The category text of a code; "Unknown code" for a value outside the enum.
    std::string codeName(ErrorCodes code);
  }

  class Exception : public cet::exception {
  public:
    explicit Exception(errors::ErrorCodes code);
    Exception(errors::ErrorCodes code, std::string const& message);
    errors::ErrorCodes categoryCode() const noexcept { return code_; }

  private:
    errors::ErrorCodes code_;
  };
}

#endif
