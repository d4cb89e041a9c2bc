/*
 * Finds the texts that C++ source marks for translation as _("...") and reads the translations
 * held in a .po catalog. ScanMarkedTexts moves a Lexer through the source, while ReadPoFile goes
 * through the catalog line by line. Both hand quoted text to DecodeEscapes, so a source text and a
 * msgid that spell a character differently still end up as the same bytes and compare equal as map
 * keys. Raw string literals bypass that step, since they have no escapes. The two entry points
 * share no state, and input they cannot parse ends in an Error instead of a partial result.
 */
#include "po/tools/catalog_scan.h"

#include "platform/error.h"
#include "platform/unicode.h"

#include <cctype>

namespace qmon::po {

namespace {

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for the
// bytes of non-ASCII text.
bool IsIdent(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Gives -1 for anything that is not a hex digit, so callers use the sign as the test for where the
// digits end.
int HexValue(char c) {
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

// A cursor over C++ source that knows lines, comments and literals.
class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    bool AtEnd() const { return i_ >= s_.size(); }
    // Past the end this yields a NUL, so lookahead needs no bounds check. A NUL byte in the source
    // looks the same, which is why the loops ask AtEnd for the real end.
    char Peek(size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }
    size_t Pos() const { return i_; }
    int Line() const { return line_; }
    // Every move of the cursor goes through here, one byte at a time, because this is where
    // newlines are counted; changing i_ directly would make later line numbers wrong. The cursor
    // must not be at the end.
    void Advance() {
        if (s_[i_] == '\n') {
            ++line_;
        }
        ++i_;
    }

    // Skips blanks and comments; returns true when something was skipped.
    void SkipSpaceAndComments() {
        while (!AtEnd()) {
            if (std::isspace(static_cast<unsigned char>(Peek()))) {
                Advance();
            } else if (Peek() == '/' && Peek(1) == '/') {
                while (!AtEnd() && Peek() != '\n') {
                    Advance();
                }
            } else if (Peek() == '/' && Peek(1) == '*') {
                SkipBlockComment();
            } else {
                return;
            }
        }
    }

    void SkipBlockComment() {
        const int start = line_;
        Advance();
        Advance();
        while (!(Peek() == '*' && Peek(1) == '/')) {
            if (AtEnd()) {
                throw Error("unterminated comment starting on line " + std::to_string(start));
            }
            Advance();
        }
        Advance();
        Advance();
    }

    // At a string literal (with optional u8/u/U/L/R prefix)? Returns the prefix length.
    size_t StringPrefix() const {
        static const char* prefixes[] = {"u8R", "uR", "UR", "LR", "R", "u8", "u", "U", "L", ""};
        for (const char* p : prefixes) {
            const std::string_view pv(p);
            // The quote must follow the prefix directly, so u8"x" does not match as "u". The empty
            // prefix stands for a bare quote and gives 0, hence npos and not 0 means "no literal
            // here".
            if (s_.substr(i_, pv.size()) == pv && Peek(pv.size()) == '"') {
                return pv.size();
            }
        }
        return std::string::npos;
    }

    // Reads a string literal at the cursor and returns its decoded value.
    std::string ReadString() {
        const size_t prefix = StringPrefix();
        const bool raw = prefix != std::string::npos && prefix > 0 && s_[i_ + prefix - 1] == 'R';
        const int start = line_;
        for (size_t k = 0; k < prefix; ++k) {
            Advance();
        }
        Advance(); // opening quote
        if (raw) {
            std::string delim;
            while (Peek() != '(') {
                if (AtEnd() || delim.size() > 16) {
                    throw Error("bad raw string literal on line " + std::to_string(start));
                }
                delim += Peek();
                Advance();
            }
            Advance();
            // A raw string ends only at the parenthesis, its own delimiter and the quote together:
            // R"x(a)b)x" has the delimiter x, closes at )x" and yields a)b. Backslashes in it stay
            // as they are.
            const std::string close = ")" + delim + "\"";
            std::string body;
            while (s_.substr(i_, close.size()) != close) {
                if (AtEnd()) {
                    throw Error("unterminated raw string on line " + std::to_string(start));
                }
                body += Peek();
                Advance();
            }
            for (size_t k = 0; k < close.size(); ++k) {
                Advance();
            }
            return body;
        }
        const size_t body_start = i_;
        while (Peek() != '"') {
            if (AtEnd() || Peek() == '\n') {
                throw Error("unterminated string literal on line " + std::to_string(start));
            }
            // Steps over the backslash here and over the character after it below, so an escaped
            // quote does not end the literal.
            if (Peek() == '\\') {
                Advance();
                if (AtEnd()) {
                    break;
                }
            }
            Advance();
        }
        const std::string_view body = s_.substr(body_start, i_ - body_start);
        Advance(); // closing quote
        return DecodeEscapes(body);
    }

    // Character literals have to be consumed whole: the quote in '"' would otherwise be taken for
    // the start of a string.
    void SkipCharLiteral() {
        const int start = line_;
        Advance();
        while (Peek() != '\'') {
            if (AtEnd() || Peek() == '\n') {
                throw Error("unterminated character literal on line " + std::to_string(start));
            }
            if (Peek() == '\\') {
                Advance();
            }
            Advance();
        }
        Advance();
    }

private:
    // A view, not a copy: the source text must outlive the lexer.
    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
};

} // namespace

// Turns the inside of a quoted literal, without its quotes, into the bytes it stands for. An
// escape it does not know is an error and is not passed through, as a wrongly decoded text would
// silently fail to match its catalog entry.
std::string DecodeEscapes(std::string_view body) {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            out += body[i];
            continue;
        }
        if (++i >= body.size()) {
            throw Error("string ends in a lone backslash");
        }
        const char c = body[i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case '\'':
            out += '\'';
            break;
        case '?':
            out += '?';
            break;
        case 'u':
        case 'U': {
            // A universal character name: 4 or 8 hex digits, kept as UTF-8.
            const std::size_t digits = c == 'u' ? 4 : 8;
            char32_t cp = 0;
            for (std::size_t n = 0; n < digits; ++n) {
                if (i + 1 >= body.size() || HexValue(body[i + 1]) < 0) {
                    throw Error(std::string("\\") + c + " needs " + std::to_string(digits) +
                                " hex digits");
                }
                cp = cp * 16 + static_cast<char32_t>(HexValue(body[++i]));
            }
            if (cp > 0x10FFFF || platform::IsSurrogate(cp)) {
                throw Error(std::string("\\") + c + " names no character");
            }
            platform::AppendUtf8(out, cp);
            break;
        }
        case 'x': {
            int value = 0;
            size_t n = 0;
            // Stops after two digits, so the value fits one byte: \x41B gives "A" followed by "B".
            while (i + 1 < body.size() && HexValue(body[i + 1]) >= 0 && n < 2) {
                value = value * 16 + HexValue(body[++i]);
                ++n;
            }
            if (n == 0) {
                throw Error("\\x without hex digits");
            }
            out += static_cast<char>(value);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                // Up to two more digits after the first: \101 runs 1, 8, 65 and gives "A".
                for (int n = 0;
                     n < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
                     ++n) {
                    value = value * 8 + (body[++i] - '0');
                }
                out += static_cast<char>(value);
            } else {
                throw Error(std::string("unknown escape \\") + c);
            }
        }
    }
    return out;
}

