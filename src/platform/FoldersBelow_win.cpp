#include "platform/FoldersBelow.h"

#include <filesystem>
#include <system_error>

namespace quillore {

std::string makeFoldersBelow(const std::string& root, const std::string& relative)
{
    namespace fs = std::filesystem;
    fs::path reached = fs::u8path(root);
    for (const fs::path& part : fs::u8path(relative)) {
        const std::string name = part.u8string();
        if (name.empty() || name == "." || name == "/" || name == "\\")
            continue;
        reached /= part;
        if (name == "..")
            return "\"" + reached.u8string() + "\" climbs out of the folder it is made in";
        std::error_code error;
        const fs::file_status status = fs::symlink_status(reached, error);
        if (fs::is_symlink(status))
            return "\"" + reached.u8string() +
                   "\" is a symbolic link, and Quillore never makes templates through a link "
                   "below the output folder";
        if (!fs::exists(status) && !fs::create_directory(reached, error) && error)
            return "the folder \"" + reached.u8string() + "\" cannot be made: " + error.message();
    }
    return {};
}

} // namespace quillore
