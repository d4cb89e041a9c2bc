#pragma once
// The WMI-like client objects: a locator connects to a namespace, the services connection
// runs WQL queries, the forward-only enumerator hands out class objects, and a class object
// reads a property into a Variant. Objects are owned by the caller (unique_ptr); an object
// may be used from any thread, but not from two at once.

#include "platform/cimv2/hresult.h"
#include "platform/cimv2/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmon::cimv2 {

inline constexpr std::u16string_view kDefaultNamespace = u"ROOT\\CIMV2";
inline constexpr std::int32_t kFlagReturnImmediately = 0x10;
inline constexpr std::int32_t kFlagForwardOnly = 0x20;
inline constexpr std::int32_t kInfiniteTimeout = -1;

// Values of the proxy security the callers set (standard RPC numbering).
inline constexpr std::uint32_t kAuthnWinNT = 10;
inline constexpr std::uint32_t kAuthzNone = 0;
inline constexpr std::uint32_t kAuthnLevelCall = 3;
inline constexpr std::uint32_t kImpLevelImpersonate = 3;
inline constexpr std::uint32_t kCapabilitiesNone = 0;

using Property = std::pair<std::u16string, Variant>;

class ClassObject {
public:
    ClassObject(std::u16string className, std::vector<Property> properties)
        : className_(std::move(className)), properties_(std::move(properties)) {}

    // Reads the named property (case-insensitive) into `value`: kS_OK (a missing value is
    // a Null variant), kWBEM_E_NOT_FOUND for a name the class does not have,
    // kWBEM_E_INVALID_PARAMETER for flags other than 0.
    HRESULT Get(std::u16string_view name, std::int32_t flags, Variant* value) const;

    const std::u16string& ClassName() const { return className_; }
    const std::vector<Property>& Properties() const { return properties_; }

private:
    std::u16string className_;
    std::vector<Property> properties_;
};

class Enumerator {
public:
    explicit Enumerator(std::vector<std::unique_ptr<ClassObject>> objects)
        : objects_(std::move(objects)) {}

    // Hands out up to `count` further objects, appended to `objects`, and their number in
    // `*returned`: kS_OK when all `count` came, kS_FALSE when fewer remained. The time-out
    // (milliseconds, or kInfiniteTimeout) never expires: results are ready at once.
    HRESULT Next(std::int32_t timeout, std::uint32_t count,
                 std::vector<std::unique_ptr<ClassObject>>* objects, std::uint32_t* returned);

private:
    std::vector<std::unique_ptr<ClassObject>> objects_;
    std::size_t next_ = 0;
};

class Services {
public:
    Services(std::u16string server, std::u16string nameSpace);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Sets the connection's proxy security; kE_INVALIDARG for values out of range.
    HRESULT SetProxyBlanket(std::uint32_t authnService, std::uint32_t authzService,
                            std::uint32_t authnLevel, std::uint32_t impLevel,
                            std::uint32_t capabilities);

    // Runs "SELECT * FROM <class>" (language "WQL"): kWBEM_E_INVALID_QUERY_TYPE for another
    // language, kWBEM_E_INVALID_QUERY for any other query text, kWBEM_E_INVALID_CLASS for a
    // class the provider does not know. Every call counts as a query.
    HRESULT ExecQuery(std::u16string_view language, std::u16string_view query, std::int32_t flags,
                      std::unique_ptr<Enumerator>* result);

    const std::u16string& Server() const { return server_; }
    const std::u16string& Namespace() const { return namespace_; }

private:
    std::u16string server_;
    std::u16string namespace_;
};

class Locator {
public:
    Locator();
    ~Locator();
    Locator(const Locator&) = delete;
    Locator& operator=(const Locator&) = delete;

    // Connects to `path`: a namespace ("ROOT\CIMV2", any case, '/' or '\') or
    // "\\server\namespace" with the server "." (the local machine).
    // kRPC_S_SERVER_UNAVAILABLE for another server, kWBEM_E_INVALID_NAMESPACE for another
    // or empty namespace, kWBEM_E_INVALID_PARAMETER for flags other than 0.
    HRESULT ConnectServer(std::u16string_view path, std::int32_t flags,
                          std::unique_ptr<Services>* services);

    // The path of this locator's last ConnectServer call, failed ones too (empty before
    // any): what the caller asked for, for diagnostics.
    const std::u16string& LastConnectPath() const { return lastPath_; }

private:
    std::u16string lastPath_;
};

// Creates a locator; kCO_E_NOTINITIALIZED on a thread that has not joined (com.h).
HRESULT CreateLocator(std::unique_ptr<Locator>* locator);

} // namespace qmon::cimv2
