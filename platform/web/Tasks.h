// Waiting inside a worker of the page. Each worker thread
// (CreateThread) is a fiber that runs on the page's one thread whenever the
// page has nothing else to do, until it waits here or ends; the page's own
// code never waits.
#pragma once

namespace platform {

// Milliseconds on the page's clock (performance.now).
double PageNow();
// True while a worker is running, where WaitInTask may be called.
bool InTask();
// Gives the page back until `deadline` on the page's clock, or until
// WakeTasks, whichever comes first. Returns at once outside a worker.
void WaitInTask(double deadline);
// Gives the page back until its next task: what the browser brings up to
// date between the page's tasks (its copy of the audio clock) is then new.
void WaitForPageTask();
// Every waiting worker runs again soon, to look at what has changed.
void WakeTasks();

}  // namespace platform
