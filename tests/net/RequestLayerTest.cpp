// The request layer on the real screens: what each request looks like on the wire, how every kind
// of answer is handled, the error popup's texts and the loading indicator around a request.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "menus/WaitPopup.h"
#include "net/AccountForm.h"
#include "net/Loader.h"
#include "platform/core/EscapeKey.h"
#include "platform/core/System.h"
#include "platform/core/Value.h"
#include "state/PlayerPrefsManager.h"
#include "tests/net/NetFixture.h"

namespace net_test {
namespace {

// The rows go straight to the request layer's two error calls and bypass the server, so the
// popup's texts are tested apart from how a reply is read. An unlisted code such as "4040" gets
// the general text plus its number, while the listed ones explain themselves and show no number.
TEST_F(NetTest, ErrorPopupShowsTheTextOfEachCodeAndACodeLineOnlyWhereItAddsSomething) {
    struct Case {
        // An absent code and an empty one are different cases. Absent passes no record at all and
        // expects Retry with code 1000; "" passes a record whose code is blank and expects the
        // general text with Close.
        std::optional<std::string> code;  // none: a failed connection
        std::string message;
        std::string codeLine;  // empty: no code line and no divider
        std::string button;
    };
    const Case cases[] = {
        {std::nullopt, "An error occured while trying to connect. Please try again later.",
         "Error Code: 1000", "Retry"},
        {"2000", "Your email or password is incorrect. \nPlease try again.", "", "Close"},
        {"2010", "We were unable to create an account for that email.", "", "Close"},
        {"2020", "We were unable to send password reset instructions.", "", "Close"},
        {"", "An error occured. ", "", "Close"},
        {"4040", "An error occured. ", "Error Code: 4040", "Close"},
    };
    // The screen is loaded once for the whole table, so each pass has to end with its popup gone.
    // A leftover would answer to the same ErrorPopup(Clone) path in the next row.
    Load("2a-Login");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.value_or("no record"));
        std::optional<AuthResponse> record;
        if (c.code) record = AuthResponse{false, *c.code};
        // The record has to be set before the popup is shown, since the popup takes its texts from
        // the error set last.
        APICalls::item->SetErrorType(record);
        APICalls::item->ShowErrorMessage();
        ASSERT_NE(Popup(), nullptr);
        EXPECT_EQ(Popup()->Parent(), Find("PrimaryCanvas"));
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"), c.message);
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), c.codeLine);
        // Both sides are yes-or-no values: for "2000" the code line is empty and the divider must
        // be missing, for "4040" both must be there.
        EXPECT_EQ(Find("ErrorPopup(Clone)/Divider") != nullptr, !c.codeLine.empty());
        EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), c.button);
        // Whatever the button says, it only closes the popup.
        Tap("ErrorPopup(Clone)/Button");
        Frames(1);
        EXPECT_EQ(Popup(), nullptr);
        EXPECT_EQ(Screen(), "2a-Login");
        // This also covers the row whose button reads Retry: tapping it must not send a request
        // again.
        EXPECT_TRUE(server->Idle());
    }
}

