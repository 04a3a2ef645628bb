/*
 * Runs the server binary as child processes for the tests: one long-lived `serve` child per
 * object, and short operator commands beside it. Start learns the port from the first line the
 * child prints and keeps its --database flag, which Command passes on so that both work on the
 * same store. The data directory is shared too, and the log of `serve` is written there and read
 * back from there. A pid of -1 means no child is held; Stop and Kill reap the child and return to
 * that state, after which Start can be called again.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kanafall::test {

namespace {

// Limits each wait for output, not the whole start: the clock begins anew with every byte.
constexpr int START_TIMEOUT_MS = 30000;

// Returns only at end of file or on an error. End of file needs every write end closed, so a
// caller must close its own copy first or this blocks forever.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// The pointers lead into the strings of `words`, which must stay alive and unchanged until the
// spawn is done. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

const char* ServerProcess::Binary() {
    // Another build of the server can be put to the same tests (an older one, to see a fault).
    const char* other = std::getenv("KANAFALL_SERVER_BIN");
    // A variable that is set but empty counts as unset, and the path built in at compile time is
    // used.
    return other != nullptr && *other != '\0' ? other : KANAFALL_SERVER_BIN;
}

ServerProcess::~ServerProcess() {
    Stop();
}

bool ServerProcess::Start(const std::vector<std::string>& extra, bool withApiToken) {
    std::vector<std::string> words = {Binary(), "serve",     "--data-dir", dataDir.string(),
                                      "--host", "127.0.0.1", "--port",     "0"};
    if (withApiToken) {
        words.push_back("--api-token");
        words.push_back(API_TOKEN);
    }
    // Extra flags go last, after the defaults. ServerReplicaTest relies on this when it passes a
    // second --port to bring a replica back on its old one.
    words.insert(words.end(), extra.begin(), extra.end());
    // Forgets the store of an earlier start. The bound `i + 1` guarantees that a value follows the
    // flag and holds for an empty list too; if --database is repeated, the last one is kept.
    storeFlags.clear();
    for (size_t i = 0; i + 1 < extra.size(); ++i) {
        if (extra[i] == "--database") storeFlags = {extra[i], extra[i + 1]};
    }
    int out[2];
    if (::pipe(out) != 0) return false;
    std::string logFile = (dataDir / "server.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Appending keeps the log of an earlier run when a server is restarted on the same directory.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    auto argv = Argv(words);
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        // The pid is unspecified after a failed spawn; -1 keeps Stop and Kill from signalling some
        // other process.
        pid = -1;
        return false;
    }
    // Read up to the first newline only; the rest of stdout stays in the pipe.
    line.clear();
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        if (::poll(&p, 1, START_TIMEOUT_MS) <= 0) break;
        char c = 0;
        // A child that exits early ends the loop here with end of file, because the parent has
        // closed its own write end.
        if (::read(out[0], &c, 1) != 1) break;
        line += c;
    }
    ::close(out[0]);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    auto colon = line.rfind(':');
    bool listening =
        line.rfind("listening on https://", 0) == 0 || line.rfind("listening on http://", 0) == 0;
    // The child may still be running at this point; pid keeps it, so Stop or the destructor ends
    // it.
    if (!listening || colon == std::string::npos) return false;
    port = std::stoi(line.substr(colon + 1));
    return port > 0;
}

int ServerProcess::Stop() {
    // Also -1 when there is no child, so a second call or the destructor after Stop does nothing.
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

long ServerProcess::PeakMemoryKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmHWM:   5120 kB", stol skips the blanks and stops at the unit, giving 5120. Ask
        // while the server runs: once it is reaped there is no such /proc entry and the result is
        // -1.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

std::string ServerProcess::Log() const {
    std::ifstream in(dataDir / "server.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ServerProcess::Outcome ServerProcess::Command(const std::vector<std::string>& args,
                                              const std::string& input) const {
    std::vector<std::string> words = {Binary()};
    // The command name must come first, so an empty `args` throws here. {"users"} on a server
    // given a database becomes `users --data-dir DIR --database X`.
    words.push_back(args.at(0));
    words.push_back("--data-dir");
    words.push_back(dataDir.string());
    words.insert(words.end(), storeFlags.begin(), storeFlags.end());
    words.insert(words.end(), args.begin() + 1, args.end());
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // Without this the child would hold the write end of its own stdin and never see end of input.
    for (int fd : {in[1], out[0], err[0]})
        posix_spawn_file_actions_addclose(&actions, fd);
    auto argv = Argv(words);
    pid_t child = -1;
    int rc = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    if (rc == 0) {
        // Inputs are a line or two: they fit in the pipe, so writing first cannot block.
        (void)!::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return outcome;
    }
    // Outputs are small; reading stdout to its end before stderr is safe at these sizes.
    outcome.out = ReadAll(out[0]);
    outcome.err = ReadAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    // The wait comes after both outputs are drained, since a child blocked on a full pipe would
    // never exit.
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace kanafall::test
