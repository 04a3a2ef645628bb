#pragma once
// All traffic with the game server: builds each request, waits for the answer without holding
// up the frame loop, reads the body and then moves the player on or fills in the error popup.
// One per screen that talks to the server; the newest is APICalls::item.
//
// Requests are routines that the caller runs on a component of its own, so an answer that comes
// after the caller's screen is gone is dropped:
//     StartRoutine(APICalls::item->LoginRequest());

#include <functional>
#include <optional>
#include <string>

#include "net/AuthResponse.h"
#include "net/ScoreQueue.h"
#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Http.h"
#include "platform/core/HttpAwait.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Engine;
class TextInput;
}  // namespace kf
class Loader;
struct ReviewCounts;

class APICalls : public kf::Component {
  public:
    // The list kinds whose bodies are kept for the next screen.
    static constexpr const char* DECK_LIST = "deck";
    static constexpr const char* SUBDECK_LIST = "subdeck";

    static constexpr const char* CONNECTION_ERROR_CODE = "1000";
    static constexpr const char* CONNECTION_ERROR_MESSAGE =
        "An error occured while trying to connect. Please try again later.";
    static constexpr const char* LOGIN_ERROR_MESSAGE =
        "Your email or password is incorrect. \nPlease try again.";
    static constexpr const char* ACCOUNT_ERROR_MESSAGE =
        "We were unable to create an account for that email.";
    static constexpr const char* RESET_ERROR_MESSAGE = "We were unable to send password reset instructions.";
    static constexpr const char* OTHER_ERROR_MESSAGE = "An error occured. ";
    static constexpr const char* RESET_SENT_MESSAGE =
        "If an account exists for that email address, a password reset message will be sent.";
    static constexpr const char* NO_WORDS_MESSAGE = "There are no words to play here yet.";
    static constexpr const char* NO_DUE_WORDS_MESSAGE = "No words are due for review today.";
    // The connection popup's detail line, where the failure was more than no network.
    static constexpr const char* CERTIFICATE_DETAIL = "The server's certificate was not trusted.";
    static constexpr const char* UNREADABLE_DETAIL = "The server's answer could not be read.";
    static constexpr const char* STOPPED_DETAIL = "You stopped waiting for the server.";
    // How long a request behind the loading indicator waits before the player is offered to
    // stop waiting, in real seconds.
    static constexpr double STOP_OFFER_SECONDS = 10.0;
    static constexpr const char* NOT_KEPT_MESSAGE =
        "Your scores cannot be saved on this device. They are sent to the server while the game "
        "stays open.";

    kf::Ref<kf::TextInput> emailInput;
    kf::Ref<kf::TextInput> passwordInput;
    kf::Ref<Loader> loader;
    static inline kf::CurrentInstance<APICalls> item;
    std::string domain_url;
    std::string errorMessage;
    std::string errorCode;
    std::string btnText;
    // The line under the code in the connection popup; empty for a plain failed connection.
    std::string errorDetail;
    kf::TemplateRef errorTemplate;
    // The offer to stop waiting, shown over a request that has waited STOP_OFFER_SECONDS.
    kf::TemplateRef waitTemplate;
    kf::Ref<kf::Object> waitOffer;
    // For the next offer: the wait its button stops.
    std::optional<kf::HttpWait> waitToStop;
    std::string nextLevel;
    // For the next error popup: a kept word list for the selection that failed to connect, which
    // the popup offers to play ("Play offline"); empty for every other popup.
    std::string offlineWords;
    // Where the screen's back control goes without asking, once its request has failed to
    // connect (SendGetRequest's `offlineBack`); empty until then.
    std::string leaveWithoutAnswer;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void SetDomain();

