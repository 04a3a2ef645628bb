#include "platform/core/Value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/core/JsonWriter.h"
#include "platform/core/NumberText.h"
#include "platform/core/Utf8.h"

namespace kf {
namespace {

const std::string EMPTY_STRING;
const Value::Array EMPTY_ARRAY;
const Value::Members EMPTY_MEMBERS;
const Value NULL_VALUE;

// Objects this small are searched member by member: quicker than hashing, and no table to keep.
constexpr std::size_t LINEAR_MEMBERS = 8;
// Slots of the table a member when it grows: it fills to half only after the members double
// again. An object made at a known size takes two a member, a smaller table to miss in.
constexpr std::size_t GROWN_SLOTS = 4;

// SipHash-1-3 under a key drawn once per run. std::hash has no key, so a hostile server could
// send names that all fall in one place of the table and make reading a body slow again.
std::uint64_t HashName(std::string_view name) {
    static const std::array<std::uint64_t, 2> KEY = [] {
        std::random_device device;
        auto draw = [&] { return (std::uint64_t{device()} << 32) | device(); };
        return std::array<std::uint64_t, 2>{draw(), draw()};
    }();
    std::uint64_t v0 = KEY[0] ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = KEY[1] ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = KEY[0] ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = KEY[1] ^ 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1;
        v1 = std::rotl(v1, 13) ^ v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v2 = std::rotl(v2, 32);
    };
    auto word = [&](std::size_t at, std::size_t count) {
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < count; ++i)
            m |= std::uint64_t{static_cast<unsigned char>(name[at + i])} << (8 * i);
        return m;
    };
    const std::size_t whole = name.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = word(at, 8);
        v3 ^= m;
        round();
        v0 ^= m;
    }
    const std::uint64_t last = word(whole, name.size() - whole) | (std::uint64_t{name.size()} << 56);
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// The fault of a text nested deeper than the reader goes.
std::string TooDeepFault() {
    return "nested deeper than " + std::to_string(Value::MAX_DEPTH) + " levels";
}

// Words a refused text the way the JSON library does, so faults read as they always have: the
// library reads the text again building nothing, stopping where the reader below stopped.
class FaultFinder {
  public:
    using Json = nlohmann::json;

    std::string error;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return Open(); }
    bool key(Json::string_t&) { return true; }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }

  private:
    int depth = 0;
    bool Open() {
        if (++depth > Value::MAX_DEPTH) {
            error = TooDeepFault();
            return false;
        }
        return true;
    }
    bool Close() {
        --depth;
        return true;
    }
};

// How far into a refused text the library is asked to word the fault: past it, reading the text
// again would cost as much as reading it did, and the reader gives the place on its own.
constexpr std::size_t WORDED_FAULT_REACH = 1 << 20;

