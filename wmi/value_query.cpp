/*
 * Turns one getter call into a WQL query and a result of 1 or 0. Run goes through its steps in
 * order and leaves at the first failure, mostly through Fail, which sets the thread's last error;
 * RunGetter turns exceptions into the same result. The connection stays in the thread's record, so
 * later calls on that thread reuse it.
 */
#include "wmi/value_query.h"

#include "wmi/last_error.h"
#include "wmi/namespace_select.h"
#include "wmi/thread_record.h"

#include <memory>
#include <new>
#include <vector>

namespace qmon::wendry {
namespace {

constexpr std::u16string_view kQueryPrefix = u"SELECT * FROM ";

std::uint32_t AsLastError(cimv2::HRESULT hr) {
    return static_cast<std::uint32_t>(hr);
}

std::int32_t Fail(std::uint32_t lastError) {
    SetLastError(lastError);
    return 0;
}

std::int32_t Run(const void* className, std::int32_t instance, const void* property,
                 bool hasElement, std::int32_t element, const StoreFunction& store) {
    if (className == nullptr || property == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    // One mode is decided from both names together, then used to read them and passed to store.
    const StringMode mode = DecideMode(className, property);
    // Both indexes count from 1; an element beyond the array is left for store to report.
    if (instance < 1 || instance > kMaxInstanceIndex || (hasElement && element < 1)) {
        return Fail(kErrorInvalidParameter);
    }

    const RecordLookup lookup = CurrentRecord();
    if (lookup.record == nullptr) {
        return Fail(lookup.failure);
    }
    ThreadRecord& record = *lookup.record;
    if (!record.services) {
        // The connect's HRESULT is dropped: the caller gets 1003, and the next call tries again
        // because services is still empty.
        try {
            SelectNamespace(record, {}, {});
        } catch (const CallFailure&) {
        }
        if (!record.services) {
            return Fail(kErrorCanNotComplete);
        }
    }

    const auto cls = ReadName(className, mode);
    const auto prop = ReadName(property, mode);
    if (!cls || !prop) {
        return Fail(kErrorInvalidParameter);
    }

    std::u16string query(kQueryPrefix);
    query += *cls;
    std::unique_ptr<cimv2::Enumerator> enumerator;
    const cimv2::HRESULT queryResult =
        record.services->ExecQuery(u"WQL", query, cimv2::kFlagForwardOnly, &enumerator);
    if (cimv2::Failed(queryResult)) {
        return Fail(AsLastError(queryResult));
    }

    std::vector<std::unique_ptr<cimv2::ClassObject>> objects;
    std::uint32_t returned = 0;
    const auto wanted = static_cast<std::uint32_t>(instance);
    // Asks for the first `instance` objects at once and uses the last. For instance 3 with two
    // objects, returned is 2 and the call fails with 1168.
    const cimv2::HRESULT nextResult = enumerator->Next(0, wanted, &objects, &returned);
    const bool found = nextResult == cimv2::kS_OK && returned == wanted &&
                       objects.size() >= wanted && objects[wanted - 1] != nullptr;
    if (!found) {
        return Fail(kErrorNotFound);
    }

    cimv2::Variant value;
    const cimv2::HRESULT getResult = objects[wanted - 1]->Get(*prop, 0, &value);
    // Success codes other than S_OK also count as failures here.
    if (getResult != cimv2::kS_OK) {
        throw CallFailure{AsLastError(getResult), "Unexpected error retrieving value"};
    }
    switch (store(value, mode)) {
    case StoreResult::Stored:
        // Run leaves the last error as it was, so it tells nothing after a 1.
        return 1;
    case StoreResult::NotFound:
        return Fail(kErrorNotFound);
    case StoreResult::ConversionFailed:
        // This sets last error 0, so the return value alone shows the failure.
        return Fail(kErrorConversion);
    case StoreResult::TypeMismatch:
        return Fail(kErrorDatatypeMismatch);
    }
    // Reached only if store returns a value outside the enumeration.
    return Fail(kErrorConversion);
}

} // namespace

std::int32_t RunGetter(const void* className, std::int32_t instance, const void* property,
                       bool hasElement, std::int32_t element, const StoreFunction& store) {
    try {
        return Run(className, instance, property, hasElement, element, store);
    } catch (const CallFailure& failure) {
        return Fail(failure.lastError);
    } catch (const std::bad_alloc&) {
        return Fail(AsLastError(cimv2::kE_OUTOFMEMORY));
    } catch (...) {
        return Fail(AsLastError(cimv2::kE_FAIL));
    }
}

} // namespace qmon::wendry
