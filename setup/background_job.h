// One piece of blocking set-up work (a probe, detect, the check) on a thread of its own, so
// that a window's GUI thread only starts it, asks whether it is done, and takes the result.
//
// Threading: Start, Ready, Take and Cancel belong to the thread that owns the job; the work
// runs on the job's thread and sees the cancel flag.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace setup {

template <typename Result>
class BackgroundJob {
 public:
  using Work = std::function<Result(const std::atomic<bool>& cancel)>;

  BackgroundJob() = default;
  ~BackgroundJob() { Cancel(); }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs `work` on the job's thread; `done`, when given, runs there too once the result is in
  // (a window queues an event from it). A job still running is cancelled first.
  void Start(Work work, std::function<void()> done = {}) {
    Cancel();
    cancel_ = false;
    ready_ = false;
    thread_ = std::thread([this, work = std::move(work), done = std::move(done)] {
      result_ = work(cancel_);
      ready_ = true;
      if (done) done();
    });
  }
  bool Running() const { return thread_.joinable() && !ready_; }
  // True once the work has ended and its result can be taken; never waits.
  bool Ready() const { return thread_.joinable() && ready_; }
  // The result of the ended work (waits for it when it has not ended).
  Result Take() {
    if (thread_.joinable()) thread_.join();
    ready_ = false;
    return std::move(result_);
  }
  // Asks the work to end, and waits until it has: the work checks the flag at least every
  // few tens of milliseconds, a probe within one wait on its device.
  void Cancel() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
    ready_ = false;
  }

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> ready_{false};
  Result result_{};
};

}  // namespace setup
