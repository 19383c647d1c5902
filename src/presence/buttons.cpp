#include "presence/buttons.h"

#include "base/utf16.h"
#include "core/config.h"
#include "core/terminal_text.h"
#include "discord_rpc.h"
#include "presence/image_url.h"

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::size_t label_length(const std::string& label)
{
    return utf16_from_utf8(label).size();
}

} // namespace

std::optional<ButtonTemplate> button_template_of(const std::string& value)
{
    const auto bar = value.rfind('|');
    if (bar == std::string::npos)
        return std::nullopt;
    return ButtonTemplate{trimmed(value.substr(0, bar)), trimmed(value.substr(bar + 1))};
}

std::optional<std::string> button_problem(const std::string& key, const std::string& value)
{
    const std::string start = "Warning: " + key + " \"" + terminal_safe(value) + "\" in " + kConfigFileName;
    const auto button = button_template_of(value);
    if (!button || button->linkTemplate.empty())
        return start + " has no link: write it as Label | https://...; the button is not sent";
    if (button->label.empty())
        return start + " has no label before |; the button is not sent";
    if (const auto problem = button_link_template_problem(key, button->linkTemplate))
        return problem;
    if (label_length(button->label) > DISCORD_MAX_BUTTON_LABEL_LENGTH)
        return start + " has a label longer than " + std::to_string(DISCORD_MAX_BUTTON_LABEL_LENGTH)
            + " characters; Discord shows the first " + std::to_string(DISCORD_MAX_BUTTON_LABEL_LENGTH);
    return std::nullopt;
}

bool button_is_usable(const std::string& value)
{
    const auto button = button_template_of(value);
    return button && !button->label.empty() && !button->linkTemplate.empty()
        && !button_link_template_problem("", button->linkTemplate);
}
