// One background thread with a queue of work, made at the first work given.
// Its state is never destroyed: the thread may still be running when the
// program ends, and must not find its queue gone under it.
#include "platform/background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace lorvex::background {
namespace {

struct Job {
  std::function<void()> work;
  std::function<void()> then;
};

struct Queue {
  std::mutex lock;
  std::condition_variable work_given;
  std::deque<Job> waiting;  // given, not yet started
  std::deque<Job> ended;    // worked, their `then` not yet run
  std::size_t pending = 0;  // given, their `then` not yet run
  bool thread_started = false;
};

Queue& TheQueue() {
  static Queue* const queue = new Queue;
  return *queue;
}

void Work(Queue& queue) {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> held(queue.lock);
      queue.work_given.wait(held, [&] { return !queue.waiting.empty(); });
      job = std::move(queue.waiting.front());
      queue.waiting.pop_front();
    }
    job.work();
    job.work = nullptr;  // what it captured goes now, not at the `then`
    std::lock_guard<std::mutex> held(queue.lock);
    queue.ended.push_back(std::move(job));
  }
}

}  // namespace

void Start(std::function<void()> work, std::function<void()> then) {
  Queue& queue = TheQueue();
  std::lock_guard<std::mutex> held(queue.lock);
  queue.waiting.push_back(Job{std::move(work), std::move(then)});
  ++queue.pending;
  if (!queue.thread_started) {
    try {
      std::thread(Work, std::ref(queue)).detach();
      queue.thread_started = true;
    } catch (const std::system_error&) {
      // No thread to be had: the work is done in the tick after all.
      Job job = std::move(queue.waiting.back());
      queue.waiting.pop_back();
      job.work();
      job.work = nullptr;
      queue.ended.push_back(std::move(job));
      return;
    }
  }
  queue.work_given.notify_one();
}

void Finish() {
  Queue& queue = TheQueue();
  for (;;) {
    Job job;
    {
      std::lock_guard<std::mutex> held(queue.lock);
      if (queue.ended.empty()) return;
      job = std::move(queue.ended.front());
      queue.ended.pop_front();
    }
    // Counted as done before it runs: a `then` may give new work.
    {
      std::lock_guard<std::mutex> held(queue.lock);
      --queue.pending;
    }
    job.then();
  }
}

bool Pending() {
  Queue& queue = TheQueue();
  std::lock_guard<std::mutex> held(queue.lock);
  return queue.pending > 0;
}

}  // namespace lorvex::background
