#ifndef canvas_Utilities_InputTag_h
#define canvas_Utilities_InputTag_h
// Names a product to look up: module label, instance name and process name.
// An empty process matches any process (the latest one wins). From text,
// "label", "label:instance" or "label:instance:process".

#include <iosfwd>
#include <string>

namespace art {
  class InputTag {
  public:
    InputTag() = default;
    InputTag(std::string const& labelOrText);
    InputTag(char const* labelOrText);
    InputTag(std::string label, std::string instance, std::string process = {});

    std::string const& label() const { return label_; }
    std::string const& instance() const { return instance_; }
    std::string const& process() const { return process_; }
    std::string encode() const;  // "label:instance:process", trailing empties dropped
    bool empty() const { return label_.empty() && instance_.empty() && process_.empty(); }

    friend bool operator==(InputTag const& a, InputTag const& b)
    {
      return a.label_ == b.label_ && a.instance_ == b.instance_ && a.process_ == b.process_;
    }
    friend bool operator!=(InputTag const& a, InputTag const& b) { return !(a == b); }

  private:
    std::string label_;
    std::string instance_;
    std::string process_;
  };
  std::ostream& operator<<(std::ostream&, InputTag const&);
}

#endif
