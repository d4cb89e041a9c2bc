/*
 * Runs WQL queries against the local root\cimv2 namespace and turns each result object into a map
 * from property name to text or 64-bit integer. Connect has to come before ExecQuery, since it
 * fills the services_ pointer that queries go through. joined_ remembers whether this object
 * itself joined the thread, so that the destructor undoes exactly that much. Failures are thrown
 * as Error with the failing step and its HRESULT in hex.
 */
#include "sysinfo/cimv2_wmi_source.h"

#include "platform/cimv2/com.h"
#include "platform/cimv2/utf.h"
#include "platform/cimv2/wbem.h"
#include "platform/error.h"

#include <cstdio>

namespace qmon::sysinfo {
namespace {

std::string Hex(cimv2::HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

[[noreturn]] void WmiFailed(const std::string& what, cimv2::HRESULT hr) {
    throw Error(error_kind::kInternal, "WMI " + what + " failed (" + Hex(hr) + ")");
}

} // namespace

Cimv2WmiSource::Cimv2WmiSource() = default;

Cimv2WmiSource::~Cimv2WmiSource() {
    // Members are destroyed only after this body ends, so without the explicit reset the
    // connection would be released after the thread had left the COM-like layer.
    services_.reset();
    if (joined_) {
        cimv2::CoUninitializeThread();
    }
}

void Cimv2WmiSource::Connect() {
    if (!joined_) {
        const cimv2::HRESULT hr = cimv2::CoInitializeThread(cimv2::Apartment::MultiThreaded);
        // joined_ stays false when the thread already runs in the other model, so the destructor
        // leaves that earlier set-up alone while the connection still goes ahead.
        if (cimv2::Succeeded(hr)) {
            joined_ = true;
        } else if (hr != cimv2::kRPC_E_CHANGED_MODE) { // joined already, as the other model
            WmiFailed("thread set-up", hr);
        }
    }
    std::unique_ptr<cimv2::Locator> locator;
    if (const cimv2::HRESULT hr = cimv2::CreateLocator(&locator); cimv2::Failed(hr)) {
        WmiFailed("locator creation", hr);
    }
    if (const cimv2::HRESULT hr = locator->ConnectServer(u"\\\\.\\root\\cimv2", 0, &services_);
        cimv2::Failed(hr)) {
        WmiFailed("connection to root\\cimv2", hr);
    }
}

std::vector<WmiItem> Cimv2WmiSource::ExecQuery(const std::string& wql) {
    if (!services_) {
        throw Error(error_kind::kInternal, "WMI query before connecting: " + wql);
    }
    std::unique_ptr<cimv2::Enumerator> enumerator;
    // With kFlagReturnImmediately the call can succeed before the query has been carried out, so a
    // bad query may only show up as a failure from Next below.
    const cimv2::HRESULT hr =
        services_->ExecQuery(u"WQL", cimv2::Utf8ToUtf16(wql),
                             cimv2::kFlagForwardOnly | cimv2::kFlagReturnImmediately, &enumerator);
    if (cimv2::Failed(hr)) {
        WmiFailed("query \"" + wql + "\"", hr);
    }
    std::vector<WmiItem> items;
    for (;;) {
        std::vector<std::unique_ptr<cimv2::ClassObject>> objects;
        std::uint32_t returned = 0;
        const cimv2::HRESULT next =
            enumerator->Next(cimv2::kInfiniteTimeout, 1, &objects, &returned);
        if (cimv2::Failed(next)) {
            WmiFailed("enumeration of \"" + wql + "\"", next);
        }
        if (returned == 0 || objects.empty()) {
            break;
        }
        for (const auto& object : objects) {
            WmiItem item;
            for (const auto& [name, value] : object->Properties()) {
                // A skipped property has no key in the item, which LastValues in sys_info.cpp
                // relies on to tell null from a value.
                if (value.IsArray() || value.IsNull()) {
                    continue;
                }
                switch (value.Type()) {
                case cimv2::VarType::String:
                    item[cimv2::Utf16ToUtf8(name)] = cimv2::Utf16ToUtf8(value.GetString());
                    break;
                case cimv2::VarType::Int16:
                case cimv2::VarType::Int32:
                case cimv2::VarType::Bool:
                case cimv2::VarType::UInt8:
                case cimv2::VarType::UInt16:
                case cimv2::VarType::UInt32:
                case cimv2::VarType::Int64:
                case cimv2::VarType::UInt64:
                    item[cimv2::Utf16ToUtf8(name)] = value.GetInteger();
                    break;
                default:
                    break;
                }
            }
            items.push_back(std::move(item));
        }
    }
    return items;
}

} // namespace qmon::sysinfo
