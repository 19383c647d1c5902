#include "core/socket_layer.h"

#ifdef _WIN32
#include <winsock2.h>
#endif

bool init_socket_layer()
{
#ifdef _WIN32
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
#else
    return true;
#endif
}
