#include "tray/check_summary.h"

#include <vector>

#include "base/text_lines.h"

namespace {

struct ReportLine {
    std::string tag; // "ok", "problem" or empty for an explaining line
    std::string text;
};

std::vector<ReportLine> report_lines(const std::string& report)
{
    std::vector<ReportLine> lines;
    for (const std::string& line : text_lines(report)) {
        const std::size_t space = line.find(' ');
        const std::string tag = line.substr(0, space);
        const bool tagged = tag == "ok" || tag == "problem";
        const std::size_t start = line.find_first_not_of(' ', tagged ? space : 0);
        if (start != std::string::npos)
            lines.push_back({tagged ? tag : "", line.substr(start)});
    }
    return lines;
}

void add_line(std::string& body, const std::string& line)
{
    body += (body.empty() ? "" : "\n") + line;
}

} // namespace

CheckSummary summarize_check(const std::string& report, int status)
{
    const std::vector<ReportLine> lines = report_lines(report);
    std::string problems, found;
    int problemCount = 0;
    bool inProblem = false;
    for (const ReportLine& line : lines) {
        if (line.tag == "problem") {
            ++problemCount;
            add_line(problems, line.text);
        } else if (line.tag.empty() && inProblem) {
            add_line(problems, "  " + line.text);
        } else if (line.tag == "ok") {
            add_line(found, line.text);
        }
        if (!line.tag.empty())
            inProblem = line.tag == "problem";
    }
    if (status == 0)
        return {"Check setup: no problem found", found};
    if (problemCount == 0) {
        // It ended before its report said why: its last words are the clue.
        std::string last;
        for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
            add_line(last, lines[i].text);
        return {"Check setup failed (status " + std::to_string(status) + ")", last.empty() ? "It wrote nothing" : last};
    }
    return {"Check setup: " + std::to_string(problemCount) + (problemCount == 1 ? " problem" : " problems") + " found",
            problems};
}

CheckSummary check_took_too_long(int limitSeconds)
{
    return {"Check setup took too long",
            "It was stopped after " + std::to_string(limitSeconds) + " s; the log has what it found until then"};
}

CheckSummary check_not_started(const std::string& why)
{
    return {"Check setup could not start", why};
}
