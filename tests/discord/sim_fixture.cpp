#include "sim_fixture.h"

#include <csignal>
#include <sstream>
#include <thread>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace discordtest {

using namespace std::chrono_literals;

Sim::Sim(const std::string& socketPath, const std::string& logPath, const std::vector<std::string>& extraArgs)
    : logPath_(logPath)
{
    testsupport::ProcessOptions options;
    options.argv = {testsupport::bin_path("orvantel-discord-sim"), "--socket", socketPath, "--log", logPath};
    options.argv.insert(options.argv.end(), extraArgs.begin(), extraArgs.end());
    process_ = std::make_unique<testsupport::Process>(options);
    process_->wait_output_contains("listening on ");
}

std::vector<Event> Sim::events(const std::string& name) const
{
    return read_events(logPath_, name);
}

std::vector<Event> Sim::all_events() const
{
    return read_events(logPath_, "");
}

std::vector<Event> read_events(const std::string& logPath, const std::string& name)
{
    std::vector<Event> found;
    std::istringstream lines(testsupport::read_file(logPath));
    for (std::string line; std::getline(lines, line);) {
        Event event;
        event.Parse(line.c_str());
        if (!event.HasParseError() && event.IsObject() && event.HasMember("event")
            && (name.empty() || event["event"] == name.c_str()))
            found.push_back(std::move(event));
    }
    return found;
}

std::size_t position_of(const std::vector<Event>& events, const std::string& name, const std::string& member,
                        const std::string& value)
{
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i]["event"] == name.c_str()
            && (member.empty() || (events[i].HasMember(member.c_str()) && to_json(events[i][member.c_str()]) == value)))
            return i;
    return std::string::npos;
}

bool Sim::wait_events(const std::string& name, const std::function<bool(const std::vector<Event>&)>& ready,
                      std::chrono::milliseconds deadline) const
{
    return testsupport::wait_until([&] { return ready(events(name)); }, deadline);
}

bool Sim::wait_count(const std::string& name, std::size_t count, std::chrono::milliseconds deadline) const
{
    return wait_events(name, [count](const std::vector<Event>& found) { return found.size() >= count; }, deadline);
}

std::optional<int> Sim::stop()
{
    process_->send_signal(SIGTERM);
    return process_->wait_exit();
}

std::string to_json(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace discordtest
