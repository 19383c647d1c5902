#pragma once

// Prepares the platform's socket layer before the first TCP client exists:
// Windows Sockets 2.2 on Windows, nothing elsewhere. Returns false when the
// layer cannot be initialised.
bool init_socket_layer();
