/*
 * Converts between registry file text and a RegKey tree: Parser reads the text, the Append
 * functions write it. Parsing goes line by line: a bracketed line selects the current key, and the
 * value lines after it add to that key. The member index_ is the shared position, which
 * ParseHexBytes moves over continuation lines and Fail turns into a line number. Values of the
 * same name are collected as they come and merged once the whole text is read. Both directions
 * handle strings, dwords and string lists below a single hive.
 */
#include "platform/reg_file_format.h"

#include "platform/unicode.h"

#include "platform/error.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace qmon::platform {
namespace {

constexpr std::string_view kHive = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kHexLineWidth = 76;

// ---- text helpers ----------------------------------------------------------------------

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && RegNamesEqual(s.substr(0, prefix.size()), prefix);
}

// Folds only A to Z and ignores the locale, so the bytes of other UTF-8 characters pass unchanged.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Orders names byte by byte with ASCII case folded; a name that is the beginning of another comes
// first. MergeDuplicateValues compares neighbours only, so it needs this order to put equal names
// side by side.
bool LessNoCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char x = FoldAscii(a[i]);
        const char y = FoldAscii(b[i]);
        if (x != y) {
            return x < y;
        }
    }
    return a.size() < b.size();
}

// Gives -1 for a character that is no hex digit; callers must test for it before they combine
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// ---- UTF-8 <-> UTF-16LE ----------------------------------------------------------------