std::string DescribeFault(std::string_view text) {
    FaultFinder finder;
    try {
        nlohmann::json::sax_parse(text.begin(), text.end(), &finder);
    } catch (const nlohmann::json::exception& e) {
        finder.error = e.what();
    }
    return finder.error.empty() ? "not readable as JSON" : finder.error;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads JSON text into a tree, with its own stack of open containers: nothing here recurses, and
// text nested deeper than MAX_DEPTH stops the read.
//
// Why not the JSON library's reader: at the largest body the game accepts (16 MiB) it took most
// of a second on its own, whatever the tree cost, as every byte goes through its input adapter and
// token buffer. This one accepts exactly the texts the library accepts and reads them to the same
// tree (the JSON fuzz target holds it to that); the library is asked only to word a refusal.
//
// A quick first pass counts the items or members of every container, so each is made at its final
// size: a huge array is written once instead of regrown and copied, a record costs one
// allocation, and a huge object's table is built once.
//
// Past the first few, the arrays of the tree keep their items in one arena (TreeArena.h), so the
// millions of one-item arrays of a text nested deep cost a pointer bump each rather than an
// allocation and a free.
class ValueReader {
  public:
    // A NUL byte ends the text, as it does for the JSON library's reader: what follows one is
    // never read, and one inside a string leaves the string unended.
    explicit ValueReader(std::string_view text)
        : start(text.data()), p(text.data()), end(text.data() + text.size()) {
        if (const void* nul = std::memchr(p, '\0', text.size())) end = static_cast<const char*>(nul);
    }
    ValueReader(const ValueReader&) = delete;
    ValueReader& operator=(const ValueReader&) = delete;
    // The tree is handed on: from here its arrays may be grown or let go on any thread. The
    // arena ends here if no array holds it.
    ~ValueReader() {
        if (!arena) return;
        arena->Share();
        arena->Let();
    }

    // False when the text is refused; `depthFault` tells a text nested too deep from a bad one.
    bool Read(Value& root);
    std::size_t Offset() const { return static_cast<std::size_t>(p - start); }  // where it stopped
    bool depthFault = false;

  private:
    struct Frame {
        Value* container;  // stays put while open: its parent grows only after it closes
        bool object;
        std::size_t counted = 0;  // items the first pass found; room beyond FIRST_ROOM waits
    };
    // Room made at a container's opening: the counts are not checked, so a text of commas alone
    // would otherwise reserve gigabytes before it is refused at its second byte. The rest of the
    // counted room is made once that many items have really been read.
    static constexpr std::size_t FIRST_ROOM = 4096;

    const char* const start;
    const char* p;
    const char* end;
    Value* root = nullptr;
    std::vector<Frame> frames;
    std::string name;  // of the member whose value is due
    std::optional<std::uint64_t> nameHash;
    // Where each container of two or more items or members opens, and how many it holds, in
    // text order (one of a single item needs no room made, and deep single nesting is the
    // costliest shape). Counted, not checked: a broken text may leave them wrong, and they are
    // only room made ahead.
    struct Count {
        std::size_t at;  // from the start of the text
        std::size_t items;
    };
    std::vector<Count> counts;
    std::size_t nextCount = 0;
    // The first arrays that hold an item are made on the heap: most texts are small, and for
    // them an arena costs more than it saves. Past HEAP_ARRAYS of them the rest are made in an
    // arena, and so is any array counted larger than its first room (an arena's large blocks
    // get large pages). The reader holds a share of the arena too, so it outlives the read.
    static constexpr std::size_t HEAP_ARRAYS = 64;
    std::size_t arraysFilled = 0;
    TreeArena* arena = nullptr;
    TreeAllocator<Value> ArenaShare();

    void SkipSpace() {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }
    bool Literal(std::string_view word) {
        if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
            return false;
        p += word.size();
        return true;
    }
    void CountItems();
    std::size_t CountAt(const char* open);
    template <class T>
    Value& Place(T&& v);
    bool ReadKey();
    bool ReadString(std::string& out);
    bool ReadEscape(std::string& out);
    bool ReadNumber();
};

void ValueReader::CountItems() {
    // The open containers, each with its place in `counts`: taken when it opens, so the counts
    // stay in text order, and given back at its close when it holds one item or none and nothing
    // inside it was kept.
    std::vector<std::size_t> open;
    auto close = [&] {
        Count& count = counts[open.back()];
        if (count.items > 0)
            ++count.items;  // commas counted so far
        else if (open.back() + 1 == counts.size())
            counts.pop_back();
        open.pop_back();
    };
    // Stops where the text stops making sense; the reader refuses it there.
    [&] {
        for (const char* q = p; q != end; ++q) {
            const char c = *q;
            switch (c) {
                case '"':
                    for (++q; q != end && *q != '"'; ++q)
                        if (*q == '\\' && ++q == end) return;
                    if (q == end) return;
                    break;
                case '[':
                case '{':
                    if (open.size() >= static_cast<std::size_t>(Value::MAX_DEPTH)) return;
                    open.push_back(counts.size());
                    counts.push_back({static_cast<std::size_t>(q - start), 0});
                    break;
                case ']':
                case '}':
                    if (open.empty()) return;
                    close();
                    break;
                case ',':
                    if (!open.empty()) ++counts[open.back()].items;
                    break;
                default:
                    break;
            }
        }
    }();
    // Containers left open in a text cut short are counted too: room for what they hold.
    while (!open.empty())
        close();
}

TreeAllocator<Value> ValueReader::ArenaShare() {
    if (!arena) {
        arena = new TreeArena;
        arena->Hold();
    }
    return TreeAllocator<Value>(arena);
}

std::size_t ValueReader::CountAt(const char* open) {
    const auto at = static_cast<std::size_t>(open - start);
    while (nextCount < counts.size() && counts[nextCount].at < at)
        ++nextCount;
    if (nextCount < counts.size() && counts[nextCount].at == at) return counts[nextCount++].items;
    return 0;
}

// Made where it belongs: the root, the open array's next item or the open object's member.
template <class T>
Value& ValueReader::Place(T&& v) {
    if (frames.empty()) {
        *root = Value(std::forward<T>(v));
        return *root;
    }
    Frame& frame = frames.back();
    Value& parent = *frame.container;
    if (!frame.object) {
        if (parent.items.size() == FIRST_ROOM && frame.counted > FIRST_ROOM)
            parent.items.reserve(frame.counted);
        return parent.items.emplace_back(std::forward<T>(v));
    }
    if (parent.object.Items().size() == FIRST_ROOM && frame.counted > FIRST_ROOM)
        parent.object.Reserve(frame.counted - FIRST_ROOM);
    return parent.object.Put(std::move(name), Value(std::forward<T>(v)), nameHash);
}

bool ValueReader::Read(Value& into) {
    root = &into;
    // The library skips a byte order mark at the very start, so this does too.
    Literal("\xEF\xBB\xBF");
    CountItems();
    for (;;) {
        // A value is due.
        SkipSpace();
        if (p == end) return false;
        switch (*p) {
            case '[':
            case '{': {
                if (frames.size() >= static_cast<std::size_t>(Value::MAX_DEPTH)) {
                    depthFault = true;
                    return false;
                }
                const bool object = *p == '{';
                const std::size_t count = CountAt(p);
                ++p;
                Value& container = Place(object ? Value::MakeObject() : Value::MakeArray());
                SkipSpace();
                if (p != end && *p == (object ? '}' : ']')) {
                    ++p;
                    break;
                }
                if (object) {
                    container.object.Reserve(std::min(count, FIRST_ROOM));
                } else {
                    if (++arraysFilled > HEAP_ARRAYS || count > FIRST_ROOM) {
                        std::destroy_at(&container.items);  // empty, on the heap: nothing to give back
                        new (&container.items) Value::Array(ArenaShare());
                    }
                    container.items.reserve(std::min(count, FIRST_ROOM));
                }
                frames.push_back({&container, object, count});
                if (object && !ReadKey()) return false;
                continue;
            }
            case '"': {
                std::string s;
                if (!ReadString(s)) return false;
                Place(std::move(s));
                break;
            }
            case 't':
                if (!Literal("true")) return false;
                Place(true);
                break;
            case 'f':
                if (!Literal("false")) return false;
                Place(false);
                break;
            case 'n':
                if (!Literal("null")) return false;
                Place(nullptr);
                break;
            default:
                if (!ReadNumber()) return false;
        }
        // A value is complete: close every container that ends after it.
        for (;;) {
            SkipSpace();
            if (frames.empty()) return p == end;
            if (p == end) return false;
            const bool object = frames.back().object;
            if (*p == ',') {
                ++p;
                if (object && !ReadKey()) return false;
                break;
            }
            if (*p != (object ? '}' : ']')) return false;
            ++p;
            frames.pop_back();
        }
    }
}

bool ValueReader::ReadKey() {
    SkipSpace();
    if (p == end || *p != '"') return false;
    name.clear();
    if (!ReadString(name)) return false;
    SkipSpace();
    if (p == end || *p != ':') return false;
    ++p;
    // A large object's table is far bigger than the caches: its slot for the name is fetched
    // while the value is read.
    nameHash = frames.back().container->object.Prefetch(name);
    return true;
}

// From the opening quote. Control characters must be escaped; bytes that are not UTF-8 are
// replaced, as the whole text would have had them replaced before a read.
bool ValueReader::ReadString(std::string& out) {
    ++p;
    const char* run = p;
    bool high = false;
    for (;;) {
        if (p == end) return false;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') break;
        if (c < 0x20) return false;
        if (c == '\\') {
            out.append(run, p);
            ++p;
            if (!ReadEscape(out)) return false;
            run = p;
            continue;
        }
        high |= c >= 0x80;
        ++p;
    }
    out.append(run, p);
    ++p;
    if (high && !Utf8::IsValid(out)) out = Utf8::Sanitize(out);
    return true;
}

// After the backslash.
bool ValueReader::ReadEscape(std::string& out) {
    if (p == end) return false;
    const char c = *p++;
    switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
    }
    auto hex4 = [&](std::uint32_t& cp) {
        if (end - p < 4) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(p[i]);
            if (d < 0) return false;
            cp = (cp << 4) | static_cast<std::uint32_t>(d);
        }
        p += 4;
        return true;
    };
    std::uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        std::uint32_t low = 0;
        if (!Literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    Utf8::Append(cp, out);
    return true;
}

