// Fault "x-error": the game's X error handler is never put in place, so it
// lets nothing pass: any X error, even an answer about a window that had
// already gone, ends the program through Xlib's own handler.
extern "C" {
void __real__ZN8platform23TolerateVanishedWindowsEv();
void __wrap__ZN8platform23TolerateVanishedWindowsEv();
}

// Keeps the real function referenced, so that a build whose name for it
// has changed fails to link instead of running without the fault.
[[gnu::used]] static const auto kReal = &__real__ZN8platform23TolerateVanishedWindowsEv;

void __wrap__ZN8platform23TolerateVanishedWindowsEv() {}