// Appends the UTF-16LE bytes of UTF-8 text (already checked to be valid UTF-8).
void AppendUtf16Le(std::string& out, std::string_view text) {
    const std::u16string units = Utf8ToUtf16(text, Malformed::Replace).value_or(u"");
    for (const char16_t unit : units) {
        // The low byte goes first: 'A' (0x0041) becomes 41 00. A character above U+FFFF takes two
        // units and so four bytes.
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
}

// ---- the parser ------------------------------------------------------------------------

class Parser {
public:
    // The lines are views into the caller's text, not copies, so that text must outlive the
    // parser.
    explicit Parser(std::string_view text) { SplitLines(text); }

    RegKey Parse() {
        RegKey root;
        // Text made up only of blanks and line breaks is an empty tree and needs no header.
        if (AllText().find_first_not_of(" \t\r\n") == std::string_view::npos) {
            return root;
        }
        CheckHeader();
        // Set again on every key line, so a pointer taken before CreateKeyPath changed the tree is
        // not used afterwards.
        RegKey* current = nullptr;
        for (index_ = 1; index_ < lines_.size(); ++index_) {
            const std::string_view line = Trim(lines_[index_]);
            if (line.empty() || line.front() == ';') {
                continue;
            }
            if (line.front() == '[') {
                current = &ParseKeyLine(root, line);
            } else if (line.front() == '"' || line.front() == '@') {
                if (current == nullptr) {
                    Fail("a value comes before any key");
                }
                ParseValueLine(*current, line);
            } else {
                Fail("expected a key in brackets or a value");
            }
        }
        // Has to wait for the end of the text: a later section may name the same key again and add
        // a value that replaces an earlier one.
        MergeDuplicateValues(root);
        return root;
    }

private:
    // Splits at '\n' and drops one '\r' before it, so both line ending styles work. Empty text
    // still gives one empty line, which means lines_[0] exists for CheckHeader.
    void SplitLines(std::string_view text) {
        all_ = text;
        for (;;) {
            const std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            lines_.push_back(line);
            if (end == std::string_view::npos || end + 1 == text.size()) {
                break; // a final line break ends the last line and starts none
            }
            text.remove_prefix(end + 1);
        }
    }

    std::string_view AllText() const { return all_; }

    // The index counts from 0 and the message from 1.
    [[noreturn]] void Fail(const std::string& what) const { FailAt(index_ + 1, what); }

    [[noreturn]] static void FailAt(std::size_t line_number, const std::string& what) {
        throw Error(kRegFileError, "line " + std::to_string(line_number) + ": " + what);
    }

    void CheckHeader() {
        index_ = 0;
        std::string_view first = lines_[0];
        // These are the two UTF-16 byte order marks. Testing them before the header gives an error
        // that names the encoding rather than a header mismatch.
        if (first.substr(0, 2) == "\xFF\xFE" || first.substr(0, 2) == "\xFE\xFF") {
            Fail("the file is UTF-16 text; a registry file here must be UTF-8");
        }
        if (first.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
            first.remove_prefix(kUtf8Bom.size());
        }
        if (Trim(first) != kRegFileHeader) {
            Fail("expected the header '" + std::string(kRegFileHeader) + "'");
        }
    }

    // "[HKEY_LOCAL_MACHINE\A\B]": finds or creates the key and returns it.
    RegKey& ParseKeyLine(RegKey& root, std::string_view line) {
        if (line.size() < 2 || line.back() != ']') {
            Fail("a key line must end with ']'");
        }
        std::string_view path = line.substr(1, line.size() - 2);
        if (!path.empty() && path.front() == '-') {
            Fail("key deletion entries are not supported");
        }
        // The hive name must end the path or be followed by a backslash, so HKEY_LOCAL_MACHINE2\A
        // is refused. The bare hive name passes and leaves parts empty.
        if (!StartsWithNoCase(path, kHive) ||
            (path.size() > kHive.size() && path[kHive.size()] != '\\')) {
            Fail("only keys below HKEY_LOCAL_MACHINE are supported");
        }
        path.remove_prefix(kHive.size());
        std::vector<std::string> parts;
        if (!path.empty()) {
            path.remove_prefix(1); // the '\' after the hive
            for (;;) {
                const std::size_t slash = path.find('\\');
                // At the last part slash is npos and substr takes all that is left. A doubled or
                // trailing backslash gives an empty part, which goes through the name check like
                // the others.
                const std::string_view part = path.substr(0, slash);
                if (const char* problem = KeyNameProblem(part)) {
                    Fail(problem);
                }
                // Tested before the part is added, so exactly kRegMaxKeyDepth levels are still
                // allowed. The limit also bounds how deep MergeDuplicateValues recurses.
                if (parts.size() == kRegMaxKeyDepth) {
                    Fail("the key is nested deeper than " + std::to_string(kRegMaxKeyDepth) +
                         " levels");
                }
                parts.emplace_back(part);
                if (slash == std::string_view::npos) {
                    break;
                }
                path.remove_prefix(slash + 1);
            }
        }
        return CreateKeyPath(root, parts, nullptr);
    }

    // A quoted string starting at line[pos] == '"'; leaves pos after the closing quote.
    std::string ParseQuoted(std::string_view line, std::size_t& pos) const {
        std::string out;
        ++pos; // the opening quote
        while (pos < line.size()) {
            const char c = line[pos++];
            if (c == '"') {
                return out;
            }
            if (c == '\\') {
                // A backslash as the last character escapes nothing; leaving the loop reports it
                // as a missing closing quote.
                if (pos == line.size()) {
                    break;
                }
                const char escaped = line[pos++];
                // Only the backslash and the quote can be escaped, the same two that AppendQuoted
                // escapes. The text "C:\\x" is read as C:\x.
                if (escaped != '\\' && escaped != '"') {
                    Fail(std::string("unknown escape '\\") + escaped + "' in a quoted string");
                }
                out.push_back(escaped);
            } else {
                out.push_back(c);
            }
        }
        Fail("a quoted string has no closing quote");
    }

    void ParseValueLine(RegKey& key, std::string_view line) {
        std::size_t pos = 0;
        // Stays empty for '@', the key's default value; AppendValue turns an empty name back into
        // '@'.
        std::string name;
        if (line.front() == '@') {
            pos = 1;
        } else {
            name = ParseQuoted(line, pos);
            if (const char* problem = ValueNameProblem(name)) {
                Fail(problem);
            }
        }
        std::string_view rest = TrimLeft(line.substr(pos));
        if (rest.empty() || rest.front() != '=') {
            Fail("expected '=' after the value name");
        }
        rest = TrimLeft(rest.substr(1));
        // Adds the value without looking for an earlier one of the same name; the merge at the end
        // settles duplicates. ParseData may consume further lines here.
        key.values.push_back(RegNamedValue{std::move(name), ParseData(rest)});
    }

    // Chooses the type by the prefix, ignoring case, and returns a string, a dword or a list of
    // strings. Anything else ends in Fail, so there is no default value for unknown data.
    RegValue ParseData(std::string_view data) {
        if (!data.empty() && data.front() == '"') {
            std::size_t pos = 0;
            std::string text = ParseQuoted(data, pos);
            if (!Trim(data.substr(pos)).empty()) {
                Fail("unexpected text after the closing quote");
            }
            CheckString(text);
            return text;
        }
        if (StartsWithNoCase(data, "dword:")) {
            return ParseDword(Trim(data.substr(6)));
        }
        if (StartsWithNoCase(data, "hex(7):")) {
            return DecodeMultiString(ParseHexBytes(data.substr(7)));
        }
        if (StartsWithNoCase(data, "hex(1):")) {
            std::string text = DecodeUtf16(ParseHexBytes(data.substr(7)));
            // Only NULs at the end are removed. One in the middle stays in the text and reaches
            // CheckString.
            while (!text.empty() && text.back() == '\0') {
                text.pop_back(); // the terminating NUL(s) of a REG_SZ
            }
            CheckString(text);
            return text;
        }
        if (data == "-") {
            Fail("value deletion entries are not supported");
        }
        // Must come after the hex(7): and hex(1): tests, since this prefix matches those too. The
        // message quotes the type up to the colon, or the whole data when it has none.
        if (StartsWithNoCase(data, "hex")) {
            const std::size_t colon = data.find(':');
            Fail("unsupported value type '" + std::string(data.substr(0, colon)) + "'");
        }
        Fail("unrecognised value data; expected a quoted string, dword: or hex(7):");
    }

    void CheckString(std::string_view text) const {
        if (const char* problem = ValueDataProblem(RegValue(std::string(text)))) {
            Fail(problem);
        }
    }

    // Eight hex digits fill 32 bits exactly, so the shift never pushes a digit out. For "1f" the
    // value goes from 1 to 1 * 16 + 15 = 31.
    std::uint32_t ParseDword(std::string_view digits) const {
        if (digits.empty() || digits.size() > 8) {
            Fail("a dword needs one to eight hex digits");
        }
        std::uint32_t value = 0;
        for (const char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) {
                Fail("a dword needs one to eight hex digits");
            }
            value = (value << 4) | static_cast<std::uint32_t>(d);
        }
        return value;
    }

    // Comma-separated byte pairs, continued on the following lines while a line ends in '\'.
    // Errors name the line where the value starts.
    std::string ParseHexBytes(std::string_view first) {
        // Kept because index_ moves on while continuation lines are joined.
        const std::size_t start_line = index_;
        std::string text;
        std::string_view piece = TrimRight(first);
        while (!piece.empty() && piece.back() == '\\') {
            // Drops the backslash and joins the next line without its outer blanks: "41,\"
            // followed by "  00" becomes "41,00".
            text.append(piece.substr(0, piece.size() - 1));
            if (index_ + 1 >= lines_.size()) {
                FailAt(start_line + 1, "the value continues past the end of the file");
            }
            ++index_;
            piece = Trim(lines_[index_]);
        }
        text.append(piece);

        std::string bytes;
        std::string_view rest = Trim(text);
        // A list without bytes is accepted and gives no data.
        if (rest.empty()) {
            return bytes;
        }
        // Each round takes one byte, then needs the end of the text or a comma. After a trailing
        // comma the next round finds no digits and fails.
        for (;;) {
            rest = TrimLeft(rest);
            const int high = rest.size() >= 2 ? HexDigit(rest[0]) : -1;
            const int low = rest.size() >= 2 ? HexDigit(rest[1]) : -1;
            if (high < 0 || low < 0) {
                FailAt(start_line + 1, "expected a byte of two hex digits in the hex list");
            }
            // For "4f" this is 4 * 16 + 15 = 79.
            bytes.push_back(static_cast<char>(high * 16 + low));
            rest = TrimLeft(rest.substr(2));
            if (rest.empty()) {
                return bytes;
            }
            if (rest.front() != ',') {
                FailAt(start_line + 1, "expected ',' between the bytes of the hex list");
            }
            rest.remove_prefix(1);
        }
    }

    std::string DecodeUtf16(std::string_view bytes) const {
        if (bytes.size() % 2 != 0) {
            Fail("UTF-16 data has an odd number of bytes");
        }
        // Rejects a lone surrogate instead of replacing it, so damaged text is reported and not
        // silently changed.
        std::optional<std::string> text = Utf16ToUtf8(Utf16LeUnits(bytes), Malformed::Reject);
        if (!text) {
            Fail("UTF-16 data holds an unpaired surrogate");
        }
        return *std::move(text);
    }

    // The strings of a REG_MULTI_SZ: each ends with a NUL and one more NUL ends the list.
    // Data written without the final terminators is read as far as it goes.
    std::vector<std::string> DecodeMultiString(std::string_view bytes) const {
        std::string text = DecodeUtf16(bytes);
        std::vector<std::string> list;
        // For A NUL B NUL NUL this step removes the last NUL, the next one removes the NUL after
        // B, and the split gives A and B. With one or both final NULs absent the result is the
        // same.
        if (!text.empty() && text.back() == '\0') {
            text.pop_back(); // ends the list
        }
        // The split below would turn empty text into a list of one empty string. A single NUL
        // therefore means an empty list, and two NULs mean one empty string, as AppendValue writes
        // them.
        if (text.empty()) {
            return list;
        }
        if (text.back() == '\0') {
            text.pop_back(); // ends the last string
        }
        std::size_t begin = 0;
        for (;;) {
            const std::size_t end = text.find('\0', begin);
            // For the last string end is npos; the length is then larger than what is left, and
            // substr cuts it to the rest.
            list.push_back(text.substr(begin, end - begin));
            if (end == std::string::npos) {
                break;
            }
            begin = end + 1;
        }
        for (const std::string& item : list) {
            CheckString(item);
        }
        return list;
    }

    // Regedit's import keeps the last of two values of the same name, in the place of the
    // first. Sorting the names keeps this fast for keys with many values.
    static void MergeDuplicateValues(RegKey& key) {
        std::vector<RegNamedValue>& values = key.values;
        if (values.size() > 1) {
            // Sorts indices rather than the values themselves, so the order of the file is still
            // there when the kept values are collected.
            std::vector<std::size_t> order(values.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = i;
            }
            // The sort must be stable: equal names then stay in file order, so a run starts with
            // the earliest value and ends with the latest.
            std::stable_sort(order.begin(), order.end(), [&values](std::size_t a, std::size_t b) {
                return LessNoCase(values[a].name, values[b].name);
            });
            std::vector<bool> drop(values.size(), false);
            bool any = false;
            // Each run covers the entries run to next - 1 with equal names. For the names a, b, A
            // the order is 0, 2, 1: the first run drops value 2 and gives its data to value 0, and
            // the result is a with the later data, then b.
            for (std::size_t run = 0, next = 1; run < order.size(); run = next, next = run + 1) {
                while (next < order.size() &&
                       RegNamesEqual(values[order[run]].name, values[order[next]].name)) {
                    drop[order[next]] = true;
                    any = true;
                    ++next;
                }
                if (next - run > 1) {
                    // Only the data moves; the kept entry retains the spelling of the first name.
                    // The drop marks are set before this, so the emptied source is not kept.
                    values[order[run]].value = std::move(values[order[next - 1]].value);
                }
            }
            if (any) {
                std::vector<RegNamedValue> kept;
                for (std::size_t i = 0; i < values.size(); ++i) {
                    if (!drop[i]) {
                        kept.push_back(std::move(values[i]));
                    }
                }
                values = std::move(kept);
            }
        }
        for (RegKey& sub : key.subkeys) {
            MergeDuplicateValues(sub);
        }
    }

    std::string_view all_;
    std::vector<std::string_view> lines_;
    std::size_t index_ = 0;
};

