#include "engine/installation_lock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace lexsetup {
namespace {

// Another installer: a thread that takes the lock and keeps it until told
// to let go, or to end holding it as a killed process does. A mutex belongs
// to the thread that took it.
class OtherInstaller {
public:
    OtherInstaller() {
        m_thread = std::thread([this] {
            // A killed installer lets go of nothing: the lock of one that
            // dies is never released nor destroyed.
            auto* lock = new InstallationLock;
            m_took.set_value(lock->TryAcquire());
            if (m_end.get_future().get()) delete lock;
        });
    }
    ~OtherInstaller() {
        if (m_thread.joinable()) Finish(true);
    }
    bool Took() { return m_took.get_future().get(); }
    void Finish(bool release) {
        m_end.set_value(release);
        m_thread.join();
    }

private:
    std::promise<bool> m_took;
    std::promise<bool> m_end;
    std::thread m_thread;
};

TEST(InstallationLock, OneHolderAtATime) {
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released" : "holder died");
        OtherInstaller other;
        ASSERT_TRUE(other.Took());
        InstallationLock lock;
        EXPECT_FALSE(lock.TryAcquire());
        EXPECT_FALSE(lock.TryAcquire());
        other.Finish(released);
        EXPECT_TRUE(lock.TryAcquire());
        EXPECT_TRUE(lock.TryAcquire());  // held already
        lock.Release();
        OtherInstaller next;
        EXPECT_TRUE(next.Took());
    }
}

}  // namespace
}  // namespace lexsetup
