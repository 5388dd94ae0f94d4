/*
 * Runs a program of the build tree as a child process and turns its end into a JobResult. The
 * runner owns a temporary root with the job's working directory in it, the two capture files lying
 * beside that directory. run, runProgram and start all end in startProgram, which forks and hands
 * the pid to a RunningJob; that object owns the child until wait() reaps it or the destructor
 * kills it. The capture files have fixed names, so a second start from one runner truncates the
 * first job's output.
 */
#include "art/Testing/JobRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace art::test {
  namespace {
    std::string slurp(fs::path const& file)
    {
      // A file that cannot be opened gives empty text, not an error.
      std::ifstream in{file, std::ios::binary};
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
  }

  fs::path JobRunner::buildDir()
  {
    char const* dir = std::getenv("QUARLEN_BUILD_DIR");
    // An empty value counts as unset: it would make the program path the relative "bin/...", which
    // the child would resolve only after its chdir.
    if (dir == nullptr || *dir == '\0')
      throw std::runtime_error{"QUARLEN_BUILD_DIR is not set: run the test through ctest"};
    return dir;
  }

  JobRunner::JobRunner()
  {
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the real
    // name afterwards.
    std::string pattern = (fs::temp_directory_path() / "quarlen-job-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error{"cannot make a temporary directory: " + std::string{std::strerror(errno)}};
    root_ = pattern;
    work_ = root_ / "work";
    fs::create_directory(work_);
  }

  JobRunner::~JobRunner()
  {
    if (std::getenv("QUARLEN_KEEP_JOB_DIRS") != nullptr)
      return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void JobRunner::writeFile(std::string const& name, std::string const& text) const
  {
    std::ofstream out{work_ / name, std::ios::binary};
    out << text;
    if (!out)
      throw std::runtime_error{"cannot write " + (work_ / name).string()};
  }

  std::string JobRunner::readFile(std::string const& name) const { return slurp(work_ / name); }

  void JobRunner::setEnv(std::string const& name, std::string const& value) { env_[name] = value; }

  JobResult JobRunner::run(std::string const& fcl, std::vector<std::string> const& args) const
  {
    return start(fcl, args).wait();
  }

  JobResult JobRunner::runProgram(std::string const& program, std::vector<std::string> const& args) const
  {
    return startProgram(program, args).wait();
  }

  RunningJob JobRunner::start(std::string const& fcl, std::vector<std::string> const& args) const
  {
    writeFile("job.fcl", fcl);
    std::vector<std::string> all{"-c", "job.fcl"};
    all.insert(all.end(), args.begin(), args.end());
    return startProgram("art", all);
  }

  RunningJob JobRunner::startProgram(std::string const& program, std::vector<std::string> const& args) const
  {
    auto const exe = (buildDir() / "bin" / program).string();
    auto const outFile = (root_ / "stdout").string();
    auto const errFile = (root_ / "stderr").string();

    // Everything the child needs is prepared before fork.
    std::vector<std::string> argStore{exe};
    argStore.insert(argStore.end(), args.begin(), args.end());
    // argv points into the strings of argStore, so the store must be complete first: growing it
    // later could move them.
    std::vector<char*> argv;
    for (auto& a : argStore)
      argv.push_back(a.data());
    argv.push_back(nullptr);

    // Merging in a map lets a setEnv value replace the inherited one. Splitting at the first '='
    // turns "A=b=c" into A with the value "b=c".
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string const entry{*e};
      auto const eq = entry.find('=');
      if (eq != std::string::npos)
        vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (auto const& [name, value] : env_)
      vars[name] = value;
    std::vector<std::string> envStore;
    for (auto const& [name, value] : vars)
      envStore.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envStore)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    auto const workDir = work_.string();

    pid_t const pid = fork();
    if (pid < 0)
      throw std::runtime_error{"fork failed: " + std::string{std::strerror(errno)}};
    if (pid == 0) {
      // The child uses only plain system calls, and _exit instead of exit, so that the test
      // program's buffers and exit handlers don't run a second time. Status 126 means the setup
      // failed, 127 that execve did.
      int const out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int const err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(workDir.c_str()) != 0)
        _exit(126);
      execve(exe.c_str(), argv.data(), envp.data());
      _exit(127);
    }

    return RunningJob{pid, outFile, errFile, timeout_};
  }

  RunningJob::RunningJob(pid_t pid, fs::path out, fs::path err, std::chrono::seconds timeout)
    : pid_{pid}, out_{std::move(out)}, err_{std::move(err)}, timeout_{timeout}
  {
  }

  RunningJob::RunningJob(RunningJob&& other) noexcept
    : pid_{other.pid_}, out_{std::move(other.out_)}, err_{std::move(other.err_)}, timeout_{other.timeout_}
  {
    // Without this the moved-from object's destructor would kill the job that now belongs to the
    // new owner.
    other.pid_ = -1;
  }

  RunningJob::~RunningJob()
  {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  void RunningJob::signal(int signal) const
  {
    // pid_ is -1 after wait() or a move, and kill(-1, ...) reaches every process the user may
    // signal, so the test has to come before the call.
    if (pid_ <= 0 || kill(pid_, signal) != 0)
      throw std::runtime_error{"cannot signal the job: it has ended or was never started"};
  }

  std::string RunningJob::errSoFar() const { return slurp(err_); }

  JobResult RunningJob::wait()
  {
    if (pid_ <= 0)
      throw std::runtime_error{"the job was already waited for"};
    pid_t const pid = pid_;
    // From here on the destructor leaves the pid alone and a second wait() throws.
    pid_ = -1;
    JobResult result{-1, {}, {}};
    auto const deadline = std::chrono::steady_clock::now() + timeout_;
    int status = 0;
    while (true) {
      // WNOHANG returns at once while the job runs, which lets the loop look at the deadline
      // between short sleeps.
      pid_t const done = waitpid(pid, &status, WNOHANG);
      if (done == pid)
        break;
      if (done < 0 && errno != EINTR)
        throw std::runtime_error{"waitpid failed: " + std::string{std::strerror(errno)}};
      // The loop goes on after the kill until the child is reaped. A job ended by this SIGKILL
      // reports 128 + 9 = 137.
      if (std::chrono::steady_clock::now() > deadline && !result.timedOut) {
        kill(pid, SIGKILL);
        result.timedOut = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status))
      result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      result.exitStatus = 128 + WTERMSIG(status);
    result.out = slurp(out_);
    result.err = slurp(err_);
    return result;
  }
}