// ---- the writer ------------------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        // The parser undoes exactly this, so a quoted name or text reads back unchanged.
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendHex(std::string& out, std::string_view type, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.append(type);
    // The caller has already written the name and '=' on this line, and they count towards its
    // width.
    std::size_t line_start = out.rfind('\n') + 1; // npos + 1 == 0 when there is none
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
        // The last byte gets no comma and no line break, so the list cannot end in a continuation.
        if (i + 1 < bytes.size()) {
            out.push_back(',');
            // Breaks only after a comma, so a byte is never split. The test follows the append, so
            // a line may run a few characters past the limit before it ends.
            if (out.size() - line_start > kHexLineWidth) {
                out.append("\\\n  ");
                // Counts the two blanks of the indent as part of the new line.
                line_start = out.size() - 2;
            }
        }
    }
}

void AppendValue(std::string& out, const RegNamedValue& v) {
    if (v.name.empty()) {
        out.push_back('@');
    } else {
        AppendQuoted(out, v.name);
    }
    out.push_back('=');
    if (const auto* text = std::get_if<std::string>(&v.value)) {
        // The parser works on single lines, so a line break cannot stand inside quotes. Such text
        // is written as UTF-16 bytes with a closing NUL, which ParseData removes again.
        if (text->find_first_of("\r\n") == std::string::npos) {
            AppendQuoted(out, *text);
        } else {
            std::string bytes;
            AppendUtf16Le(bytes, *text);
            bytes.append(2, '\0');
            AppendHex(out, "hex(1):", bytes);
        }
    } else if (const auto* dword = std::get_if<std::uint32_t>(&v.value)) {
        static constexpr char kDigits[] = "0123456789abcdef";
        out.append("dword:");
        // Writes the highest four bits first and always eight digits: 31 becomes 0000001f.
        for (int shift = 28; shift >= 0; shift -= 4) {
            out.push_back(kDigits[(*dword >> shift) & 0x0F]);
        }
    } else {
        std::string bytes;
        // Each string ends with a two-byte NUL and one more ends the list: a list holding only "A"
        // gives 41,00,00,00,00,00. An empty list gives just 00,00.
        for (const std::string& item : std::get<std::vector<std::string>>(v.value)) {
            AppendUtf16Le(bytes, item);
            bytes.append(2, '\0');
        }
        bytes.append(2, '\0');
        AppendHex(out, "hex(7):", bytes);
    }
    out.push_back('\n');
}