// The three requests form a chain and must stay in this order. The refused check starts with no
// token, the login reply stores tok-123, and the profile request then shows that stored value on
// the wire.
TEST_F(NetTest, RequestsCarryTheStoredTokenExceptLoginWhichCarriesTheAppTokenInAJsonBody) {
    // A fresh install asks with an empty token and lands on the title screen when refused.
    Load("0-Preload");
    const kf::HttpRequest check = server->Waiting();
    EXPECT_EQ(check.method, "GET");
    EXPECT_EQ(check.url, std::string(DOMAIN) + "/game/check_token.json");
    EXPECT_EQ(Header(check, "Authorization"), "");
    Reply(R"({"success":false,"status":401,"error":"4010"})");
    EXPECT_EQ(Screen(), "1-Title");

    Load("2a-Login");
    Type("Email", "aki@example.com");
    // The password holds a quote, a backslash, a newline and the control byte 0x01, all of which
    // JSON forbids in raw form inside a string. Pasting the text into the body unescaped would
    // break it or cut it short.
    Type("Password", "pa\"ss\\word\n\x01");
    Tap("LoginButton");
    const kf::HttpRequest login = server->Waiting();
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.url, std::string(DOMAIN) + "/game/login_api_user.json");
    EXPECT_EQ(login.contentType, "application/json");
    // Login differs from the other requests in both header name and value: the app token goes
    // under HTTP_AUTHORIZATION behind the word Bearer, while the user's token goes bare under
    // Authorization.
    EXPECT_EQ(Header(login, "HTTP_AUTHORIZATION"), std::string("Bearer ") + APP_TOKEN);
    EXPECT_FALSE(HasHeader(login, "Authorization"));
    EXPECT_FALSE(login.chunkedTransfer);
    // The password arrives whole inside its string.
    EXPECT_EQ(login.body.find('\n'), std::string::npos);
    auto body = kf::Value::Parse(login.body);
    ASSERT_TRUE(body);
    // Looking a field up by name would not notice a changed order, so the position of email is
    // checked on its own.
    EXPECT_EQ(body->Fields().at(0).first, "email");
    EXPECT_EQ(body->Find("email")->AsString(), "aki@example.com");
    EXPECT_EQ(body->Find("password")->AsString(), "pa\"ss\\word\n\x01");
    Reply(R"({"success":true,"status":200,"auth_token":"tok-123"})");
    EXPECT_EQ(Screen(), "3-Main Menu");
    EXPECT_EQ(PlayerPrefsManager::GetAuthToken(), "tok-123");
    // The reply carries no email, so the stored one has to come from the text typed into the form.
    EXPECT_EQ(PlayerPrefsManager::GetPlayerEmail(), "aki@example.com");

    // Later requests send the token as stored, with no scheme word.
    Tap("ProfileButton");
    const kf::HttpRequest profile = server->Waiting();
    EXPECT_EQ(profile.url, std::string(DOMAIN) + "/game/profile.json");
    EXPECT_EQ(Header(profile, "Authorization"), "tok-123");
    EXPECT_FALSE(HasHeader(profile, "HTTP_AUTHORIZATION"));
    EXPECT_FALSE(profile.chunkedTransfer);
}

// The request is built directly, without a screen or a send. The byte 0xff can never occur in
// UTF-8, and 0xc3 opens a two-byte character that is cut off here, so both fields need repair
// before they can stand in JSON.
TEST_F(NetTest, LoginBodyOfTextThatIsNotUtf8IsStillOneJsonObject) {
    kf::HttpRequest login = APICalls::LoginBody("https://x", "a\xff@example.com", "\xc3");
    auto body = kf::Value::Parse(login.body);
    ASSERT_TRUE(body) << login.body;
    // The bad byte turns into EF BF BD, the UTF-8 form of the replacement character U+FFFD, and
    // the text around it stays as typed.
    EXPECT_EQ(body->Find("email")->AsString(), "a\xEF\xBF\xBD@example.com");
}