std::vector<MarkedText> ScanMarkedTexts(std::string_view source) {
    std::vector<MarkedText> found;
    Lexer lx(source);
    // The last character consumed. It starts as a non-identifier character so that a mark at the
    // very start of the source counts.
    char prev = '\0';
    std::string word; // the identifier or number that ends at the cursor
    while (!lx.AtEnd()) {
        const char c = lx.Peek();
        // Decided by the previous character, not the current one, so the word is still there at
        // the character right after it, where the apostrophe test needs it.
        if (!IsIdent(prev)) {
            word.clear();
        }
        if (c == '/' && (lx.Peek(1) == '/' || lx.Peek(1) == '*')) {
            lx.SkipSpaceAndComments();
            continue;
        }
        // Tells a character literal from a digit separator: in L'a' the word is "L" and a literal
        // starts, in 1'000 it is "1" and the apostrophe is an ordinary character.
        const bool literal_prefix =
            word.empty() || word == "u" || word == "U" || word == "L" || word == "u8";
        // Tested at the first letter of a possible prefix, before that letter is taken as part of
        // a word. Unmarked strings are read and dropped, so a _( inside one is not mistaken for a
        // mark.
        if (!IsIdent(prev) && lx.StringPrefix() != std::string::npos) {
            lx.ReadString();
            prev = '"';
            continue;
        }
        if (c == '\'' && literal_prefix) {
            lx.SkipCharLiteral();
            prev = '\'';
            continue;
        }
        // The underscore must stand alone: the one in foo_( or _x( belongs to a longer identifier.
        if (c == '_' && !IsIdent(prev) && !IsIdent(lx.Peek(1))) {
            lx.Advance();
            lx.SkipSpaceAndComments();
            prev = '_';
            if (lx.Peek() != '(') {
                continue;
            }
            lx.Advance();
            prev = '(';
            lx.SkipSpaceAndComments();
            if (lx.StringPrefix() == std::string::npos) {
                continue; // not a literal: nothing to check
            }
            MarkedText mt;
            // The line of the first literal, which may lie below that of the underscore.
            mt.line = lx.Line();
            // Adjacent literals are joined as the compiler joins them, also across lines and
            // comments, because the joined text is what the catalog has as its msgid.
            while (lx.StringPrefix() != std::string::npos) {
                mt.text += lx.ReadString();
                lx.SkipSpaceAndComments();
            }
            prev = '"';
            // Anything else after the literals, such as a macro or an operator, means the argument
            // is not a plain text, and it is not reported.
            if (lx.Peek() == ')') {
                found.push_back(std::move(mt));
            }
            continue;
        }
        if (IsIdent(c)) {
            word += c;
        }
        prev = c;
        lx.Advance();
    }
    return found;
}