// Writes a key with its values, then its subkeys depth first, so a parent comes before its
// children. The path is one buffer shared by the whole recursion and holds the full name of the
// current key.
void AppendKey(std::string& out, std::string& path, const RegKey& key, bool is_root) {
    // A key without values still gets its line, or it would be lost when the text is read back.
    // The root needs one only to hold values, because the hive is implied by the other paths.
    if (!is_root || !key.values.empty()) {
        out.push_back('[');
        out.append(path);
        out.append("]\n");
        for (const RegNamedValue& v : key.values) {
            AppendValue(out, v);
        }
        out.push_back('\n');
    }
    for (const RegKey& sub : key.subkeys) {
        const std::size_t length = path.size();
        path.push_back('\\');
        path.append(sub.name);
        AppendKey(out, path, sub, false);
        // Cuts the path back to this key before the next subkey is added.
        path.resize(length);
    }
}

} // namespace

// Throws an Error of kind kRegFileError with the line number when the text breaks a rule; no
// partial tree is returned.
RegKey ParseRegFile(std::string_view text) {
    return Parser(text).Parse();
}

// The values of the root come right after the header under the bare hive name, if it has any.
// Lines end in '\n' alone, which the parser accepts as well as "\r\n".
std::string FormatRegFile(const RegKey& root) {
    std::string out(kRegFileHeader);
    out.append("\n\n");
    std::string path(kHive);
    AppendKey(out, path, root, true);
    return out;
}

} // namespace qmon::platform