// An address or password the server cannot take is named before anything is sent: the popup
// says which is wrong (both, when both are), and the screen stays as it was.
TEST_F(NetTest, AccountScreensSayWhichOfAddressAndPasswordIsWrongBeforeSending) {
    const std::string email = AccountForm::EMAIL_FORM_MESSAGE;
    const std::string shortPassword = AccountForm::SHORT_PASSWORD_MESSAGE;
    struct Case {
        const char* screen;
        const char* button;
        std::string email;
        std::string password;
        std::string message;  // empty: the request is sent
    };
    const Case cases[] = {
        {"2a-Login", "LoginButton", "aki@example.com", "5char", shortPassword},
        {"2a-Login", "LoginButton", "aki.example.com", "long enough", email},
        {"2a-Login", "LoginButton", "aki@example", "7 chars", email + "\n" + shortPassword},
        {"2a-Login", "ForgotPasswordButton", "aki@", "", email},
        {"2a-Login", "ForgotPasswordButton", "  ", "", AccountForm::NO_EMAIL_MESSAGE},
        {"2b-Create Account", "CreateButton", "", "long enough", AccountForm::NO_EMAIL_MESSAGE},
        {"2b-Create Account", "CreateButton", "new@@example.com", "long enough", email},
        // What the server takes goes: eight characters (kana count one each), full-width forms
        // and spaces around the address from a Japanese keyboard.
        {"2b-Create Account", "CreateButton", "new@example.com", "かなかなかなかな", ""},
        {"2a-Login", "LoginButton", "\u3000ａｋｉ＠ｅｘａｍｐｌｅ．ｃｏｍ ", std::string(128, 'x'), ""},
        // The field keeps no more than 128 characters of a longer paste.
        {"2b-Create Account", "CreateButton", "new@example.com", std::string(129, 'x'), ""},
        {"2a-Login", "ForgotPasswordButton", "aki@example.com", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.button + " [" + c.email + "] [" + c.password + "]");
        Load(c.screen);
        Type("Email", c.email);
        if (!c.password.empty()) Type("Password", c.password);
        Clips();
        Tap(c.button);
        EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
        if (c.message.empty()) {
            ASSERT_FALSE(server->Idle());
            EXPECT_EQ(Popup(), nullptr);
            server->FailConnection();
            Frames(1);
            continue;
        }
        EXPECT_TRUE(server->Idle());
        EXPECT_FALSE(Loader::item->Showing());
        ASSERT_NE(Popup(), nullptr);
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"), c.message);
        EXPECT_EQ(Find("ErrorPopup(Clone)/Divider"), nullptr);
        EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Close");
        Tap("ErrorPopup(Clone)/Button");
        Frames(1);
        EXPECT_EQ(Popup(), nullptr);
        EXPECT_TRUE(Interactable(c.button));
        EXPECT_EQ(Screen(), c.screen);
    }
}

TEST_F(NetTest, AccountFormsAreUrlEncodedAndCarryNoAuthorization) {
    Load("2b-Create Account");
    Type("Email", "new+one@example.com");
    Type("Password", "a&b=c #9");
    Tap("CreateButton");
    kf::HttpRequest create = server->Waiting();
    EXPECT_EQ(create.url, std::string(DOMAIN) + "/game/new_account");
    EXPECT_EQ(create.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(create.body, "email=new%2Bone%40example.com&password=a%26b%3Dc%20%239");
    EXPECT_FALSE(HasHeader(create, "Authorization"));
    EXPECT_FALSE(HasHeader(create, "HTTP_AUTHORIZATION"));
    Reply(R"({"success":true,"status":200,"auth_token":"fresh"})");
    // A new account's first game is the tutorial.
    EXPECT_EQ(Screen(), "3b-Tutorial");
    EXPECT_EQ(PlayerPrefsManager::GetAuthToken(), "fresh");
    EXPECT_EQ(PlayerPrefsManager::GetPlayerEmail(), "new+one@example.com");

    Load("2a-Login");
    Type("Email", "aki@example.com");
    Tap("ForgotPasswordButton");
    kf::HttpRequest reset = server->Waiting();
    EXPECT_EQ(reset.url, std::string(DOMAIN) + "/game/forgotten");
    EXPECT_EQ(reset.body, "email=aki%40example.com");
    EXPECT_FALSE(HasHeader(reset, "Authorization"));
    Reply(R"({"success":true,"status":200})");
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"),
              "If an account exists for that email address, a password reset message will be sent.");
    EXPECT_EQ(Find("ErrorPopup(Clone)/Divider"), nullptr);
    EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Close");
    EXPECT_EQ(Screen(), "2a-Login");
}

