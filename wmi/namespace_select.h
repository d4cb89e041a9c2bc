#pragma once
// Selecting the namespace a thread's getters query.

#include "wmi/thread_record.h"

#include <string>

namespace qmon::wendry {

// Drops the record's connection, then connects to `nameSpace` (empty: "ROOT\CIMV2") on
// `server` (empty: the namespace path alone, else "\\server\namespace") and sets the
// connection's proxy security. Throws CallFailure with the failing HRESULT; the record
// then holds no connection.
void SelectNamespace(ThreadRecord& record, const std::u16string& server,
                     const std::u16string& nameSpace);

// The connection path for a server and namespace as above.
std::u16string ConnectionPath(const std::u16string& server, const std::u16string& nameSpace);

} // namespace qmon::wendry
