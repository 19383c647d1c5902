#include "platform/socket_layer.h"

#include <winsock2.h>

bool init_socket_layer()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