TEST_F(NetTest, AFailedAccountCreationStillBringsTheTipsBack) {
    Prefs().SetInt("library_tip", 1);
    Prefs().SetInt("deck_tip", 1);
    Prefs().SetInt("subdeck_tip", 1);
    Prefs().SetInt("group_tips", 1);
    Load("2b-Create Account");
    Type("Email", "taken@example.com");
    Type("Password", "long enough");
    Tap("CreateButton");
    Reply(R"({"success":false,"status":200,"error":"2010"})");
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"), "We were unable to create an account for that email.");
    EXPECT_EQ(Prefs().GetInt("library_tip", -1), 0);
    EXPECT_EQ(Prefs().GetInt("deck_tip", -1), 0);
    EXPECT_EQ(Prefs().GetInt("subdeck_tip", -1), 0);
    EXPECT_EQ(Prefs().GetInt("group_tips", -1), 1);
    EXPECT_EQ(PlayerPrefsManager::GetPlayerEmail(), "");
}

TEST_F(NetTest, AnEndedLoginGoesToTheTitleFromEveryHandledRequestAndKeepsTheToken) {
    struct Case {
        const char* screen;
        const char* button;
        std::string answer;
    };
    const Case cases[] = {
        {"2a-Login", "LoginButton", R"({"success":false,"status":401,"error":"2000"})"},
        {"3-Main Menu", "ProfileButton", R"({"success":false,"status":401,"error":"4010"})"},
        {"3-Main Menu", "LibraryButton", ListBody(false, 401, "[]", "4010")},
        {"6-Game", "Challenge Button", ListBody(false, 401, "[]", "4010")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.button);
        PlayerPrefsManager::SetAuthToken("kept");
        Load(c.screen);
        TypeAccountForm();
        Tap(c.button);
        Reply(c.answer);
        EXPECT_EQ(Screen(), "1-Title");
        EXPECT_EQ(PlayerPrefsManager::GetAuthToken(), "kept");
    }
}

TEST_F(NetTest, TheIndicatorHoldsTheGuardedButtonsWhileARequestIsOut) {
    Load("3-Main Menu");
    const char* guarded[] = {"LibraryButton", "RandomButton", "CatalogueButton", "ProfileButton",
                             "LogoutButton"};
    EXPECT_FALSE(Loader::item->Showing());
    Tap("LibraryButton");
    EXPECT_TRUE(Loader::item->Showing());
    for (const char* name : guarded)
        EXPECT_FALSE(Interactable(name)) << name;
    // A second tap on a held button sends nothing.
    Tap("ProfileButton");
    // The one request is the library's; a profile request beside it would make this 2.
    EXPECT_EQ(server->InFlight(), 1u);

    // A failed connection has to release the buttons just as an answer does, otherwise the player
    // would be stuck on the menu behind the popup.
    server->FailConnection();
    Frames(1);
    EXPECT_FALSE(Loader::item->Showing());
    for (const char* name : guarded)
        EXPECT_TRUE(Interactable(name)) << name;
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
    EXPECT_EQ(Screen(), "3-Main Menu");
}

