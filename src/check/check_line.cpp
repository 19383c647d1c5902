#include "check/check_line.h"

std::string format_check_line(const CheckLine& line)
{
    switch (line.verdict) {
    case Verdict::ok:
        return "ok       " + line.text;
    case Verdict::problem:
        return "problem  " + line.text;
    case Verdict::detail:
        break;
    }
    return "         " + line.text;
}
