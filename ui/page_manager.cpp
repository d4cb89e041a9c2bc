#include "ui/page_manager.h"

#include "platform/reading_pass.h"

#include <exception>
#include <iostream>

namespace qmon::ui {

namespace {

std::string Describe(const std::exception& error) {
    return error.what();
}

} // namespace

PManager::PManager(PageHost& masterWin, ThreadManager& thread, ErrorLog errorLog)
    : masterWin_(masterWin), thread_(thread), errorLog_(std::move(errorLog)),
      control_(std::make_shared<Control>()) {}

PManager::~PManager() {
    std::unique_lock lock(control_->mutex);
    control_->alive = false;
    control_->idle.wait(lock, [this] { return control_->running == 0; });
}

void PManager::Guarded(const std::shared_ptr<Control>& control, const std::function<void()>& tick) {
    {
        std::lock_guard lock(control->mutex);
        if (!control->alive) {
            return;
        }
        ++control->running;
    }
    struct Leave {
        Control& control;
        ~Leave() {
            std::lock_guard lock(control.mutex);
            --control.running;
            control.idle.notify_all();
        }
    } leave{*control};
    tick();
}

void PManager::AddPage(Page* page, int x, int y, std::string tag,
                       std::optional<std::string> parentTag, int interval, int drawInterval) {
    auto record = std::make_shared<PageRecord>();
    record->page = page;
    record->x = x;
    record->y = y;
    record->tag = std::move(tag);
    record->parentTag = std::move(parentTag);
    record->interval = interval;
    record->drawInterval = drawInterval;
    std::lock_guard lock(mutex_);
    update_ = interval;
    redraw_ = drawInterval;
    maxInterval_ = std::max({maxInterval_, interval, drawInterval});
    pageList_.push_back(std::move(record));
}

void PManager::InitPages() {
    std::vector<std::shared_ptr<PageRecord>> pages;
    {
        std::lock_guard lock(mutex_);
        pages = pageList_;
    }
    {
        const platform::ReadingPass pass;
        for (const auto& record : pages) {
            record->page->UpdateObjects();
            record->page->RenderObject(record->x, record->y);
        }
    }
    std::lock_guard lock(mutex_);
    windowInitialized_ = true;
}

bool PManager::GetWindowInitStatus() const {
    std::lock_guard lock(mutex_);
    return windowInitialized_;
}

void PManager::RenderPage(const std::string& tag) {
    std::vector<std::shared_ptr<PageRecord>> order;
    bool startUpdate = false;
    bool startDraw = false;
    {
        std::lock_guard lock(mutex_);
        std::optional<std::string> parent;
        for (const auto& record : pageList_) {
            if (record->tag == tag) {
                parent = record->parentTag;
                break;
            }
        }
        for (const auto& record : pageList_) {
            if (record->tag == tag) {
                record->active = 1;
            } else if (record->parentTag == parent) {
                record->active = 0;
            }
        }
        renderOrder_.clear();
        if (!pageList_.empty()) {
            std::string current = pageList_.front()->tag;
            for (;;) {
                for (const auto& record : pageList_) {
                    if (record->tag == current) {
                        renderOrder_.push_back(record);
                        break;
                    }
                }
                std::optional<std::string> next;
                for (const auto& record : pageList_) {
                    if (record->parentTag == current && record->active == 1) {
                        next = record->tag;
                        break;
                    }
                }
                // A page that names itself as parent (or any cycle) would never end the walk.
                if (!next || renderOrder_.size() > pageList_.size()) {
                    break;
                }
                current = *next;
            }
        }
        order = renderOrder_;
        startUpdate = update_ != 0 && !updateChain_;
        startDraw = redraw_ != 0 && !drawChain_;
        updateChain_ = updateChain_ || startUpdate;
        drawChain_ = drawChain_ || startDraw;
        drawArmed_ = drawArmed_ || startDraw;
    }
    if (!order.empty()) {
        order.front()->page->RaisePage();
    }
    {
        const platform::ReadingPass pass;
        for (const auto& record : order) {
            record->page->UpdateObjects();
            record->page->RenderObject(record->x, record->y);
        }
    }
    if (startUpdate) {
        auto control = control_;
        thread_.Do([this, control] { Guarded(control, [this] { UpdateObjects(); }); });
    }
    if (startDraw) {
        DrawObjects();
    } else {
        WakeDraw(); // the shown pages were fed again
    }
}

void PManager::UpdateObjects() {
    std::vector<std::pair<Page*, std::string>> due;
    int delay = kInterval;
    {
        std::lock_guard lock(mutex_);
        if (maxInterval_ <= curInterval_) {
            curInterval_ = 0;
        }
        for (const auto& record : renderOrder_) {
            if (record->interval != 0 && curInterval_ % record->interval == 0) {
                due.emplace_back(record->page, record->tag);
            }
        }
        delay = SleepUntilDue(curInterval_ + kInterval, curInterval_, false);
    }
    bool changed = false;
    {
        const platform::ReadingPass pass; // the due pages share what they read in this tick
        for (const auto& [page, tag] : due) {
            try {
                changed = page->UpdateObjects() || changed;
            } catch (const std::exception& error) {
                std::cout << "Error Updating:  " << tag << std::endl;
                errorLog_("Error Updating:  " + tag + ": " + Describe(error));
                changed = true; // what the page shows is unknown: let the draw tick look
            }
        }
    }
    Rearm(false, delay);
    // Values that did not change leave the draw chain asleep; a change is drawn at once, by
    // this tick's own thread, so that an update and the redraw it causes take one wake-up.
    if (changed) {
        WakeDraw(true);
    }
}

void PManager::WakeDraw(bool here) {
    {
        std::lock_guard lock(mutex_);
        drawPending_ = true;
        if (!drawChain_ || drawArmed_) {
            return; // the tick that runs or is queued sees the new values
        }
        drawArmed_ = true;
    }
    if (here) {
        DrawObjects();
    } else {
        Rearm(true, 0);
    }
}

void PManager::DrawObjects() {
    struct Due {
        Page* page;
        std::string tag;
        std::shared_ptr<PageRecord> record;
    };
    std::vector<Due> due;
    {
        std::lock_guard lock(mutex_);
        drawPending_ = false;
        for (const auto& record : renderOrder_) {
            if (record->drawInterval != 0) {
                due.push_back({record->page, record->tag, record});
            }
        }
    }
    bool held = false;
    for (const auto& entry : due) {
        int renderActive;
        {
            std::lock_guard lock(mutex_);
            renderActive = entry.record->renderActive;
        }
        if (renderActive != 1 || masterWin_.drawRequest() != 1) {
            held = true;
            continue;
        }
        try {
            entry.page->DrawObjects();
        } catch (const std::exception& error) {
            std::cout << "Error Rendering:  " << entry.tag << std::endl;
            errorLog_("Error Rendering:  " + entry.tag + ": " + Describe(error));
        }
    }
    // The chain sleeps until an update wakes it. While a redraw is held back (a drag, a
    // page whose redraw is forbidden), or when values came in during this tick, it looks
    // again after the shortest draw interval: that interval bounds how long a new value
    // waits to be drawn.
    int delay = 0;
    {
        std::lock_guard lock(mutex_);
        if (held || drawPending_) {
            delay = maxInterval_;
            for (const auto& entry : due) {
                delay = std::min(delay, entry.record->drawInterval);
            }
            drawArmed_ = true;
        } else {
            drawArmed_ = false;
        }
    }
    if (delay > 0) {
        Rearm(true, delay);
    }
}

int PManager::SleepUntilDue(int next, int& counter, bool draw) const {
    // The counter walks in 25 ms steps and wraps at the longest interval; a tick runs at a
    // step where some page's interval divides the counter. Skipping the steps where no page
    // is due keeps every page's timing and spares the idle wake-ups. Every page counts, not
    // only the shown ones, so a page shown while the chain sleeps is still served on time.
    int steps = 1;
    const int cycle = maxInterval_ / kInterval + 1;
    for (; steps <= cycle; ++steps) {
        const int position = maxInterval_ <= next ? 0 : next;
        bool anyDue = false;
        for (const auto& record : pageList_) {
            const int interval = draw ? record->drawInterval : record->interval;
            if (interval != 0 && position % interval == 0) {
                anyDue = true;
                break;
            }
        }
        if (anyDue) {
            break;
        }
        next = position + kInterval;
    }
    counter = next;
    return std::min(steps, cycle) * kInterval;
}

void PManager::Rearm(bool draw, int delay) {
    auto control = control_;
    masterWin_.scheduleTick(delay, [this, control, draw] {
        Guarded(control, [this, draw] {
            if (draw) {
                DrawObjects();
            } else {
                UpdateObjects();
            }
        });
    });
}

void PManager::ForceObjectUpdate() {
    std::vector<std::shared_ptr<PageRecord>> order;
    {
        std::lock_guard lock(mutex_);
        if (!windowInitialized_) {
            return;
        }
        order = renderOrder_;
    }
    const platform::ReadingPass pass;
    for (const auto& record : order) {
        try {
            record->page->UpdateObjects();
        } catch (const std::exception&) {
            std::cout << "Error Updating:  " << record->tag << std::endl;
        }
    }
    WakeDraw();
}

int PManager::IsRendered(const std::string& tag) const {
    std::lock_guard lock(mutex_);
    for (const auto& record : renderOrder_) {
        if (record->tag == tag) {
            return 1;
        }
    }
    return 0;
}

void PManager::SetRenderActive(const std::string& tag, int value) {
    std::lock_guard lock(mutex_);
    if (!windowInitialized_) {
        return;
    }
    for (const auto& record : renderOrder_) {
        if (record->tag == tag) {
            record->renderActive = value;
        }
    }
}

void PManager::DisableRenderActive(const std::string& tag) {
    SetRenderActive(tag, 0);
}
void PManager::EnableRenderActive(const std::string& tag) {
    SetRenderActive(tag, 1);
    WakeDraw();
}

std::vector<std::string> PManager::RenderOrderTags() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> tags;
    for (const auto& record : renderOrder_) {
        tags.push_back(record->tag);
    }
    return tags;
}

std::vector<PageRecord> PManager::Records() const {
    std::lock_guard lock(mutex_);
    std::vector<PageRecord> records;
    for (const auto& record : pageList_) {
        records.push_back(*record);
    }
    return records;
}

int PManager::MaxInterval() const {
    std::lock_guard lock(mutex_);
    return maxInterval_;
}

} // namespace qmon::ui