// Integers that fit 64 signed bits stay integers; any other number is a double, and one too large
// for a double is refused.
bool ValueReader::ReadNumber() {
    const char* token = p;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end || !IsDigit(*p)) return false;
    const char* digits = p;
    if (*p == '0')
        ++p;
    else
        while (p != end && IsDigit(*p))
            ++p;
    const char* integerEnd = p;
    bool integer = true;
    if (p != end && *p == '.') {
        ++p;
        if (p == end || !IsDigit(*p)) return false;
        while (p != end && IsDigit(*p))
            ++p;
        integer = false;
    }
    const char* exponent = nullptr;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        exponent = p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !IsDigit(*p)) return false;
        while (p != end && IsDigit(*p))
            ++p;
        integer = false;
    }
    if (integer && integerEnd - digits <= 19) {
        // Nineteen digits always fit 64 unsigned bits.
        std::uint64_t u = 0;
        for (const char* d = digits; d != integerEnd; ++d)
            u = u * 10 + static_cast<std::uint64_t>(*d - '0');
        constexpr auto MAX = static_cast<std::uint64_t>(INT64_MAX);
        if (!negative && u <= MAX) {
            Place(static_cast<long long>(u));
            return true;
        }
        if (negative && u <= MAX + 1) {
            Place(u == MAX + 1 ? static_cast<long long>(INT64_MIN) : -static_cast<long long>(u));
            return true;
        }
    }
    double d = 0;
    const auto [last, ec] = ReadDouble(token, p, d);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is refused. Which it is shows in where
        // the first significant digit sits, once the exponent has moved the point.
        const char* mantissaEnd = exponent ? exponent - 1 : p;
        const char* first = digits;
        while (first != mantissaEnd && (*first == '0' || *first == '.'))
            ++first;
        // A zero is never out of range, so `first` is a significant digit.
        long long order = first < integerEnd ? integerEnd - first : integerEnd + 1 - first;
        if (exponent) {
            const char* e = exponent;
            const bool down = *e == '-';
            if (*e == '+' || *e == '-') ++e;
            long long shift = 0;
            for (; e != p && shift < 1000000000000LL; ++e)
                shift = shift * 10 + (*e - '0');
            order += down ? -shift : shift;
        }
        if (order > 0) return false;
        d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || last != p || !std::isfinite(d)) {
        return false;
    }
    Place(d);
    return true;
}

