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
    std::uint64_t generation = 0; // counts the slots allocated, so a reused key is told apart
    std::optional<HRESULT> loadFailure;
    // Every record set up in the current slot and not released yet. The records of threads
    // that still run when the library unloads stay here, alive and reachable: those threads
    // may be inside a call, so only their own end may free them.
    std::set<ThreadRecord*> records;
};

// Never destroyed: the unload hook and the thread-end hooks may run after static
// destructors at process exit.
LibraryState& State() {
    static cimv2::NeverDestroyed<LibraryState> state;
    return state.get();
}

// Stored in the slot of a thread whose set-up failed: it has no record.
char gNoRecordMarker;

std::uint32_t AsLastError(HRESULT hr) {
    return static_cast<std::uint32_t>(hr);
}

// Thread end: the slot's destructor frees the ending thread's own record.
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

// Sets up the calling thread's record and stores it in the slot of `generation`; throws
// CallFailure when the set-up fails. Null when that slot was released meanwhile: the
// thread then has no record.
ThreadRecord* InstallRecord(std::uint64_t generation) {
    std::unique_ptr<ThreadRecord> record;
    std::optional<CallFailure> failure;
    try {
        record = SetUpRecord();
    } catch (const CallFailure& f) {
        failure = f;
    }
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.keyValid && s.generation == generation) {
            if (failure) {
                pthread_setspecific(s.key, &gNoRecordMarker);
                throw *failure;
            }
            s.records.insert(record.get()); // first: it may throw, before anything is stored
            pthread_setspecific(s.key, record.get());
            return record.release();
        }
    }
    ReleaseRecord(std::move(record));
    return nullptr;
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
    std::uint64_t generation = 0;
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
        generation = ++s.generation;
    }
    try {
        if (InstallRecord(generation) == nullptr) {
            return std::nullopt; // unloaded meanwhile
        }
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
    ThreadRecord* own = nullptr;
    {
        std::lock_guard lock(s.mutex);
        if (!s.keyValid) {
            return;
        }
        void* value = pthread_getspecific(s.key);
        if (value != nullptr && value != &gNoRecordMarker) {
            own = static_cast<ThreadRecord*>(value);
            s.records.erase(own);
        }
        pthread_setspecific(s.key, nullptr);
        pthread_key_delete(s.key);
        s.keyValid = false;
        s.loadFailure.reset();
    }
    // Other threads' records are left alone: at process exit those threads may still be
    // inside a call. Their COM state is theirs as well.
    ReleaseRecord(std::unique_ptr<ThreadRecord>(own));
}

RecordLookup CurrentRecord() {
    auto& s = State();
    std::uint64_t generation = 0;
    void* value = nullptr;
    {
        std::lock_guard lock(s.mutex);
        if (!s.keyValid) {
            return RecordLookup{nullptr, kErrorCanNotComplete};
        }
        if (s.loadFailure) {
            return RecordLookup{nullptr, AsLastError(*s.loadFailure)};
        }
        value = pthread_getspecific(s.key);
        generation = s.generation;
    }
    if (value == &gNoRecordMarker) {
        return RecordLookup{nullptr, kErrorCanNotComplete};
    }
    if (value != nullptr) {
        return RecordLookup{static_cast<ThreadRecord*>(value), 0};
    }
    try {
        if (ThreadRecord* record = InstallRecord(generation)) {
            return RecordLookup{record, 0};
        }
        return RecordLookup{nullptr, kErrorCanNotComplete};
    } catch (const CallFailure& failure) {
        return RecordLookup{nullptr, failure.lastError};
    }
}

} // namespace qmon::wendry
