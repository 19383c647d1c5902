#pragma once

// Reading what the Discord client sends: READY, ERROR replies, the replies
// that accept a SET_ACTIVITY and the reason in a CLOSE frame. Payloads have passed the frame decoder (valid JSON), but
// their shape is the server's: missing or mistyped members never fail, they
// read as empty.

#include <string>
#include <string_view>

namespace discord_ipc {

struct UserInfo {
    std::string userId;
    std::string username;
    std::string discriminator;
    std::string avatar; // empty for none
};

struct ServerMessage {
    enum class Kind { Ready, Error, ActivityAccepted, Other };
    Kind kind = Kind::Other;
    UserInfo user;       // Ready
    int code = 0;        // Error
    std::string message; // Error
    std::string nonce;   // Error, ActivityAccepted: the request's, as echoed; empty when there is none
};

// A FRAME payload: a READY dispatch, an ERROR reply, a SET_ACTIVITY reply
// without an error, or anything else.
ServerMessage read_server_frame(std::string_view payload);

struct CloseReason {
    int code = 0;
    std::string message;
};

// A CLOSE payload {"code":<int>,"message":<string>}.
CloseReason read_close(std::string_view payload);

} // namespace discord_ipc