// --- Objects ------------------------------------------------------------------------------------

// Open addressing over the members' positions (each stored plus one; zero marks a free slot),
// kept at most half full.
struct Value::Object::Index {
    std::vector<std::uint32_t> slots;

    void Insert(const Members& members, std::size_t position) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = HashName(members[position].first) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = static_cast<std::uint32_t>(position + 1);
    }
    // The slot that holds `key`, or else the free slot where it would go.
    std::size_t Probe(const Members& members, std::string_view key, std::uint64_t hash) const {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
            if (slots[i] == 0 || members[slots[i] - 1].first == key) return i;
    }
};

Value::Object::Object(const Object& other)
    : members(other.members), index(other.index ? std::make_unique<Index>(*other.index) : nullptr) {}
Value::Object::Object() = default;
Value::Object::Object(Object&& other) noexcept = default;
Value::Object& Value::Object::operator=(Object&& other) noexcept = default;
Value::Object::~Object() = default;

Value::Object& Value::Object::operator=(const Object& other) {
    if (this != &other) {
        Object copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value::Members Value::Object::Take() && {
    index.reset();
    return std::move(members);
}

const Value* Value::Object::Find(std::string_view key) const {
    if (!index) {
        for (const auto& [name, item] : members)
            if (name == key) return &item;
        return nullptr;
    }
    const std::uint32_t slot = index->slots[index->Probe(members, key, HashName(key))];
    return slot == 0 ? nullptr : &members[slot - 1].second;
}

Value* Value::Object::Find(std::string_view key) {
    return const_cast<Value*>(std::as_const(*this).Find(key));
}

Value& Value::Object::Set(std::string_view key, Value value) {
    return Put(key, std::move(value));
}

// One hash a member: the probe that looks for the name also finds the slot for a new one.
template <class Name>
Value& Value::Object::Put(Name&& name, Value&& value, std::optional<std::uint64_t> hash) {
    const std::string_view key(name);
    if (!index) {
        for (auto& [other, item] : members)
            if (other == key) {
                item = std::move(value);
                return item;
            }
        members.emplace_back(std::forward<Name>(name), std::move(value));
        if (members.size() > LINEAR_MEMBERS) Reindex(members.size() * GROWN_SLOTS);
        return members.back().second;
    }
    const std::size_t i = index->Probe(members, key, hash ? *hash : HashName(key));
    if (const std::uint32_t slot = index->slots[i]) {
        Value& item = members[slot - 1].second;
        item = std::move(value);
        return item;
    }
    members.emplace_back(std::forward<Name>(name), std::move(value));
    if (members.size() * 2 > index->slots.size())
        Reindex(members.size() * GROWN_SLOTS);
    else
        index->slots[i] = static_cast<std::uint32_t>(members.size());
    return members.back().second;
}

std::optional<std::uint64_t> Value::Object::Prefetch(std::string_view key) const {
    if (!index) return std::nullopt;
    const std::uint64_t hash = HashName(key);
    __builtin_prefetch(&index->slots[hash & (index->slots.size() - 1)]);
    return hash;
}

void Value::Object::Reserve(std::size_t count) {
    members.reserve(members.size() + count);
    if (members.size() + count > LINEAR_MEMBERS &&
        (!index || (members.size() + count) * 2 > index->slots.size())) {
        Reindex((members.size() + count) * 2);
    }
}

void Value::Object::Reindex(std::size_t slotsWanted) {
    std::size_t capacity = 32;
    while (capacity < slotsWanted)
        capacity *= 2;
    if (!index) index = std::make_unique<Index>();
    index->slots.assign(capacity, 0);
    for (std::size_t i = 0; i < members.size(); ++i)
        index->Insert(members, i);
}

// --- Values -------------------------------------------------------------------------------------

Value::Value(Members m) : kind(Kind::Object), object() {
    object.Reserve(m.size());
    for (auto& [key, item] : m)
        object.Put(std::move(key), std::move(item));
}

Value::Value(const Value& other) : kind(other.kind) {
    switch (kind) {
        case Kind::Null:
            break;
        case Kind::Bool:
            flag = other.flag;
            break;
        case Kind::Int:
            integer = other.integer;
            break;
        case Kind::Double:
            number = other.number;
            break;
        case Kind::String:
            new (&text) std::string(other.text);
            break;
        case Kind::Array:
            new (&items) Array(other.items);
            break;
        case Kind::Object:
            new (&object) Object(other.object);
            break;
    }
}

Value::Value(Value&& other) noexcept {
    Adopt(std::move(other));
}

Value& Value::operator=(const Value& other) {
    if (this != &other) *this = Value(other);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // `other` may live inside this value: take it out before letting go of the old.
        Value taken(std::move(other));
        if (kind >= Kind::String) Release();
        Adopt(std::move(taken));
    }
    return *this;
}

void Value::Adopt(Value&& other) noexcept {
    kind = other.kind;
    switch (kind) {
        case Kind::Null:
            return;
        case Kind::Bool:
            flag = other.flag;
            return;
        case Kind::Int:
            integer = other.integer;
            return;
        case Kind::Double:
            number = other.number;
            return;
        case Kind::String:
            new (&text) std::string(std::move(other.text));
            break;
        case Kind::Array:
            new (&items) Array(std::move(other.items));
            break;
        case Kind::Object:
            new (&object) Object(std::move(other.object));
            break;
    }
    other.Release();
}

void Value::Release() noexcept {
    switch (kind) {
        case Kind::String:
            text.~basic_string();
            break;
        case Kind::Array:
            items.~Array();
            break;
        case Kind::Object:
            object.~Object();
            break;
        default:
            break;
    }
    kind = Kind::Null;
}

bool Value::operator==(const Value& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return flag == other.flag;
        case Kind::Int:
            return integer == other.integer;
        case Kind::Double:
            return number == other.number;
        case Kind::String:
            return text == other.text;
        case Kind::Array:
            return items == other.items;
        case Kind::Object:
            return object == other.object;
    }
    return false;
}

