#pragma once

// Reports the stop signal `sig` ("Caught signal N, exiting gracefully...")
// through the output sink and asks every loop to stop. Called by the
// platform's interrupt delivery (platform/interrupt.h) in ordinary thread
// context, never inside an asynchronous signal handler.
void signalHandler(int sig);
