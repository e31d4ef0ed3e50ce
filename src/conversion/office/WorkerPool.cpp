/*
 * Lends office worker processes to conversions through Lease objects, with m_mutex guarding the
 * set of used slot numbers that caps how many run at once. acquire reuses the most recently
 * returned idle worker, starts one in the lowest free slot, or waits on m_changed; a Lease's
 * destructor hands its worker back through giveBack, which keeps it idle or ends it and frees the
 * slot. A watchdog thread under its own mutex kills any worker whose armed deadline has passed and
 * records it in m_expired, which guarded reads to tell a timeout from a crash. run replaces a dead
 * worker in the same slot and retries, throwing on a timeout or a second crash.
 */
#include "conversion/office/WorkerPool.h"

#include <algorithm>

#include "conversion/office/LibreOfficeShared.h"

namespace quillore {

WorkerPool::WorkerPool(Starter start) : m_start(std::move(start))
{
    m_watchdog = std::thread([this] { watch(); });
}

WorkerPool::~WorkerPool()
{
    // The flag is set under m_watchMutex because watch tests it under that lock, so the notify
    // cannot fall between its test and its wait.
    endIdle();
    {
        std::lock_guard lock(m_watchMutex);
        m_watchEnds = true;
    }
    m_watchChanged.notify_all();
    m_watchdog.join();
}

void WorkerPool::setPoolSize(int workers)
{
    {
        std::lock_guard lock(m_mutex);
        // Zero or a negative count gives 1; the notify lets waiting acquire calls use a larger
        // pool at once.
        m_poolSize = std::max(1, workers);
    }
    m_changed.notify_all();
}

int WorkerPool::poolSize() const
{
    std::lock_guard lock(m_mutex);
    return m_poolSize;
}

void WorkerPool::setTimeLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_mutex);
    m_timeLimit = limit;
}

std::chrono::milliseconds WorkerPool::timeLimit() const
{
    std::lock_guard lock(m_mutex);
    return m_timeLimit;
}

void WorkerPool::setRecycleAfter(int documents)
{
    std::lock_guard lock(m_mutex);
    // Zero gives 1, so giveBack then keeps a worker only while it has written no document.
    m_recycleAfter = std::max(1, documents);
}

std::unique_ptr<WorkerPool::Lease> WorkerPool::acquire()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_idle.empty()) {
            // Its document count travels with it, so recycling counts across leases.
            Idle idle = std::move(m_idle.back());
            m_idle.pop_back();
            return std::unique_ptr<Lease>(
                new Lease(*this, idle.slot, std::move(idle.worker), idle.documents));
        }
        // Lowest unused number, e.g. used {0, 2} gives 1; it is reserved before unlocking so that
        // a concurrent acquire cannot take it during the slow start.
        if (static_cast<int>(m_usedSlots.size()) < m_poolSize) {
            int slot = 0;
            while (m_usedSlots.count(slot))
                ++slot;
            m_usedSlots.insert(slot);
            lock.unlock();
            std::unique_ptr<PoolWorker> worker;
            try {
                worker = startIn(slot, false);
            } catch (...) {
                // A failed start gives the reserved slot back and wakes waiters before the error
                // passes on.
                freeSlot(slot);
                throw;
            }
            return std::unique_ptr<Lease>(new Lease(*this, slot, std::move(worker), 0));
        }
        // Woken by freeSlot, by giveBack keeping a worker, or by setPoolSize; the loop checks
        // again after each wake.
        m_changed.wait(lock);
    }
}

std::unique_ptr<PoolWorker> WorkerPool::startIn(int slot, bool afterCrash)
{
    std::unique_ptr<PoolWorker> worker = m_start(slot, afterCrash);
    std::lock_guard lock(m_mutex);
    m_live.insert(worker.get());
    return worker;
}

QList<qint64> WorkerPool::processes() const
{
    std::lock_guard lock(m_mutex);
    QList<qint64> pids;
    for (PoolWorker* worker : m_live)
        pids << worker->processId();
    // Sorted so that the order does not follow the set's pointer order.
    std::sort(pids.begin(), pids.end());
    return pids;
}

void WorkerPool::freeSlot(int slot)
{
    {
        std::lock_guard lock(m_mutex);
        m_usedSlots.erase(slot);
    }
    m_changed.notify_all();
}

void WorkerPool::giveBack(int slot, std::unique_ptr<PoolWorker> worker, int documents, bool broken)
{
    if (!worker) {
        freeSlot(slot);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // With recycleAfter 300, a worker at 299 documents is kept and one at 300 is ended; the
        // slot test counts this worker's own slot, so after the size drops from 4 to 2 with 4
        // slots in use, returned workers are ended until the count fits.
        const bool keep = !broken && documents < m_recycleAfter &&
                          static_cast<int>(m_usedSlots.size()) <= m_poolSize;
        if (keep) {
            m_idle.push_back({slot, std::move(worker), documents});
        } else {
            m_live.erase(worker.get());
        }
    }
    // A kept worker was moved into m_idle and leaves this pointer empty; ending runs outside the
    // lock because end waits for the process.
    if (worker) {
        worker->end(broken || worker->hasEnded());
        worker.reset();
        freeSlot(slot);
    } else {
        // A kept worker keeps its slot; waiters are woken to take it.
        m_changed.notify_all();
    }
}

void WorkerPool::endIdle()
{
    std::vector<Idle> idle;
    {
        std::lock_guard lock(m_mutex);
        // All idle workers are taken under the lock, then ended outside it.
        idle.swap(m_idle);
        for (Idle& each : idle)
            m_live.erase(each.worker.get());
    }
    for (Idle& each : idle) {
        each.worker->end(each.worker->hasEnded());
        each.worker.reset();
        freeSlot(each.slot);
    }
}

