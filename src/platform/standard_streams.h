#pragma once

// The standard streams as the program finds them at start
// (standard_streams_posix.cpp, standard_streams_win.cpp).

// To be called first in main, before anything opens a descriptor. Opens
// each closed standard stream on the null device: otherwise the program's
// own descriptors (sockets, wake-up pipes) would take those numbers and get
// the frames and messages meant for the streams. Makes a write to a
// standard output whose reader has gone fail with an error instead of
// ending the process. False when a closed stream cannot be opened.
bool prepare_standard_streams();
