#include "ui/page_manager.h"

#include "platform/error.h"
#include "platform/reading_pass.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qmon::ui {
namespace {

using testing::FakeHost;

// A widget that counts what the page and the ticks do to it.
class CountingWidget : public Widget {
public:
    CountingWidget() : Widget({"w"}, {}) {}
    void RenderObject(Canvas*) override { ++renders; }
    bool HasUpdateCurValue() const override { return true; }
    void UpdateCurValue(const Value& value) override {
        ++updates;
        if (auto* number = std::get_if<Number>(&value)) {
            last = static_cast<int>(number->Whole());
        } else if (std::holds_alternative<std::monostate>(value)) {
            ++empties;
        }
    }
    bool HasRenderForeground() const override { return true; }
    void RenderForeground() override { ++draws; }

    std::atomic<int> renders{0};
    std::atomic<int> updates{0};
    std::atomic<int> draws{0};
    std::atomic<int> last{0};
    std::atomic<int> empties{0}; // "no reading" values
};

ValueSource Constant(int value) {
    return [value] { return Value(Number(value)); };
}

class PManagerTest : public ::testing::Test {
protected:
    // A tick still running on the pool would otherwise outlive the pages it reads.
    void TearDown() override { pool.StopAndJoin(); }

    // A page with one widget fed by a source.
    Page* MakePage(CountingWidget** widget = nullptr) {
        pages.push_back(std::make_unique<Page>(&canvas));
        widgets.push_back(std::make_unique<CountingWidget>());
        pages.back()->AddObject(widgets.back().get(), Constant(1));
        if (widget != nullptr) {
            *widget = widgets.back().get();
        }
        return pages.back().get();
    }

