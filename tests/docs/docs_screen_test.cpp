// The screen examples of README.md and doc/orvantel.1, each checked against
// the screen of a real run: the program and the stand-ins, set up from the
// example's own lines, in a network namespace of their own.
//
// An example is marked so:
//   README.md     a fenced block whose info string is `screen`
//                 (```screen ... ```)
//   orvantel.1    the comment line `.\" screen` before a .nf ... .fi block
// Words after `screen` are extra orvantel.ini lines for the run
// (```screen statusDisplay=sideways), for examples such as warnings that
// only a configuration brings about. Each line of an example must be a
// whole line of the screen (standard output, or standard error for
// `Warning:` lines), and the example's lines must appear there in a row.
//
// How a line is brought about is decided by the table in `apply_line`. A
// line that no rule there knows fails its example, loudly: teach the table
// how to produce it rather than leaving it unchecked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/process.h"
#include "support/sealed_program.h"

namespace {

using testsupport::Process;
using testsupport::TempDir;
using namespace std::chrono_literals;

struct Example {
    std::string source; // file name and line, for messages
    std::vector<std::string> lines;
    std::vector<std::string> iniLines;
};

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> words_after(const std::string& text, std::size_t start)
{
    std::istringstream stream(text.substr(std::min(start, text.size())));
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::string source_name(const std::string& path, std::size_t index)
{
    return std::filesystem::path(path).filename().string() + ":" + std::to_string(index + 1);
}

std::vector<Example> markdown_examples(const std::string& path)
{
    const auto lines = lines_of(path);
    std::vector<Example> examples;
    const std::string marker = "```screen";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind(marker, 0) != 0 || (line.size() > marker.size() && line[marker.size()] != ' '))
            continue;
        Example example{source_name(path, i), {}, words_after(line, marker.size())};
        for (++i; i < lines.size() && lines[i] != "```"; ++i)
            example.lines.push_back(lines[i]);
        examples.push_back(example);
    }
    return examples;
}

// The text of a line of a .nf block; a roff escape other than \- and \e
// is kept as it is, so the example fails where its text is checked.
std::string roff_text(const std::string& line)
{
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == 'e')) {
            text += line[i + 1] == '-' ? '-' : '\\';
            ++i;
        } else {
            text += line[i];
        }
    }
    return text;
}

std::vector<Example> roff_examples(const std::string& path)
{
    const auto lines = lines_of(path);
    std::vector<Example> examples;
    const std::string marker = ".\\\" screen";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(marker, 0) != 0)
            continue;
        Example example{source_name(path, i), {}, words_after(lines[i], marker.size())};
        while (i < lines.size() && lines[i] != ".nf")
            ++i;
        for (++i; i < lines.size() && lines[i] != ".fi"; ++i)
            example.lines.push_back(roff_text(lines[i]));
        examples.push_back(example);
    }
    return examples;
}

std::vector<Example> all_examples()
{
    auto examples = markdown_examples(README_PATH);
    const auto manual = roff_examples(MANUAL_PATH);
    examples.insert(examples.end(), manual.begin(), manual.end());
    return examples;
}

// What a run needs to show an example.
struct Scenario {
    std::string appID = "123456789012345678";
    std::string vitaIP = "127.0.0.1";
    std::optional<std::vector<std::string>> handheld; // the stand-in's options, when one runs
    std::optional<std::vector<std::string>> discord;  // the same for the stand-in Discord
    bool refuseClientId = false;
    std::vector<std::string> unknownLines;
};

void add_options(std::optional<std::vector<std::string>>& options, std::vector<std::string> more)
{
    if (!options)
        options.emplace();
    options->insert(options->end(), more.begin(), more.end());
}

// The text after `prefix` when `line` starts with it.
std::optional<std::string> after(const std::string& line, const std::string& prefix)
{
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    return line.substr(prefix.size());
}

