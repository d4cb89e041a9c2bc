/*
 * Replaces a thread record's connection in two steps, connecting and then setting proxy security,
 * using the locator the record must already hold.
 */
#include "wmi/namespace_select.h"

#include "wmi/last_error.h"

namespace qmon::wendry {

std::u16string ConnectionPath(const std::u16string& server, const std::u16string& nameSpace) {
    const std::u16string ns =
        nameSpace.empty() ? std::u16string(cimv2::kDefaultNamespace) : nameSpace;
    if (server.empty()) {
        return ns;
    }
    // Server u"PC1" with an empty namespace gives \\PC1\ROOT\CIMV2.
    return u"\\\\" + server + u"\\" + ns;
}

void SelectNamespace(ThreadRecord& record, const std::u16string& server,
                     const std::u16string& nameSpace) {
    // Dropped before connecting, so that a failed connect cannot leave the previous namespace in
    // use.
    record.services.reset();
    std::unique_ptr<cimv2::Services> services;
    cimv2::HRESULT hr =
        record.locator->ConnectServer(ConnectionPath(server, nameSpace), 0, &services);
    if (cimv2::Failed(hr)) {
        throw CallFailure{static_cast<std::uint32_t>(hr), "Cannot connect to the WMI namespace"};
    }
    record.services = std::move(services);
    hr = record.services->SetProxyBlanket(cimv2::kAuthnWinNT, cimv2::kAuthzNone,
                                          cimv2::kAuthnLevelCall, cimv2::kImpLevelImpersonate,
                                          cimv2::kCapabilitiesNone);
    if (cimv2::Failed(hr)) {
        // The record already owns this connection, and Run takes a non-null one as ready to query.
        record.services.reset();
        throw CallFailure{static_cast<std::uint32_t>(hr),
                          "Cannot reconfigure security for iServices"};
    }
}

} // namespace qmon::wendry
