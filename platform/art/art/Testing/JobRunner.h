#ifndef art_Testing_JobRunner_h
#define art_Testing_JobRunner_h
// Runs real jobs for tests: build/bin/art (or another program of build/bin)
// in a fresh temporary directory, capturing exit status, standard output
// and standard error.
//
//   art::test::JobRunner runner;
//   auto const r = runner.run(R"(source: { module_type: EmptyEvent maxEvents: 3 })");
//   EXPECT_EQ(r.exitStatus, 0) << r.err;
//
// The build directory comes from QUARLEN_BUILD_DIR (quarlen_add_test sets
// it). The directory is removed when the runner is destroyed, unless
// QUARLEN_KEEP_JOB_DIRS is set.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace art::test {
  struct JobResult {
    int exitStatus;   // the program's exit status; 128 + signal when killed
    std::string out;  // standard output
    std::string err;  // standard error
    bool timedOut{false};
  };

  // A program that JobRunner::start left running, so that a test can act on
  // it (send it signals, watch its files) before it ends. Destroyed before
  // wait(), it kills the program.
  class RunningJob {
  public:
    RunningJob(RunningJob&& other) noexcept;
    RunningJob& operator=(RunningJob&&) = delete;
    ~RunningJob();

    // Sends `signal` to the program.
    void signal(int signal) const;
    // What the program wrote to standard error so far.
    std::string errSoFar() const;
    // Waits for the program to end (killing it past the runner's timeout).
    JobResult wait();

  private:
    friend class JobRunner;
    RunningJob(pid_t pid, std::filesystem::path out, std::filesystem::path err, std::chrono::seconds timeout);

    pid_t pid_;
    std::filesystem::path out_;
    std::filesystem::path err_;
    std::chrono::seconds timeout_;
  };

  class JobRunner {
  public:
    JobRunner();
    JobRunner(JobRunner const&) = delete;
    JobRunner& operator=(JobRunner const&) = delete;
    ~JobRunner();

    // The job's working directory.
    std::filesystem::path const& dir() const { return work_; }
    std::filesystem::path path(std::string const& name) const { return work_ / name; }
    void writeFile(std::string const& name, std::string const& text) const;
    std::string readFile(std::string const& name) const;

    // Sets (or replaces) a variable in the environment of the jobs run.
    void setEnv(std::string const& name, std::string const& value);
    // A job that runs longer is killed and reported as timed out.
    void setTimeout(std::chrono::seconds limit) { timeout_ = limit; }

    // Writes `fcl` to job.fcl and runs `art -c job.fcl args...`.
    JobResult run(std::string const& fcl, std::vector<std::string> const& args = {}) const;
    // Runs build/bin/<program> args... in the job's directory.
    JobResult runProgram(std::string const& program, std::vector<std::string> const& args) const;
    // As run and runProgram, but returns while the program runs.
    RunningJob start(std::string const& fcl, std::vector<std::string> const& args = {}) const;
    RunningJob startProgram(std::string const& program, std::vector<std::string> const& args) const;

    static std::filesystem::path buildDir();

  private:
    std::filesystem::path root_;
    std::filesystem::path work_;
    std::map<std::string, std::string> env_;
    std::chrono::seconds timeout_{300};
  };
}

#endif
