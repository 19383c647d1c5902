#pragma once

// What a stop signal does: reports it ("Caught signal N, exiting
// gracefully...") through the output sink and asks every loop to stop. The
// name is the stop signal's handler's; it runs on the interrupt delivery's
// thread (platform/interrupt.h), in ordinary thread context, never inside an
// asynchronous signal handler, so it may take locks and post a message.
void signalHandler(int sig);
