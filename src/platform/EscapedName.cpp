#include "platform/WholeFile.h"

#include <cstdio>

namespace quillore {

std::string escapedName(const std::string& path)
{
    std::string out;
    bool changed = false;
    const auto* p = reinterpret_cast<const unsigned char*>(path.data());
    const std::size_t n = path.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
        // 11110xxx gives 4. A stray continuation byte or F8–FF gives 0.
        std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
        if (length > 1 && i + length <= n) {
            for (std::size_t k = 1; k < length; ++k)
                if ((p[i + k] & 0xC0) != 0x80)
                    length = 0;
            // Overlong forms and surrogates are not UTF-8 either.
            if (length == 2 && c < 0xC2)
                length = 0;
            // After E0 the next byte must be A0 or more, else the form is overlong. After ED it
            // must be below A0, else it is a surrogate.
            if (length == 3 && ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0)))
                length = 0;
            if (length == 4 &&
                ((c == 0xF0 && p[i + 1] < 0x90) || c > 0xF4 || (c == 0xF4 && p[i + 1] >= 0x90)))
                length = 0;
        } else if (length > 1) {
            length = 0;
        }
        // Only the lead byte is escaped and the scan resumes after it: C3 28 gives \xC3 and then
        // "(".
        if (length == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            changed = true;
            ++i;
        } else if (length == 3 && c == 0xEF && p[i + 1] == 0xBF && p[i + 2] == 0xBD) {
            out += "\\uFFFD";
            changed = true;
            i += 3;
        } else {
            out.append(path, i, length);
            i += length;
        }
    }
    return changed ? out : std::string();
}

} // namespace quillore
