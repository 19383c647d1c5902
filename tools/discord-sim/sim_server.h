#pragma once

// The stand-in Discord: a server speaking the Discord client's side of the
// IPC on a SimEndpoint, single-threaded around one wait loop. Any number of
// clients may connect; each is handled on its own.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "event_log.h"
#include "sim_endpoint.h"
#include "sim_frames.h"
#include "sim_options.h"

class SimServer {
public:
    SimServer(const SimOptions& options, EventLog& log, SimEndpoint& endpoint);
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Listens on the endpoint; on failure prints why to standard error and
    // returns false.
    bool listen();

    // Serves until the endpoint reports a stop request.
    void run();

private:
    struct Client {
        int id; // the endpoint's connection
        sim::FrameReader reader;
        bool handshaken = false;
        bool showing = false;          // an activity is shown for this client
        bool answeredActivity = false;
        std::string pingPayload;       // of the PING sent, for the PONG check
        std::chrono::steady_clock::time_point partialSince;
        bool partial = false;
        bool flooding = false;         // --flood-pings: PINGs sent, nothing read
        bool stalled = false;          // the client stopped taking the PINGs
        std::size_t floodPings = 0;    // PINGs it took
        // --reply-delay: the answers still to send, oldest first.
        struct DueReply {
            std::chrono::steady_clock::time_point due;
            std::string nonce; // as JSON
            std::string payload;
        };
        std::vector<DueReply> dueReplies;
    };

    void accept_client(int id);
    // Reads from client `id`; false when it is to be dropped.
    bool serve(int id, Client& client);
    bool handle_frame(int id, Client& client, const sim::Frame& frame);
    bool handle_handshake(int id, Client& client, const sim::Frame& frame);
    bool handle_command(int id, Client& client, const std::string& payload);
    bool after_ready(int id, Client& client);
    // Sends the answer to a SET_ACTIVITY and what the faults add after it;
    // false when the client is to be dropped.
    bool reply(int id, Client& client, const std::string& nonce, const std::string& payload);
    // Sends the delayed answers that are due; false as for reply().
    bool send_due_replies(int id, Client& client);
    // Sends a flooded client its next PINGs; false when it has gone.
    bool flood(int id, Client& client);
    std::string ready_payload() const;
    bool send(Client& client, sim::Opcode opcode, const std::string& payload);
    bool send_raw(Client& client, const std::string& bytes);
    // Sends CLOSE with `code`, logs and prints it, and returns false (drop
    // the client).
    bool close_with(int id, Client& client, int code, const std::string& message);
    // The same with an empty CLOSE, which Discord may send too.
    bool close_empty(int id, Client& client);
    void drop(int id, Client& client);

    const SimOptions& options_;
    EventLog& log_;
    SimEndpoint& endpoint_;
    std::map<int, Client> clients_;
};