    // --- Shared machinery ---------------------------------------------------------------------
    // An authenticated GET whose successful answer is kept (for "deck" and "subdeck" lists) and
    // opens `lvlName`. A back control's request names in `offlineBack` where the control goes
    // once the request has failed to connect, so that the player is never held on the screen.
    kf::Routine<> SendGetRequest(std::string url, std::string JSONType, std::string lvlName,
                                 std::string offlineBack = "");
    void HandleGetRequest(const std::string& requestText, const std::string& JSONType,
                          const std::string& lvlName);
    // Account answers: `referralLevel` is the screen that sent the request; `newUser` says the
    // answer carries a new login token to keep.
    void HandleResponse(const std::optional<AuthResponse>& authResponse, const std::string& referralLevel,
                        bool newUser);
    void SetResponseDetails(const AuthResponse& authResponse, const std::string& currentLevel);
    // No record is a failed connection, or an answer that could not be read: the connection
    // popup, with the detail line of the last answer's failure.
    void SetErrorType(const std::optional<AuthResponse>& authResponse);
    void SetMessage(const std::string& code);
    void ShowErrorMessage();
    void ShowGameErrorMessage();

    // --- Account ------------------------------------------------------------------------------
    kf::Routine<> ValidateUserToken();
    void HandleValidateResponse(const std::optional<AuthResponse>& authResponse);
    // Before an account request: checks the typed address (and, with `withPassword`, the
    // password's length); when either is wrong, shows the popup that says which and returns false.
    bool AccountFormReady(bool withPassword);
    kf::Routine<> LoginRequest();
    kf::Routine<> CreateAccount();
    kf::Routine<> PasswordRequest();
    void HandlePWResponse(const std::optional<AuthResponse>& authResponse);
    kf::Routine<> GetProfile(std::string url);

    // --- Content ------------------------------------------------------------------------------
    kf::Routine<> GetWords();
    // A selected group wins over random play, which wins over the selected subdeck.
    std::string WordUrl() const;
    void HandleWordsRequest(const std::string& requestText);
    // Starts the game from a kept word list, as if the word request had answered with it.
    void PlayOffline(const std::string& words);
    // Keeps whatever the groups request answers in ResponseDetails::groupsJSON; when it reads as
    // a list, `showGroups(subdeckId)` opens the group selection.
    kf::Routine<> GetSubdeckGroups(int subdeckId, std::function<void(int)> showGroups);
    // Posts the game's final score to the selected group; a failure is only logged. The save
    // waits in the data folder's ScoreQueue until the server has stored it or refused it for
    // good (its own record says so); a 401 keeps it for that player's next login. When the queue
    // cannot be written the player is told once a run.
    kf::Routine<> SaveScore();
    void HandleSaveScoreResponse(const std::optional<AuthResponse>& authResponse, int groupId, int score);
    // Sends the queued saves and days of the player now logged in (the e-mail they were made
    // under, with a login token), one at a time, on the run's persistent object (a screen change
    // does not stop it); stops at a failed connection or an ended login. Those kept back by an
    // answer that was not the server's go again after a growing wait (2 s up to a minute).
    // Started after every request the server answers; does nothing while it is already running.
    static void SendQueuedScores(kf::Engine& engine, double afterSeconds = 0.0);

    // Whether the deck is in the player's library, asked when a catalogue deck opens, with no
    // indicator: `known(true)` when the library has it, `known(false)` when the server says it
    // has not. Any other answer leaves it unknown (logged); an ended login opens the title.
    kf::Routine<> CheckLibraryDeck(int deckId, std::function<void(bool)> known);
    void HandleLibraryCheck(const std::string& requestText, const std::function<void(bool)>& known);
    // Puts a catalogue deck in the player's library; `added()` once the server has it. Failures
    // show the error popup as every request the player sends does.
    kf::Routine<> AddLibraryDeck(int deckId, std::function<void()> added);
    void HandleAddLibraryDeck(const std::optional<AuthResponse>& authResponse,
                              const std::function<void()>& added);