// "NAME(#DISCRIMINATOR) ID" as the user line shows it.
std::optional<std::vector<std::string>> user_parts(const std::string& text)
{
    const auto open = text.rfind("(#");
    const auto close = open == std::string::npos ? open : text.find(") ", open);
    if (close == std::string::npos)
        return std::nullopt;
    return std::vector<std::string>{text.substr(0, open), text.substr(open + 2, close - open - 2),
                                    text.substr(close + 2)};
}

// "TITLE (TITLE ID)" as the fourth line shows it.
std::optional<std::pair<std::string, std::string>> game_parts(const std::string& text)
{
    const auto open = text.rfind(" (");
    if (open == std::string::npos || text.empty() || text.back() != ')')
        return std::nullopt;
    return std::make_pair(text.substr(0, open), text.substr(open + 2, text.size() - open - 3));
}

// The table: which setup brings each kind of screen line about.
void apply_line(const std::string& line, Scenario& scenario)
{
    const std::string port = ":51966";
    std::optional<std::string> rest;
    if ((rest = after(line, "Discord ID: "))) {
        scenario.appID = *rest;
    } else if (line == "Discord user: not connected" || line == "Discord: no desktop client found") {
        // No stand-in Discord.
    } else if ((rest = after(line, "Discord user: ")) && user_parts(*rest)) {
        const auto user = *user_parts(*rest);
        add_options(scenario.discord, {"--user", user[0], "--discriminator", user[1], "--user-id", user[2]});
    } else if ((rest = after(line, "PS Vita: connected to ")) && rest->size() > port.size()
               && rest->compare(rest->size() - port.size(), port.size(), port) == 0) {
        scenario.vitaIP = rest->substr(0, rest->size() - port.size());
        add_options(scenario.handheld, {});
    } else if ((rest = after(line, "PS Vita: connecting to ")) && rest->size() > port.size()
               && rest->compare(rest->size() - port.size(), port.size(), port) == 0) {
        scenario.vitaIP = rest->substr(0, rest->size() - port.size());
    } else if (line == "Playing: LiveArea (livearea)") {
        add_options(scenario.handheld, {"--home"});
    } else if ((rest = after(line, "Playing: ")) && game_parts(*rest)) {
        const auto game = *game_parts(*rest);
        add_options(scenario.handheld, {"--title", game.first, "--title-id", game.second});
    } else if (line == "At LiveArea") {
        // Connected, before the first record has arrived.
        add_options(scenario.handheld, {"--delay", "60000"});
    } else if (line == "Discord says: Invalid Client ID (4000)") {
        add_options(scenario.discord, {});
        scenario.refuseClientId = true;
    } else if (after(line, "Warning: ")) {
        // Brought about by the example's own orvantel.ini lines.
    } else {
        scenario.unknownLines.push_back(line);
    }
}

Scenario scenario_for(const Example& example)
{
    Scenario scenario;
    for (const auto& line : example.lines)
        apply_line(line, scenario);
    if (scenario.refuseClientId)
        add_options(scenario.discord, {"--refuse-client-id", scenario.appID});
    return scenario;
}

std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

std::string command_line(const std::vector<std::string>& argv)
{
    std::string line;
    for (const auto& arg : argv)
        line += (line.empty() ? "" : " ") + quoted(arg);
    return line;
}

// The launcher runs as the first process of new network and process
// namespaces: it gives loopback the handheld's address, starts the
// stand-ins and becomes the program; when it ends, the namespace's other
// processes end with it.
std::string launcher(const Scenario& scenario, const TempDir& dir)
{
    std::string script = "set -e\nip link set lo up\n";
    if (scenario.vitaIP.rfind("127.", 0) != 0 && scenario.vitaIP != "NULL")
        script += "ip addr add " + quoted(scenario.vitaIP) + "/32 dev lo\n";
    if (scenario.discord) {
        const std::string socket = dir.path() + "/discord-ipc-0";
        std::vector<std::string> argv = {testsupport::bin_path("orvantel-discord-sim"), "--socket", socket};
        argv.insert(argv.end(), scenario.discord->begin(), scenario.discord->end());
        script += command_line(argv) + " >discord.out 2>&1 &\n";
        script += "tries=0; while [ ! -S " + quoted(socket) + " ] && [ $tries -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done\n";
    }
    if (scenario.handheld) {
        std::vector<std::string> argv = {testsupport::bin_path("orvantel-handheld-sim"), "--listen",
                                         scenario.vitaIP};
        argv.insert(argv.end(), scenario.handheld->begin(), scenario.handheld->end());
        script += command_line(argv) + " >handheld.out 2>&1 &\n";
    }
    return script + "exec \"$@\"\n";
}

