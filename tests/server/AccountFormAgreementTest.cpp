// The game's check before an account request agrees with what the server takes: the game never
// refuses an address or password that the server would take, and refuses those it would not.

#include <gtest/gtest.h>

#include <string>

#include "AccountRules.h"
#include "EmailAddress.h"
#include "net/AccountForm.h"

namespace kanafall::server {
namespace {

// The server's verdict is taken on the normalised address, while the game's check gets it as
// typed, so EmailProblem must itself allow for full-width letters, zero-width characters and outer
// spaces.
TEST(AccountFormAgreement, TheGameRefusesExactlyTheAddressesTheServerRefuses) {
    struct Case {
        std::string address;
        bool taken;
    };
    const Case cases[] = {
        {"aki@example.com", true},
        {"  aki@example.com\u00A0", true},
        {"\u3000ａｋｉ＠ｅｘａｍｐｌｅ．ｃｏｍ\u3000", true},
        {"Ａｋｉ@Example.COM", true},
        {"aki\u200B@example.com\u2060", true},
        {"aki\uFE6Bexample\uFE52com", true},
        {"\u1680aki@example.com\u2028", true},
        {"", false},
        {" \u3000 ", false},
        {"\u200B", false},
        {"aki.example.com", false},
        {"@example.com", false},
        {"aki@", false},
        {"aki@example", false},
        {"aki@.example.com", false},
        {"aki@example.com.", false},
        {"aki@example..com", false},
        {"aki@@example.com", false},
        {"a@b@example.com", false},
        {"ａｋｉ＠＠example.com", false},
        {"a b@example.com", false},
        {"a\u3000b@example.com", false},
        {"aki@exa\tmple.com", false},
        {"aki;x@example.com", false},
        {"<aki@example.com>", false},
        {"\"aki\"@example.com", false},
    };
    for (const Case& c : cases) {
        // The brackets keep an empty or blank address visible in a failure's trace.
        SCOPED_TRACE("[" + c.address + "]");
        // The table says what the server does; the game must say the same.
        ASSERT_EQ(AccountRules::IsValidEmail(EmailAddress::Normalise(c.address)), c.taken);
        // Reached only when the server agreed with the table, since a failed ASSERT leaves the
        // test.
        const auto problem = AccountForm::EmailProblem(c.address);
        EXPECT_EQ(!problem.has_value(), c.taken);
    }
    // The loop compares only taken or refused; these two lines pin which message a blank and a
    // malformed address get.
    EXPECT_EQ(AccountForm::EmailProblem(" "), AccountForm::NO_EMAIL_MESSAGE);
    EXPECT_EQ(AccountForm::EmailProblem("aki@example"), AccountForm::EMAIL_FORM_MESSAGE);
}

TEST(AccountFormAgreement, PasswordLengthsAreCountedInCharactersAsTheServerCountsThem) {
    struct Case {
        std::string password;
        const char* problem;  // null: taken
    };
    // The limits are 8 and 128 characters, each tried on both sides. The row of 127 x's and one
    // kanji is 128 characters but 130 bytes, so a count of bytes would wrongly refuse it.
    const Case cases[] = {
        {"", AccountForm::SHORT_PASSWORD_MESSAGE},
        {"1234567", AccountForm::SHORT_PASSWORD_MESSAGE},
        {"かなかなかな", AccountForm::SHORT_PASSWORD_MESSAGE},  // 18 bytes, 6 characters
        {"12345678", nullptr},
        {"かなかなかなかな", nullptr},
        {std::string(128, 'x'), nullptr},
        {std::string(127, 'x') + "語", nullptr},
        {std::string(129, 'x'), AccountForm::LONG_PASSWORD_MESSAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        ASSERT_EQ(AccountRules::IsAcceptablePassword(c.password), c.problem == nullptr);
        const auto problem = AccountForm::PasswordProblem(c.password);
        // Both sides turn "taken" into an empty string, so one comparison covers the verdict and
        // the message.
        EXPECT_EQ(problem.value_or(""), c.problem ? c.problem : "");
    }
}

}  // namespace
}  // namespace kanafall::server
