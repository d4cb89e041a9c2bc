#pragma once
// What the engine asks of the models that live in libraries above it (the cooling
// controller, burn-in), and the builders through which the program creates them at the end
// of the engine's construction. The program owns the models; the engine library never
// depends on theirs.

#include <functional>

namespace qmon::engine {

class QMONEngine;

// What the engine asks of the cooling controller: whether its settings changed (AllowSave),
// the monitor chip variant (read once the models exist) and writing its firmware data on save.
class CoolingModel {
public:
    virtual ~CoolingModel() = default;
    virtual bool IsDirty() = 0;
    virtual int GetStrayn6Type() = 0; // STRAYN6E or STRAYN6P
    // Reads and checks what SaveAndReboot will write, before the save writes anything else;
    // throws when it cannot, so a failed read leaves every firmware variable as it was.
    virtual void PrepareSave() {}
    virtual void SaveAndReboot() = 0;
};

// What the engine's save asks of the burn-in model.
class BurnInModel {
public:
    virtual ~BurnInModel() = default;
    // Clears the clock generator's resume-mode bit; throws on failure.
    virtual void ClearResModeBit() = 0;
};

// Builders called in this order after CMOS is built; each creates its model over the engine,
// keeps it where the program keeps its models, and attaches what the engine asks of it
// (QMONEngine::AttachCooling, AttachBurnIn). An empty builder leaves that model out.
struct ModelBuilders {
    std::function<void(QMONEngine&)> cooling;
    std::function<void(QMONEngine&)> burn_in;
    std::function<void(QMONEngine&)> presets;
};

} // namespace qmon::engine
