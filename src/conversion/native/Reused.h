#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quillore::native {

// Objects that cost more to make than to use once (buffers, an inflater, a parser), lent out
// one at a time and taken back for the next use, on whatever thread. Not thread_local: with
// MinGW's threads the destructor of a thread_local object can run after the thread's own
// storage is gone, and the program then crashes as the thread ends.
template <class T> class Reused {
public:
    Reused() : m_object(take()) {}
    ~Reused()
    {
        Pool& p = pool();
        const std::lock_guard<std::mutex> lock(p.mutex);
        p.spare.push_back(std::move(m_object));
    }
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;

    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object.get(); }

private:
    struct Pool {
        std::mutex mutex;
        std::vector<std::unique_ptr<T>> spare;
    };
    static Pool& pool()
    {
        static Pool p;
        return p;
    }
    static std::unique_ptr<T> take()
    {
        Pool& p = pool();
        {
            const std::lock_guard<std::mutex> lock(p.mutex);
            if (!p.spare.empty()) {
                std::unique_ptr<T> object = std::move(p.spare.back());
                p.spare.pop_back();
                return object;
            }
        }
        return std::make_unique<T>();
    }

    std::unique_ptr<T> m_object;
};

} // namespace quillore::native
