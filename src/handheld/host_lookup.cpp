#include "handheld/host_lookup.h"

#include <system_error>
#include <thread>

void LookupGate::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    io_ = nullptr;
}

void LookupGate::deliver(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (io_)
        asio::post(*io_, std::move(handler));
}

void look_up(const std::shared_ptr<LookupGate>& gate, const std::string& host, int port, LookupHandler handler)
{
    asio::error_code notNumeric;
    const asio::ip::address address = asio::ip::make_address(host, notNumeric);
    if (!notNumeric) {
        handler(asio::error_code(), Endpoints{asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port))});
        return;
    }
    try {
        std::thread([gate, host, port, handler] {
            asio::io_context local;
            asio::ip::tcp::resolver resolver(local);
            asio::error_code error;
            const auto results =
                resolver.resolve(host, std::to_string(port), asio::ip::resolver_base::numeric_service, error);
            Endpoints endpoints;
            for (const auto& entry : results)
                endpoints.push_back(entry.endpoint());
            gate->deliver([handler, error, endpoints] { handler(error, endpoints); });
        }).detach();
    } catch (const std::system_error& noThread) {
        gate->deliver([handler, error = noThread.code()] { handler(error, Endpoints{}); });
    }
}
