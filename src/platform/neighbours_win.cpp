#include "platform/neighbours.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

std::vector<Neighbour> read_neighbours()
{
    std::vector<Neighbour> neighbours;
    MIB_IPNET_TABLE2* table = nullptr;
    if (GetIpNetTable2(AF_INET, &table) != NO_ERROR || !table)
        return neighbours;
    static const char digits[] = "0123456789abcdef";
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2& row = table->Table[i];
        if (row.PhysicalAddressLength != 6 || row.State == NlnsUnreachable || row.State == NlnsIncomplete)
            continue;
        std::string hardware;
        bool allZero = true;
        for (ULONG b = 0; b < 6; ++b) {
            if (b > 0)
                hardware += ':';
            hardware += digits[row.PhysicalAddress[b] >> 4];
            hardware += digits[row.PhysicalAddress[b] & 0xF];
            allZero = allZero && row.PhysicalAddress[b] == 0;
        }
        if (allZero)
            continue;
        neighbours.push_back(Neighbour{ntohl(row.Address.Ipv4.sin_addr.s_addr), hardware});
    }
    FreeMibTable(table);
    return neighbours;
}
