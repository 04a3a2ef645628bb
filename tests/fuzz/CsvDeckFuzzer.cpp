// The server's CSV deck import: any file is read as rows or refused with errors, never both,
// and every row it gives keeps the rules the importer checks.

#include <cstdint>

#include "CsvDeckReader.h"
#include "tests/fuzz/FuzzSupport.h"

using kanafall::server::CsvDeckReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CsvDeckReader::Result result = CsvDeckReader::Read(kf::fuzz::Bytes(data, size));
    FUZZ_CHECK(result.rows.empty() != result.errors.empty());
    for (const std::string& error : result.errors)
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
    for (const CsvDeckReader::Row& row : result.rows) {
        FUZZ_CHECK(!row.subdeck.empty() && !row.meaning.empty() && !row.kanji.empty());
        FUZZ_CHECK(row.group >= 1 && row.group <= CsvDeckReader::MAX_GROUP_NUMBER);
        FUZZ_CHECK(CsvDeckReader::IsKana(row.kana) && !CsvDeckReader::StartsWithJoiningKana(row.kana));
    }
    return 0;
}
