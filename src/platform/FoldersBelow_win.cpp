/*
 * Checks each name by path rather than by handle: the path reached is extended one name at a time,
 * a link there stops the walk, and a missing folder is made.
 */
#include "platform/FoldersBelow.h"

#include <filesystem>
#include <system_error>

namespace quillore {

namespace {

namespace fs = std::filesystem;

// Names are UTF-8 here and UTF-16 in the file system; C++20 spells UTF-8 as char8_t.
fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string textOf(const fs::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace

std::string makeFoldersBelow(const std::string& root, const std::string& relative)
{
    fs::path reached = pathOf(root);
    // Iterating a path also yields its root parts, such as a lone separator, which are skipped
    // below along with empty and "." names.
    for (const fs::path& part : pathOf(relative)) {
        const std::string name = textOf(part);
        if (name.empty() || name == "." || name == "/" || name == "\\")
            continue;
        reached /= part;
        if (name == "..")
            return "\"" + textOf(reached) + "\" climbs out of the folder it is made in";
        std::error_code error;
        const fs::file_status status = fs::symlink_status(reached, error);
        if (fs::is_symlink(status))
            return "\"" + textOf(reached) +
                   "\" is a symbolic link, and Quillore never makes templates through a link "
                   "below the output folder";
        // A failed status look-up counts as not existing; create_directory returning false with no
        // error means the folder is already there.
        if (!fs::exists(status) && !fs::create_directory(reached, error) && error)
            return "the folder \"" + textOf(reached) + "\" cannot be made: " + error.message();
    }
    return {};
}

} // namespace quillore