// The indicator sits over the middle of every screen that has one: hidden or shown it must not
// stop the pointer there, and it spins only while it shows.
TEST_F(NetTest, TheIndicatorSpinsWhileShownAndNeverStopsThePointer) {
    for (const char* screen :
         {"1-Title", "2a-Login", "2b-Create Account", "3-Main Menu", "3a-Profile", "6-Game"}) {
        SCOPED_TRACE(screen);
        Load(screen);
        kf::Object* indicator = &Loader::item->Obj();
        kf::Vec2 middle = engine->ScreenSize() * 0.5f;
        EXPECT_NE(engine->Pick(middle).blocker, indicator);
        // Frames pass before the angle is read, so an indicator that turned while hidden would be
        // caught.
        Frames(3);
        EXPECT_EQ(indicator->Rotation(), 0.0f);

        Loader::item->TurnOn();
        Frames(6);
        float turned = indicator->Rotation();
        // Six frames at 60 a second are a tenth of a second, so the angle is a tenth of the speed
        // per second, and negative. The half degree leaves room for rounding.
        EXPECT_NEAR(turned, -Loader::SPIN_DEGREES_PER_SECOND * 6 / 60.0f, 0.5f);
        EXPECT_NE(engine->Pick(middle).blocker, indicator);
        Frames(6);
        // Six more frames must double the angle: the turn adds up at a steady rate and does not
        // start over.
        EXPECT_NEAR(indicator->Rotation(), 2 * turned, 0.5f);

        Loader::item->TurnOff();
        Frames(3);
        // Turning it off also puts the angle back to 0, so the next showing starts upright.
        EXPECT_EQ(indicator->Rotation(), 0.0f);
    }
}

// A proxy's error page, a captive portal or a cut answer is told as a failed connection is, with
// what came back in the log for whoever looks into it.
TEST_F(NetTest, AnAnswerThatIsNotJsonShowsTheConnectionPopupAndLogsItsStatusAndType) {
    struct Case {
        const char* screen;
        const char* button;
        std::string body;
        long status;
        std::string contentType;
        std::string logged;  // what the log line says of the answer
    };
    const Case cases[] = {
        {"2a-Login", "LoginButton", "<html>502 Bad Gateway</html>", 502, "text/html",
         "HTTP 502, text/html, 28 bytes, for POST https://game.test/game/login_api_user.json"},
        {"3-Main Menu", "LibraryButton", R"({"auth":{"success":tr)", 200, "application/json",
         "HTTP 200, application/json, 21 bytes, for GET https://game.test/game/userdecks.json?page=1"},
        {"3-Main Menu", "ProfileButton", "[1,2]", 200, "",
         "HTTP 200, no content type, 5 bytes, for GET https://game.test/game/profile.json"},
        {"2a-Login", "ForgotPasswordButton", "", 200, "application/json",
         "HTTP 200, application/json, 0 bytes, for POST https://game.test/game/forgotten"},
        {"6-Game", "Study Button", "<title>Sign in to the network</title>", 200, "text/html; charset=utf-8",
         "HTTP 200, text/html; charset=utf-8, 37 bytes, for GET "
         "https://game.test/game/subdecks/0/words.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Load(c.screen);
        TypeAccountForm();
        Tap(c.button);
        server->Reply(c.body, c.status, c.contentType);
        Frames(1);
        EXPECT_EQ(Screen(), c.screen);
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorDetail"), APICalls::UNREADABLE_DETAIL);
        EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Retry");
        EXPECT_TRUE(Interactable(c.button));
        EXPECT_EQ(kf::Log::TakeErrors(),
                  std::vector<std::string>{"The server's answer is not JSON: " + c.logged});
        // The next failure that is only no network says nothing more.
        Tap("ErrorPopup(Clone)/Button");
        Frames(1);
        Tap(c.button);
        server->FailConnection();
        Frames(1);
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorDetail"), "");
    }
}

constexpr int OFFER_FRAMES = static_cast<int>(APICalls::STOP_OFFER_SECONDS * 60);

// A server that takes its time holds every guarded control, the back controls and so Escape
// included: after ten seconds the player may stop waiting, by the offer's button or by Escape,
// and the screen comes back as after a failed connection.
TEST_F(NetTest, ARequestThatHasWaitedTenSecondsOffersToStopWaiting) {
    struct Case {
        const char* screen;
        const char* button;
        bool escape;  // stopped by Escape, else by the offer's button
    };
    const Case cases[] = {
        {"3-Main Menu", "LibraryButton", false},
        {"3-Main Menu", "ProfileButton", true},
        {"6-Game", "Challenge Button", false},
        {"6-Game", "Study Button", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.escape ? ", Escape" : ", the button"));
        Load(c.screen);
        Tap(c.button);
        Frames(OFFER_FRAMES - 1);
        EXPECT_EQ(Find("WaitPopup(Clone)"), nullptr);
        Frames(1);
        ASSERT_NE(Find("WaitPopup(Clone)"), nullptr);
        EXPECT_EQ(Text("WaitPopup(Clone)/Message"), WaitPopup::MESSAGE);
        EXPECT_EQ(Text("WaitPopup(Clone)/StopButton"), "Stop waiting");
        EXPECT_TRUE(Loader::item->Showing());
        EXPECT_FALSE(Interactable(c.button));
        EXPECT_FALSE(server->Idle());

        if (c.escape) {
            engine->GetInput().QueueKey(kf::Key::Escape);
            kf::PressEscapeTarget(*engine);
        } else {
            Tap("WaitPopup(Clone)/StopButton");
        }
        Frames(1);
        EXPECT_TRUE(server->Idle());  // the request is cancelled
        EXPECT_EQ(Find("WaitPopup(Clone)"), nullptr);
        EXPECT_EQ(Screen(), c.screen);
        EXPECT_FALSE(Loader::item->Showing());
        EXPECT_TRUE(Interactable(c.button));
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorDetail"), APICalls::STOPPED_DETAIL);
        EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Retry");
    }
}

