#include "platform/socket_layer.h"

// POSIX sockets need no start-up.
bool init_socket_layer()
{
    return true;
}
