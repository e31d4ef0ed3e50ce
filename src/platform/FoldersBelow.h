#pragma once

#include <string>

namespace quillore {

// Makes the folders of `relative` ("a/b", "/" between names) inside the folder `root`, one
// name at a time, each entered from the one above without following a link: a link found
// below the root (to a folder elsewhere, or dangling) is never entered, so nothing is written
// outside the root through it. The root itself is taken as it is. Returns a plain
// description of why the folders are not all there, or an empty string.
std::string makeFoldersBelow(const std::string& root, const std::string& relative);

} // namespace quillore
