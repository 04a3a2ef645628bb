// The stored-settings reader: any file opens as a store (a damaged one is set aside and the
// store starts empty), and what it holds is written and read back unchanged.

#include <cstdint>

#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (kf::Log::SetEcho(false), true);
    (void)quiet;
    const auto folder = kf::fuzz::FreshFolder("prefs");
    const auto file = folder / "prefs.json";
    kf::fuzz::WriteFile(file, kf::fuzz::Bytes(data, size));

    std::map<std::string, kf::PrefsStore::Entry> read;
    {
        kf::PrefsStore store(file);
        read = store.Entries();
        // A write of what was read (a change, so the store is saved) and its undoing.
        store.SetInt("fuzz written", 1);
        store.DeleteKey("fuzz written");
    }
    read.erase("fuzz written");
    kf::PrefsStore reopened(file);
    FUZZ_CHECK(reopened.Entries() == read);
    kf::Log::TakeErrors();
    return 0;
}
