/*
 * Turns a lock holder into a two-line record and back, and words the notice that names it. The
 * reader is strict about the form, so partial text yields no holder and the notice keeps just its
 * general part.
 */
#include "core/instance_record.h"

#include "core/terminal_text.h"

namespace {

// A name longer than this is not one of ours.
constexpr std::size_t kMaxProgramBytes = 64;

} // namespace

std::string instance_record(const InstanceHolder& holder)
{
    return holder.program + "\n" + std::to_string(holder.pid) + "\n";
}

std::optional<InstanceHolder> read_instance_record(const std::string& text)
{
    const std::size_t first = text.find('\n');
    if (first == std::string::npos || first == 0 || first > kMaxProgramBytes)
        return std::nullopt;
    const std::size_t second = text.find('\n', first + 1);
    // The second newline must be the last byte, which refuses a record cut short, and a distance
    // of at most 11 leaves room for 1 to 10 digits.
    if (second == std::string::npos || second != text.size() - 1 || second == first + 1 || second - first > 11)
        return std::nullopt;
    InstanceHolder holder;
    holder.program = text.substr(0, first);
    for (std::size_t i = first + 1; i < second; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        holder.pid = holder.pid * 10 + static_cast<unsigned long>(text[i] - '0');
    }
    if (holder.pid == 0)
        return std::nullopt;
    return holder;
}

std::string already_running_text(const std::optional<InstanceHolder>& holder)
{
    std::string text = "Orvantel is already running";
    if (holder)
        text += ": " + terminal_safe(holder->program) + ", process " + std::to_string(holder->pid);
    return text;
}
