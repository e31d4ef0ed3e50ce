// The pool's rules against scripted workers: what happens to a document and to the workers
// when a worker crashes, hangs, loses its connection or has converted its share.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "conversion/office/WorkerPool.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace std::chrono_literals;
using quillore::test::native;

namespace {

// What a scripted worker does when it is asked to convert.
enum class Act { Convert, Refuse, Crash, Hang, LoseConnection };

// State shared by every worker one pool starts, all of it guarded by mutex. acts are used in order
// whichever worker asks, so in {Crash, Crash} the second Crash goes to the replacement worker.
// started numbers the factory calls and so gives the process ids 100, 101 and on.
struct Script {
    std::mutex mutex;
    std::vector<Act> acts; // taken in turn by whichever worker is asked; Convert when empty
    std::vector<std::string> log;
    int started = 0;
    // One entry per start, holding the factory's afterCrash flag, in start order.
    std::vector<bool> startsAfterCrash;

    // Removes the front act; an empty list means Convert, so a case with no acts converts in every
    // worker.
    Act next()
    {
        std::lock_guard lock(mutex);
        if (acts.empty())
            return Act::Convert;
        const Act act = acts.front();
        acts.erase(acts.begin());
        return act;
    }
    void note(const std::string& line)
    {
        std::lock_guard lock(mutex);
        log.push_back(line);
    }
};

// Pretends to be an office process. kill only marks it dead and wakes a hung convert, while end
// also logs "end <pid> broken" or "end <pid> gently", so the log shows which workers the pool
// ended and how.
class ScriptedWorker : public PoolWorker {
public:
    ScriptedWorker(Script& script, qint64 pid) : m_script(script), m_pid(pid) {}
    qint64 processId() const override { return m_pid; }
    void kill() override
    {
        std::lock_guard lock(m_mutex);
        m_dead = true;
        m_changed.notify_all();
    }
    bool hasEnded() override
    {
        std::lock_guard lock(m_mutex);
        return m_dead;
    }
    void end(bool broken) override
    {
        m_script.note("end " + std::to_string(m_pid) + (broken ? " broken" : " gently"));
        kill();
    }

    // Each act gives a different exception kind, which the pool has to sort: OfficeError for a
    // refused document, a plain runtime_error after kill for a crash, and WorkerLost for a dropped
    // connection.
    void convert()
    {
        switch (m_script.next()) {
        case Act::Convert:
            m_script.note("converted by " + std::to_string(m_pid));
            return;
        case Act::Refuse:
            throw OfficeError("the document is password-protected");
        case Act::Crash:
            kill();
            throw std::runtime_error("Binary URP bridge disposed during call");
        case Act::LoseConnection:
            throw WorkerLost("the connection to the office was lost");
        case Act::Hang: {
            // Answers nothing until the watchdog kills it.
            std::unique_lock lock(m_mutex);
            // Blocks until the pool's time limit makes it kill this worker, then fails the way a
            // crashed bridge does.
            m_changed.wait(lock, [this] { return m_dead; });
            throw std::runtime_error("Binary URP bridge disposed during call");
        }
        }
    }

private:
    Script& m_script;
    qint64 m_pid;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_dead = false;
};

struct Outcome {
    std::string error; // empty when converted
    std::vector<std::string> log;
    int started = 0;
    std::vector<bool> startsAfterCrash;
};

// Converts the same path documents times through one pool with a 200 ms limit. Only OfficeError is
// caught, and a later error overwrites an earlier one. endIdle runs before the log is copied, so
// every worker still alive adds its "end ... gently" line.
Outcome convertOne(std::vector<Act> acts, int documents = 1, int recycleAfter = 300)
{
    Script script;
    script.acts = std::move(acts);
    // The factory locks script.mutex because it writes started and startsAfterCrash, which the
    // workers and the test also touch.
    WorkerPool pool([&](int, bool afterCrash) {
        std::lock_guard lock(script.mutex);
        script.startsAfterCrash.push_back(afterCrash);
        return std::make_unique<ScriptedWorker>(script, 100 + script.started++);
    });
    pool.setTimeLimit(200ms);
    pool.setRecycleAfter(recycleAfter);
    Outcome outcome;
    for (int i = 0; i < documents; ++i) {
        auto lease = pool.acquire();
        lease->beginDocument(QStringLiteral("/docs/a.doc"));
        try {
            lease->run(QStringLiteral("converting"),
                       [](PoolWorker& worker) { static_cast<ScriptedWorker&>(worker).convert(); });
            // Reached only when run returned normally; in the recycling case, worker 100 is ended
            // gently after its second call here and before 101 converts the third document.
            lease->documentDone();
        } catch (const OfficeError& e) {
            outcome.error = e.what();
        }
    }
    pool.endIdle();
    outcome.log = script.log;
    outcome.started = script.started;
    outcome.startsAfterCrash = script.startsAfterCrash;
    return outcome;
}

} // namespace

