#pragma once
// The text format of every board file (profiles, state, faults): "key = value" lines,
// "# comments", and "[section]" headers that prefix the following keys with "section.".

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::board {

// Parsed key/value text. Keys are unique; the order of the file is kept for writing back.
class KeyValueText {
public:
    // Throws qmon::Error("BOARD_FILE_ERROR", "<what>: line N: ...") on malformed text.
    static KeyValueText Parse(std::string_view text, const std::string& what);

    bool Has(const std::string& key) const { return index_.count(key) != 0; }
    // The value of a key that must exist; throws naming the file and the key otherwise.
    const std::string& Get(const std::string& key) const;
    std::string GetOr(const std::string& key, const std::string& fallback) const;
    void Set(const std::string& key, const std::string& value);
    bool Erase(const std::string& key);
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }
    const std::string& What() const { return what_; }

    // Typed readers; each throws a clear error naming the file, key and the accepted range.
    std::int64_t GetInt(const std::string& key, std::int64_t min, std::int64_t max) const;
    double GetDouble(const std::string& key, double min, double max) const;
    bool GetBool(const std::string& key) const;

    // "key = value" lines in file order.
    std::string Serialize() const;

private:
    std::string what_;
    std::vector<std::pair<std::string, std::string>> entries_;
    std::map<std::string, std::size_t> index_;
};

// Strict conversions of one field; nullopt-free: they throw qmon::Error with `what`.
std::int64_t ParseInteger(std::string_view text, std::int64_t min, std::int64_t max,
                          const std::string& what);
double ParseNumber(std::string_view text, double min, double max, const std::string& what);
std::vector<std::string> SplitList(std::string_view text, char separator);
std::string Trim(std::string_view text);
// Shortest round-trip text of a double ("266.67", "100").
std::string FormatNumber(double value);

} // namespace qmon::board
