#pragma once

// A pool of office processes and the rules that keep it healthy, whatever the processes speak:
// - every call into a worker runs against a time limit; a watchdog kills a worker past it, the
//   worker is replaced and the document reported;
// - a worker that dies (or whose connection is lost) under a call is replaced and the call
//   made once more; a second death for the same document is reported;
// - workers are recycled after a number of documents, so that an office's memory growth is
//   capped, and the pool never runs more workers than its size.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QList>
#include <QString>

#include "conversion/OfficeAutomation.h"

namespace quillore {

// One office process as the pool sees it.
class PoolWorker {
public:
    virtual ~PoolWorker() = default;
    virtual qint64 processId() const = 0;
    // Ends the process at once; called by the watchdog, from its own thread.
    virtual void kill() = 0;
    // True once the process has gone.
    virtual bool hasEnded() = 0;
    // Ends the worker: gently when it is healthy (so that its profile is written whole),
    // by force when `broken`; returns once the process has gone.
    virtual void end(bool broken) = 0;
};

// Thrown by a call whose worker went away under it (its connection dropped).
class WorkerLost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document the workers gave up on: it was past the time limit, or it took two workers down.
class WorkerTimedOut : public OfficeError {
public:
    using OfficeError::OfficeError;
};
class WorkerCrashed : public OfficeError {
public:
    using OfficeError::OfficeError;
};

class WorkerPool {
public:
    static constexpr std::chrono::milliseconds DefaultTimeLimit = std::chrono::minutes(5);
    static constexpr int DefaultRecycleAfter = 300;

    // Starts the worker of a slot; `afterCrash` when its previous worker died or was killed.
    // Throws OfficeError when it cannot.
    using Starter = std::function<std::unique_ptr<PoolWorker>(int slot, bool afterCrash)>;

    explicit WorkerPool(Starter start);
    ~WorkerPool(); // ends every idle worker
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void setPoolSize(int workers);
    int poolSize() const;
    void setTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds timeLimit() const;
    void setRecycleAfter(int documents);

    // A worker lent to one conversion; given back when destroyed.
    class Lease {
    public:
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        PoolWorker& worker() { return *m_worker; }
        int slot() const { return m_slot; }
        // A new document: its count of crashed workers starts again.
        void beginDocument(const QString& document);
        // Runs the call in the worker against the time limit (see above). `doing` names the
        // step in the texts ("loading", "converting"). A failure of the document itself
        // (OfficeError) passes unchanged and the worker stays.
        void run(const QString& doing, const std::function<void(PoolWorker&)>& call);
        // Runs a call that is no step of the document's (closing it): a worker that fails
        // under it is only marked broken, so that it is not lent again.
        void runQuietly(const std::function<void(PoolWorker&)>& call);
        // The document was written: it counts towards the worker's recycling.
        void documentDone() { ++m_documents; }
        // Whether the worker in hand was started after the document's first try.
        bool replacedSinceBegin() const { return m_replaced; }

    private:
        friend class WorkerPool;
        Lease(WorkerPool& pool, int slot, std::unique_ptr<PoolWorker> worker, int documents);
        enum class Outcome { Done, Failed, TimedOut, Died };
        Outcome guarded(const std::function<void(PoolWorker&)>& call, std::exception_ptr* error);
        void replace();

        WorkerPool& m_pool;
        int m_slot;
        std::unique_ptr<PoolWorker> m_worker;
        int m_documents;
        bool m_broken = false;
        int m_crashes = 0;
        bool m_replaced = false;
        QString m_document;
    };

    // Lends an idle worker, starts one when fewer than the pool size run, or waits for one.
    // Safe to call from several threads at once.
    std::unique_ptr<Lease> acquire();
    // The process ids of the workers running now.
    QList<qint64> processes() const;
    // Ends the idle workers now (they start again on demand).
    void endIdle();

private:
    struct Idle {
        int slot;
        std::unique_ptr<PoolWorker> worker;
        int documents;
    };
    void giveBack(int slot, std::unique_ptr<PoolWorker> worker, int documents, bool broken);
    void freeSlot(int slot);
    std::unique_ptr<PoolWorker> startIn(int slot, bool afterCrash);
    void arm(PoolWorker* worker);
    void disarm(PoolWorker* worker);
    bool expired(PoolWorker* worker);
    void watch();

    Starter m_start;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_poolSize = 1;
    int m_recycleAfter = DefaultRecycleAfter;
    std::chrono::milliseconds m_timeLimit = DefaultTimeLimit;
    std::vector<Idle> m_idle;
    std::set<int> m_usedSlots;
    std::set<PoolWorker*> m_live; // idle and lent, for the process list

    std::mutex m_watchMutex;
    std::condition_variable m_watchChanged;
    std::map<PoolWorker*, std::chrono::steady_clock::time_point> m_deadlines;
    std::set<PoolWorker*> m_expired;
    bool m_watchEnds = false;
    std::thread m_watchdog;
};

} // namespace quillore
