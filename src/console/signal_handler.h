#pragma once

// Reports the stop signal `sig` on standard error ("Caught signal N, exiting
// gracefully...") with write-level means and asks every loop to stop. Called
// by the platform's interrupt delivery (platform/interrupt.h) in ordinary
// thread context, never inside an asynchronous signal handler.
void signalHandler(int sig);