TEST(WorkerPool, CrashesHangsLostConnectionsAndRecycling)
{
    using Log = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<Act> acts;
        int documents;
        int recycleAfter;
        std::string error;
        Log log;
        std::vector<bool> startsAfterCrash;
    };
    // With {Crash, Crash}, 100 and 101 both end broken and the document is reported with this
    // text. The pool then starts 102 after the crash, which endIdle ends gently without
    // converting.
    const std::string crashed = "Cannot convert \"/docs/a.doc\": the office program crashed on it.";
    const Case cases[] = {
        {"converts in the first worker",
         {},
         1,
         300,
         "",
         {"converted by 100", "end 100 gently"},
         {false}},
        {"a document the office refuses is reported, the worker stays",
         {Act::Refuse},
         1,
         300,
         "the document is password-protected",
         {"end 100 gently"},
         {false}},
        {"a crash is retried once in a new worker on a new profile",
         {Act::Crash},
         1,
         300,
         "",
         {"end 100 broken", "converted by 101", "end 101 gently"},
         {false, true}},
        {"a lost connection counts as a crash",
         {Act::LoseConnection},
         1,
         300,
         "",
         {"end 100 broken", "converted by 101", "end 101 gently"},
         {false, true}},
        {"a second crash reports the document",
         {Act::Crash, Act::Crash},
         1,
         300,
         crashed,
         {"end 100 broken", "end 101 broken", "end 102 gently"},
         {false, true, true}},
        {"a hang is stopped at the time limit, replaced, and reported",
         {Act::Hang},
         1,
         300,
         "LibreOffice did not finish converting \"/docs/a.doc\" within 200 milliseconds and "
         "was stopped.",
         {"end 100 broken", "end 101 gently"},
         {false, true}},
        {"a worker is recycled after its share of documents",
         {},
         3,
         2,
         "",
         {"converted by 100", "converted by 100", "end 100 gently", "converted by 101",
          "end 101 gently"},
         {false, false}},
    };
    // For the hang case, 100 is killed at 200 ms and logged broken. 101 starts as a crash
    // replacement, but the document is reported instead of retried, so 101 only ends gently.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = convertOne(c.acts, c.documents, c.recycleAfter);
        // The office's texts name documents as this system writes paths.
        EXPECT_EQ(outcome.error, native(QString::fromStdString(c.error)).toStdString());
        EXPECT_EQ(outcome.log, c.log);
        EXPECT_EQ(outcome.startsAfterCrash, c.startsAfterCrash);
    }
}

// Four threads take five leases each from a pool of two. lent counts leases in hand, and inHand
// holds the workers currently leased; a worker found already in the set means two threads hold it
// at once.
TEST(WorkerPool, NeverRunsMoreWorkersThanItsSizeAndSharesNoneAcrossThreads)
{
    Script script;
    std::atomic<int> lent{0}, mostLent{0};
    WorkerPool pool([&](int, bool) {
        std::lock_guard lock(script.mutex);
        return std::make_unique<ScriptedWorker>(script, 100 + script.started++);
    });
    pool.setPoolSize(2);
    std::mutex seenMutex;
    std::set<PoolWorker*> inHand;
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                auto lease = pool.acquire();
                mostLent = std::max(mostLent.load(), ++lent);
                {
                    std::lock_guard lock(seenMutex);
                    if (!inHand.insert(&lease->worker()).second)
                        ++shared;
                }
                // Keeps each lease in hand long enough that threads have to wait on each other for
                // the two workers.
                std::this_thread::sleep_for(2ms);
                {
                    std::lock_guard lock(seenMutex);
                    inHand.erase(&lease->worker());
                }
                // Decremented while the lease is still held, so a thread that acquires this worker
                // next cannot push the count above the real number held.
                --lent;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, 0);
    EXPECT_LE(mostLent, 2);
    // Only two workers were ever started, so the pool reused them rather than starting more for
    // the 20 leases.
    EXPECT_EQ(script.started, 2);
    EXPECT_EQ(pool.processes(), QList<qint64>({100, 101}));
    pool.endIdle();
    // endIdle ended both idle workers, leaving no process ids.
    EXPECT_TRUE(pool.processes().isEmpty());
}
