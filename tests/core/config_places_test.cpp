#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/config_places.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

const std::string kFillIn = " and fill in appID; vitaIP=auto finds the handheld by itself.";

// `name` in `folder` as the hint writes it.
std::string in(const std::string& folder, const std::string& name)
{
    return folder + static_cast<char>(fs::path::preferred_separator) + name;
}

struct HintCase {
    const char* name;
    // Makes the folders of the case below `root` and returns the places.
    std::function<ConfigPlaces(const std::string& root)> places;
    std::function<std::string(const std::string& root)> hint;
};

void make_file(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path).put('\n');
}

// Each place is named by its path; the example is copied where it lies, a
// hidden .txt ending is named, and the folder of an installed program is
// never offered as a place for the file.
TEST(ConfigPlacesHint, NamesThePlacesAndHowToMakeTheFile)
{
    const HintCase cases[] = {
        {"example in the second place",
         [](const std::string& root) {
             make_file(root + "/b/orvantel.ini.example");
             fs::create_directories(root + "/a");
             return ConfigPlaces{root + "/a", root + "/b"};
         },
         [](const std::string& root) {
             return "Looked for orvantel.ini in " + root + "/a and in " + root + "/b.\nCopy "
                 + in(root + "/b", "orvantel.ini.example") + " to " + in(root + "/b", "orvantel.ini") + kFillIn;
         }},
        {"no example anywhere",
         [](const std::string& root) { return ConfigPlaces{root + "/a"}; },
         [](const std::string& root) {
             return "Looked for orvantel.ini in " + root + "/a.\nCopy orvantel.ini.example, which comes with Orvantel, to "
                 + in(root + "/a", "orvantel.ini") + kFillIn;
         }},
        {"one folder named once",
         [](const std::string& root) { return ConfigPlaces{root + "/a", root + "/a"}; },
         [](const std::string& root) {
             return "Looked for orvantel.ini in " + root + "/a.\nCopy orvantel.ini.example, which comes with Orvantel, to "
                 + in(root + "/a", "orvantel.ini") + kFillIn;
         }},
        {"a hidden .txt ending",
         [](const std::string& root) {
             make_file(root + "/b/orvantel.ini.txt");
             make_file(root + "/b/orvantel.ini.example");
             return ConfigPlaces{root + "/a", root + "/b"};
         },
         [](const std::string& root) {
             return "Looked for orvantel.ini in " + root + "/a and in " + root + "/b.\n"
                 + in(root + "/b", "orvantel.ini.txt") + " is not read: rename it to orvantel.ini (Windows may hide the .txt).";
         }},
        {"installed program",
         [](const std::string& root) {
             make_file(root + "/usr/share/doc/orvantel/orvantel.ini.example");
             fs::create_directories(root + "/usr/bin");
             return ConfigPlaces{root + "/home", root + "/usr/bin"};
         },
         [](const std::string& root) {
             return "Looked for orvantel.ini in " + root + "/home and beside the program.\nCopy " + root
                 + "/usr/share/doc/orvantel/orvantel.ini.example to " + in(root + "/home", "orvantel.ini")
                 + " (or to ~/.config/orvantel/orvantel.ini for the user service)" + kFillIn;
         }},
        {"installed program started by the user service",
         [](const std::string& root) {
             make_file(root + "/usr/share/doc/orvantel/orvantel.ini.example");
             fs::create_directories(root + "/usr/bin");
             return ConfigPlaces{root + "/.config/orvantel", root + "/usr/bin"};
         },
         [](const std::string& root) {
             return "Looked for orvantel.ini in " + root + "/.config/orvantel and beside the program.\nCopy " + root
                 + "/usr/share/doc/orvantel/orvantel.ini.example to " + in(root + "/.config/orvantel", "orvantel.ini")
                 + kFillIn;
         }},
        {"a bin folder without the installed example is named",
         [](const std::string& root) {
             fs::create_directories(root + "/usr/bin");
             return ConfigPlaces{root + "/usr/bin"};
         },
         [](const std::string& root) {
             return "Looked for orvantel.ini in " + root + "/usr/bin.\nCopy orvantel.ini.example, which comes with "
                    "Orvantel, to " + in(root + "/usr/bin", "orvantel.ini") + kFillIn;
         }},
    };
    for (const HintCase& c : cases) {
        TempDir dir;
        // The hint names paths as given, in the platform's own spelling.
        const std::string root = fs::path(dir.path()).generic_string();
        EXPECT_EQ(config_places_hint(c.places(root)), c.hint(root)) << c.name;
    }
}

// The working directory is named by its real path, not by a description.
TEST(ConfigPlacesHint, NamesTheWorkingDirectoryByItsPath)
{
    const std::string hint = config_places_hint(ConfigPlaces{""});
    const std::string cwd = fs::current_path().u8string();
    EXPECT_EQ(hint.rfind("Looked for orvantel.ini in " + cwd + ".\n", 0), 0u) << hint;
}

} // namespace
