#pragma once
// A window's page manager: the pages in a tree by parent tag, the chain of shown pages (the
// render order), and two chains of ticks on the worker pool: the update chain feeds the shown
// widgets new values when their pages are due, and the draw chain lets them redraw. The
// draw chain sleeps until something a shown page draws went out of date (an update tick
// whose values changed, a forced update, a redraw allowed again) and then runs at once (an
// update tick draws its own changes before it ends); it looks again after the page's draw
// interval only while a redraw is held back.
//
// The render order and the page flags are guarded by one mutex; a tick takes a snapshot
// and calls the pages without holding it. At most one update chain and one draw chain run
// per manager. The destructor stops both chains and waits for a tick in progress.

#include "platform/threads/thread_manager.h"
#include "ui/error_out.h"
#include "ui/page.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmon::ui {

// What the page manager needs of its window.
class PageHost {
public:
    virtual ~PageHost() = default;
    // Runs `tick` once after `ms` milliseconds on a worker thread; callable from any thread.
    virtual void scheduleTick(int ms, std::function<void()> tick) = 0;
    // 1 when drawing is allowed now; called from worker threads.
    virtual int drawRequest() = 0;
};

struct PageRecord {
    Page* page = nullptr;
    int x = 0;
    int y = 0;
    std::string tag;
    int active = 1;
    std::optional<std::string> parentTag;
    int interval = 0;
    int drawInterval = 0;
    int renderActive = 1;
};

class PManager {
public:
    static constexpr int kInterval = 25;

    PManager(PageHost& masterWin, ThreadManager& thread, ErrorLog errorLog = AppendToErrorOut);
    ~PManager();
    PManager(const PManager&) = delete;
    PManager& operator=(const PManager&) = delete;

    void AddPage(Page* page, int x, int y, std::string tag,
                 std::optional<std::string> parentTag = std::nullopt, int interval = 0,
                 int drawInterval = 0);
    void InitPages();
    bool GetWindowInitStatus() const;
    void RenderPage(const std::string& tag);
    // One tick of each chain; each re-arms itself through the window's timer.
    void UpdateObjects();
    void DrawObjects();
    void ForceObjectUpdate();
    int IsRendered(const std::string& tag) const;
    void DisableRenderActive(const std::string& tag);
    void EnableRenderActive(const std::string& tag);

    // Inspection.
    std::vector<std::string> RenderOrderTags() const;
    std::vector<PageRecord> Records() const;
    int MaxInterval() const;

private:
    struct Control {
        std::mutex mutex;
        std::condition_variable idle;
        bool alive = true;
        int running = 0;
    };
    // Runs `tick` unless the manager is gone; keeps the manager alive meanwhile.
    static void Guarded(const std::shared_ptr<Control>& control, const std::function<void()>& tick);
    // After a tick: moves `counter` to the next step at which a page is due, starting from
    // `next`, and gives the milliseconds until then. Called with `mutex_` held.
    int SleepUntilDue(int next, int& counter, bool draw) const;
    void Rearm(bool draw, int delay);
    // Runs the draw chain now unless its tick is queued or running already: on the calling
    // thread when `here` (a tick of the pool), else as a tick of its own.
    void WakeDraw(bool here = false);
    void SetRenderActive(const std::string& tag, int value);

    PageHost& masterWin_;
    ThreadManager& thread_;
    ErrorLog errorLog_;
    std::shared_ptr<Control> control_;

    mutable std::mutex mutex_;
    int maxInterval_ = kInterval;
    int curInterval_ = 0;
    bool windowInitialized_ = false;
    std::vector<std::shared_ptr<PageRecord>> pageList_;
    std::vector<std::shared_ptr<PageRecord>> renderOrder_;
    int update_ = 0;
    int redraw_ = 0;
    bool updateChain_ = false;
    bool drawChain_ = false;
    // A draw tick is queued or running.
    bool drawArmed_ = false;
    // New values came in since the last draw tick began.
    bool drawPending_ = false;
};

} // namespace qmon::ui