    // Tells the server a game was finished today (the device's date and zone), for the daily
    // streak; a failure is only logged. The day is queued as a score save is, and goes later,
    // dated, when the server did not store it. Nothing is sent without a stored login token.
    kf::Routine<> RecordPlay();
    // The popup that says the queue cannot be kept on this device.
    void ShowNotKept();

    // --- Spaced review (ReviewCalls.cpp) ------------------------------------------------------
    // Reports the words of the game now in the bank, once per game, on the run's persistent
    // object (the screen may go meanwhile); the next due dates answered go to
    // ReviewRequests::nextDue. A failure is only logged. Nothing is sent without a login token.
    static void ReportGameWords(kf::Engine& engine);
    // Sends the queued reports of the player now logged in (ReviewQueue), one at a time on the
    // run's persistent object; stops at a failed connection. Started with the queued saves.
    static void SendQueuedReports(kf::Engine& engine);
    // Words seen, learned and due today: `counted` once the server has answered (the due count is
    // kept as a stored setting for the next time it does not). No indicator; failures are logged.
    kf::Routine<> GetReviewCounts(std::function<void(const ReviewCounts&)> counted);
    // Asks for the due words and starts a review game with them; failures show the error popup.
    kf::Routine<> StartReview();

    // The catalogue's first page for these categories and, for a search, that text; both values
    // percent-encoded.
    std::string CatalogueUrl(const std::string& categories, const std::optional<std::string>& search) const;

    // --- Request shapes (also read by tests) --------------------------------------------------
    // The stored login token, exactly as stored, in "Authorization" (empty when there is none).
    static kf::HttpRequest AuthorizedGet(std::string url);
    static kf::HttpRequest LoginBody(std::string url, const std::string& email, const std::string& password);
    static kf::HttpRequest ScoreSave(std::string url, const QueuedScore& save);
    static kf::HttpRequest DayPlayed(std::string url, const QueuedDay& day);

  private:
    // The server's address from the build settings, without a closing "/": every path starts with one.
    static std::string ServerDomain();
    // Where a routine that outlives the screen runs: the run's persistent object, or else this
    // screen's request object.
    static kf::Component* RunOwner(kf::Engine& engine);
    std::string InputText(const kf::Ref<kf::TextInput>& input) const;
    // Sends `request` (with a Content-Length) and waits for the answer: its body, empty for a
    // failed connection; nothing when this object went with its screen meanwhile. With
    // `indicator`, the loading indicator goes off before the answer is handled.
    kf::Routine<std::optional<std::string>> Exchange(kf::HttpRequest request, bool indicator);
    // The same with the whole response, to tell a failed connection from an empty answer. With
    // `indicator`, a request still out after STOP_OFFER_SECONDS shows the offer to stop waiting;
    // stopping gives a failed connection.
    kf::Routine<std::optional<kf::HttpResponse>> Send(kf::HttpRequest request, bool indicator);
    kf::Routine<> OfferToStopWaiting(kf::HttpWait wait);
    void CloseWaitOffer();
    // Reads the answer's record: the whole body, or its "auth" member for a list. A body that is
    // not a JSON object (an error page, a portal's page, a cut or empty answer) is logged with the
    // status and content type of the answer and reads as no record, as a failed connection does.
    std::optional<AuthResponse> ReadAnswer(const std::string& body, bool list);
    // The success of a word answer: the game starts (true), or the no-words popup shows.
    bool StartGameWith(const std::string& words);
    // Login, account creation and profile: the answer is an AuthResponse for HandleResponse.
    kf::Routine<> SendAccountRequest(kf::HttpRequest request, std::string referralLevel, bool newUser,
                                     std::string email);
    void TurnOffLoader();
    void ShowPopupIn(const char* containerName);

    // What the last answer was, for the line logged when its body cannot be read, and the
    // connection popup's detail line for it.
    struct AnswerNote {
        std::string request;    // "GET https://..."
        bool answered = false;  // the server answered, whatever its body
        long status = 0;
        std::string contentType;
        std::string detail;
    };
    AnswerNote lastAnswer;
};
