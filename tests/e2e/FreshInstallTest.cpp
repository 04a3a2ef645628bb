// The game binary itself, as a newcomer starts it: no screen named, a fresh data folder, a local
// kanafall-server. It opens on the start screen, reaches the title, makes an account, and the next
// start goes straight to the main menu. Nothing secret shows in its output or its files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "tests/e2e/GameProcess.h"
#include "tests/platform_services/TempDir.h"
#include "tests/server/ServerProcess.h"

namespace {

using e2e::GameProcess;
using e2e::ReadFile;
using kanafall::test::ServerProcess;

constexpr const char* PASSWORD = "pa\"ss \\ word 42";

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
