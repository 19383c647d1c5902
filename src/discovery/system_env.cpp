#include "discovery/system_env.h"

#include "discovery/state_file.h"
#include "platform/state_dir.h"

namespace {

// A ProbeSweep whose end is its owner's: destroying the run cancels it.
class SweepRun : public ProbeRun {
public:
    explicit SweepRun(std::shared_ptr<ProbeSweep> sweep) : sweep_(std::move(sweep)) {}
    ~SweepRun() override { sweep_->cancel(); }

private:
    std::shared_ptr<ProbeSweep> sweep_;
};

} // namespace

std::vector<NetInterface> SystemEnv::interfaces()
{
    return list_ipv4_interfaces();
}

std::vector<Neighbour> SystemEnv::neighbours()
{
    return read_neighbours();
}

std::string SystemEnv::state_directory(std::string& why)
{
    const std::string directory = ::state_directory();
    why = directory.empty() ? why_no_state_directory() : "";
    return directory;
}

std::optional<std::string> SystemEnv::read_state(const std::string& directory)
{
    return read_state_file(directory, kStateFileName, kStateFileMaxBytes);
}

bool SystemEnv::write_state(const std::string& directory, const std::string& text)
{
    return replace_whole_file(directory, kStateFileName, text);
}

std::unique_ptr<ProbeRun> SystemEnv::probe(const std::vector<std::uint32_t>& candidates, FoundHandler onFound,
                                           DoneHandler onDone)
{
    return std::make_unique<SweepRun>(ProbeSweep::start(io_, candidates, limits_, std::move(onFound), std::move(onDone)));
}

DiscoveryEnv::Clock::time_point SystemEnv::now()
{
    return Clock::now();
}