    Canvas canvas{50, 50};
    FakeHost host;
    ThreadManager pool{2};
    std::vector<std::string> logged;
    PManager manager{host, pool, [this](const std::string& text) { logged.push_back(text); }};
    std::vector<std::unique_ptr<Page>> pages;
    std::vector<std::unique_ptr<CountingWidget>> widgets;
};

struct OrderCase {
    const char* name;
    // (tag, parent or "")
    std::vector<std::pair<std::string, std::string>> pages;
    std::vector<std::string> renders; // RenderPage calls in order
    std::vector<std::string> order;   // render order after the last call
};

class RenderOrderTest : public PManagerTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RenderOrderTest, WalkFromTheRootFollowsTheFirstActiveChild) {
    for (const auto& [tag, parent] : GetParam().pages) {
        manager.AddPage(MakePage(), 0, 0, tag,
                        parent.empty() ? std::nullopt : std::optional<std::string>(parent));
    }
    manager.InitPages();
    for (const auto& tag : GetParam().renders) {
        manager.RenderPage(tag);
    }
    EXPECT_EQ(manager.RenderOrderTags(), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderOrderTest,
    ::testing::Values(OrderCase{"UnknownTagStillWalksFromTheFirstRecord",
                                {{"root", ""}, {"a", "root"}, {"b", "root"}},
                                {"nothing"},
                                {"root", "a"}},
                      OrderCase{"TwoActiveChildrenShowTheFirstAdded",
                                {{"root", ""}, {"a", "root"}, {"b", "root"}},
                                {"root"},
                                {"root", "a"}},
                      OrderCase{"NamedChildHidesItsSiblings",
                                {{"root", ""}, {"a", "root"}, {"b", "root"}},
                                {"b"},
                                {"root", "b"}},
                      OrderCase{
                          "EachBranchRemembersItsShownChild",
                          {{"root", ""}, {"a", "root"}, {"b", "root"}, {"a1", "a"}, {"a2", "a"}},
                          {"a2", "b", "a"},
                          {"root", "a", "a2"}},
                      OrderCase{"DuplicateTagFollowsTheFirstRecord",
                                {{"root", ""}, {"a", "root"}, {"a", "root"}, {"x", "a"}},
                                {"a"},
                                {"root", "a", "x"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PManagerTest, UnknownTagMarksEveryRootInactive) {
    manager.AddPage(MakePage(), 0, 0, "root");
    manager.AddPage(MakePage(), 0, 0, "other");
    manager.AddPage(MakePage(), 0, 0, "child", "root");
    manager.InitPages();
    manager.RenderPage("missing");
    const auto records = manager.Records();
    EXPECT_EQ(records[0].active, 0);
    EXPECT_EQ(records[1].active, 0);
    EXPECT_EQ(records[2].active, 1);
    EXPECT_EQ(manager.RenderOrderTags(), (std::vector<std::string>{"root", "child"}));
}

TEST_F(PManagerTest, DuplicatePageIsBuiltTwiceByInitPages) {
    CountingWidget* widget = nullptr;
    Page* page = MakePage(&widget);
    manager.AddPage(page, 0, 0, "p");
    manager.AddPage(page, 0, 0, "p");
    manager.InitPages();
    EXPECT_EQ(widget->renders, 2);
    EXPECT_EQ(widget->updates, 2);
    EXPECT_TRUE(manager.GetWindowInitStatus());
}

TEST_F(PManagerTest, TheUpdateChainSleepsUntilDueAndEachUpdateDrawsOnce) {
    CountingWidget* widget = nullptr;
    manager.AddPage(MakePage(&widget), 0, 0, "main", std::nullopt, 500, 50);
    EXPECT_EQ(manager.MaxInterval(), 500);
    manager.InitPages();
    manager.RenderPage("main"); // fetches once, renders, queues the update chain, draws once
    // The first update tick runs on the pool; the rest are run here, one by one.
    ASSERT_TRUE(testing::WaitFor([&] { return widget->updates == 3; }));
    pool.StopAndJoin();
    manager.DrawObjects(); // a draw tick the start may have queued
    const auto before = host.Delays().size();
    const int updatesBefore = widget->updates;
    const int drawsBefore = widget->draws;
    for (int i = 0; i < 3; ++i) {
        manager.UpdateObjects();
    }
    EXPECT_EQ(widget->updates - updatesBefore, 3);
    EXPECT_EQ(widget->draws - drawsBefore, 3);
    // No wake-up at the 25 ms steps where nothing is due, and no draw tick of its own: one
    // update every 500 ms, each drawing what it fetched before it ends.
    const auto delays = host.Delays();
    EXPECT_EQ(std::vector<int>(delays.begin() + static_cast<long>(before), delays.end()),
              (std::vector<int>{500, 500, 500}));
}

// The shown pages due in one update tick read in one reading pass, so a value several
// gauges show is read once per tick; each tick is a pass of its own.
TEST_F(PManagerTest, ThePagesOfOneUpdateTickReadInOnePass) {
    std::mutex mutex;
    std::vector<std::uint64_t> passes; // as each source saw it
    auto passOf = [&] {
        std::lock_guard lock(mutex);
        passes.push_back(platform::ReadingPass::Current());
        return Value(Number(1));
    };
    for (const char* tag : {"main", "sub"}) {
        pages.push_back(std::make_unique<Page>(&canvas));
        widgets.push_back(std::make_unique<CountingWidget>());
        pages.back()->AddObject(widgets.back().get(), passOf);
        manager.AddPage(pages.back().get(), 0, 0, tag,
                        tag == std::string("sub") ? std::optional<std::string>("main")
                                                  : std::nullopt,
                        500, 500);
    }
    manager.InitPages();
    manager.RenderPage("sub");
    pool.StopAndJoin(); // the ticks below run here, one at a time
    auto tick = [&] {
        {
            std::lock_guard lock(mutex);
            passes.clear();
        }
        manager.UpdateObjects();
        std::lock_guard lock(mutex);
        return passes;
    };
    const std::vector<std::uint64_t> first = tick();
    const std::vector<std::uint64_t> second = tick();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(first[0], 0u);
    EXPECT_EQ(first[1], first[0]);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(second[1], second[0]);
    EXPECT_EQ(platform::ReadingPass::Current(), 0u); // closed when the tick ended
}

TEST_F(PManagerTest, ADrawChainWithNothingNewStaysAsleep) {
    CountingWidget* widget = nullptr;
    manager.AddPage(MakePage(&widget), 0, 0, "main", std::nullopt, 500, 50);
    manager.InitPages();
    manager.RenderPage("main");
    ASSERT_TRUE(testing::WaitFor([&] { return widget->updates == 3; }));
    pool.StopAndJoin();
    manager.DrawObjects(); // the tick the pool's update woke
    const auto asked = host.Delays().size();
    manager.DrawObjects(); // a tick with nothing new
    EXPECT_EQ(host.Delays().size(), asked) << "the draw chain re-armed with nothing to draw";
    // A forced update (a unit change) wakes it again.
    manager.ForceObjectUpdate();
    ASSERT_EQ(host.Delays().size(), asked + 1);
    EXPECT_EQ(host.Delays().back(), 0);
}

TEST_F(PManagerTest, DisabledRedrawStillUpdatesAndDrawsAgainWhenEnabled) {
    CountingWidget* widget = nullptr;
    manager.AddPage(MakePage(&widget), 0, 0, "main", std::nullopt, 25, 25);
    manager.DisableRenderActive("main"); // before InitPages: no effect
    manager.InitPages();
    manager.RenderPage("main");
    int draws = widget->draws;
    EXPECT_EQ(draws, 1);
    manager.DisableRenderActive("main");
    const int updates = widget->updates;
    manager.DrawObjects();
    manager.UpdateObjects();
    EXPECT_EQ(widget->draws, draws);
    EXPECT_GT(widget->updates, updates);
    manager.EnableRenderActive("main");
    manager.DrawObjects();
    EXPECT_EQ(widget->draws, draws + 1);
}

TEST_F(PManagerTest, DrawRequestZeroPausesRedrawsButNotFetching) {
    CountingWidget* widget = nullptr;
    manager.AddPage(MakePage(&widget), 0, 0, "main", std::nullopt, 25, 25);
    manager.InitPages();
    host.allowDraw = 0;
    manager.RenderPage("main");
    const int updates = widget->updates;
    for (int i = 0; i < 4; ++i) {
        manager.DrawObjects();
        manager.UpdateObjects();
    }
    EXPECT_EQ(widget->draws, 0);
    EXPECT_GE(widget->updates, updates + 4);
    host.allowDraw = 1;
    manager.DrawObjects();
    EXPECT_EQ(widget->draws, 1);
}

TEST_F(PManagerTest, EntriesWithoutSourceAreOnlyRendered) {
    Page page(&canvas);
    CountingWidget plain;
    page.AddObject(&plain);
    manager.AddPage(&page, 0, 0, "main", std::nullopt, 25, 25);
    manager.InitPages();
    manager.RenderPage("main");
    manager.UpdateObjects();
    manager.DrawObjects();
    EXPECT_EQ(plain.renders, 2);
    EXPECT_EQ(plain.updates, 0);
    EXPECT_EQ(plain.draws, 0);
}

TEST_F(PManagerTest, LastPageWithoutIntervalsStartsNoTicks) {
    CountingWidget* first = nullptr;
    manager.AddPage(MakePage(&first), 0, 0, "root", std::nullopt, 500, 50);
    manager.AddPage(MakePage(), 0, 0, "child", "root", 0, 0);
    manager.InitPages();
    manager.RenderPage("child");
    testing::ProcessEvents();
    pool.StopAndJoin(); // anything queued would have run or been dropped by now
    EXPECT_EQ(host.PendingTimers(), 0);
    EXPECT_EQ(first->draws, 0);
    EXPECT_EQ(first->updates, 2); // InitPages and RenderPage only
}

// A widget that follows the protocol: a value it has not shown (a lost reading included)
// marks it out of date, and a redraw shows what it holds.
class ProtocolWidget : public Widget {
public:
    ProtocolWidget() : Widget({"p"}, {}) {}
    void RenderObject(Canvas*) override {}
    bool HasUpdateCurValue() const override { return true; }
    void UpdateCurValue(const Value& value) override {
        std::optional<int> next;
        if (const auto* number = std::get_if<Number>(&value)) {
            next = static_cast<int>(number->Whole());
        }
        std::lock_guard lock(mutex_);
        if (next != held_) {
            held_ = next;
            rendered = 0;
        }
    }
    bool HasRenderForeground() const override { return true; }
    void RenderForeground() override {
        if (rendered.exchange(1) == 1) {
            return;
        }
        std::lock_guard lock(mutex_);
        shown_ = held_;
        ++redraws_;
    }
    std::optional<int> Shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    int Redraws() {
        std::lock_guard lock(mutex_);
        return redraws_;
    }

private:
    std::mutex mutex_;
    std::optional<int> held_;
    std::optional<int> shown_;
    int redraws_ = 0;
};

struct WakeCase {
    const char* name;
    std::vector<std::optional<int>> readings; // one per update tick; absent: the source fails
    std::vector<bool> wakes;                  // whether that tick redraws
};

class DrawWakeTest : public PManagerTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(DrawWakeTest, OnlyAChangeOfWhatIsShownWakesTheDrawChain) {
    std::atomic<std::optional<int>> reading{std::optional<int>(1)};
    ProtocolWidget widget;
    Page page(&canvas, std::nullopt, [](const std::string&) {});
    page.AddObject(&widget, [&reading]() -> Value {
        const std::optional<int> value = reading.load();
        if (!value) {
            throw Error("GET_FREQUENCY_ERROR", "no reading");
        }
        return Number(*value);
    });
    manager.AddPage(&page, 0, 0, "main", std::nullopt, 500, 50);
    manager.InitPages();
    manager.RenderPage("main"); // fetches 1 and draws it
    pool.StopAndJoin();         // the pool's first update tick has run or been dropped
    manager.DrawObjects();      // whatever that tick woke
    ASSERT_EQ(widget.Shown(), 1);
    for (std::size_t i = 0; i < GetParam().readings.size(); ++i) {
        SCOPED_TRACE(i);
        reading = GetParam().readings[i];
        const int redraws = widget.Redraws();
        const auto shown = widget.Shown();
        const auto asked = host.Delays().size();
        manager.UpdateObjects();
        const auto delays = host.Delays();
        // Only the update chain re-arms: a change is drawn by the update tick itself.
        ASSERT_EQ(delays.size(), asked + 1);
        EXPECT_EQ(delays[asked], 500) << "the update chain re-arms for the next due step";
        if (GetParam().wakes[i]) {
            EXPECT_EQ(widget.Redraws(), redraws + 1) << "a change is drawn at once";
            EXPECT_EQ(widget.Shown(), GetParam().readings[i]);
        } else {
            EXPECT_EQ(widget.Redraws(), redraws);
            EXPECT_EQ(widget.Shown(), shown);
        }
        manager.DrawObjects(); // a draw tick with nothing new goes back to sleep
        EXPECT_EQ(host.Delays().size(), asked + 1) << "the draw chain re-armed with nothing new";
        EXPECT_EQ(widget.Redraws(), redraws + (GetParam().wakes[i] ? 1 : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawWakeTest,
    ::testing::Values(WakeCase{"SameValueKeepsItAsleep", {1, 1, 1}, {false, false, false}},
                      WakeCase{"EachChangeWakesItOnce", {2, 2, 3, 1}, {true, false, true, true}},
                      WakeCase{"ALostReadingIsDrawnOnceThenSleeps",
                               {std::nullopt, std::nullopt, std::nullopt, 1},
                               {true, false, false, true}}),
    [](const auto& test) { return std::string(test.param.name); });

// A widget whose full render fails.
class BrokenRender : public CountingWidget {
public:
    void RenderObject(Canvas*) override { throw Error("SKIN", "no picture"); }
};

TEST_F(PManagerTest, InitPagesRenderErrorsReachTheCaller) {
    Page failing(&canvas);
    BrokenRender broken;
    failing.AddObject(&broken, Constant(6));
    manager.AddPage(&failing, 0, 0, "bad", std::nullopt, 25, 25);
    EXPECT_THROW(manager.InitPages(), Error);
    EXPECT_FALSE(manager.GetWindowInitStatus());
}

TEST_F(PManagerTest, AFailingEntryLeavesTheOthersLiveAndIsLoggedOncePerEpisode) {
    std::vector<std::string> pageLog;
    Page page(&canvas, std::nullopt,
              [&pageLog](const std::string& text) { pageLog.push_back(text); });
    CountingWidget before;
    CountingWidget failing;
    CountingWidget after;
    failing.SetTag({"FSB_GAUGE"});
    std::atomic<bool> fail{true};
    page.AddObject(&before, Constant(5));
    page.AddObject(&failing, [&fail]() -> Value {
        if (fail) {
            throw Error("GET_FREQUENCY_ERROR", "no reading");
        }
        return Number(7);
    });
    page.AddObject(&after, Constant(6));
    manager.AddPage(&page, 0, 0, "main", std::nullopt, 25, 25);
    manager.InitPages(); // a failing reading does not stop the start
    EXPECT_EQ(after.last, 6);
    EXPECT_EQ(failing.empties, 1);
    manager.RenderPage("main"); // one update here and one tick on the pool
    ASSERT_TRUE(testing::WaitFor([&] { return failing.empties >= 3; }));
    EXPECT_EQ(failing.empties, 3);
    for (int tick = 0; tick < 4; ++tick) {
        after.last = 0;
        manager.UpdateObjects();
        EXPECT_EQ(after.last, 6) << "the entry after the failing one is still fed";
    }
    // At every tick the failing entry's widget is told that there is no reading.
    EXPECT_EQ(failing.empties, 7);
    fail = false;
    manager.UpdateObjects();
    manager.UpdateObjects();
    EXPECT_EQ(failing.last, 7);
    const std::vector<std::string> expected = {
        "Error Updating:  FSB_GAUGE: GET_FREQUENCY_ERROR: no reading",
        "Updating again:  FSB_GAUGE, after 7 failures"};
    EXPECT_EQ(pageLog, expected);
    EXPECT_TRUE(logged.empty()) << "the page handled its errors";
}

TEST_F(PManagerTest, ForceObjectUpdateWaitsForInitPages) {
    CountingWidget* widget = nullptr;
    manager.AddPage(MakePage(&widget), 0, 0, "main");
    manager.ForceObjectUpdate();
    EXPECT_EQ(widget->updates, 0);
    manager.InitPages();
    manager.RenderPage("main");
    manager.ForceObjectUpdate();
    EXPECT_EQ(widget->updates, 3);
    EXPECT_EQ(manager.IsRendered("main"), 1);
    EXPECT_EQ(manager.IsRendered("other"), 0);
}

// The window's timer: the worker pool's.
class PoolHost : public PageHost {
public:
    explicit PoolHost(ThreadManager& pool) : pool_(pool) {}
    void scheduleTick(int ms, std::function<void()> tick) override {
        pool_.DoAfter(ms, std::move(tick));
    }
    int drawRequest() override { return 1; }

private:
    ThreadManager& pool_;
};

TEST(PManagerChains, ChainsRunOnThePoolUntilTheManagerGoes) {
    Canvas canvas(50, 50);
    ThreadManager pool(2);
    PoolHost host(pool);
    Page page(&canvas);
    CountingWidget widget;
    std::atomic<int> fetched{0};
    page.AddObject(&widget, [&fetched] { return Value(Number(++fetched)); });
    {
        PManager manager(host, pool);
        manager.AddPage(&page, 0, 0, "main", std::nullopt, 25, 25);
        manager.InitPages();
        manager.RenderPage("main");
        manager.RenderPage("main"); // a second render starts no second chain
        ASSERT_TRUE(testing::WaitFor([&] { return widget.draws >= 5 && widget.updates >= 5; }));
    }
    const int settled = widget.updates;
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // four periods
    EXPECT_EQ(widget.updates, settled);
}

} // namespace
} // namespace qmon::ui
