#ifndef art_persistency_tools_OneArgumentTool_h
#define art_persistency_tools_OneArgumentTool_h
// How the event-file tools, each taking one argument, answer a user:
// --help (or -h) prints the usage on standard output, exit 0; no argument,
// several, or one that looks like an option prints it on standard error,
// exit 2; otherwise the tool's work runs on the argument, and an exception
// from it ends the tool with "<name>: <what>" on standard error, exit 1.

#include <cstring>
#include <exception>
#include <iostream>
#include <string>

namespace art::eventfile {
  template <class Work>
  int runOneArgumentTool(int argc, char** argv, char const* name, char const* usage, Work work)
  {
    bool const help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (help) {
      std::cout << usage;
      return 0;
    }
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
      std::cerr << usage;
      return 2;
    }
    try {
      work(std::string{argv[1]});
      return 0;
    }
    catch (std::exception const& e) {
      std::string what = e.what();
      while (!what.empty() && what.back() == '\n')
        what.pop_back();
      std::cout.flush();
      std::cerr << name << ": " << what << '\n';
      return 1;
    }
  }
}

#endif