// True when `lines` appear as consecutive whole lines of `text`.
bool shows_in_a_row(const std::string& text, const std::vector<std::string>& lines)
{
    std::string block;
    for (const auto& line : lines)
        block += line + "\n";
    return ("\n" + text).find("\n" + block) != std::string::npos;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += "  " + line + "\n";
    return text;
}

void check_example(const Example& example)
{
    ASSERT_FALSE(example.lines.empty()) << example.source << ": an empty screen example";
    const Scenario scenario = scenario_for(example);
    ASSERT_TRUE(scenario.unknownLines.empty())
        << example.source << ": no rule in apply_line (" << __FILE__ << ") brings these lines about:\n"
        << joined(scenario.unknownLines) << "Add one, so the example is checked.";

    std::vector<std::string> frameLines, warningLines;
    for (const auto& line : example.lines)
        (line.rfind("Warning: ", 0) == 0 ? warningLines : frameLines).push_back(line);

    TempDir dir;
    std::string ini = testsupport::ini_text(scenario.vitaIP, scenario.appID, 100, 1000);
    for (const auto& line : example.iniLines)
        ini += line + "\n";
    dir.write_file("orvantel.ini", ini);
    dir.write_file("launch.sh", launcher(scenario, dir));
    Process program(testsupport::sealed_program(
        dir, testsupport::bin_path("orvantel"),
        {"/usr/bin/unshare", "--map-root-user", "--net", "--pid", "--kill-child", "/bin/sh", dir.path() + "/launch.sh"}));

    const bool framesShown = program.wait_output([&](const std::string& out) { return shows_in_a_row(out, frameLines); });
    const bool warningsShown =
        program.wait_errors([&](const std::string& errors) { return shows_in_a_row(errors, warningLines); });
    const auto log = [&dir](const char* name) {
        const std::string path = dir.path() + "/" + name;
        return std::filesystem::exists(path) ? testsupport::read_file(path) : std::string("(not started)\n");
    };
    EXPECT_TRUE(framesShown && warningsShown)
        << example.source << ": the example\n" << joined(example.lines) << "did not appear. Standard output:\n"
        << program.output() << "Standard error:\n" << program.errors() << "Stand-in handheld:\n" << log("handheld.out")
        << "Stand-in Discord:\n" << log("discord.out");
}

// One test over the docs as they are now, so an example added or changed
// since the last build is checked as well.
TEST(DocsScreenExamples, EachAppearsOnTheScreenOfARealRun)
{
    const auto examples = all_examples();
    ASSERT_FALSE(examples.empty()) << "no marked examples found: has the marker changed?";
    for (const auto& example : examples) {
        SCOPED_TRACE(example.source);
        check_example(example);
    }
}

// A block that looks like a screen but lacks the marker would go unchecked.
TEST(DocsScreenExamples, EveryScreenLikeBlockIsMarked)
{
    const auto looks_like_a_screen = [](const std::string& line) {
        return line.rfind("Discord ID: ", 0) == 0 || line.rfind("PS Vita: ", 0) == 0;
    };
    std::size_t marked = 0;
    for (const auto& example : all_examples())
        for (const auto& line : example.lines)
            marked += looks_like_a_screen(line);
    std::size_t seen = 0;
    for (const char* path : {README_PATH, MANUAL_PATH})
        for (const auto& line : lines_of(path))
            seen += looks_like_a_screen(roff_text(line));
    EXPECT_GT(marked, 0u) << "no marked examples found: has the marker changed?";
    EXPECT_EQ(seen, marked) << "a line starting with \"Discord ID: \" or \"PS Vita: \" stands outside a marked "
                               "example in README.md or doc/orvantel.1";
}

} // namespace
