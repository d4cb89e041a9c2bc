#include "wmi/thread_record.h"

#include "platform/cimv2/com.h"
#include "platform/cimv2/never_destroyed.h"
#include "wmi/last_error.h"

#include <mutex>
#include <pthread.h>
#include <set>

namespace qmon::wendry {
namespace {

using cimv2::HRESULT;

struct LibraryState {
    std::mutex mutex;
    bool keyValid = false;
    pthread_key_t key{};
    std::optional<HRESULT> loadFailure;
    std::set<ThreadRecord*> records; // every live record, for the clean-up at unload
};

// Never destroyed: the unload hook may run after static destructors at process exit.
LibraryState& State() {
    static cimv2::NeverDestroyed<LibraryState> state;
    return state.get();
}

// Stored in the slot of a thread whose set-up failed: it has no record.
char gNoRecordMarker;

std::uint32_t AsLastError(HRESULT hr) {
    return static_cast<std::uint32_t>(hr);
}

// Thread end: the slot's destructor. The record may already be gone if the library was
// unloaded meanwhile (then the set no longer holds it).
void OnThreadEnd(void* value) {
    if (value == &gNoRecordMarker) {
        return;
    }
    auto* record = static_cast<ThreadRecord*>(value);
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (s.records.erase(record) == 0) {
            return;
        }
    }
    ReleaseRecord(std::unique_ptr<ThreadRecord>(record));
}

// Sets up the calling thread's record and stores it in the slot; throws CallFailure.
ThreadRecord* InstallRecord(pthread_key_t key) {
    std::unique_ptr<ThreadRecord> record;
    try {
        record = SetUpRecord();
    } catch (const CallFailure&) {
        pthread_setspecific(key, &gNoRecordMarker);
        throw;
    }
    ThreadRecord* raw = record.get();
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        s.records.insert(raw);
    }
    pthread_setspecific(key, record.release());
    return raw;
}

} // namespace

std::unique_ptr<ThreadRecord> SetUpRecord() {
    HRESULT hr = cimv2::CoInitializeThread(cimv2::Apartment::MultiThreaded);
    if (hr == cimv2::kRPC_E_CHANGED_MODE) {
        hr = cimv2::CoInitializeThread(cimv2::Apartment::SingleThreaded);
    }
    if (cimv2::Failed(hr)) {
        throw CallFailure{AsLastError(hr), "Failed to initialize COM library"};
    }
    hr = cimv2::CoInitializeSecurityDefault();
    if (cimv2::Failed(hr) && hr != cimv2::kRPC_E_TOO_LATE) {
        cimv2::CoUninitializeThread();
        throw CallFailure{AsLastError(hr), "Failed to initialize security"};
    }
    auto record = std::make_unique<ThreadRecord>();
    hr = cimv2::CreateLocator(&record->locator);
    if (cimv2::Failed(hr)) {
        record.reset();
        cimv2::CoUninitializeThread();
        throw CallFailure{AsLastError(hr), "Cannot create WMI locator object"};
    }
    return record;
}

void ReleaseRecord(std::unique_ptr<ThreadRecord> record) {
    if (!record) {
        return;
    }
    record->services.reset();
    record->locator.reset();
    record.reset();
    cimv2::CoUninitializeThread();
}

std::optional<HRESULT> LoadLibraryState() {
    auto& s = State();
    pthread_key_t key{};
    {
        std::lock_guard lock(s.mutex);
        if (s.keyValid) {
            return s.loadFailure;
        }
        if (pthread_key_create(&s.key, OnThreadEnd) != 0) {
            s.loadFailure = cimv2::kE_OUTOFMEMORY;
            return s.loadFailure;
        }
        s.keyValid = true;
        s.loadFailure.reset();
        key = s.key;
    }
    try {
        InstallRecord(key);
    } catch (const CallFailure& failure) {
        std::lock_guard lock(s.mutex);
        s.loadFailure = static_cast<HRESULT>(failure.lastError);
        SetLastError(failure.lastError);
        return s.loadFailure;
    }
    return std::nullopt;
}

void UnloadLibraryState() {
    auto& s = State();
    std::set<ThreadRecord*> records;
    ThreadRecord* own = nullptr;
    {
        std::lock_guard lock(s.mutex);
        if (!s.keyValid) {
            return;
        }
        void* value = pthread_getspecific(s.key);
        if (value != &gNoRecordMarker) {
            own = static_cast<ThreadRecord*>(value);
        }
        pthread_setspecific(s.key, nullptr);
        pthread_key_delete(s.key);
        s.keyValid = false;
        s.loadFailure.reset();
        records.swap(s.records);
    }
    for (ThreadRecord* record : records) {
        if (record == own) {
            ReleaseRecord(std::unique_ptr<ThreadRecord>(record));
        } else {
            // Another thread's record: its COM state belongs to that thread, so only the
            // objects are freed.
            delete record;
        }
    }
}

RecordLookup CurrentRecord() {
    auto& s = State();
    pthread_key_t key{};
    {
        std::lock_guard lock(s.mutex);
        if (!s.keyValid) {
            return RecordLookup{nullptr, kErrorCanNotComplete};
        }
        if (s.loadFailure) {
            return RecordLookup{nullptr, AsLastError(*s.loadFailure)};
        }
        key = s.key;
    }
    void* value = pthread_getspecific(key);
    if (value == &gNoRecordMarker) {
        return RecordLookup{nullptr, kErrorCanNotComplete};
    }
    if (value != nullptr) {
        return RecordLookup{static_cast<ThreadRecord*>(value), 0};
    }
    try {
        return RecordLookup{InstallRecord(key), 0};
    } catch (const CallFailure& failure) {
        return RecordLookup{nullptr, failure.lastError};
    }
}

} // namespace qmon::wendry
