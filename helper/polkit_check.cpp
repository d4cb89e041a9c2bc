/*
 * Sends polkit an asynchronous CheckAuthorization call for a bus name and turns the reply into one
 * yes or no for the caller's callback. The callback travels in a heap-allocated question, owned by
 * Ask until the call is queued and by the bus slot afterwards. Only a readable reply with the
 * authorized flag set yields true.
 */
#include "helper/polkit_check.h"

#include "helper/protocol.h"

#include <cstring>
#include <memory>
#include <systemd/sd-bus.h>

namespace qmon::helper {
namespace {

// Ten seconds in microseconds; on expiry sd-bus hands OnAnswer an error reply, so a hang ends as a
// refusal.
constexpr std::uint64_t kTimeoutUsec = 10'000'000;

struct Question {
    PolkitCheck::Done done;
};

// The question lives as long as its pending call: the bus frees it through this, also when
// the connection closes before an answer came.
void FreeQuestion(void* userdata) {
    delete static_cast<Question*>(userdata);
}

int OnAnswer(sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    auto* q = static_cast<Question*>(userdata);
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        const sd_bus_error* e = sd_bus_message_get_error(reply);
        q->done(false, std::string("polkit could not be asked: ") +
                           (e != nullptr && e->message != nullptr ? e->message : "no answer"));
        return 0;
    }
    // sd-bus stores a D-Bus boolean in an int, so a bool here would be overrun.
    int authorized = 0;
    int challenge = 0;
    if (sd_bus_message_enter_container(reply, 'r', "bba{ss}") < 0 ||
        sd_bus_message_read(reply, "bb", &authorized, &challenge) < 0) {
        q->done(false, "polkit gave an answer that cannot be read");
        return 0;
    }
    if (authorized == 0) {
        q->done(false, "polkit does not allow this user to control fans");
        return 0;
    }
    q->done(true, "");
    return 0;
}

} // namespace

PolkitCheck::PolkitCheck(sd_bus* bus) : bus_(bus) {}

void PolkitCheck::Ask(const std::string& bus_name, Done done) {
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(
        bus_, &call, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
        "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization");
    if (r >= 0) {
        // Subject: the caller's bus name. No details, no interaction, no cancellation id.
        r = sd_bus_message_append(call, "(sa{sv})sa{ss}us", "system-bus-name", 1, "name", "s",
                                  bus_name.c_str(), protocol::kPolkitAction, 0, 0u, "");
    }
    auto q = std::make_unique<Question>();
    q->done = std::move(done);
    sd_bus_slot* slot = nullptr;
    if (r >= 0) {
        r = sd_bus_call_async(bus_, &slot, call, &OnAnswer, q.get(), kTimeoutUsec);
    }
    sd_bus_message_unref(call);
    // On failure q still owns the question, which is freed on return after the callback has run.
    if (r < 0) {
        q->done(false, std::string("polkit could not be asked: ") + std::strerror(-r));
        return;
    }
    // The destroy callback must be set before q lets go, or nothing would free the question.
    // Floating then ties the slot to the bus; without it, dropping the last reference would cancel
    // the call.
    sd_bus_slot_set_destroy_callback(slot, &FreeQuestion);
    q.release();
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
}

} // namespace qmon::helper
