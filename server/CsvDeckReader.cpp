/*
 * Turns the text of a word list into checked rows, or into a list of errors and no rows. Read
 * drops a byte order mark and refuses text that is not UTF-8, then SplitRecords cuts it into raw
 * fields, knowing only quotes, commas and line ends. Read trims those fields and checks each
 * record against the column rules, with the two kana tests among them. Errors from both passes
 * gather in one list, so one run can show many mistakes, and a single one empties the rows.
 */
#include "CsvDeckReader.h"

#include <charconv>
#include <cstdint>

#include "AccountRules.h"
#include "common/Utf8.h"

namespace kanafall::server {

namespace {

// Kana such as ょ are read together with the one before, as in きょ. Their full-size neighbours (よ,
// 0x3088) are not listed.
bool IsJoining(uint32_t cp) {
    switch (cp) {
        case 0x3041:
        case 0x3043:
        case 0x3045:
        case 0x3047:
        case 0x3049:  // ぁぃぅぇぉ
        case 0x3063:
        case 0x3083:
        case 0x3085:
        case 0x3087:
        case 0x308E:  // っゃゅょゎ
        case 0x30A1:
        case 0x30A3:
        case 0x30A5:
        case 0x30A7:
        case 0x30A9:  // ァィゥェォ
        case 0x30C3:
        case 0x30E3:
        case 0x30E5:
        case 0x30E7:
        case 0x30EE:  // ッャュョヮ
        case 0x30F5:
        case 0x30F6:  // ヵヶ
        case 0x30FC:  // ー
            return true;
        default:
            return false;
    }
}

// Splits the file into records of fields; a quoted field may hold commas, quotes ("") and newlines.
struct Record {
    size_t line = 0;
    std::vector<std::string> fields;
};

// Returns false only for a quote left open, because the rest of the text has then been swallowed
// into one field.
bool SplitRecords(std::string_view text, std::vector<Record>& records, std::vector<std::string>& errors) {
    size_t line = 1;
    size_t i = 0;
    while (i < text.size()) {
        Record record{line, {}};
        std::string field;
        bool quoted = false;
        bool fieldWasQuoted = false;
        bool ended = false;
        while (i < text.size() && !ended) {
            char c = text[i];
            if (quoted) {
                if (c == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    quoted = false;
                } else {
                    if (c == '\n') ++line;
                    field += c;
                }
                ++i;
                continue;
            }
            // A quote opens a quoted field only as its first character; in ab"c it is kept as
            // plain text.
            if (c == '"' && field.empty() && !fieldWasQuoted) {
                quoted = fieldWasQuoted = true;
            } else if (c == ',') {
                record.fields.push_back(std::move(field));
                field.clear();
                fieldWasQuoted = false;
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                ++line;
                ended = true;
            } else if (fieldWasQuoted) {
                errors.push_back("line " + std::to_string(line) + ": text after a closing quote");
                // Stops on the newline without consuming it, so the next turn ends the record and
                // counts the line as usual.
                while (i < text.size() && text[i] != '\n')
                    ++i;
                continue;
            } else {
                field += c;
            }
            ++i;
        }
        if (quoted) {
            errors.push_back("line " + std::to_string(record.line) + ": quoted field is not closed");
            return false;
        }
        record.fields.push_back(std::move(field));
        // An empty line yields one empty unquoted field and is dropped. A line holding just "" is
        // kept, and Read refuses it for its field count.
        bool blank = record.fields.size() == 1 && record.fields[0].empty() && !fieldWasQuoted;
        if (!blank) records.push_back(std::move(record));
    }
    return true;
}

std::string Trim(std::string text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

}  // namespace

bool CsvDeckReader::IsKana(std::string_view text) {
    if (text.empty()) return false;
    uint32_t cp = 0;
    for (size_t i = 0; i < text.size();) {
        size_t taken = kf::Utf8::Decode(text, i, cp);
        if (taken == 0) return false;
        bool hiragana = cp >= 0x3041 && cp <= 0x3096;
        bool katakana = cp >= 0x30A1 && cp <= 0x30FA;
        // The long-vowel mark 0x30FC lies outside both ranges and is let in by itself; the middle
        // dot 0x30FB just before it is refused.
        if (!hiragana && !katakana && cp != 0x30FC) return false;
        i += taken;
    }
    return true;
}

bool CsvDeckReader::StartsWithJoiningKana(std::string_view text) {
    if (text.empty() || AccountRules::Utf8Length(text) == std::string_view::npos) return false;
    uint32_t cp = 0;
    kf::Utf8::Decode(text, 0, cp);
    return IsJoining(cp);
}

CsvDeckReader::Result CsvDeckReader::Read(std::string_view text) {
    Result result;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Checked once for the whole text: later cuts fall on ASCII characters, so the fields stay
    // well-formed.
    if (AccountRules::Utf8Length(text) == std::string_view::npos) {
        result.errors.push_back("line 1: the file is not UTF-8 text");
        return result;
    }
    std::vector<Record> records;
    if (!SplitRecords(text, records, result.errors)) return result;

    for (size_t r = 0; r < records.size(); ++r) {
        Record& record = records[r];
        auto error = [&](const std::string& what) {
            result.errors.push_back("line " + std::to_string(record.line) + ": " + what);
        };
        for (auto& field : record.fields)
            field = Trim(field);
        // Blank lines are already gone, so a header may follow some. Only its first two names are
        // compared.
        if (r == 0 && record.fields.size() == 5 && record.fields[0] == "subdeck" &&
            record.fields[1] == "group") {
            continue;  // header row
        }
        if (record.fields.size() != 5) {
            error("expected 5 fields (subdeck,group,meaning,kana,kanji), found " +
                  std::to_string(record.fields.size()));
            continue;
        }
        Row row{record.line, record.fields[0], 0, record.fields[2], record.fields[3], record.fields[4]};
        // The checks below carry on after a failure; an unchanged error count at the end means the
        // row passed.
        size_t before = result.errors.size();
        if (row.subdeck.empty()) error("subdeck is empty");
        const std::string& groupText = record.fields[1];
        auto [end, ec] = std::from_chars(groupText.data(), groupText.data() + groupText.size(), row.group);
        // from_chars stops at the first non-digit, so "12a" gives 12 but ends before the a and is
        // refused; "1001" parses fully and fails the range.
        if (groupText.empty() || ec != std::errc() || end != groupText.data() + groupText.size() ||
            row.group < 1 || row.group > MAX_GROUP_NUMBER) {
            error("group must be a whole number from 1 to " + std::to_string(MAX_GROUP_NUMBER) +
                  ", found \"" + groupText + "\"");
        }
        if (row.meaning.empty()) error("meaning is empty");
        if (!IsKana(row.kana)) {
            error("kana must be hiragana or katakana only, found \"" + row.kana + "\"");
        } else if (StartsWithJoiningKana(row.kana)) {
            error("kana cannot start with a small kana or the long-vowel mark");
        }
        // Filled before the length check, so an accepted row always has a kanji text.
        if (row.kanji.empty()) row.kanji = row.kana;
        for (const std::string* value : {&row.subdeck, &row.meaning, &row.kana, &row.kanji}) {
            if (AccountRules::Utf8Length(*value) > MAX_TEXT_CHARS) {
                error("a field is longer than " + std::to_string(MAX_TEXT_CHARS) + " characters");
                break;
            }
        }
        if (result.errors.size() == before) result.rows.push_back(std::move(row));
    }
    // Catches an empty text and one with just a header.
    if (result.errors.empty() && result.rows.empty())
        result.errors.push_back("line 1: the file holds no words");
    if (!result.errors.empty()) result.rows.clear();
    return result;
}

}  // namespace kanafall::server