// Its twins: an answer before the ten seconds brings no offer later, and one that comes while
// the offer shows takes it away and is handled as any answer.
TEST_F(NetTest, AnAnswerBeforeOrDuringTheOfferIsHandledAndLeavesNoOffer) {
    Load("3-Main Menu");
    Tap("LibraryButton");
    Frames(OFFER_FRAMES / 2);
    Reply(ListBody(false, 404, "[]", "4040"));
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 4040");
    Tap("ErrorPopup(Clone)/Button");
    Frames(OFFER_FRAMES);
    EXPECT_EQ(Find("WaitPopup(Clone)"), nullptr);
    EXPECT_EQ(Popup(), nullptr);

    Tap("ProfileButton");
    Frames(OFFER_FRAMES);
    ASSERT_NE(Find("WaitPopup(Clone)"), nullptr);
    Reply(R"({"success":false,"status":500,"error":"5000"})");
    EXPECT_EQ(Find("WaitPopup(Clone)"), nullptr);
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 5000");
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorDetail"), "");
    EXPECT_TRUE(Interactable("ProfileButton"));
}

TEST_F(NetTest, AnAnswerForAScreenThatWasLeftIsDropped) {
    Load("3-Main Menu");
    Tap("LibraryButton");
    // No reply is ever sent in this test. Leaving the screen must itself empty the server's queue,
    // so nothing remains that could later act on the title screen.
    Load("1-Title");
    EXPECT_TRUE(server->Idle());  // the request was cancelled with its screen
    EXPECT_EQ(Screen(), "1-Title");
}

TEST_F(NetTest, SaveScoreFailureLogsGroupScoreAndEmailOnly) {
    Load("6-Game");
    ResponseDetails::selectedGroupID = 12;
    PlayerPrefsManager::SetAuthToken("secret-token");
    LevelManager::levelManager->StartRoutine(APICalls::item->SaveScore());
    const kf::HttpRequest save = server->Waiting();
    EXPECT_EQ(save.url, std::string(DOMAIN) + "/game/groups/12/update_score");
    EXPECT_EQ(Header(save, "Authorization"), "secret-token");
    EXPECT_EQ(save.body, "score=0&utc_offset=" + std::to_string(kf::System::UtcOffsetMinutes()) +
                             "&date=" + kf::System::LocalDate());
    server->FailConnection();
    Frames(1);
    EXPECT_EQ(kf::Log::TakeErrors(),
              std::vector<std::string>{"Error saving score: group: 12 score: 0email: "});
    EXPECT_EQ(Popup(), nullptr);
}

}  // namespace
}  // namespace net_test
