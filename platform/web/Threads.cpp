// Worker threads of the page, as fibers (Asyncify):
// each has a stack of its own and runs between the page's other work,
// until it waits (WaitInTask) or ends. The fibers are run by
// ZentrovikRunTasks, which the page calls from a timer when one is due, so
// that the frames a fiber leaves and comes back to are only its own and
// the scheduler's.
#include <emscripten.h>
#include <emscripten/fiber.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Threads.h"
#include "platform/web/Tasks.h"

namespace platform {
namespace {

// A phrase's worker needs a few hundred bytes of C stack; the room to keep
// its frames in while it waits is smaller still.
constexpr std::size_t kTaskStackBytes = 64 * 1024;
constexpr std::size_t kTaskFramesBytes = 8 * 1024;
constexpr std::size_t kSchedulerFramesBytes = 4 * 1024;

constexpr double kNever = std::numeric_limits<double>::infinity();

// Room for a stack, aligned as the stack pointer must be.
template <std::size_t Bytes>
struct alignas(16) StackRoom {
  std::byte bytes[Bytes];
};

struct Task {
  emscripten_fiber_t fiber;
  TThreadProcedure procedure = nullptr;
  void* parameter = nullptr;
  double wakeAt = 0;  // due now
  bool finished = false;
  std::unique_ptr<StackRoom<kTaskStackBytes>> stack =
      std::make_unique<StackRoom<kTaskStackBytes>>();
  std::unique_ptr<StackRoom<kTaskFramesBytes>> frames =
      std::make_unique<StackRoom<kTaskFramesBytes>>();
};

struct Scheduler {
  emscripten_fiber_t fiber;
  StackRoom<kSchedulerFramesBytes> frames;
  std::vector<std::unique_ptr<Task>> tasks;
  Task* running = nullptr;
  bool inRun = false;        // in ZentrovikRunTasks
  bool nextTask = false;     // a worker waits for the page's next task
  double armedFor = kNever;  // the page's timer is set for then
};

// Never destroyed: a fiber may be waiting while the page ends.
Scheduler& TheScheduler() {
  static Scheduler* scheduler = new Scheduler;
  return *scheduler;
}

// How ArmTaskTimer calls.
enum TArmed { kByTimer = 0, kAtOnce = 1, kNextTask = 2 };

// Calls ZentrovikRunTasks once `delay` milliseconds have passed, in place
// of any earlier call still to come. kAtOnce: as soon as the page's code
// now running returns to the browser, before anything else the page has to
// do (a microtask), so that a phrase a tap has begun speaks without waiting
// for a timer's turn. kNextTask: in a task of its own, after the browser's
// own updates between tasks (a message to the page: in Firefox a timer set
// from a timer's task may run in that same task).
EM_JS(void, ArmTaskTimer, (double delay, int how), {
  if (Module['zentrovikTaskTimer'] > 0) clearTimeout(Module['zentrovikTaskTimer']);
  Module['zentrovikTaskTimer'] = 0;
  var run = function() {
    Module['zentrovikTaskTimer'] = 0;
    Module['_ZentrovikRunTasks']();
  };
  if (how == 1) {
    var armed = Module['zentrovikTaskTimer'] = -1;
    queueMicrotask(function() {
      if (Module['zentrovikTaskTimer'] == armed) run();
    });
  } else if (how == 2) {
    var next = Module['zentrovikTaskTimer'] = -2;
    var channel =
        Module['zentrovikNextTask'] || (Module['zentrovikNextTask'] = new MessageChannel());
    channel.port1.onmessage = function() {
      if (Module['zentrovikTaskTimer'] == next) run();
    };
    channel.port2.postMessage(0);
  } else {
    Module['zentrovikTaskTimer'] = setTimeout(run, Math.max(0, delay));
  }
});

// Sets the page's timer for the earliest waiting worker, unless it is set
// for that already.
void Arm(Scheduler& scheduler) {
  double earliest = kNever;
  for (const auto& task : scheduler.tasks) earliest = std::min(earliest, task->wakeAt);
  if (earliest == scheduler.armedFor) return;
  scheduler.armedFor = earliest;
  if (earliest == kNever) return;
  const double delay = earliest - PageNow();
  // A worker due now that the page's own work has made due (a tap) runs at
  // once; one that is due again after its turn waits for the timer, so that
  // the page has its turn too, or for the next task where it asked for that.
  TArmed how = delay <= 0 && !scheduler.inRun ? kAtOnce : kByTimer;
  if (delay <= 0 && scheduler.nextTask) how = kNextTask;
  scheduler.nextTask = false;
  ArmTaskTimer(delay, how);
}

void TaskEntry(void* argument) {
  auto& task = *static_cast<Task*>(argument);
  task.procedure(task.parameter);
  task.finished = true;
  // A fiber never returns: the scheduler drops it and its stack.
  emscripten_fiber_swap(&task.fiber, &TheScheduler().fiber);
}

}  // namespace

double PageNow() {
  return emscripten_get_now();
}

bool InTask() {
  return TheScheduler().running != nullptr;
}

void WaitInTask(double deadline) {
  Scheduler& scheduler = TheScheduler();
  Task* task = scheduler.running;
  if (task == nullptr) return;
  task->wakeAt = deadline;
  emscripten_fiber_swap(&task->fiber, &scheduler.fiber);
}

void WaitForPageTask() {
  Scheduler& scheduler = TheScheduler();
  Task* task = scheduler.running;
  if (task == nullptr) return;
  task->wakeAt = PageNow();
  scheduler.nextTask = true;
  emscripten_fiber_swap(&task->fiber, &scheduler.fiber);
}

void WakeTasks() {
  Scheduler& scheduler = TheScheduler();
  for (const auto& task : scheduler.tasks) task->wakeAt = 0;
  Arm(scheduler);
}

bool CreateThread(TThreadProcedure procedure, void* parameter) {
  Scheduler& scheduler = TheScheduler();
  auto task = std::make_unique<Task>();
  task->procedure = procedure;
  task->parameter = parameter;
  emscripten_fiber_init(&task->fiber, TaskEntry, task.get(), task->stack->bytes, kTaskStackBytes,
                        task->frames->bytes, kTaskFramesBytes);
  scheduler.tasks.push_back(std::move(task));
  Arm(scheduler);
  return true;
}

}  // namespace platform

// Runs each worker that is due once, until it waits or ends, then sets the
// page's timer for the next one: a worker that only lets others have a
// turn lets the page have one too.
extern "C" EMSCRIPTEN_KEEPALIVE void ZentrovikRunTasks() {
  using platform::Scheduler;
  using platform::Task;
  Scheduler& scheduler = platform::TheScheduler();
  scheduler.armedFor = platform::kNever;
  if (scheduler.running != nullptr) return;
  scheduler.inRun = true;
  emscripten_fiber_init_from_current_context(&scheduler.fiber, scheduler.frames.bytes,
                                             platform::kSchedulerFramesBytes);
  const double now = platform::PageNow();
  std::vector<std::unique_ptr<Task>> due;
  std::erase_if(scheduler.tasks, [&](std::unique_ptr<Task>& task) {
    if (task->wakeAt > now) return false;
    due.push_back(std::move(task));
    return true;
  });
  for (std::unique_ptr<Task>& task : due) {
    scheduler.running = task.get();
    task->wakeAt = platform::kNever;
    emscripten_fiber_swap(&scheduler.fiber, &task->fiber);
    scheduler.running = nullptr;
    if (!task->finished) scheduler.tasks.push_back(std::move(task));
  }
  platform::Arm(scheduler);
  scheduler.inRun = false;
}