namespace {

// Also removes the carriage return that CRLF files leave at the end of each line.
std::string Trim(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return std::string(s.substr(b, e - b));
}

std::string PoString(const std::string& token, int line) {
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') {
        throw Error(".po line " + std::to_string(line) + ": expected a quoted string");
    }
    return DecodeEscapes(std::string_view(token).substr(1, token.size() - 2));
}

} // namespace

// Collects an entry over several lines and stores it when the next one begins: msgid "" followed
// by "Hello " and "world" gives the key "Hello world". Blank lines do not end an entry. If a msgid
// occurs twice, the later translation wins.
std::map<std::string, std::string> ReadPoFile(std::string_view text) {
    std::map<std::string, std::string> entries;
    std::string msgid;
    std::string msgstr;
    // Points to the field that a continuation line extends; null outside an entry.
    std::string* current = nullptr;
    bool fuzzy = false;
    bool have = false;
    auto flush = [&] {
        // Leaves out the header, whose msgid is empty, as well as fuzzy and untranslated entries,
        // so lookups treat these last two as missing.
        if (have && !fuzzy && !msgid.empty() && !msgstr.empty()) {
            entries[msgid] = msgstr;
        }
        msgid.clear();
        msgstr.clear();
        current = nullptr;
        fuzzy = false;
        have = false;
    };
    int line_no = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++line_no;
        if (line.empty()) {
            continue;
        }
        if (line.rfind("#,", 0) == 0) {
            // A flags line belongs to the entry after it. The open entry is stored first, since
            // flush resets the flag that is set next.
            if (have) {
                flush();
            }
            fuzzy = line.find("fuzzy") != std::string::npos;
            continue;
        }
        if (line[0] == '#') {
            continue; // comments and obsolete entries
        }
        if (line.rfind("msgid ", 0) == 0) {
            // With no entry open, the flag came from a line just above and applies to this msgid;
            // otherwise it belongs to the entry being closed.
            const bool keep_fuzzy = fuzzy && !have;
            if (have) {
                flush();
            }
            fuzzy = keep_fuzzy;
            have = true;
            msgid = PoString(Trim(line.substr(6)), line_no);
            current = &msgid;
        } else if (line.rfind("msgstr ", 0) == 0) {
            if (!have) {
                throw Error(".po line " + std::to_string(line_no) + ": msgstr without msgid");
            }
            msgstr = PoString(Trim(line.substr(7)), line_no);
            current = &msgstr;
        } else if (line.rfind("msgctxt", 0) == 0 || line.rfind("msgid_plural", 0) == 0 ||
                   line.rfind("msgstr[", 0) == 0) {
            throw Error(".po line " + std::to_string(line_no) +
                        ": contexts and plural forms are not used by this program");
        } else if (line[0] == '"') {
            if (current == nullptr) {
                throw Error(".po line " + std::to_string(line_no) + ": string outside an entry");
            }
            *current += PoString(line, line_no);
        } else {
            throw Error(".po line " + std::to_string(line_no) + ": unexpected text");
        }
    }
    // No later line closes the last entry, so it is stored here.
    flush();
    return entries;
}

} // namespace qmon::po