std::int64_t Value::AsInt(std::int64_t fallback) const {
    return IsInt() ? integer : fallback;
}

double Value::AsNumber(double fallback) const {
    if (kind == Kind::Int) return static_cast<double>(integer);
    if (kind == Kind::Double) return number;
    return fallback;
}

const std::string& Value::AsString() const {
    return IsString() ? text : EMPTY_STRING;
}
const Value::Array& Value::Items() const {
    return IsArray() ? items : EMPTY_ARRAY;
}
const Value::Members& Value::Fields() const {
    return IsObject() ? object.Items() : EMPTY_MEMBERS;
}

std::size_t Value::Size() const {
    if (IsArray()) return items.size();
    if (IsObject()) return object.Items().size();
    return 0;
}

const Value& Value::operator[](std::size_t index) const {
    const auto& list = Items();
    return index < list.size() ? list[index] : NULL_VALUE;
}

const Value* Value::Find(std::string_view key) const {
    return IsObject() ? object.Find(key) : nullptr;
}

Value* Value::Find(std::string_view key) {
    return IsObject() ? object.Find(key) : nullptr;
}

Value& Value::Set(std::string_view key, Value value) {
    if (!IsObject()) *this = Value(Object{});
    return object.Set(key, std::move(value));
}

Value& Value::Push(Value value) {
    if (!IsArray()) *this = Value(Array{});
    items.push_back(std::move(value));
    return items.back();
}

