#pragma once
// Talking to an in-process driver as an outside tool would: one request, one answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/driver/Driver.h"

namespace e2e {

inline kf::Value Op(const char* op) {
    kf::Value r = kf::Value::MakeObject();
    r.Set("op", op);
    return r;
}

// The answer to `request`; an answer that is not ok fails the test.
inline kf::Value Ask(kf::Driver& driver, const kf::Value& request) {
    auto answer = kf::Value::Parse(driver.Answer(request.Dump()));
    EXPECT_TRUE(answer && answer->Find("ok")->AsBool())
        << request.Dump() << " -> " << (answer ? answer->Dump() : "?");
    return answer ? *answer : kf::Value();
}

// The kana units of the first highlighted word in the bank whose units all differ, or nothing.
// (A repeated unit needs two blocks showing the same kana, which a tap by text cannot tell apart.)
inline std::vector<std::string> HighlightedWord(kf::Driver& driver) {
    kf::Value r = Op("inspect");
    r.Set("tag", "Word");
    kf::Value answer = Ask(driver, r);
    for (const auto& word : answer.Find("objects")->Items()) {
        const kf::Value& fields = *word.Find("components")->Find("Word");
        if (!word.Find("active")->AsBool() || !fields.Find("highlighted")->AsBool()) continue;
        std::vector<std::string> units;
        for (const auto& u : fields.Find("kanaArray")->Items())
            units.push_back(u.AsString());
        if (std::set<std::string>(units.begin(), units.end()).size() == units.size()) return units;
    }
    return {};
}

// Taps each unit's block and the last one again to submit.
inline void Spell(kf::Driver& driver, const std::vector<std::string>& units) {
    for (std::size_t i = 0; i <= units.size(); ++i) {
        kf::Value tap = Op("tap");
        tap.Set("tag", "Block");
        tap.Set("text", units[std::min(i, units.size() - 1)]);
        Ask(driver, tap);
    }
}

}  // namespace e2e
