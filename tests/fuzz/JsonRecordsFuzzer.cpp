// Every record the game reads from a server body, filled by name from any text: a record is
// read or refused, never a crash, and a record read writes back and reads again unchanged.

#include <cstdint>

#include "net/AuthResponse.h"
#include "net/DeckDetail.h"
#include "net/GroupDetail.h"
#include "net/JsonHelper.h"
#include "net/SubdeckDetail.h"
#include "net/WordDetail.h"
#include "platform/core/JsonRecord.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

template <class T>
void RoundTrips(T record) {
    const kf::Value written = kf::JsonRecord::ToValue(record);
    T read = kf::JsonRecord::FromValue<T>(written);
    FUZZ_CHECK(kf::JsonRecord::ToValue(read) == written);
}

template <class T>
void ReadList(std::string_view text) {
    if (auto records = JsonHelper::FromJson<T>(text))
        for (const T& record : *records)
            RoundTrips(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kf::fuzz::Bytes(data, size);
    if (auto auth = JsonHelper::AuthFromJson(text)) RoundTrips(*auth);
    if (auto whole = kf::JsonRecord::Read<AuthResponse>(text)) RoundTrips(*whole);
    ReadList<DeckDetail>(text);
    ReadList<SubdeckDetail>(text);
    ReadList<GroupDetail>(text);
    ReadList<WordDetail>(text);
    if (auto words = kf::JsonRecord::ReadArray<WordDetail>(text))
        for (const WordDetail& word : *words)
            RoundTrips(word);
    return 0;
}
