// The game binary itself, as a newcomer starts it: no screen named, a fresh data folder, a local
// kanafall-server. It opens on the start screen, reaches the title, makes an account, and the next
// start goes straight to the main menu. Nothing secret shows in its output or its files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "tests/platform_services/TempDir.h"
#include "tests/server/ServerProcess.h"

extern char** environ;

namespace {

using kanafall::test::ServerProcess;

constexpr const char* PASSWORD = "pa\"ss \\ word 42";
constexpr int ANSWER_TIMEOUT_MS = 60000;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `kanafall --headless --drive --data-dir DIR`, one request line in, one answer line out.
class GameProcess {
  public:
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
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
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
        out.push_back(nullptr);
        return out;
    }
    std::filesystem::path errFile;
    pid_t pid = -1;
    int toGame = -1;
    int fromGame = -1;
};

TEST(FreshInstall, OpensOnTheStartScreenMakesAnAccountAndTheNextStartSkipsTheTitle) {
    kf::test::TempDir serverDir;
    ServerProcess server(serverDir.Path());
    ASSERT_TRUE(server.Start()) << server.Log();
    kf::test::TempDir dataDir;
    const std::vector<std::string> environment = {
        "KANAFALL_DOMAIN_URL=https://127.0.0.1:" + std::to_string(server.Port()),
        std::string("KANAFALL_API_TOKEN=") + ServerProcess::API_TOKEN,
        "KANAFALL_CA_FILE=" + (serverDir.Path() / "tls" / "ca.pem").string(),
        "SDL_AUDIODRIVER=dummy",
    };

    std::string output;
    std::string token;
    {
        GameProcess game(dataDir.Path(), environment);
        ASSERT_TRUE(game.Running());
        EXPECT_EQ(game.Screen(), "0-Preload");
        game.Idle();
        ASSERT_EQ(game.Screen(), "1-Title");
        auto check = game.Ask(R"({"op":"requests"})").Find("requests")->Items();
        ASSERT_EQ(check.size(), 1u);
        EXPECT_NE(check[0].Find("url")->AsString().find("/game/check_token.json"), std::string::npos);
        EXPECT_EQ(check[0].Find("headers")->Find("Authorization")->AsString("<none>"), "");

        game.Ask(R"({"op":"tap","name":"CreateAccountButton"})");
        ASSERT_EQ(game.Screen(), "2b-Create Account");
        game.Ask(R"({"op":"type","name":"Email","text":"newcomer@school.example"})");
        kf::Value type = kf::Value::MakeObject();
        type.Set("op", "type");
        type.Set("name", "Password");
        type.Set("text", PASSWORD);
        game.Ask(type.Dump());
        game.Ask(R"({"op":"tap","name":"CreateButton"})");
        game.Idle();
        // A new account opens the tutorial game.
        EXPECT_EQ(game.Screen(), "3b-Tutorial") << game.Ask(R"({"op":"log"})").Find("lines")->Dump();
        auto prefs = *game.Ask(R"({"op":"prefs"})").Find("prefs");
        token = prefs.Find("auth_token")->AsString();
        EXPECT_FALSE(token.empty());
        EXPECT_EQ(prefs.Find("player_email")->AsString(), "newcomer@school.example");
        EXPECT_EQ(prefs.Find("library_tip")->AsInt(-1), 0);
        output = game.Quit();
    }
    {
        GameProcess game(dataDir.Path(), environment);
        game.Idle();
        EXPECT_EQ(game.Screen(), "3-Main Menu");
        // The menu's one-time tip shows on the first arrival.
        auto tip = game.Ask(R"({"op":"inspect","name":"TutorialTip"})").Find("objects")->Items();
        EXPECT_EQ(tip.size(), 1u);
        output += game.Quit();
    }

    // The token lives in the settings store only; no secret reaches a log line or another file.
    for (const std::string& secret : {token, std::string(PASSWORD), std::string(ServerProcess::API_TOKEN)}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << secret;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir.Path())) {
            if (!entry.is_regular_file() || entry.path().filename() == "settings.json") continue;
            EXPECT_EQ(ReadFile(entry.path()).find(secret), std::string::npos) << entry.path();
        }
    }
    EXPECT_NE(ReadFile(dataDir.Path() / "settings.json").find(token), std::string::npos);
}

}  // namespace