// --- the watchdog ---

void WorkerPool::watch()
{
    std::unique_lock lock(m_watchMutex);
    while (!m_watchEnds) {
        const auto now = std::chrono::steady_clock::now();
        // With no deadline the watchdog sleeps at most an hour; arm notifies when a new deadline
        // comes.
        auto next = now + std::chrono::hours(1);
        for (auto& [worker, deadline] : m_deadlines) {
            if (deadline <= now) {
                // The deadline stays until disarm, so the insert result makes the kill happen once
                // per expiry.
                if (m_expired.insert(worker).second)
                    worker->kill();
            } else {
                next = std::min(next, deadline);
            }
        }
        m_watchChanged.wait_until(lock, next);
    }
}

void WorkerPool::arm(PoolWorker* worker)
{
    // Read before taking m_watchMutex, so the two mutexes are never held together.
    const auto limit = timeLimit();
    {
        std::lock_guard lock(m_watchMutex);
        // Clears a mark left from an earlier call so it is not taken for this one's timeout.
        m_expired.erase(worker);
        m_deadlines[worker] = std::chrono::steady_clock::now() + limit;
    }
    m_watchChanged.notify_all();
}

void WorkerPool::disarm(PoolWorker* worker)
{
    std::lock_guard lock(m_watchMutex);
    m_deadlines.erase(worker);
}

bool WorkerPool::expired(PoolWorker* worker)
{
    std::lock_guard lock(m_watchMutex);
    // Erasing consumes the mark: a second query returns false.
    return m_expired.erase(worker) > 0;
}

// --- a lent worker ---

WorkerPool::Lease::Lease(WorkerPool& pool, int slot, std::unique_ptr<PoolWorker> worker,
                         int documents)
    : m_pool(pool), m_slot(slot), m_worker(std::move(worker)), m_documents(documents)
{
}

WorkerPool::Lease::~Lease()
{
    // An empty worker, left by a replacement that failed to start, only frees the slot.
    m_pool.giveBack(m_slot, std::move(m_worker), m_documents, m_broken);
}

void WorkerPool::Lease::beginDocument(const QString& document)
{
    m_document = document;
    m_crashes = 0;
    m_replaced = false;
}

WorkerPool::Lease::Outcome WorkerPool::Lease::guarded(const std::function<void(PoolWorker&)>& call,
                                                      std::exception_ptr* error)
{
    PoolWorker* worker = m_worker.get();
    m_pool.arm(worker);
    Outcome outcome = Outcome::Done;
    try {
        // A kill landing after the call returns but before disarm still reads as a timeout.
        call(*worker);
    } catch (const WorkerLost&) {
        outcome = Outcome::Died;
    } catch (...) {
        outcome = Outcome::Failed;
        *error = std::current_exception();
    }
    m_pool.disarm(worker);
    if (m_pool.expired(worker))
        return Outcome::TimedOut;
    // A call that failed because the worker went is the worker's failure, not the
    // document's, whatever the exception said.
    if (outcome != Outcome::Done && worker->hasEnded())
        return Outcome::Died;
    return outcome;
}

// The worker in hand is dead or stopped: it goes, and its slot starts a new one (on a new
// profile, since the old one may be half written).
void WorkerPool::Lease::replace()
{
    m_broken = false;
    m_documents = 0;
    {
        std::lock_guard lock(m_pool.m_mutex);
        m_pool.m_live.erase(m_worker.get());
    }
    std::unique_ptr<PoolWorker> old = std::move(m_worker);
    old->end(true);
    old.reset();
    // If this start throws, m_worker stays empty and m_replaced unset; run starts a worker again
    // next time.
    m_worker = m_pool.startIn(m_slot, true);
    m_replaced = true;
}

void WorkerPool::Lease::run(const QString& doing, const std::function<void(PoolWorker&)>& call)
{
    if (!m_worker)
        m_worker = m_pool.startIn(m_slot, true);
    for (;;) {
        std::exception_ptr error;
        const Outcome outcome = guarded(call, &error);
        switch (outcome) {
        case Outcome::Done:
            return;
        case Outcome::Failed:
            std::rethrow_exception(error);
        case Outcome::TimedOut:
        case Outcome::Died:
            break;
        }
        QString report;
        // First death: m_crashes becomes 1, no report, the worker is replaced and the call
        // retried; second death: report set, replaced, WorkerCrashed thrown; a timeout always
        // throws after replacing.
        if (outcome == Outcome::TimedOut)
            report = officeText::stopped(doing, m_document, m_pool.timeLimit());
        else if (++m_crashes >= 2)
            report = officeText::crashedOn(m_document);
        try {
            replace();
        } catch (const OfficeError&) {
            if (outcome == Outcome::TimedOut)
                throw WorkerTimedOut(report.toStdString());
            if (!report.isEmpty())
                throw WorkerCrashed(report.toStdString());
            throw;
        }
        if (outcome == Outcome::TimedOut)
            throw WorkerTimedOut(report.toStdString());
        if (!report.isEmpty())
            throw WorkerCrashed(report.toStdString());
        // And round again: the call starts from scratch in the new worker.
    }
}

void WorkerPool::Lease::runQuietly(const std::function<void(PoolWorker&)>& call)
{
    if (!m_worker)
        return;
    std::exception_ptr ignored;
    const Outcome outcome = guarded(call, &ignored);
    // A broken lease makes giveBack end the worker by force instead of keeping it.
    if (outcome == Outcome::TimedOut || outcome == Outcome::Died)
        m_broken = true;
}

} // namespace quillore
