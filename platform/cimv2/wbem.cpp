/*
 * Walks a client from locator to connection to query to objects, with the data collected afresh
 * for each query. CreateLocator needs a thread that has joined; ConnectServer then accepts a
 * single local namespace, and ExecQuery parses the one supported query form, finds the class in
 * the table and runs its collector at once. The enumerator therefore holds a finished snapshot and
 * merely hands it out. Most entry points first ask the test seam for an injected failure, ahead of
 * their argument checks, and constructors and destructors keep its counts of live objects
 * balanced.
 */
#include "platform/cimv2/wbem.h"

#include "platform/cimv2/com.h"
#include "platform/cimv2/sysroot.h"
#include "platform/cimv2/test_seam.h"
#include "platform/cimv2/utf.h"
#include "platform/cimv2/win32_classes.h"

namespace qmon::cimv2 {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view TrimBlanks16(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Takes a keyword (case-insensitive) followed by at least one blank, or at the end.
bool TakeKeyword(std::u16string_view* s, std::u16string_view keyword) {
    if (s->size() < keyword.size() || !EqualsNoCase(s->substr(0, keyword.size()), keyword)) {
        return false;
    }
    std::u16string_view rest = s->substr(keyword.size());
    if (!rest.empty() && !IsBlank(rest.front()) && keyword != u"*") {
        return false;
    }
    *s = TrimBlanks16(rest);
    return true;
}

// Blanks are refused, so a trailing clause such as "Win32_BIOS WHERE x" makes the query invalid
// instead of naming an unknown class.
bool IsIdentifier(std::u16string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char16_t c : s) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::u16string NormaliseSeparators(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    return out;
}

} // namespace

HRESULT ClassObject::Get(std::u16string_view name, std::int32_t flags, Variant* value) const {
    if (const auto hr = testing::TakeInjectedFailure(testing::Step::Get)) {
        return *hr;
    }
    if (value == nullptr) {
        return kE_POINTER;
    }
    if (flags != 0) {
        return kWBEM_E_INVALID_PARAMETER;
    }
    // The first match wins and is copied out, so the caller's value outlives this object. Without
    // a match `*value` keeps what it had.
    for (const auto& [key, v] : properties_) {
        if (EqualsNoCase(key, name)) {
            *value = v;
            return kS_OK;
        }
    }
    return kWBEM_E_NOT_FOUND;
}

HRESULT Enumerator::Next(std::int32_t timeout, std::uint32_t count,
                         std::vector<std::unique_ptr<ClassObject>>* objects,
                         std::uint32_t* returned) {
    if (const auto hr = testing::TakeInjectedFailure(testing::Step::Next)) {
        return *hr;
    }
    if (objects == nullptr || returned == nullptr) {
        return kE_POINTER;
    }
    *returned = 0;
    if (timeout < kInfiniteTimeout) {
        return kWBEM_E_INVALID_PARAMETER;
    }
    // Each object is moved out and next_ steps past its emptied slot, so nothing is handed out
    // twice. With three objects and a count of 2, the calls return 2 with kS_OK, 1 with kS_FALSE,
    // then 0 with kS_FALSE. A count of 0 is met at once and gives kS_OK.
    while (*returned < count && next_ < objects_.size()) {
        objects->push_back(std::move(objects_[next_++]));
        ++*returned;
    }
    return *returned == count ? kS_OK : kS_FALSE;
}

// The count raised here is lowered by the destructor; copying is deleted, so the two stay paired
// for each connection.
Services::Services(std::u16string server, std::u16string nameSpace)
    : server_(std::move(server)), namespace_(std::move(nameSpace)) {
    testing::CountConnection(1);
}

Services::~Services() {
    testing::CountConnection(-1);
}

Locator::Locator() {
    testing::CountLocator(1);
}
Locator::~Locator() {
    testing::CountLocator(-1);
}

// Checks the two levels and stores nothing: later queries run the same whatever was set. Zero is
// accepted for both, as the values are unsigned and have only an upper limit.
HRESULT Services::SetProxyBlanket(std::uint32_t authnService, std::uint32_t authzService,
                                  std::uint32_t authnLevel, std::uint32_t impLevel,
                                  std::uint32_t capabilities) {
    if (const auto hr = testing::TakeInjectedFailure(testing::Step::ProxyBlanket)) {
        return *hr;
    }
    (void)authnService;
    (void)authzService;
    (void)capabilities;
    constexpr std::uint32_t kMaxAuthnLevel = 6;
    constexpr std::uint32_t kMaxImpLevel = 4;
    if (authnLevel > kMaxAuthnLevel || impLevel > kMaxImpLevel) {
        return kE_INVALIDARG;
    }
    return kS_OK;
}

HRESULT Services::ExecQuery(std::u16string_view language, std::u16string_view query,
                            std::int32_t flags, std::unique_ptr<Enumerator>* result) {
    // Counted before the first possible return, so failed and malformed queries are included.
    testing::CountQuery();
    if (const auto hr = testing::TakeInjectedFailure(testing::Step::Query)) {
        return *hr;
    }
    if (result == nullptr) {
        return kE_POINTER;
    }
    (void)flags; // every enumerator is forward-only and ready at once
    if (!EqualsNoCase(language, u"WQL")) {
        return kWBEM_E_INVALID_QUERY_TYPE;
    }
    // Each TakeKeyword call moves `q` forward, and the short-circuit keeps their order. What
    // remains after FROM must be a bare class name, so an empty rest is an invalid query too.
    std::u16string_view q = TrimBlanks16(query);
    if (!TakeKeyword(&q, u"SELECT") || !TakeKeyword(&q, u"*") || !TakeKeyword(&q, u"FROM") ||
        !IsIdentifier(q)) {
        return kWBEM_E_INVALID_QUERY;
    }
    const Win32Class* cls = FindWin32Class(q);
    if (cls == nullptr) {
        return kWBEM_E_INVALID_CLASS;
    }
    const std::string root = Sysroot();
    const MachineName machine = ReadMachineName(root);
    std::vector<std::unique_ptr<ClassObject>> objects;
    // The collector's own properties come first and the system ones follow. __CLASS takes the
    // table's spelling, so a query for "win32_bios" still reports "Win32_BIOS". A class without
    // instances gives an empty enumerator, not an error.
    for (auto& props : cls->collect(root)) {
        props.emplace_back(u"__CLASS", Variant::String(std::u16string(cls->name)));
        props.emplace_back(u"__NAMESPACE", Variant::String(namespace_));
        props.emplace_back(u"__SERVER", Variant::String(machine.hostname));
        // WMI uses 2 for an instance and 1 for a class definition.
        props.emplace_back(u"__GENUS", Variant::Int32(2));
        objects.push_back(
            std::make_unique<ClassObject>(std::u16string(cls->name), std::move(props)));
    }
    *result = std::make_unique<Enumerator>(std::move(objects));
    return kS_OK;
}

HRESULT Locator::ConnectServer(std::u16string_view path, std::int32_t flags,
                               std::unique_ptr<Services>* services) {
    // Recorded before any check, so that LastConnectPath also covers calls that fail.
    lastPath_ = std::u16string(path);
    if (const auto hr = testing::TakeInjectedFailure(testing::Step::Connect)) {
        return *hr;
    }
    if (services == nullptr) {
        return kE_POINTER;
    }
    if (flags != 0) {
        return kWBEM_E_INVALID_PARAMETER;
    }
    std::u16string full = NormaliseSeparators(path);
    std::u16string_view rest = full;
    std::u16string server;
    // For "//./root/cimv2" the separators are already backslashes: the server becomes "." and the
    // rest "root\cimv2". A path with a server but no further separator leaves an empty rest, which
    // fails the namespace test below.
    if (rest.size() >= 2 && rest[0] == u'\\' && rest[1] == u'\\') {
        rest.remove_prefix(2);
        const auto slash = rest.find(u'\\');
        server = std::u16string(rest.substr(0, slash));
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
        // Other names for the local machine, "localhost" included, count as remote.
        if (server != u".") {
            return kRPC_S_SERVER_UNAVAILABLE;
        }
    }
    if (!EqualsNoCase(rest, kDefaultNamespace)) {
        return kWBEM_E_INVALID_NAMESPACE;
    }
    // The objects report the namespace as the caller spelled it (separators normalised).
    *services = std::make_unique<Services>(server, std::u16string(rest));
    return kS_OK;
}

HRESULT CreateLocator(std::unique_ptr<Locator>* locator) {
    if (const auto hr = testing::TakeInjectedFailure(testing::Step::Locator)) {
        return *hr;
    }
    if (locator == nullptr) {
        return kE_POINTER;
    }
    // Checked here alone: the objects made later do not ask again whether their thread has joined.
    if (!ThreadHasJoined()) {
        return kCO_E_NOTINITIALIZED;
    }
    *locator = std::make_unique<Locator>();
    return kS_OK;
}

} // namespace qmon::cimv2
