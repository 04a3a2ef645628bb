/*
 * Spawns the game with its stdin and stdout on two pipes, then works in lock step: Ask writes one
 * line and blocks until an answer line has come, and Screen, Idle and Quit are built on it. The
 * pid is the state they share: above zero means a child still to be reaped, and Kill and Quit set
 * it to -1 so the destructor neither signals nor waits for it again. The stderr text is read after
 * the child has ended, so it is whole.
 */
#pragma once
// The game binary as a child process: `kanafall --headless --drive --data-dir DIR` with extra
// environment, one request line in, one answer line out. A test may kill it as a crash would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Value.h"

extern char** environ;

namespace e2e {

// The limit on waiting for the next byte, in milliseconds; it starts again with each byte and
// doesn't bound the whole answer.
inline constexpr int ANSWER_TIMEOUT_MS = 60000;

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `kanafall --headless --drive --data-dir DIR`, one request line in, one answer line out.
class GameProcess {
  public:
    // The stderr file sits beside the data directory, for example /tmp/a.err for /tmp/a, so a test
    // that walks the data directory doesn't meet it.
    GameProcess(const std::filesystem::path& dataDir, const std::vector<std::string>& environment)
        : errFile(dataDir.parent_path() / (dataDir.filename().string() + ".err")) {
        std::vector<std::string> words = {KANAFALL_GAME_BIN, "--headless", "--drive", "--data-dir",
                                          dataDir.string()};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.insert(env.end(), environment.begin(), environment.end());
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Appending lets several runs on one data directory share the file; Quit of a second run
        // returns the text of both.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        // If the child kept a write end of its own stdin, it would never see end of file when the
        // parent closes toGame.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The pointers lead into the strings of words and env, so both vectors must stay alive and
        // unchanged until the spawn is done.
        auto argv = Pointers(words);
        auto envp = Pointers(env);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toGame = in[1];
        fromGame = out[0];
    }
    ~GameProcess() {
        if (toGame >= 0) ::close(toGame);
        if (fromGame >= 0) ::close(fromGame);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool Running() const { return pid > 0; }
    // SIGKILL, as a crash or the system ends it: nothing of the game runs after this.
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    kf::Value Ask(const std::string& line) {
        std::string request = line + "\n";
        if (::write(toGame, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            return {};
        std::string answer;
        pollfd p{fromGame, POLLIN, 0};
        while (answer.empty() || answer.back() != '\n') {
            if (::poll(&p, 1, ANSWER_TIMEOUT_MS) <= 0) return {};
            char c = 0;
            if (::read(fromGame, &c, 1) != 1) return {};
            answer += c;
        }
        auto parsed = kf::Value::Parse(answer);
        // A refused request fails the test here, yet its parsed answer is still returned.
        EXPECT_TRUE(parsed && parsed->Find("ok")->AsBool()) << line << " -> " << answer;
        return parsed ? *parsed : kf::Value();
    }
    std::string Screen() { return Ask(R"({"op":"screen"})").Find("screen")->AsString(); }
    void Idle() {
        Ask(R"({"op":"idle","timeout":20})");
        Ask(R"({"op":"step","frames":6})");
    }
    // Quits and returns everything the game wrote on stderr.
    std::string Quit() {
        Ask(R"({"op":"quit"})");
        ::waitpid(pid, nullptr, 0);
        pid = -1;
        return ReadFile(errFile);
    }

  private:
    static std::vector<char*> Pointers(std::vector<std::string>& words) {
        std::vector<char*> out;
        for (auto& w : words)
            out.push_back(w.data());
        // The spawn call finds the end of each list by this null pointer.
        out.push_back(nullptr);
        return out;
    }
    std::filesystem::path errFile;
    pid_t pid = -1;
    int toGame = -1;
    int fromGame = -1;
};

}  // namespace e2e
