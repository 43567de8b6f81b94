#pragma once

// While one lives, SIGINT and SIGTERM do not end the process at once: they ask the work in
// progress to stop, so it can clean up first. A signal ignored when it was made stays ignored, as
// under nohup or in a shell's background job.
class SignalStop
{
public:
    SignalStop();
    ~SignalStop();

    SignalStop (const SignalStop&) = delete;
    SignalStop& operator= (const SignalStop&) = delete;

    static bool requested();

    // Ends the process by the signal that asked to stop, as if it had not been caught, so the
    // parent sees the usual status for it. Windows has none: there it returns the status to exit
    // with, 128 + the signal, as a POSIX shell shows it.
    [[nodiscard]] static int endProcessBySignal();
};
