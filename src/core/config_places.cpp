#include "core/config_places.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/config.h"
#include "core/terminal_text.h"
#include "platform/files.h"

namespace {

constexpr const char* kExampleName = "orvantel.ini.example";
// What Notepad saves when the extension is hidden: orvantel.ini.txt.
constexpr const char* kHiddenTxtName = "orvantel.ini.txt";

std::string path_in(const std::string& place, const std::string& name = kConfigFileName)
{
    // "/" separates on Windows as well.
    return place.empty() ? name : place + "/" + name;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The working directory's real path, in UTF-8.
std::string working_dir()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string() : path.u8string();
}

// `place` (or the working directory) as a user reads it.
std::string shown_folder(const std::string& place)
{
    const std::string folder = place.empty() ? working_dir() : place;
    return folder.empty() ? "the working directory" : terminal_safe(folder);
}

// A file in `place` as a user writes it, with the platform's separator.
std::string shown_file(const std::string& place, const std::string& name)
{
    const std::string folder = place.empty() ? working_dir() : place;
    if (folder.empty())
        return name + " in the working directory";
    return terminal_safe(folder) + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

// The example an install put below the prefix of `place` when `place` is
// the install's bin folder; empty otherwise.
std::string installed_example(const std::string& place)
{
    const std::string bin = std::string("/") + ORVANTEL_INSTALL_BINDIR;
    if (!ends_with(place, bin))
        return {};
    const std::string example =
        place.substr(0, place.size() - bin.size()) + "/" + ORVANTEL_INSTALL_DOCDIR + "/" + kExampleName;
    return is_regular_file(example) ? example : std::string();
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

} // namespace

std::optional<std::string> find_config_file(const ConfigPlaces& places)
{
    for (const std::string& place : places)
        if (is_regular_file(path_in(place)))
            return path_in(place);
    return std::nullopt;
}

std::string config_places_hint(const ConfigPlaces& places)
{
    std::vector<std::string> looked;
    std::string installedExample;
    for (const std::string& place : places) {
        const std::string example = installed_example(place);
        const std::string named = example.empty() ? "in " + shown_folder(place) : "beside the program";
        if (std::find(looked.begin(), looked.end(), named) == looked.end())
            looked.push_back(named);
        if (installedExample.empty())
            installedExample = example;
    }
    const std::string lookedLine = std::string("Looked for ") + kConfigFileName + " " + joined(looked) + ".\n";

    for (const std::string& place : places)
        if (is_regular_file(path_in(place, kHiddenTxtName)))
            return lookedLine + shown_file(place, kHiddenTxtName) + " is not read: rename it to " + kConfigFileName
                + " (Windows may hide the .txt).";

    const std::string fillIn = " and fill in appID; vitaIP=auto finds the handheld by itself.";
    for (const std::string& place : places)
        if (is_regular_file(path_in(place, kExampleName)))
            return lookedLine + "Copy " + shown_file(place, kExampleName) + " to " + shown_file(place, kConfigFileName)
                + fillIn;
    const std::string first = places.empty() ? std::string() : places.front();
    const std::string target = shown_file(first, kConfigFileName);
    if (installedExample.empty())
        return lookedLine + "Copy " + kExampleName + ", which comes with Orvantel, to " + target + fillIn;
    // The user service runs in ~/.config/orvantel.
    const bool serviceFolder = ends_with(shown_folder(first), "/.config/orvantel");
    return lookedLine + "Copy " + terminal_safe(installedExample) + " to " + target
        + (serviceFolder ? "" : " (or to ~/.config/orvantel/orvantel.ini for the user service)") + fillIn;
}