Value::Members Value::TakeFields() && {
    if (!IsObject()) return {};
    Members out = std::move(object).Take();
    Release();
    return out;
}

std::string Value::Dump() const {
    std::string out;
    JsonWriter::AppendValue(*this, out);
    return out;
}

std::optional<Value> Value::Parse(std::string_view text, std::string* error) {
    ValueReader reader(text);
    Value root;
    if (reader.Read(root)) return root;
    if (error) {
        const std::size_t at = reader.Offset();
        if (reader.depthFault) {
            *error = TooDeepFault();
        } else if (at <= WORDED_FAULT_REACH) {
            // The library stops where the reader stopped, a token at most past it: it is given
            // that much of the text, mended as the reader mends broken UTF-8.
            const std::string_view seen = text.substr(0, at + WORDED_FAULT_REACH);
            *error = DescribeFault(Utf8::IsValid(seen) ? std::string(seen) : Utf8::Sanitize(seen));
        } else {
            const std::string_view before = text.substr(0, at);
            const std::size_t lineStart = before.rfind('\n') + 1;  // npos + 1 is the start
            *error = "syntax error at line " +
                     std::to_string(std::count(before.begin(), before.end(), '\n') + 1) + ", column " +
                     std::to_string(at - lineStart + 1) + ": not readable as JSON";
        }
    }
    return std::nullopt;
}

}  // namespace kf
